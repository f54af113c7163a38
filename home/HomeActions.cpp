#include "home/HomeActions.hpp"

#include "updates/Installations.hpp"
#include "updates/UpdateDownload.hpp"

#include <optional>
#include <utility>

namespace Shell {

namespace {
std::optional<HomeActions> gActions;
std::function<HomeStatus()> gSource;
} // namespace

HomeActions DefaultHomeActions()
{
    HomeActions actions;
    actions.refreshInstallations = &Updates::Installer::RefreshInstallations;
    actions.reconsiderDownload = &Updates::UpdateDownload::ReconsiderDownload;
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

} // namespace Shell
