/*
 * Turns the texts of cells into numbers, mostly with std::from_chars, which ignores the locale.
 * Success is the return value and the result goes to an out parameter. The public functions are
 * independent of one another except that ParseCellReference, through ParseRowNumber, falls back on
 * ParseInt for unusual row texts. ParseDouble calls on DecimalMagnitude only when a number is out
 * of range.
 */
#include "xl/CellValues.hpp"

#include "core/Text.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace XL {

bool ParseInt(std::string_view text, std::int64_t& out)
{
    text = Core::TrimSpaceView(text);
    const auto* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    // The whole text must be used up, so "12a" is refused, though out then already holds 12. A
    // leading '-' is read, but from_chars takes no '+'.
    return result.ec == std::errc() && result.ptr == end && !text.empty();
}

namespace {

// The power of ten of a decimal number's first significant digit (1 for "12.5",
// -400 for "1e-400"); false when the text has no significant digit.
bool DecimalMagnitude(std::string_view text, std::int64_t& magnitude)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    std::int64_t integerDigits = 0; // digits before the point
    std::int64_t firstNonZero = -1; // index among the integer digits
    std::int64_t fractionPlace = 0; // place of the current fraction digit: -1, -2...
    bool afterPoint = false;
    bool found = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (c < '0' || c > '9') {
            break;
        }
        if (afterPoint) {
            --fractionPlace;
            // The first nonzero fraction digit sets the magnitude: "0.004" gives -3.
            if (c != '0' && !found) {
                found = true;
                magnitude = fractionPlace;
            }
        } else {
            if (c != '0' && firstNonZero < 0) {
                firstNonZero = integerDigits;
            }
            ++integerDigits;
        }
    }
    // A nonzero integer digit outranks whatever the fraction set. For "0012.5" there are 4 integer
    // digits and the first nonzero one has index 2, so the magnitude is 4 - 1 - 2 = 1.
    if (firstNonZero >= 0) {
        magnitude = integerDigits - 1 - firstNonZero;
        found = true;
    }
    if (!found) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::string_view rest = text.substr(i + 1);
        if (!rest.empty() && rest.front() == '+') {
            rest.remove_prefix(1);
        }
        std::int64_t exponent = 0;
        const auto r = std::from_chars(rest.data(), rest.data() + rest.size(), exponent);
        if (r.ec == std::errc::result_out_of_range) {
            exponent = !rest.empty() && rest.front() == '-' ? -100000 : 100000;
        }
        magnitude += exponent;
    }
    return true;
}

} // namespace

bool ParseDouble(std::string_view text, double& out)
{
    text = Core::TrimSpaceView(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    const auto* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    if (result.ec == std::errc::result_out_of_range && result.ptr == end) {
        // Too small to be held ("1e-400"), it reads as 0, as a spreadsheet shows it;
        // too large stays unreadable.
        std::int64_t magnitude = 0;
        // from_chars reports too small and too large with the same error, and the sign of the
        // magnitude tells them apart: -400 for "1e-400", 400 for "1e400".
        if (DecimalMagnitude(text, magnitude) && magnitude < 0) {
            out = 0.0;
            return true;
        }
        return false;
    }
    // from_chars also reads "inf" and "nan", so the finite test is what refuses them.
    return result.ec == std::errc() && result.ptr == end && !text.empty() && std::isfinite(out);
}

namespace {

// The row number of a cell reference, the text after its column: the usual
// digits read in one pass, anything else as ParseInt reads it.
bool ParseRowNumber(std::string_view text, std::int64_t& row)
{
    std::int64_t r = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A character below '0' wraps to a large unsigned number, so the single comparison below
        // catches both sides of the digit range.
        const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
        if (digit >= 10 || i == 18) // 18 digits stay within the number
            return ParseInt(text, row);
        r = r * 10 + digit;
    }
    row = r;
    return !text.empty();
}

} // namespace

