#include "brevane/NumberFormat.hpp"

#include "core/Text.hpp"
#include "platform/Locale.hpp"

namespace BRV {
namespace {

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view word)
{
    if (at + word.size() > text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (Core::AsciiLower(text[at + i]) != word[i]) {
            return false;
        }
    }
    return true;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string Repeat(char c, std::size_t n)
{
    return std::string(n, c);
}

void AddLiteral(FormatSection& section, std::string_view text)
{
    if (!section.tokens.empty() && section.tokens.back().kind == FormatTokenKind::Literal) {
        section.tokens.back().text.append(text);
    } else {
        section.tokens.push_back({FormatTokenKind::Literal, std::string(text)});
    }
}

void AddToken(FormatSection& section, FormatTokenKind kind, std::string text)
{
    section.tokens.push_back({kind, std::move(text)});
}

// A fraction: digit placeholders, then a literal holding "/", then a placeholder
// ("# ?/?") or a fixed denominator after the "/" ("# ?/4", "# ??/16"; in "# ?/10"
// the "0" is a placeholder again). A fixed denominator is a real part of the
// code: the "/" and its digit written bare, not quoted or escaped text
// ("0\"/4\"", "0\\/4" and "0\" per 1/4\"" are literals). `bare` tells, for each
// byte of each literal token, whether it was written bare.
bool HasFraction(const std::vector<FormatToken>& t, const std::vector<std::string>& bare)
{
    for (std::size_t k = 1; k < t.size(); ++k) {
        if (t[k].kind != FormatTokenKind::Literal || t[k - 1].kind != FormatTokenKind::Digit) {
            continue;
        }
        if (t[k].text.find('/') == std::string::npos) {
            continue;
        }
        if (k + 1 < t.size() && t[k + 1].kind == FormatTokenKind::Digit) {
            return true;
        }
        const std::string& text = t[k].text;
        const std::string& mask = bare[k];
        for (std::size_t slash = text.find('/'); slash != std::string::npos; slash = text.find('/', slash + 1)) {
            const auto denominator = text.find_first_not_of(' ', slash + 1);
            if (mask[slash] == '1' && denominator != std::string::npos && mask[denominator] == '1' &&
                text[denominator] >= '1' && text[denominator] <= '9') {
                return true;
            }
        }
    }
    return false;
}

} // namespace

std::size_t Utf8CharLength(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t n = 1;
    if ((lead & 0xE0) == 0xC0) {
        n = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3;
    } else if ((lead & 0xF8) == 0xF0) {
        n = 4;
    }
    return at + n > text.size() ? 1 : n;
}

NumberFormatContext LocaleNumberFormatContext()
{
    NumberFormatContext context;
    const Platform::LocaleData data = Platform::UserLocaleData();
    if (!data.decimalSeparator.empty()) {
        context.decimalSeparator = data.decimalSeparator;
    }
    context.thousandsSeparator = data.thousandsSeparator;
    const std::string shortDate = ExcelDatePatternFromLocale(data.shortDatePicture);
    if (!shortDate.empty()) {
        context.shortDateCode = shortDate;
    }
    context.monthNames = data.monthNames;
    context.monthAbbreviations = data.monthAbbreviations;
    context.dayNames = data.dayNames;
    context.dayAbbreviations = data.dayAbbreviations;
    context.monthNames.resize(12);
    context.monthAbbreviations.resize(12);
    context.dayNames.resize(7);
    context.dayAbbreviations.resize(7);
    return context;
}

std::string ExcelDatePatternFromLocale(std::string_view picture)
{
    std::string out;
    std::size_t i = 0;
    while (i < picture.size()) {
        const char c = picture[i];
        if (c == '\'') {
            std::string literal;
            std::size_t j = i + 1;
            if (j < picture.size() && picture[j] == '\'') {
                literal = "'";
                j += 1;
            } else {
                while (j < picture.size()) {
                    if (picture[j] == '\'') {
                        if (j + 1 < picture.size() && picture[j + 1] == '\'') {
                            literal.push_back('\'');
                            j += 2;
                            continue;
                        }
                        ++j;
                        break;
                    }
                    literal.push_back(picture[j]);
                    ++j;
                }
            }
            if (!literal.empty()) {
                out += "\"" + literal + "\"";
            }
            i = j;
            continue;
        }
        if (IsAsciiLetter(c)) {
            std::size_t n = 1;
            while (i + n < picture.size() && picture[i + n] == c) {
                ++n;
            }
            switch (c) {
            case 'E':
            case 'c': out += n < 4 ? "ddd" : "dddd"; break;
            case 'L':
            case 'M': out += n <= 2 ? Repeat('m', n) : (n == 3 ? "mmm" : "mmmm"); break;
            case 'Y':
            case 'u':
            case 'y': out += n == 2 ? "yy" : "yyyy"; break;
            case 'd': out += n <= 2 ? Repeat('d', n) : (n == 3 ? "ddd" : "dddd"); break;
            default: break;
            }
            i += n;
            continue;
        }
        const std::size_t len = Utf8CharLength(picture, i);
        const std::string_view one = picture.substr(i, len);
        if (len == 1 && std::string_view("./- ,:").find(c) != std::string_view::npos) {
            out += one;
        } else {
            out += "\"" + std::string(one) + "\"";
        }
        i += len;
    }
    return out;
}

std::string BuiltinNumberFormat(std::int32_t id, const NumberFormatContext& context)
{
    switch (id) {
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 5:
    case 6: return "#,##0;-#,##0";
    case 7:
    case 8: return "#,##0.00;-#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13:
        return "# ?"
               "?/??"; // split so that no trigraph forms
    case 14: return context.shortDateCode;
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return context.shortDateCode + " h:mm";
    case 37:
    case 38: return "#,##0 ;(#,##0)";
    case 39:
    case 40: return "#,##0.00;(#,##0.00)";
    case 41:
    case 42: return "#,##0 ;(#,##0);\"-\"";
    case 43:
    case 44: return "#,##0.00 ;(#,##0.00);\"-\"";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mm:ss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    default: return "General";
    }
}

std::vector<std::string> SplitFormatSections(std::string_view code)
{
    std::vector<std::string> sections(1);
    bool inQuote = false;
    bool inBracket = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (!inQuote && !inBracket && c == '\\') {
            sections.back().push_back(c);
            if (i + 1 < code.size()) {
                sections.back().push_back(code[i + 1]);
                ++i;
            }
        } else if (c == '"') {
            if (!inBracket) {
                inQuote = !inQuote;
            }
            sections.back().push_back(c);
        } else if (c == '[') {
            if (!inQuote) {
                inBracket = true;
            }
            sections.back().push_back(c);
        } else if (c == ']') {
            if (!inQuote) {
                inBracket = false;
            }
            sections.back().push_back(c);
        } else if (c == ';' && !inQuote && !inBracket) {
            sections.emplace_back();
        } else {
            sections.back().push_back(c);
        }
    }
    return sections;
}

