#pragma once
// Snapshots: a panel drawn into a PNG as the host shows it. The host draws
// the standard items in a plain look that follows the light or dark
// appearance; user items are drawn by the add-on's own update handlers into a
// cairo context. A palette or dialog shows the page of its tab control's
// selected tab.
#include "host/dg/Panel.hpp"
#include "host/draw/Color.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace HostSim {

// The panel's client area at `scale` pixels per point. False with the reason
// in `error` when the panel is empty or the file can't be written.
bool SnapshotPanel(const DG::Panel& panel, const std::filesystem::path& file, double scale, std::string* error);

// A line of text as a snapshot of the panel draws it, in points of the
// panel: the box its ink may reach, the part of the panel it may show in
// (its item's rectangle, within the tab page and the panel), its colour as
// drawn (its alpha over what lies under it), the colour most of what lies
// under it has, and whether the host shortened it with "…" to its item.
struct DrawnText {
    std::string text;
    std::string item; // "page 30200 item 2 (user item)"
    bool enabled = true;
    double size = 0;
    bool bold = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    double capTop = 0; // the top of a capital letter
    double baseline = 0;
    double clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    Gfx::Color color;
    Gfx::Color background;
    bool shortenedByHost = false;
};
std::vector<DrawnText> DrawnTexts(const DG::Panel& panel);

} // namespace HostSim
