/*
 * Turns a cell's number and its format code into the text shown. FormatCellNumber picks the
 * section for the number's sign and sends it to General, to the date and time renderer or to the
 * digit renderer. The digit renderers work on a magnitude with the sign carried apart, and they
 * round decimal text of fifteen significant digits, not the binary value. Section rendering goes
 * in passes over the tokens: the first ones settle scaling, digit places and what each m means,
 * the last one writes the text.
 */
#include "brevane/NumberFormatRender.hpp"

#include "core/Text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace BRV {
namespace {

using Kind = FormatTokenKind;

// English names that Name falls back on. Months are indexed by month - 1 and days by weekday with
// Sunday as 0, so the order of all four tables matters.
const std::array<const char*, 12> kMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
const std::array<const char*, 12> kMonthAbbreviations = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const std::array<const char*, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                              "Thursday", "Friday", "Saturday"};
const std::array<const char*, 7> kDayAbbreviations = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string Scientific(double x, int precision)
{
    // The callers ask for 14 or 5 places of a positive number, at most 21 characters, so the
    // buffer is large enough. to_chars ignores the locale: the point is '.' and sits at index 1,
    // which the callers rely on.
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::scientific, precision);
    return std::string(buffer.data(), result.ptr);
}

std::string Padded(std::int64_t value, std::size_t width)
{
    std::string digits = std::to_string(value);
    // The width is a minimum: 5 at width 2 gives "05", while 123 at width 2 stays "123".
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    return digits;
}

std::string Name(const std::vector<std::string>& names, std::int64_t index, const char* english)
{
    // An entry that is missing or empty gives the English name, so a partly filled context still
    // yields a full date.
    if (index >= 0 && static_cast<std::size_t>(index) < names.size() &&
        !names[static_cast<std::size_t>(index)].empty()) {
        return names[static_cast<std::size_t>(index)];
    }
    return english;
}

bool IsSecondCode(const std::string& code)
{
    // Codes arrive in lower case from the parser, so one comparison of the first letter covers "s"
    // and "ss"; the elapsed form starts with a bracket and needs its own test.
    return code == "[s]" || (!code.empty() && code[0] == 's');
}

bool IsHourCode(const std::string& code)
{
    return code == "[h]" || (!code.empty() && code[0] == 'h');
}

// x / 10^p without an intermediate overflow or underflow of 10^p.
double ScaleDown(double x, std::int64_t p)
{
    // Dividing in two steps keeps each power in range: for p = -320 both are 10^-160, where
    // 10^-320 in one step would have lost most of its precision. For odd p the second step takes
    // the larger share, as 7 splits into 3 and 4.
    const auto half = p / 2;
    return x / std::pow(10.0, static_cast<double>(half)) / std::pow(10.0, static_cast<double>(p - half));
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    // Integer division truncates toward zero, so a quotient with a remainder and unlike signs is
    // one too high: -5 / 3 gives -1, and the floor is -2.
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

// Proleptic Gregorian date of a day count from 1 January 1970.
void CivilFromDays(std::int64_t z, DateTimeParts& parts)
{
    // Shifts the count to start at 1 March of year 0, which puts the leap day at the end of a
    // counted year. Day 0 becomes 719468: era 4, day 135080 of the era, year 369 of the era, day
    // 306 of that year, hence 1 January 1970.
    z += 719468;
    // An era is 400 years, or 146097 days. Taking 146096 off a negative count makes the truncating
    // division round down, so doe stays within 0 to 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March as 0; five of them in a row from March make 153 days, which
    // gives the month and its first day without a table.
    const std::int64_t mp = (5 * doy + 2) / 153;
    parts.day = doy - (153 * mp + 2) / 5 + 1;
    parts.month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the counted year that began the March before, so they belong to
    // the next calendar year.
    parts.year = yoe + era * 400 + (parts.month <= 2 ? 1 : 0);
}

bool IsGeneralWord(const std::string& code)
{
    static constexpr std::string_view kWord = "general";
    // The whole code has to be the word; a longer one such as "General;-General" goes through the
    // section parser.
    if (code.size() != kWord.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kWord.size(); ++i) {
        const char c = code[i];
        if (Core::AsciiLower(c) != kWord[i]) {
            return false;
        }
    }
    return true;
}

// Adds one to the number the first `count` decimal digits make; true when the
// carry runs out of the first digit (they were all nines and are now zeros).
bool CarryOne(char* digits, std::size_t count)
{
    // "199" becomes "200" and returns false; "99" becomes "00" and returns true, and the caller
    // then puts a 1 in front. With a count of 0 it returns true at once, which is how 0.6 without
    // decimals becomes 1.
    for (std::size_t i = count; i > 0; --i) {
        if (digits[i - 1] != '9') {
            ++digits[i - 1];
            return false;
        }
        digits[i - 1] = '0';
    }
    return true;
}

} // namespace

