#pragma once
// Version texts "a.b.c.d" and feed sequence numbers.
#include <array>
#include <cstdint>
#include <string_view>

namespace Core {

using VersionNumbers = std::array<std::int32_t, 4>;

// True when text is exactly four numbers of one to four decimal digits separated
// by ".", nothing before or after. The numbers are written into out as they are
// read, so out may be partly filled on false.
bool ParseVersion(std::string_view text, VersionNumbers& out);

// -1, 0 or 1 by the four numbers in order. A text that is not a version sorts
// before every version; two such texts compare equal.
int CompareVersions(std::string_view a, std::string_view b);

// True when candidate is positive and not below the highest sequence seen.
bool IsAcceptableSequence(std::int64_t highestSeen, std::int64_t candidate);

} // namespace Core
