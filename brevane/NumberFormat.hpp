#pragma once
// Excel number formats before rendering: the locale values formats follow, the
// built-in format table, and a format code split into sections and parsed into
// tokens. UTF-8 byte strings; case folding of codes is ASCII only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace BRV {

struct NumberFormatContext {
    std::string decimalSeparator = ".";
    std::string thousandsSeparator = ",";
    std::string shortDateCode = "m/d/yyyy";
    std::vector<std::string> monthNames; // January first; entries may be empty
    std::vector<std::string> monthAbbreviations;
    std::vector<std::string> dayNames; // Sunday first
    std::vector<std::string> dayAbbreviations;
};

enum class FormatTokenKind : std::int32_t {
    Literal = 0,
    Digit = 1,
    DecimalPoint = 2,
    Thousands = 3,
    Percent = 4,
    Exponent = 5,
    DateTime = 6,
    General = 7,
    Text = 8,
};

struct FormatToken {
    FormatTokenKind kind = FormatTokenKind::Literal;
    std::string text;

    bool operator==(const FormatToken&) const = default;
};

struct FormatSection {
    std::vector<FormatToken> tokens;
    bool isDateTime = false;
    bool hasAmPm = false;
    bool fallbackToGeneral = false; // a condition or a fraction: shown in General
};

// The context of the user's current regional settings.
NumberFormatContext LocaleNumberFormatContext();

// A date picture (d, M, y, E letters and quoted literals) as an Excel date code.
std::string ExcelDatePatternFromLocale(std::string_view picture);

// The code of a built-in number-format id ("General" for ids without one).
std::string BuiltinNumberFormat(std::int32_t id, const NumberFormatContext& context);

// The code's sections (at least one): split at ";" outside quotes, brackets and
// backslash escapes.
std::vector<std::string> SplitFormatSections(std::string_view code);

FormatSection ParseFormatSection(std::string_view section);

// The byte length of the UTF-8 character whose lead byte is at `at` (1 when the
// text ends before the character does).
std::size_t Utf8CharLength(std::string_view text, std::size_t at);

} // namespace BRV