double DateSerialLimit(bool date1904)
{
    // The first serial after 31 December 9999, so callers compare with >=. The two date systems
    // lie 1462 days apart.
    return date1904 ? 2957004.0 : 2958466.0;
}

// Gives the integer digits, empty for a value below one, and exactly n fraction digits. Rounding
// is half up on the printed digits: 2.675 with two decimals prints as 2.67500000000000, so the
// result is "2" and "68", although the double itself lies slightly under 2.675.
std::pair<std::string, std::string> DecimalDigits(double x, std::int32_t decimals)
{
    const std::size_t n = decimals < 0 ? 0 : static_cast<std::size_t>(decimals);
    // Written as !(x > 0) so that NaN is caught too; zero and negative values also end here, which
    // is why callers pass a magnitude.
    if (!(x > 0) || !std::isfinite(x)) {
        return {std::string(), std::string(n, '0')};
    }
    const std::string printed = Scientific(x, 14); // d.dddddddddddddde±XX
    const auto ePos = printed.find('e');
    std::string digits = printed.substr(0, 1) + printed.substr(2, ePos - 2);
    std::int64_t exponent = 0;
    // from_chars accepts a minus sign but no plus sign, so a plus is stepped over.
    std::from_chars(printed.data() + ePos + (printed[ePos + 1] == '+' ? 2 : 1), printed.data() + printed.size(),
                    exponent);
    // c counts the digits before the decimal point: 123 has exponent 2, so c is 3. For 0.00123 the
    // exponent is -3 and c is -2, so two zeros go in front of the digits and c becomes 0.
    std::int64_t c = exponent + 1;
    if (c < 0) {
        digits.insert(0, static_cast<std::size_t>(-c), '0');
        c = 0;
    }
    const std::size_t keep = static_cast<std::size_t>(c) + n;
    if (digits.size() < keep) {
        // Places beyond the fifteen printed digits are filled with zeros, so 1e20 gives a 1 and
        // twenty zeros.
        digits.append(keep - digits.size(), '0');
    } else if (digits.size() > keep) {
        const bool roundUp = digits[keep] >= '5';
        digits.resize(keep);
        // A carry out of the first digit lengthens the integer part: 9.99 with one decimal keeps
        // "99", carries to "00", becomes "100" with c = 2, and reads as "10" and "0".
        if (roundUp && CarryOne(digits.data(), keep)) {
            digits.insert(0, 1, '1');
            ++c;
        }
    }
    std::string integer = digits.substr(0, static_cast<std::size_t>(c));
    const auto first = integer.find_first_not_of('0');
    integer = first == std::string::npos ? std::string() : integer.substr(first);
    return {integer, digits.substr(static_cast<std::size_t>(c), n)};
}

std::string GroupDigits(const std::string& digits, const std::string& separator)
{
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Groups are counted from the right, so a separator goes wherever a multiple of three
        // digits remains: "1234567" with a comma gives "1,234,567". The separator is a string, as
        // it may take several bytes.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += separator;
        }
        out.push_back(digits[i]);
    }
    return out;
}

