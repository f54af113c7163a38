#include "shell/RailLayout.hpp"

#include "messages/Messages.hpp"
#include "shell/ModuleTable.hpp"
#include "updates/UpdateCheck.hpp"
#include "updates/UpdateDownload.hpp"
#include "updates/Updater.hpp"

#include <algorithm>

namespace Shell {

namespace {
constexpr std::int32_t kDownloading = 2;
constexpr std::int32_t kChosenNotToInstall = 5;
} // namespace

double RailTileTop(int tile, double railHeight)
{
    if (tile < kNotificationsTab)
        return 8.0 + 40.0 * tile;
    const double notifications = std::max(railHeight - 82.0, 212.0);
    return tile == kNotificationsTab ? notifications : notifications + 40.0;
}

int RailTileAt(double y, double railHeight)
{
    for (int tile = 0; tile < kRailTileCount; ++tile) {
        const double top = RailTileTop(tile, railHeight);
        if (y >= top - 4.0 && y < top + 36.0)
            return tile;
    }
    return -1;
}

bool HomeHasMark()
{
    const std::int32_t download = Core::UpdateDownload::GetDownloadStatus().type;
    if (Core::UpdateCheck::IsUpdateAvailable() && download != kDownloading && download != kChosenNotToInstall)
        return true;
    const Core::LastSwap& swap = Core::GetLastSwap();
    return swap.fresh && !swap.done;
}

bool ToolHasMark(std::int32_t toolId)
{
    return ModuleAt(toolId).IsPausedForStandalone();
}

bool NotificationsHasMark(bool notificationsShowing)
{
    return Core::Messages::UnreadMessageCount() > 0 && !notificationsShowing;
}

} // namespace Shell
