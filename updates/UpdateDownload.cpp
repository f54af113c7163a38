#include "updates/UpdateDownload.hpp"

namespace Core::UpdateDownload {

namespace {
std::function<void()> gListener;
}

void SetDownloadListener(std::function<void()> listener)
{
    gListener = std::move(listener);
}

// No download is started yet.
void ReconsiderDownload() {}

void StopDownload() {}

} // namespace Core::UpdateDownload