namespace {

// General's text of a number that is a short decimal, as most numbers in a
// workbook are: m / 10^d with at most ten digits in all (eleven with no
// fraction), at most nine of them after the point. When m / 10^d, worked out
// in doubles, gives a back exactly, a is the double nearest to that decimal;
// its fifteen significant digits, from which General's text is made, are
// then m's digits followed by zeros, and ten places need no rounding. False
// when a is no such decimal.
bool ShortDecimalText(double a, bool minus, const std::string& separator, std::string& text)
{
    static constexpr double kPowers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    for (std::size_t d = 0; d < std::size(kPowers); ++d) {
        const double scaled = a * kPowers[d];
        // scaled grows with d, so once it is past the limit no later d can fit. The limit also
        // keeps m small enough for the integer conversion below.
        if (scaled >= (d == 0 ? 1e11 : 1e10)) {
            return false;
        }
        // The product may be off by a hair, as 0.29 * 100 gives 28.999999999999996; rounding
        // restores 29, and the division on the next line decides whether that is really the
        // number.
        const double m = std::nearbyint(scaled);
        if (m / kPowers[d] != a) {
            continue;
        }
        // The smallest such d: the fraction does not end in a zero.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(m)).ptr;
        const auto count = static_cast<std::size_t>(end - digits);
        text.clear();
        if (minus) {
            text.push_back('-');
        }
        if (d == 0) {
            // Three layouts follow: a whole number as it stands; 0.05, with m = 5 and d = 2, where
            // zeros fill the gap after the point; and 12.5, with m = 125 and d = 1, where the
            // digits are cut before the last d.
            text.append(digits, count);
        } else if (count <= d) {
            text.push_back('0');
            text += separator;
            text.append(d - count, '0');
            text.append(digits, count);
        } else {
            text.append(digits, count - d);
            text += separator;
            text.append(digits + (count - d), d);
        }
        return true;
    }
    return false;
}

// General's fixed-point text of a in [1e-9, 1e11), with the digits DecimalDigits
// gives for ten significant places, worked out in place (a workbook read
// formats every number cell this way): the integer digits, "0" when there
// are none, then the separator and the fraction without trailing zeros.
std::string GeneralFixed(double a, bool minus, const std::string& separator)
{
    if (std::string text; ShortDecimalText(a, minus, separator, text)) {
        return text;
    }
    // The integer digits and the places after the point share ten digits: 1234.5678901 has length
    // 4 and gets six places. A value below one counts its "0" as a digit and gets nine; an
    // eleven-digit integer gets none.
    const int length = a >= 1 ? static_cast<int>(std::floor(std::log10(a))) + 1 : 1;
    const std::size_t n = length < 10 ? static_cast<std::size_t>(10 - length) : 0;
    char printed[64];
    const auto result = std::to_chars(printed, printed + sizeof printed, a, std::chars_format::scientific, 14);
    const char* ePos = std::find(printed, result.ptr, 'e'); // d.dddddddddddddde±XX
    std::int64_t exponent = 0;
    std::from_chars(ePos + (ePos[1] == '+' ? 2 : 1), result.ptr, exponent);
    // The digits with room before them for the zeros of a small number and a
    // carry, and after them for padding.
    char buffer[96];
    // Starting 32 characters in leaves ample room: a is at least 1e-9, so c is no lower than -8
    // and at most eight zeros and one carry digit go in front.
    char* digits = buffer + 32;
    std::size_t count = 0;
    digits[count++] = printed[0];
    for (const char* p = printed + 2; p < ePos; ++p) {
        digits[count++] = *p;
    }
    std::int64_t c = exponent + 1;
    if (c < 0) {
        // c is negative here, so the start moves back by its size and the new front is filled with
        // zeros, without shifting the digits already written.
        digits -= -c;
        std::fill(digits, digits - c, '0');
        count += static_cast<std::size_t>(-c);
        c = 0;
    }
    const std::size_t keep = static_cast<std::size_t>(c) + n;
    if (count < keep) {
        std::fill(digits + count, digits + keep, '0');
        count = keep;
    } else if (count > keep) {
        const bool roundUp = digits[keep] >= '5';
        count = keep;
        // 9.99999999999 keeps ten nines and rounds up: they turn into zeros, a 1 goes in the slot
        // before them and c becomes 2, so the text ends up as "10".
        if (roundUp && CarryOne(digits, keep)) {
            *--digits = '1';
            ++count;
            ++c;
        }
    }
    std::size_t first = 0;
    const auto integerEnd = static_cast<std::size_t>(c);
    while (first < integerEnd && digits[first] == '0') {
        ++first;
    }
    std::size_t fractionEnd = std::min(count, integerEnd + n);
    // Stops at the end of the integer part, so the zeros of a number such as 100 are not taken for
    // trailing zeros of a fraction.
    while (fractionEnd > integerEnd && digits[fractionEnd - 1] == '0') {
        --fractionEnd;
    }
    std::string text;
    text.reserve(count + separator.size() + 2);
    if (minus) {
        text.push_back('-');
    }
    if (first == integerEnd) {
        text.push_back('0');
    } else {
        text.append(digits + first, integerEnd - first);
    }
    if (fractionEnd > integerEnd) {
        text += separator;
        text.append(digits + integerEnd, fractionEnd - integerEnd);
    }
    return text;
}

} // namespace

