#include "updates/UpdateDownload.hpp"

namespace Updates::UpdateDownload {

namespace {
std::function<void()> gListener;
DownloadStatus gStatus;
} // namespace

void SetDownloadListener(std::function<void()> listener)
{
    gListener = std::move(listener);
}

// No download is started yet.
void ReconsiderDownload() {}

const DownloadStatus& GetDownloadStatus()
{
    return gStatus;
}

void SetDownloadStatusForTesting(DownloadStatus status)
{
    gStatus = status;
}

// No download runs yet, so there is no step to take.
void StepDownloadOnIdle() {}

void StopDownload() {}

} // namespace Updates::UpdateDownload
