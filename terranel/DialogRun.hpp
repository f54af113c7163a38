#pragma once
// One run of the Terranel dialog, modal, wrapped in its log lines, the saving
// of the settings, the page's refresh and the announcement of a mesh made.
// Main thread only.
#include <string>

namespace TRN {

// Runs the dialog on `path` (UTF-8; empty: no file yet). A request while a
// run is under way does nothing.
void OpenDialog(const std::string& path);

} // namespace TRN