// Values from 1e-9 up to but not including 1e11 are written in fixed point, the others with six
// significant digits and an exponent: 123456789012 gives "1.23457E+11" and 1e-10 gives "1E-10".
std::string FormatGeneralNumber(double x, const NumberFormatContext& context)
{
    const double a = std::fabs(x);
    // Covers negative zero as well, which thus shows no sign.
    if (a == 0) {
        return "0";
    }
    std::string text;
    if (a >= 1e-9 && a < 1e11) {
        return GeneralFixed(a, x < 0, context.decimalSeparator);
    } else {
        const std::string printed = Scientific(a, 5);
        const auto ePos = printed.find('e');
        std::string mantissa = printed.substr(0, ePos);
        // Trailing zeros go first and then a point left bare, so "1.00000" shrinks to "1." and
        // then to "1".
        while (!mantissa.empty() && mantissa.back() == '0') {
            mantissa.pop_back();
        }
        if (!mantissa.empty() && mantissa.back() == '.') {
            mantissa.pop_back();
        }
        text = mantissa + "E" + printed.substr(ePos + 1);
    }
    // The locale's separator goes in last, because the trimming above looks for a '.'.
    const auto dot = text.find('.');
    if (dot != std::string::npos) {
        text.replace(dot, 1, context.decimalSeparator);
    }
    return x < 0 ? "-" + text : text;
}

