#pragma once
// Counts as the Terranel dialog, its layer list, the previews and the page show
// them: decimal digits with "," between groups of three, and a real minus sign
// (U+2212) in front of negative numbers.
#include "host/gs/UniString.hpp"

#include <cstdint>
#include <string>

namespace TRN {

// 1234567 → "1,234,567"; −1234 → "−1,234".
GS::UniString IntegerText(std::int64_t n);
// The same text in UTF-8, for the painters that take UTF-8.
std::string IntegerTextUtf8(std::int64_t n);
// IntegerTextUtf8(n) followed by `one` when n is 1, by `many` otherwise.
std::string CountTextUtf8(std::int64_t n, const char* one, const char* many);

} // namespace TRN
