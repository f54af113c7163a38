#include "updates/Installations.hpp"

namespace Core::Installer {

// Nothing is scanned yet.
void RefreshInstallations() {}

} // namespace Core::Installer
