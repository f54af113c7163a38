#pragma once
// Which former standalone add-on a tool once shipped as: its row in the legacy
// add-on table (updates/LegacyScan.hpp). None stands for every tool without
// one, and its record is never found.
#include <cstdint>

namespace UiKit {

enum class LegacyKind : std::int32_t {
    None = 0,
    Terranel = 1,
    Overmont = 2,
    Brevane = 3,
};

} // namespace UiKit