namespace {

// The code in brackets at s[i] ("[$€-407]", "[h]", "[<100]"), i moved past
// it: a currency's text, an elapsed-time code, or a condition, which makes the
// section fall back to General. False when the bracket is not closed.
template <class Literal>
bool ReadBracket(std::string_view s, std::size_t& i, FormatSection& section, const Literal& literal)
{
    const auto close = s.find(']', i + 1);
    if (close == std::string_view::npos || i + 1 == s.size()) {
        section.fallbackToGeneral = true;
        return false;
    }
    const std::string_view content = s.substr(i + 1, close - i - 1);
    std::string lower;
    for (char k : content) {
        lower.push_back(Core::AsciiLower(k));
    }
    if (!content.empty() && content.front() == '$') {
        const auto dash = content.find('-');
        literal(content.substr(1, dash == std::string_view::npos ? std::string_view::npos : dash - 1), false);
    } else if (lower == "h" || lower == "hh" || lower == "m" || lower == "mm" || lower == "s" || lower == "ss") {
        AddToken(section, FormatTokenKind::DateTime, "[" + lower.substr(0, 1) + "]");
        section.isDateTime = true;
    } else if (!content.empty() && (content.front() == '<' || content.front() == '>' || content.front() == '=')) {
        section.fallbackToGeneral = true;
    }
    i = close + 1;
    return true;
}

} // namespace