namespace {

// A section without digit placeholders: its texts, with the number in General
// where the section says General or @.
std::string RenderWithoutDigits(const std::vector<FormatToken>& t, double x, bool minus,
                                const NumberFormatContext& context)
{
    std::string out;
    bool wroteNumber = false;
    for (const auto& token : t) {
        if (token.kind == Kind::Exponent) {
            out += "E" + token.text;
        } else if (token.kind == Kind::General || token.kind == Kind::Text) {
            out += FormatGeneralNumber(x, context);
            wroteNumber = true;
        } else {
            // With no digit placeholder to act on, commas, points and percent signs are plain text
            // here.
            out += token.text;
        }
    }
    // The sign belongs to a number: a section holding nothing but the text "low" shows "low" for
    // -3, not "-low".
    return minus && wroteNumber && x != 0 ? "-" + out : out;
}

// Where a section's digit placeholders are: e is the exponent's token (n
// without one), dot the decimal point's (n without one), and the placeholder
// characters ('0', '#' or '?') of the integer, fraction and exponent digits.
struct DigitPlaces {
    std::size_t e = 0;
    std::size_t dot = 0;
    std::string intPlaces, fracPlaces, expPlaces;
    // Set when a thousands separator stands between the first digit placeholder and the last
    // integer one.
    bool grouping = false;
};

// The section's digit places; each thousands separator after the last digit
// divides x by 1000.
DigitPlaces FindDigitPlaces(const std::vector<FormatToken>& t, std::size_t e, double& x)
{
    const std::size_t n = t.size();
    DigitPlaces places;
    places.e = e;
    std::size_t dot = n;
    // Takes the first point before the exponent; any other point is written out as a plain "." by
    // RenderNumberSection.
    for (std::size_t i = 0; i < e; ++i) {
        if (t[i].kind == Kind::DecimalPoint) {
            dot = i;
            break;
        }
    }
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t firstDigit = kNone, lastIntDigit = kNone, lastDigitBeforeE = kNone;
    for (std::size_t i = 0; i < n; ++i) {
        if (t[i].kind != Kind::Digit) {
            continue;
        }
        const char p = t[i].text.empty() ? '#' : t[i].text[0];
        if (i < e) {
            if (firstDigit == kNone) {
                firstDigit = i;
            }
            lastDigitBeforeE = i;
            if (i < dot) {
                lastIntDigit = i;
                places.intPlaces.push_back(p);
            } else {
                places.fracPlaces.push_back(p);
            }
        } else {
            places.expPlaces.push_back(p);
        }
    }
    for (std::size_t i = 0; i < e; ++i) {
        if (t[i].kind != Kind::Thousands) {
            continue;
        }
        // In "#,##0" the comma lies between integer placeholders and turns grouping on. In "0,,"
        // both commas follow the last digit, so 12300000 is divided twice and shows as 12.
        if (firstDigit != kNone && lastIntDigit != kNone && i > firstDigit && i < lastIntDigit) {
            places.grouping = true;
        } else if (lastDigitBeforeE != kNone && i > lastDigitBeforeE) {
            x /= 1000.0;
        }
    }
    places.dot = dot;
    return places;
}

// The integer and fraction digits of x, and the exponent's text ("E+05") when
// the section has an exponent.
std::pair<std::string, std::string> SectionDigits(const std::vector<FormatToken>& t, const DigitPlaces& layout,
                                                  double x, std::string& exponentText)
{
    const std::size_t n = t.size();
    const std::size_t e = layout.e;
    const std::string& intPlaces = layout.intPlaces;
    const std::string& expPlaces = layout.expPlaces;
    const auto fracCount = static_cast<std::int32_t>(layout.fracPlaces.size());
    std::pair<std::string, std::string> digits;
    if (e == n) {
        digits = DecimalDigits(x, fracCount);
    } else {
        // Without integer placeholders the number is still scaled to one integer digit.
        const auto places = static_cast<std::int64_t>(intPlaces.empty() ? 1 : intPlaces.size());
        const bool hash = intPlaces.find('#') != std::string::npos;
        std::int64_t p = 0;
        if (x > 0) {
            const auto g = static_cast<std::int64_t>(std::floor(std::log10(x)));
            // With a '#' the exponent is a multiple of the number of integer places: 12345 under
            // "##0.0E+0" has g = 4 and p = 3, giving "12.3E+3". Otherwise every place is filled:
            // "00.0E+0" also gets p = 4 - 2 + 1 = 3, and "0.00E+00" gets p = 4.
            p = hash ? places * FloorDiv(g, places) : g - places + 1;
        }
        digits = DecimalDigits(ScaleDown(x, p), fracCount);
        // Rounding can add an integer digit: 9.996 under "0.00E+00" first gives "10" and "00", so
        // p goes up to 1 and the digits are taken again from 0.9996, giving "1.00E+01". The same
        // step makes up for a floor of the logarithm that came out one too low.
        if (static_cast<std::int64_t>(digits.first.size()) > places) {
            p += hash ? places : 1;
            digits = DecimalDigits(ScaleDown(x, p), fracCount);
        }
        const auto zeros = static_cast<std::size_t>(std::count(expPlaces.begin(), expPlaces.end(), '0'));
        exponentText = "E";
        // A negative exponent shows its minus under both E+ and E-; a plus appears just where the
        // code has E+.
        if (p < 0) {
            exponentText += "-";
        } else if (t[e].text == "+") {
            exponentText += "+";
        }
        exponentText += Padded(p < 0 ? -p : p, zeros);
    }
    return digits;
}

// The text of each integer placeholder: with grouping, the whole grouped
// integer in the first; else one digit each from the right, the digits left
// over in the first, and '0' or '?' where there is no digit.
std::vector<std::string> IntegerSlots(const std::string& integer, const std::string& intPlaces, bool grouping,
                                      const NumberFormatContext& context)
{
    std::vector<std::string> intSlots(intPlaces.size());
    if (grouping) {
        // Zeros in the code set the least number of digits before grouping: 12 under "0,000"
        // becomes "0012" and then "0,012". The other slots stay empty, so literals between the
        // placeholders come after the whole number.
        const auto zeros = static_cast<std::size_t>(std::count(intPlaces.begin(), intPlaces.end(), '0'));
        std::string s = integer;
        if (s.size() < zeros) {
            s.insert(0, zeros - s.size(), '0');
        }
        if (!intSlots.empty()) {
            intSlots[0] = GroupDigits(s, context.thousandsSeparator);
        }
    } else {
        // Filling from the right lets literals sit between digits: 5551234 under "000-0000" gives
        // "555-1234". A '#' without a digit leaves its slot empty.
        std::size_t left = integer.size();
        for (std::size_t k = intSlots.size(); k-- > 0;) {
            if (left > 0) {
                intSlots[k] = integer.substr(left - 1, 1);
                --left;
            } else if (intPlaces[k] == '0') {
                intSlots[k] = "0";
            } else if (intPlaces[k] == '?') {
                intSlots[k] = " ";
            }
        }
        // An integer longer than its placeholders loses nothing: 1234 under a single "0" puts "4"
        // in the slot and then "123" in front of it.
        if (left > 0 && !intSlots.empty()) {
            intSlots[0] = integer.substr(0, left) + intSlots[0];
        }
    }
    return intSlots;
}

// The text of each fraction placeholder: the digit, or for the trailing zeros
// '0' under a 0, a space under a ? and nothing under a #.
std::vector<std::string> FractionSlots(const std::string& fraction, const std::string& fracPlaces)
{
    std::size_t significant = fraction.size();
    while (significant > 0 && fraction[significant - 1] == '0') {
        --significant;
    }
    std::vector<std::string> fracSlots(fracPlaces.size());
    for (std::size_t k = 0; k < fracSlots.size(); ++k) {
        if (k < significant || fracPlaces[k] == '0') {
            fracSlots[k] = fraction.substr(k, 1);
        } else if (fracPlaces[k] == '?') {
            fracSlots[k] = " ";
        }
    }
    return fracSlots;
}

} // namespace

