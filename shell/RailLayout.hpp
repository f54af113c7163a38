#pragma once
// Where the rail's tiles sit and which tile a click hits, and which tiles carry
// a mark. Coordinates in points from the rail's top left corner, y downwards.
#include <cstdint>

namespace Shell {

inline constexpr std::int16_t kRailWidth = 44;
// Tiles 0 to 5 are the tabs (Home, the four tools, Notifications); 6 is About.
inline constexpr int kRailTileCount = 7;
inline constexpr int kAboutTile = 6;
inline constexpr int kNotificationsTab = 5;

// The top of a tile: 8 + 40 × tile for the first five; Notifications follows the
// rail's bottom (height − 82) but never above 212, About 40 lower.
double RailTileTop(int tile, double railHeight);
// The first tile whose band (top − 4 inclusive to top + 36 exclusive) holds
// `y`; -1 for none.
int RailTileAt(double y, double railHeight);

// Home: a newer version waits to be fetched or installed, or the last at-quit
// swap was found at this start without being done.
bool HomeHasMark();
// A tool's tile: the tool is left to its former standalone add-on.
bool ToolHasMark(std::int32_t toolId);
// Notifications: unread messages, unless the user is looking at them.
bool NotificationsHasMark(bool notificationsShowing);

} // namespace Shell
