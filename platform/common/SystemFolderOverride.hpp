#pragma once
// The system folder a test has set in place of the system's own, for both
// layers' SystemFolder. Internal to platform/.
#include <filesystem>
#include <optional>

namespace Platform::Common {

// What SetSystemFolderForTesting set: std::nullopt for the system's own, an
// empty path for "none is known".
const std::optional<std::filesystem::path>& SystemFolderOverride();

} // namespace Platform::Common
