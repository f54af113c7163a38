#pragma once
// The download of a new release, moved on by a one-second clock. Main thread only.
#include <cstdint>
#include <functional>

namespace Updates::UpdateDownload {

struct DownloadStatus {
    std::int32_t type = 0; // 2 downloading, 5 chosen not to install
};

// Replaces the single change listener; an empty callable clears it.
void SetDownloadListener(std::function<void()> listener);
// Starts, keeps or stops the download from the update status.
void ReconsiderDownload();
const DownloadStatus& GetDownloadStatus();
// The palette's idle tick: one step of a running download, at most once a second.
void StepDownloadOnIdle();
// FreeData: the download's timer and any child process.
void StopDownload();

// Tests: the status GetDownloadStatus answers.
void SetDownloadStatusForTesting(DownloadStatus status);

} // namespace Updates::UpdateDownload