FormatSection ParseFormatSection(std::string_view s)
{
    FormatSection section;
    // Per literal token, one byte a byte of its text: '1' written bare, '0'
    // quoted, escaped or made by a bracket or a "_".
    std::vector<std::string> bare;
    const auto literal = [&section, &bare](std::string_view text, bool written) {
        AddLiteral(section, text);
        bare.resize(section.tokens.size());
        bare.back().append(text.size(), written ? '1' : '0');
    };
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            const auto close = s.find('"', i + 1);
            const auto end = close == std::string_view::npos ? s.size() : close;
            literal(s.substr(i + 1, end - i - 1), false);
            i = close == std::string_view::npos ? s.size() : close + 1;
            continue;
        }
        if (c == '*') {
            i += 1;
            if (i < s.size()) {
                i += Utf8CharLength(s, i);
            }
            continue;
        }
        if (c == '\\') {
            i += 1;
            if (i < s.size()) {
                const auto len = Utf8CharLength(s, i);
                literal(s.substr(i, len), false);
                i += len;
            }
            continue;
        }
        if (c == '_') {
            literal(" ", false);
            i += 1;
            if (i < s.size()) {
                i += Utf8CharLength(s, i);
            }
            continue;
        }
        if (c == '[') {
            if (!ReadBracket(s, i, section, literal)) {
                return section;
            }
            continue;
        }
        if (c == '@') {
            AddToken(section, FormatTokenKind::Text, "");
            i += 1;
            continue;
        }
        const char l = Core::AsciiLower(c);
        if (l == 'g' && StartsWithNoCase(s, i, "general")) {
            AddToken(section, FormatTokenKind::General, "");
            i += 7;
        } else if (c == '#' || c == '0' || c == '?') {
            AddToken(section, FormatTokenKind::Digit, std::string(1, c));
            i += 1;
        } else if (c == '.') {
            AddToken(section, FormatTokenKind::DecimalPoint, ".");
            i += 1;
        } else if (c == ',') {
            AddToken(section, FormatTokenKind::Thousands, ",");
            i += 1;
        } else if (c == '%') {
            AddToken(section, FormatTokenKind::Percent, "%");
            i += 1;
        } else if (l == 'e' && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
            AddToken(section, FormatTokenKind::Exponent, std::string(1, s[i + 1]));
            i += 2;
        } else if (l == 'a' && StartsWithNoCase(s, i, "am/pm")) {
            AddToken(section, FormatTokenKind::DateTime, "am/pm");
            section.isDateTime = section.hasAmPm = true;
            i += 5;
        } else if (l == 'a' && StartsWithNoCase(s, i, "a/p")) {
            AddToken(section, FormatTokenKind::DateTime, "a/p");
            section.isDateTime = section.hasAmPm = true;
            i += 3;
        } else if (l == 'd' || l == 'h' || l == 'm' || l == 's' || l == 'y') {
            std::size_t n = 1;
            while (i + n < s.size() && Core::AsciiLower(s[i + n]) == l) {
                ++n;
            }
            AddToken(section, FormatTokenKind::DateTime, std::string(n, l));
            section.isDateTime = true;
            i += n;
        } else {
            const auto len = Utf8CharLength(s, i);
            literal(s.substr(i, len), true);
            i += len;
        }
    }
    bare.resize(section.tokens.size());
    if (!section.isDateTime && HasFraction(section.tokens, bare)) {
        section.fallbackToGeneral = true;
    }
    return section;
}

} // namespace BRV
