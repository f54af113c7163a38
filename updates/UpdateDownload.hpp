#pragma once
// The download of a new release, moved on by a one-second clock. Main thread only.
#include <functional>

namespace Core::UpdateDownload {

// Replaces the single change listener; an empty callable clears it.
void SetDownloadListener(std::function<void()> listener);
// Starts, keeps or stops the download from the update status.
void ReconsiderDownload();
// FreeData: the download's timer and any child process.
void StopDownload();

} // namespace Core::UpdateDownload
