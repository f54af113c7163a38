/*
 * Gathers what the update check, the download, the last swap, the installer and the installed
 * copies report into one HomeStatus. ReadHomeStatus fills the record in a single pass, so texts
 * and buttons built from it agree with each other even if a component moves on afterwards. The two
 * predicates at the end judge that record alone and ask no component again.
 */
#include "home/HomeStatus.hpp"

#include "core/BuildFacts.hpp"
#include "updates/Installations.hpp"
#include "updates/InstalledCopies.hpp"
#include "updates/Updater.hpp"

namespace Home {

HomeStatus ReadHomeStatus()
{
    const Updates::UpdateCheck::UpdateStatus& check = Updates::UpdateCheck::GetUpdateStatus();
    HomeStatus status;
    status.checkState = check.state;
    status.newerAvailable = Updates::UpdateCheck::IsUpdateAvailable();
    status.hasAnswer = check.hasAnswer;
    status.thisVersionWithdrawn = check.thisVersionWithdrawn;
    status.latest = check.latest;
    status.checkedAt = static_cast<std::time_t>(check.checkedAt);
    const Updates::UpdateDownload::DownloadStatus& download = Updates::UpdateDownload::GetDownloadStatus();
    status.downloadType = download.type;
    status.downloadVersion = download.version;
    status.downloadMessage = download.message;
    status.updatesBySelf = Updates::UpdateDownload::UpdatesBySelf();
    const Updates::LastSwap& swap = Updates::GetLastSwap();
    status.swapFresh = swap.fresh;
    status.swapOk = swap.ok;
    status.swapFrom = swap.from;
    status.swapTo = swap.to;
    status.swapError = swap.error;
    const Updates::Installer::InstallerStatus& installer = Updates::Installer::GetInstallerStatus();
    status.installerState = installer.state;
    // The cast carries the bare number across, so the installer's kinds must keep the values of
    // InstallerJobKind: 0 for the other Archicads, 1 for an update, 2 for a Go Back.
    status.installerKind = static_cast<InstallerJobKind>(installer.kind);
    status.installerVersion = installer.version;
    status.installerVersionsDone = installer.versions;
    status.installerMessage = installer.message;
    status.runningVersion = Core::VersionText().ToUtf8();
    status.installedVersion = Updates::InstalledVersion();
    status.goBackVersion = Updates::GoBackVersion();
    status.goBackCandidate = Updates::GoBackCandidate();
    status.archicadsWithoutAddOn = Updates::Installer::ArchicadsWithoutAddOn();
    status.archicadsToUpdate = Updates::Installer::ArchicadsToUpdate();
    return status;
}

std::string JoinArchicadVersions(const std::vector<int>& versions)
{
    return Updates::Installer::JoinArchicadVersions(versions);
}

bool InstalledFileDiffers(const HomeStatus& status)
{
    // An empty installed version means unknown and counts as no difference. The comparison is
    // plain text, not version order: running 1.2.0 with 1.3.0 in the folder gives true, and so
    // would 1.2 against 1.2.0.
    return !status.installedVersion.empty() && status.installedVersion != status.runningVersion;
}

bool InstallerRunning(const HomeStatus& status)
{
    return status.installerState == Updates::Installer::InstallerState::Running;
}

} // namespace Home
