#pragma once
// The download of a new release, moved on by a one-second clock. Main thread only.
#include <cstdint>
#include <functional>

namespace Updates::UpdateDownload {

enum class DownloadStatusType : std::int32_t {
    None = 0,    // no newer release to fetch
    NotHere = 1, // this Archicad's copy can't be updated from here
    Downloading = 2,
    Staged = 3, // downloaded, unpacked and checked
    DownloadFailed = 4,
    Declined = 5, // the user chose not to install it
};

struct DownloadStatus {
    DownloadStatusType type = DownloadStatusType::None;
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