// x has to be a magnitude, since DecimalDigits gives no digits for a negative value; the sign
// comes in through minus. Percent scaling comes first, then the thousands scaling, and the digits
// are taken after both.
std::string RenderNumberSection(const FormatSection& section, double x, bool minus, const NumberFormatContext& context)
{
    const auto& t = section.tokens;
    const std::size_t n = t.size();
    for (const auto& token : t) {
        if (token.kind == Kind::Percent) {
            // Each percent sign multiplies once more, wherever it stands in the section: 0.5 under
            // "0%" becomes 50.
            x *= 100.0;
        }
    }
    std::size_t e = n;
    bool anyDigit = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (t[i].kind == Kind::Exponent && e == n) {
            e = i;
        }
        anyDigit = anyDigit || t[i].kind == Kind::Digit;
    }
    if (!anyDigit) {
        return RenderWithoutDigits(t, x, minus, context);
    }
    const DigitPlaces places = FindDigitPlaces(t, e, x);
    const std::size_t dot = places.dot;
    std::string exponentText;
    const std::pair<std::string, std::string> digits = SectionDigits(t, places, x, exponentText);
    const std::string& integer = digits.first;
    const std::string& fraction = digits.second;
    const std::string& intPlaces = places.intPlaces;
    const std::vector<std::string> intSlots = IntegerSlots(integer, intPlaces, places.grouping, context);
    const std::vector<std::string> fracSlots = FractionSlots(fraction, places.fracPlaces);

    std::string out;
    std::size_t nextInt = 0, nextFrac = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& token = t[i];
        switch (token.kind) {
        case Kind::Digit:
            // Placeholders after the exponent write nothing, because exponentText already holds
            // the exponent's digits.
            if (i < e) {
                // Without a decimal point dot equals n, so all the placeholders before the
                // exponent count as integer ones.
                if (i > dot) {
                    out += nextFrac < fracSlots.size() ? fracSlots[nextFrac] : "";
                    ++nextFrac;
                } else {
                    out += nextInt < intSlots.size() ? intSlots[nextInt] : "";
                    ++nextInt;
                }
            }
            break;
        case Kind::DecimalPoint:
            if (i == dot) {
                // A section without integer placeholders (".00") still shows the
                // integer digits, in front of the decimal separator.
                if (intPlaces.empty()) {
                    out += integer;
                }
                out += context.decimalSeparator;
            } else {
                out += ".";
            }
            break;
        // The separators have already taken effect as grouping or scaling in FindDigitPlaces, so
        // they leave no text of their own.
        case Kind::Thousands:
        case Kind::General:
        case Kind::Text: break;
        case Kind::Exponent: out += exponentText; break;
        default: out += token.text; break;
        }
    }
    // Judged on the rounded digits, not on x: -0.001 under "0.00" shows "0.00" without a minus.
    const bool zero = integer.empty() && fraction.find_first_not_of('0') == std::string::npos;
    return minus && !zero ? "-" + out : out;
}

DateTimeParts SerialToDateTime(double x, bool date1904, bool keepMilliseconds)
{
    DateTimeParts parts;
    // floor, not truncation, keeps the time of day from being negative when x is.
    const double b = std::floor(x);
    std::int64_t ms = std::llround((x - b) * 86400000.0);
    if (!keepMilliseconds) {
        // Rounds half up to whole seconds when no fraction is shown, so 1500 ms counts as 2
        // seconds.
        ms = (ms + 500) / 1000 * 1000;
    }
    parts.daySerial = static_cast<std::int64_t>(b);
    // Rounding can reach midnight: 0.999999 is 86399914 ms, which rounds to 86400000 and becomes
    // 0:00:00 of the next day instead of hour 24.
    if (ms >= 86400000) {
        ++parts.daySerial;
        ms -= 86400000;
    }
    parts.hour = ms / 3600000;
    parts.minute = ms / 60000 % 60;
    parts.second = ms / 1000 % 60;
    parts.millisecond = ms % 1000;
    // Excel's 1900 system counts a 29 February 1900 that the calendar lacks. CivilFromDays can't
    // produce that day, so its parts are set by hand, as a Wednesday.
    if (!date1904 && parts.daySerial == 60) {
        parts.year = 1900;
        parts.month = 2;
        parts.day = 29;
        parts.weekday = 3;
        return parts;
    }
    // The day counts of 1 January 1970 in the two systems, negated. Before serial 60 the extra day
    // hasn't been counted yet, so the 1900 offset is one less there: serial 1 gives day -25567,
    // which is 1 January 1900.
    std::int64_t offset = date1904 ? -24107 : -25569;
    if (!date1904 && parts.daySerial < 60) {
        offset += 1;
    }
    const std::int64_t days = parts.daySerial + offset;
    CivilFromDays(days, parts);
    // Day 0 was a Thursday, which is 4 with Sunday as 0. The second step brings a negative
    // remainder back into range: day -5 gives -1, then 6, a Saturday.
    parts.weekday = ((days + 4) % 7 + 7) % 7;
    return parts;
}

