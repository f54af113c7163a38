#include "updates/Installer.hpp"

namespace Updates::Installer {

namespace {
std::function<void()> gListener;
InstallerStatus gStatus;
} // namespace

void SetInstallerListener(std::function<void()> listener)
{
    gListener = std::move(listener);
}

const InstallerStatus& GetInstallerStatus()
{
    return gStatus;
}

// No request can be pending yet.
void ResumePendingInstall() {}

} // namespace Updates::Installer
