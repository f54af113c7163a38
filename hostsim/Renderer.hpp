#pragma once
// Snapshots: a panel drawn into a PNG as the host shows it. The host draws
// the standard items in a plain look that follows the light or dark
// appearance; user items are drawn by the add-on's own update handlers into a
// cairo context. A palette or dialog shows the page of its tab control's
// selected tab.
#include "host/dg/Panel.hpp"

#include <filesystem>
#include <string>

namespace HostSim {

// The panel's client area at `scale` pixels per point. False with the reason
// in `error` when the panel is empty or the file can't be written.
bool SnapshotPanel(const DG::Panel& panel, const std::filesystem::path& file, double scale, std::string* error);

} // namespace HostSim