namespace {

// Which m and mm codes of the section are minutes: those after an hour code,
// or before a second code.
std::vector<bool> MinuteCodes(const std::vector<FormatToken>& t)
{
    const std::size_t n = t.size();
    std::vector<bool> minute(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        // Three or more m's are a month's name, and the elapsed "[m]" starts with a bracket, so
        // neither is looked at.
        if (t[i].kind != Kind::DateTime || t[i].text.empty() || t[i].text[0] != 'm' || t[i].text.size() > 2) {
            continue;
        }
        const FormatToken* before = nullptr;
        for (std::size_t k = i; k-- > 0;) {
            if (t[k].kind == Kind::DateTime) {
                before = &t[k];
                break;
            }
        }
        if (before != nullptr && IsHourCode(before->text)) {
            minute[i] = true;
            continue;
        }
        for (std::size_t k = i + 1; k < n; ++k) {
            if (t[k].kind == Kind::DateTime) {
                minute[i] = IsSecondCode(t[k].text);
                break;
            }
        }
    }
    return minute;
}

// Whether the section shows fractions of a second: a decimal point after a
// second code, followed by a digit.
bool ShowsSecondFractions(const std::vector<FormatToken>& t)
{
    const std::size_t n = t.size();
    bool fractions = false;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (t[i].kind == Kind::DecimalPoint && t[i - 1].kind == Kind::DateTime && IsSecondCode(t[i - 1].text) &&
            t[i + 1].kind == Kind::Digit) {
            fractions = true;
        }
    }
    return fractions;
}

// The text of one date or time code.
std::string DateTimeCodeText(const std::string& code, bool minute, bool hasAmPm, const DateTimeParts& parts,
                             const NumberFormatContext& context)
{
    // Whole days count toward elapsed time: serial 1.5 shows 36 under "[h]" and 2160 under "[m]".
    const std::int64_t hours = parts.daySerial * 24 + parts.hour;
    const std::size_t len = code.size();
    if (code == "am/pm") {
        return parts.hour < 12 ? "AM" : "PM";
    } else if (code == "a/p") {
        return parts.hour < 12 ? "A" : "P";
    } else if (code == "[h]") {
        return std::to_string(hours);
    } else if (code == "[m]") {
        return std::to_string(hours * 60 + parts.minute);
    } else if (code == "[s]") {
        return std::to_string((hours * 60 + parts.minute) * 60 + parts.second);
    } else if (code[0] == 'y') {
        return len <= 2 ? Padded(parts.year % 100, 2) : Padded(parts.year, 4);
    } else if (code[0] == 'm') {
        if (len <= 2) {
            return Padded(minute ? parts.minute : parts.month, len);
        } else if (len == 3) {
            return Name(context.monthAbbreviations, parts.month - 1,
                        kMonthAbbreviations[static_cast<std::size_t>(parts.month - 1)]);
        } else {
            const std::string full =
                Name(context.monthNames, parts.month - 1, kMonthNames[static_cast<std::size_t>(parts.month - 1)]);
            // Five or more m's show the first letter of the month, cut by character and not by
            // byte, as a local name may begin with a multi-byte letter.
            return len == 4 ? full : full.substr(0, Utf8CharLength(full, 0));
        }
    } else if (code[0] == 'd') {
        if (len <= 2) {
            return Padded(parts.day, len);
        } else if (len == 3) {
            return Name(context.dayAbbreviations, parts.weekday,
                        kDayAbbreviations[static_cast<std::size_t>(parts.weekday)]);
        } else {
            return Name(context.dayNames, parts.weekday, kDayNames[static_cast<std::size_t>(parts.weekday)]);
        }
    } else if (code[0] == 'h') {
        std::int64_t hour = parts.hour;
        if (hasAmPm) {
            // The twelve-hour clock has no 0: hours 0 and 12 both show 12, and 13 shows 1.
            hour %= 12;
            if (hour == 0) {
                hour = 12;
            }
        }
        return Padded(hour, len < 2 ? len : 2);
    } else if (code[0] == 's') {
        return Padded(parts.second, len < 2 ? len : 2);
    }
    return "";
}

} // namespace

