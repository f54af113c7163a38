#pragma once
// The Archicad installations on this computer, with and without the add-on.
// Main thread only.

namespace Updates::Installer {

// Rebuilds both lists and logs them when they change.
void RefreshInstallations();

} // namespace Updates::Installer
