#include "updates/LegacyScan.hpp"

#include <array>

namespace Updates {

namespace {
std::array<LegacyTool, 4> gTable{};
}

// Nothing is searched yet: every row stays "not found".
void LegacyScan() {}

// Nothing is re-read yet either.
void LegacyRecheck() {}

void SetLegacyToolForTesting(std::int32_t index, LegacyTool row)
{
    if (index >= 0 && index < 4)
        gTable[static_cast<std::size_t>(index)] = row;
}

const LegacyTool& LegacyToolAt(std::int32_t index)
{
    return gTable[index >= 0 && index < 4 ? static_cast<std::size_t>(index) : 0];
}

} // namespace Updates
