#pragma once
// The UI languages a test has fixed in place of the system's own, for both
// layers' PreferredUiLanguages. Internal to platform/.
#include <optional>
#include <string>
#include <vector>

namespace Platform::Common {

// What SetPreferredUiLanguagesForTesting fixed, or std::nullopt for the
// system's own. Safe from any thread.
std::optional<std::vector<std::u16string>> FixedUiLanguages();

} // namespace Platform::Common
