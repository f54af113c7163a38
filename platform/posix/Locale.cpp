/*
 * Supplies number and date conventions and Unicode case conversion from ICU, as UTF-8 strings.
 * UserLocaleData picks a locale name from the environment and passes it to LocaleDataFor, which
 * fills separators, date pattern and names in separate steps, so a failure in one leaves the
 * others usable.
 */
#include "platform/Locale.hpp"

#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>

namespace Platform {
namespace {

std::string Utf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Takes up to `want` names starting at index `from` and pads with empty strings, so the result has
// exactly `want` entries even when ICU has fewer.
std::vector<std::string> Names(const icu::UnicodeString* names, std::int32_t count, std::int32_t from, std::size_t want)
{
    std::vector<std::string> out;
    for (std::int32_t i = from; i < count && out.size() < want; ++i) {
        out.push_back(Utf8(names[i]));
    }
    out.resize(want);
    return out;
}

// The POSIX locale name the user chose, without encoding and modifier.
std::string UserLocaleName()
{
    // One locale serves both dates and numbers: LC_ALL comes first, and LC_TIME is preferred to
    // LC_NUMERIC. An empty variable is passed over.
    for (const char* variable : {"LC_ALL", "LC_TIME", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            std::string name(value);
            // "de_DE.UTF-8" and "de_DE@euro" both become "de_DE".
            const auto cut = name.find_first_of(".@");
            if (cut != std::string::npos) {
                name.resize(cut);
            }
            if (name == "C" || name == "POSIX") {
                return "en_US";
            }
            return name;
        }
    }
    return "en_US";
}

} // namespace

LocaleData LocaleDataFor(const std::string& name)
{
    LocaleData data;
    const icu::Locale locale(name.c_str());
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(locale, status);
    if (U_SUCCESS(status)) {
        data.decimalSeparator = Utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
        data.thousandsSeparator = Utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    }
    // ICU functions do nothing when handed a status that already holds a failure, so it is reset
    // before each independent step.
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_SUCCESS(status) && generator) {
        // The skeleton only names the wanted fields; ICU puts them in the locale's order with its
        // separators, such as M/d/y for en_US.
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("yMd"), status);
        if (U_SUCCESS(status)) {
            data.shortDatePicture = Utf8(pattern);
        }
    }
    status = U_ZERO_ERROR;
    icu::DateFormatSymbols dates(locale, status);
    if (U_SUCCESS(status)) {
        std::int32_t count = 0;
        const auto* months = dates.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
        data.monthNames = Names(months, count, 0, 12);
        const auto* shortMonths =
            dates.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
        data.monthAbbreviations = Names(shortMonths, count, 0, 12);
        // Weekday arrays start at index 1 with Sunday.
        const auto* days = dates.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
        // ICU's array has eight entries with index 0 unused, so starting at 1 gives the seven days
        // with Sunday first.
        data.dayNames = Names(days, count, 1, 7);
        const auto* shortDays =
            dates.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
        data.dayAbbreviations = Names(shortDays, count, 1, 7);
    } else {
        // Keeps the list lengths the same as on success, so indexing by month or day stays within
        // range.
        data.monthNames.resize(12);
        data.monthAbbreviations.resize(12);
        data.dayNames.resize(7);
        data.dayAbbreviations.resize(7);
    }
    return data;
}

std::string Utf8UpperCase(const std::string& text)
{
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    // The root locale keeps the result independent of the user's language; Turkish rules would
    // turn i into a dotted capital. The length may change, as ß becomes SS.
    unicode.toUpper(icu::Locale::getRoot());
    return Utf8(unicode);
}

std::string Utf8LowerCase(const std::string& text)
{
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    unicode.toLower(icu::Locale::getRoot());
    return Utf8(unicode);
}

std::string Utf8CaseFold(const std::string& text)
{
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    // Folding is for comparing text without regard to case, not for display: ß and ss fold to the
    // same string.
    unicode.foldCase();
    return Utf8(unicode);
}

LocaleData UserLocaleData()
{
    return LocaleDataFor(UserLocaleName());
}

} // namespace Platform
