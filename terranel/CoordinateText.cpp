/*
 * Converts between typed text and doubles: input is trimmed, rewritten into the notation
 * from_chars accepts, parsed, and stored only after the last check passes.
 */
#include "terranel/CoordinateText.hpp"

#include "core/Text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace TRN {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

bool ParseCoordinate(std::string_view text, double& value)
{
    const std::string_view typed = Core::TrimSpaceView(text, " \t");
    if (typed.empty()) {
        value = 0.0;
        return true;
    }
    std::string cleaned;
    cleaned.reserve(typed.size());
    static constexpr std::string_view kMinusSign = "\xE2\x88\x92";
    for (std::size_t i = 0; i < typed.size(); ++i) {
        // The sign is three bytes in UTF-8; substr shortens itself near the end, so this
        // comparison cannot overrun.
        if (typed.substr(i, kMinusSign.size()) == kMinusSign) {
            cleaned.push_back('-');
            i += kMinusSign.size() - 1;
        } else {
            cleaned.push_back(typed[i] == ',' ? '.' : typed[i]);
        }
    }
    // from_chars reads the classic notation but takes no leading "+".
    const char* first = cleaned.data();
    const char* last = first + cleaned.size();
    // Dropping "+" only before a digit or point keeps "+-5" and "+inf" failing.
    if (last - first > 1 && *first == '+' && (first[1] == '.' || (first[1] >= '0' && first[1] <= '9')))
        ++first;
    double read = 0.0;
    const auto [ptr, ec] = std::from_chars(first, last, read);
    // An infinite or undefined offset would place the survey nowhere.
    if (ec != std::errc{} || ptr == first || !std::isfinite(read))
        return false;
    // "12,5\n" passes as 12.5, but "1,234.5" becomes "1.234.5", where reading stops at the second
    // point, and fails.
    for (const char* c = ptr; c != last; ++c)
        if (!IsBlank(*c) && *c != '\n' && *c != '\r' && *c != '\v' && *c != '\f')
            return false;
    value = read;
    return true;
}

std::string FormatFixed(double x, int decimals)
{
    return Core::FixedDecimals(x, std::min(decimals, 20));
}

std::string FormatMeters3(double x)
{
    std::string text = FormatFixed(x, 3);
    // Compared after rounding, because -0.0004 is not itself zero.
    return text == "-0.000" ? std::string("0.000") : text;
}

} // namespace TRN