bool ParseCellReference(std::string_view ref, std::int32_t& row, std::int32_t& col)
{
    ref = Core::TrimSpaceView(ref);
    std::size_t i = 0;
    std::int64_t c = 0;
    while (i < ref.size() && ref[i] == '$') {
        ++i;
    }
    const std::size_t lettersStart = i;
    // A letter of either case, as its place in the alphabet: 0 to 25.
    const auto letterAt = [&ref](std::size_t at) {
        // Clearing bit 0x20 turns lower case into upper: 'b' (0x62) becomes 0x42 and gives 1.
        // Characters before 'A' wrap to large numbers, so the test against 26 refuses them too.
        return (static_cast<unsigned char>(ref[at]) & ~0x20u) - unsigned{'A'};
    };
    while (i < ref.size() && letterAt(i) < 26) {
        // Letters count from 1, as there is no zero letter: "AB" gives 1, then 1 * 26 + 2 = 28,
        // which is column 27 from zero.
        c = c * 26 + letterAt(i) + 1;
        // Tested at each letter, so a long run of letters stops here before it can overflow. "XFD"
        // gives exactly 16384 and is the last column accepted.
        if (c > kMaxCols) {
            return false;
        }
        ++i;
    }
    if (i == lettersStart) {
        return false;
    }
    if (i < ref.size() && ref[i] == '$') {
        ++i;
    }
    if (i == ref.size()) {
        col = static_cast<std::int32_t>(c - 1);
        return true;
    }
    std::int64_t r = 0;
    if (!ParseRowNumber(ref.substr(i), r) || r < 1 || r > kMaxRows || ref[i] == '-' || ref[i] == '+') {
        return false;
    }
    // Both results are written only after all the checks, so a refused reference leaves the
    // caller's values as they were.
    row = static_cast<std::int32_t>(r - 1);
    col = static_cast<std::int32_t>(c - 1);
    return true;
}

bool IsoDateToSerial(std::string_view text, bool date1904, double& serial)
{
    // YYYY-MM-DD, optionally followed by THH:MM[:SS[.fff]]; or a time alone.
    auto number = [&](std::size_t at, std::size_t len, std::int64_t& out) {
        if (at + len > text.size()) {
            return false;
        }
        out = 0;
        for (std::size_t i = at; i < at + len; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return false;
            }
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    std::int64_t y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0.0;
    std::size_t at = 0;
    bool hasDate = false;
    // The two hyphens decide whether there is a date. Without them the text is read as a time from
    // its first character.
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-') {
        if (!number(0, 4, y) || !number(5, 2, mo) || !number(8, 2, d) || mo < 1 || mo > 12 || d < 1 || d > 31) {
            return false;
        }
        hasDate = true;
        at = 10;
        if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
            ++at;
        }
    }
    if (at < text.size()) {
        // The order of the tests matters: the length is checked before the colon's place is read.
        if (!number(at, 2, h) || at + 5 > text.size() || text[at + 2] != ':' || !number(at + 3, 2, mi)) {
            return false;
        }
        at += 5;
        if (at < text.size() && text[at] == ':') {
            std::size_t end = at + 1;
            while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) {
                ++end;
            }
            const auto secs = text.substr(at + 1, end - at - 1);
            const auto r = std::from_chars(secs.data(), secs.data() + secs.size(), s);
            // The seconds must be one number to the end, so "1.2.3" or a colon with nothing after
            // it is refused.
            if (r.ec != std::errc() || r.ptr != secs.data() + secs.size()) {
                return false;
            }
            at = end;
        }
        const auto rest = text.substr(at);
        if (!(rest.empty() || rest == "Z")) {
            return false;
        }
        // Hour 24 is let through for midnight at the day's end, so "24:00" alone gives 1.0.
        // Seconds below 61 leave room for a leap second.
        if (h > 24 || mi > 59 || s >= 61.0) {
            return false;
        }
    }
    double days = 0.0;
    if (hasDate) {
        // Days from 1970-01-01 of the proleptic Gregorian date.
        const std::int64_t yy = y - (mo <= 2 ? 1 : 0);
        // Years are counted from March, which puts the leap day last. For 1900-03-01, era is 4,
        // yoe 300 and doy 0, so doe is 109572 and unixDays is -25508.
        const std::int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
        const std::int64_t yoe = yy - era * 400;
        const std::int64_t mp = (mo + 9) % 12;
        const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
        const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        const std::int64_t unixDays = era * 146097 + doe - 719468;
        std::int64_t value = 0;
        if (date1904) {
            // 1904-01-01 lies 24107 days before 1970, so it becomes day 0.
            value = unixDays + 24107;
        } else {
            value = unixDays + 25569;
            // 1900-02-28 comes to 60 and is lowered to 59, while 1900-03-01 stays 61. Serial 60 is
            // the 29 February that the 1900 system counts although that year had none.
            if (value < 61) {
                --value; // before 1 March 1900 the 1900 system has no 29 February gap
            }
        }
        days = static_cast<double>(value);
    }
    // The time is added as a fraction of a day: 18:00 is 64800 / 86400 = 0.75. A time alone has 0
    // for its days.
    serial = days + (static_cast<double>(h) * 3600.0 + static_cast<double>(mi) * 60.0 + s) / 86400.0;
    return true;
}

} // namespace XL
