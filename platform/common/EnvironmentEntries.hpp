#pragma once
// "NAME=value" entries of an environment block, as both layers hand them to a
// child. Internal to platform/.
#include <string>
#include <utility>
#include <vector>

namespace Platform::Common {

// Sets each of `overrides` in `block`: replaces the entry of the same name
// (compared without regard to ASCII case, as Windows does) or adds one.
void SetEnvironmentEntries(std::vector<std::string>& block,
                           const std::vector<std::pair<std::string, std::string>>& overrides);

} // namespace Platform::Common
