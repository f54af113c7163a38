#include "home/HomeStatus.hpp"

#include "core/BuildFacts.hpp"
#include "updates/Updater.hpp"

namespace Shell {

HomeStatus ReadHomeStatus()
{
    using Updates::UpdateCheck::UpdateCheckState;
    HomeStatus status;
    status.checkState = Updates::UpdateCheck::GetUpdateStatus().state;
    status.newerAvailable = Updates::UpdateCheck::IsUpdateAvailable();
    status.hasAnswer = status.newerAvailable || status.checkState == UpdateCheckState::Checked;
    status.downloadType = Updates::UpdateDownload::GetDownloadStatus().type;
    const Updates::LastSwap& swap = Updates::GetLastSwap();
    status.swapFresh = swap.fresh;
    status.swapOk = swap.done;
    status.installerState = Updates::Installer::GetInstallerStatus().state;
    status.runningVersion = Core::VersionText().ToUtf8();
    return status;
}

std::string JoinArchicadVersions(const std::vector<int>& versions)
{
    if (versions.empty())
        return {};
    std::string text = "Archicad " + std::to_string(versions.front());
    for (std::size_t i = 1; i < versions.size(); ++i)
        text += (i + 1 == versions.size() ? " and " : ", ") + std::to_string(versions[i]);
    return text;
}

bool InstalledFileDiffers(const HomeStatus& status)
{
    return !status.installedVersion.empty() && status.installedVersion != status.runningVersion;
}

bool InstallerRunning(const HomeStatus& status)
{
    return status.installerState == Updates::Installer::InstallerState::Running;
}

} // namespace Shell
