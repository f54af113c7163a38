#include "updates/Installations.hpp"

namespace Updates::Installer {

// Nothing is scanned yet.
void RefreshInstallations() {}

} // namespace Updates::Installer
