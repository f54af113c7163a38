#pragma once
// The regional settings that number and date formatting follow: separators, the
// short-date picture (in the picture letters d, M, y, E and quoted literals) and
// the month and day names. UTF-8 text; an entry the locale data lacks is empty.
#include <string>
#include <vector>

namespace Platform {

struct LocaleData {
    std::string decimalSeparator;
    std::string thousandsSeparator;
    std::string shortDatePicture;
    std::vector<std::string> monthNames;         // 12, January first
    std::vector<std::string> monthAbbreviations; // 12
    std::vector<std::string> dayNames;           // 7, Sunday first
    std::vector<std::string> dayAbbreviations;   // 7
};

// The user's current locale (on POSIX the one LC_ALL, LC_NUMERIC, LANG name).
LocaleData UserLocaleData();

// A named locale such as "de_DE" or "en_US".
LocaleData LocaleDataFor(const std::string& name);

// Full Unicode upper-casing of UTF-8 text, independent of the locale (so "ß"
// gives "SS"); malformed bytes become U+FFFD.
std::string Utf8UpperCase(const std::string& text);
// Full Unicode lower-casing, likewise; and case folding, for comparisons that
// ignore letter case.
std::string Utf8LowerCase(const std::string& text);
std::string Utf8CaseFold(const std::string& text);

} // namespace Platform
