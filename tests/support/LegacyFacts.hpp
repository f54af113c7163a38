#pragma once
// The facts of a former tool's record, as a test hands them to
// Updates::SetLegacyToolForTesting: the values in the order of the fields of
// Updates::LegacyFacts, every field not given left as the struct has it.
#include "updates/LegacyScan.hpp"

#include <optional>
#include <string>
#include <utility>

namespace TestSupport {

inline Updates::LegacyFacts MakeLegacyFacts(bool found, bool disabledAtStart)
{
    Updates::LegacyFacts facts;
    facts.found = found;
    facts.disabledAtStart = disabledAtStart;
    return facts;
}

inline Updates::LegacyFacts MakeLegacyFacts(bool found, bool disabledAtStart, bool loadedAtStart, std::string foundPath,
                                            std::optional<bool> disabledNow = std::nullopt,
                                            std::optional<bool> loadedNow = std::nullopt)
{
    Updates::LegacyFacts facts = MakeLegacyFacts(found, disabledAtStart);
    facts.loadedAtStart = loadedAtStart;
    facts.foundPath = std::move(foundPath);
    facts.disabledNow = disabledNow;
    facts.loadedNow = loadedNow;
    return facts;
}

} // namespace TestSupport
