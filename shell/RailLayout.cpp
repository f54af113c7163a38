/*
 * Computes tile positions and finds the tile at a height from those same positions, so drawing and
 * clicks agree.
 */
#include "shell/RailLayout.hpp"

#include "shell/ModuleTable.hpp"
#include "shell/PaletteLinks.hpp"

#include <algorithm>

namespace Shell {

double RailTileTop(int tile, double railHeight)
{
    if (tile < kNotificationsTab)
        return 8.0 + 40.0 * tile;
    // At height 400 Notifications is at 318 and About at 358; below 294 the floor of 212 holds,
    // clear of tile 4, whose band ends at 204.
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
    const auto& mark = GetPaletteLinks().homeHasMark;
    // The link is tested first because calling an empty std::function throws.
    return mark && mark();
}

bool ToolHasMark(std::int32_t toolId)
{
    return ModuleAt(toolId).IsPausedForStandalone();
}

bool NotificationsHasMark(bool notificationsShowing)
{
    const auto& unread = GetPaletteLinks().unreadMessages;
    return !notificationsShowing && unread && unread();
}

} // namespace Shell