std::string RenderDateTimeSection(const FormatSection& section, double x, const NumberFormatContext& context,
                                  bool date1904)
{
    const auto& t = section.tokens;
    const std::size_t n = t.size();
    // Both of these look ahead in the tokens and must come before the number is split: whether
    // fractions are shown decides if SerialToDateTime keeps milliseconds or rounds to the second.
    const std::vector<bool> minute = MinuteCodes(t);
    const bool fractions = ShowsSecondFractions(t);
    const DateTimeParts parts = SerialToDateTime(x, date1904, fractions);
    const std::string millis = Padded(parts.millisecond, 3);

    std::string out;
    bool inFraction = false;
    std::size_t fractionDigit = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& token = t[i];
        const std::string& code = token.text;
        if (token.kind != Kind::Digit) {
            // Any token other than a digit ends the run of fraction digits, except the point right
            // after a seconds code, which starts it.
            if (!(token.kind == Kind::DecimalPoint && fractions && i > 0 && t[i - 1].kind == Kind::DateTime &&
                  IsSecondCode(t[i - 1].text))) {
                inFraction = false;
            }
        }
        switch (token.kind) {
        case Kind::Digit:
            if (inFraction) {
                // Digits come from the left of the three-digit millisecond text: 250 ms under
                // ".00" gives "25". A fourth place has nothing to draw on and shows 0.
                out += fractionDigit < 3 ? millis.substr(fractionDigit, 1) : "0";
                ++fractionDigit;
            } else {
                out += code;
            }
            break;
        case Kind::DecimalPoint:
            if (fractions && i > 0 && t[i - 1].kind == Kind::DateTime && IsSecondCode(t[i - 1].text)) {
                out += context.decimalSeparator;
                inFraction = true;
                fractionDigit = 0;
            } else {
                out += ".";
            }
            break;
        case Kind::Exponent:
        case Kind::General:
        case Kind::Text: break;
        case Kind::DateTime: out += DateTimeCodeText(code, minute[i], section.hasAmPm, parts, context); break;
        default: out += code; break;
        }
    }
    return out;
}

std::string FormatCellNumber(double x, const std::string& code, const NumberFormatContext& context, bool date1904)
{
    if (!std::isfinite(x)) {
        return {};
    }
    if (code.empty() || IsGeneralWord(code)) {
        return FormatGeneralNumber(x, context);
    }
    const std::vector<std::string> sections = SplitFormatSections(code);
    std::size_t chosen = 0;
    bool minus = x < 0;
    // A section of its own for negatives brings its own sign or brackets, so no minus is added: -5
    // under "0;(0)" shows "(5)". With a single section the first one is used and the minus stays.
    // Zero takes the third section where there is one, else the first.
    if (x < 0 && sections.size() >= 2) {
        chosen = 1;
        minus = false;
    } else if (x == 0 && sections.size() >= 3) {
        chosen = 2;
    }
    const FormatSection section = ParseFormatSection(sections[chosen]);
    if (section.fallbackToGeneral) {
        // Passes x itself, not its magnitude, because FormatGeneralNumber writes the sign on its
        // own.
        return FormatGeneralNumber(x, context);
    }
    if (section.isDateTime) {
        // Negative serials and dates past 31 December 9999 have no date.
        if (x < 0 || x >= DateSerialLimit(date1904)) {
            return FormatGeneralNumber(x, context);
        }
        return RenderDateTimeSection(section, x, context, date1904);
    }
    // A trial run on a copy, just to see whether the percent signs overflow. RenderNumberSection
    // multiplies again itself, so it must be given the unscaled magnitude.
    double scaled = std::fabs(x);
    for (const auto& token : section.tokens) {
        if (token.kind == Kind::Percent) {
            scaled *= 100.0;
        }
    }
    if (!std::isfinite(scaled)) {
        return FormatGeneralNumber(x, context); // a percent beyond the largest number
    }
    return RenderNumberSection(section, std::fabs(x), minus, context);
}

} // namespace BRV
