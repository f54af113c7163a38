/*
 * Holds two replaceable hooks for the Home page: the table of functions its buttons call and the
 * source of its status. The table is filled with the components' own functions at the first read
 * unless a caller has set one before; the status comes from ReadHomeStatus while no source is set.
 * Both live in file-level variables without a lock, so calls have to stay on one thread.
 */
#include "home/HomeActions.hpp"

#include "platform/ShellOpen.hpp"
#include "updates/Installations.hpp"
#include "updates/InstalledCopies.hpp"
#include "updates/Installer.hpp"
#include "updates/UpdateCheck.hpp"
#include "updates/UpdateDownload.hpp"
#include "updates/Updater.hpp"

#include <optional>
#include <utility>

namespace Home {

namespace {
std::optional<HomeActions> gActions;
std::function<HomeStatus()> gSource;
} // namespace

HomeActions DefaultHomeActions()
{
    HomeActions actions;
    actions.checkNow = &Updates::UpdateCheck::CheckNow;
    actions.refreshInstalledState = &Updates::RefreshInstalledState;
    actions.refreshInstallations = &Updates::Installer::RefreshInstallations;
    actions.reconsiderDownload = &Updates::UpdateDownload::ReconsiderDownload;
    actions.openDownloadPage = [] { Platform::ShellOpen(Updates::UpdateCheck::WindowsDownloadPageUrl()); };
    actions.installNow = &Updates::Installer::InstallNow;
    actions.setDontInstall = &Updates::SetDontInstall;
    actions.goBack = &Updates::GoBack;
    actions.cancelGoBack = &Updates::CancelGoBack;
    actions.installInOtherArchicads = &Updates::Installer::InstallInOtherArchicads;
    return actions;
}

const HomeActions& CurrentHomeActions()
{
    if (!gActions)
        gActions = DefaultHomeActions();
    return *gActions;
}

void SetHomeActions(HomeActions actions)
{
    // Replaces the whole table: an entry left empty stays empty and is not filled from the
    // defaults.
    gActions = std::move(actions);
}

HomeStatus CurrentHomeStatus()
{
    return gSource ? gSource() : ReadHomeStatus();
}

void SetHomeStatusSource(std::function<HomeStatus()> source)
{
    gSource = std::move(source);
}

} // namespace Home
