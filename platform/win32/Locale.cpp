// Locale data from GetLocaleInfoEx, and casing with LCMapStringEx.
#include "platform/Locale.hpp"

#include "platform/win32/Wide.hpp"

#include <array>
#include <climits>

namespace Platform {
namespace {

std::string Info(const std::wstring& locale, LCTYPE what)
{
    wchar_t buffer[128] = {};
    const int units = ::GetLocaleInfoEx(locale.c_str(), what, buffer, 128);
    return units > 1 ? Win32::Utf8(std::wstring_view(buffer, static_cast<std::size_t>(units - 1))) : std::string();
}

// The system's short-date picture in the picture letters: its day names
// "ddd" and "dddd" become "EEE" and "EEEE"; d, M, y and quoted text stay.
std::string Picture(const std::string& system)
{
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < system.size();) {
        const char c = system[i];
        if (c == '\'')
            quoted = !quoted;
        if (!quoted && c == 'd') {
            std::size_t run = 0;
            while (i + run < system.size() && system[i + run] == 'd')
                ++run;
            out.append(run >= 3 ? std::string(run, 'E') : std::string(run, 'd'));
            i += run;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// "de_DE" and "de-DE" alike; empty for the user's default.
std::wstring LocaleName(const std::string& name)
{
    std::wstring out = Win32::Wide(name);
    for (wchar_t& c : out) {
        if (c == L'_')
            c = L'-';
    }
    return out;
}

LocaleData DataOf(const std::wstring& locale)
{
    LocaleData data;
    data.decimalSeparator = Info(locale, LOCALE_SDECIMAL);
    data.thousandsSeparator = Info(locale, LOCALE_STHOUSAND);
    data.shortDatePicture = Picture(Info(locale, LOCALE_SSHORTDATE));
    for (LCTYPE i = 0; i < 12; ++i) {
        data.monthNames.push_back(Info(locale, LOCALE_SMONTHNAME1 + i));
        data.monthAbbreviations.push_back(Info(locale, LOCALE_SABBREVMONTHNAME1 + i));
    }
    // The system's week starts on Monday (DAYNAME1); the list starts on Sunday.
    for (LCTYPE i = 0; i < 7; ++i) {
        const LCTYPE day = (i + 6) % 7;
        data.dayNames.push_back(Info(locale, LOCALE_SDAYNAME1 + day));
        data.dayAbbreviations.push_back(Info(locale, LOCALE_SABBREVDAYNAME1 + day));
    }
    return data;
}

// The full upper case of the characters whose case takes more than one
// character (the unconditional ones of Unicode's special casing that occur in
// names and text: the sharp s, the Latin ligatures, the Armenian ech-yiwn).
constexpr std::array<std::pair<wchar_t, const wchar_t*>, 11> kExpansions = {{
    {L'\u00DF', L"SS"},
    {L'\uFB00', L"FF"},
    {L'\uFB01', L"FI"},
    {L'\uFB02', L"FL"},
    {L'\uFB03', L"FFI"},
    {L'\uFB04', L"FFL"},
    {L'\uFB05', L"ST"},
    {L'\uFB06', L"ST"},
    {L'\u0149', L"\u02BCN"},
    {L'\u01F0', L"J\u030C"},
    {L'\u0587', L"\u0535\u0552"},
}};

std::wstring Map(const std::wstring& text, DWORD how)
{
    if (text.empty() || text.size() > INT_MAX / 2)
        return text;
    const int size = static_cast<int>(text.size());
    const int units = ::LCMapStringEx(LOCALE_NAME_INVARIANT, how, text.data(), size, nullptr, 0, nullptr, nullptr, 0);
    if (units <= 0)
        return text;
    std::wstring out(static_cast<std::size_t>(units), L'\0');
    ::LCMapStringEx(LOCALE_NAME_INVARIANT, how, text.data(), size, out.data(), units, nullptr, nullptr, 0);
    return out;
}

std::wstring Upper(const std::wstring& text)
{
    std::wstring expanded;
    expanded.reserve(text.size());
    for (const wchar_t c : text) {
        const wchar_t* replacement = nullptr;
        for (const auto& [from, to] : kExpansions) {
            if (from == c)
                replacement = to;
        }
        if (replacement != nullptr)
            expanded += replacement;
        else
            expanded += c;
    }
    return Map(expanded, LCMAP_UPPERCASE);
}

} // namespace

LocaleData LocaleDataFor(const std::string& name)
{
    return DataOf(LocaleName(name));
}

LocaleData UserLocaleData()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) <= 0)
        return DataOf(L"en-US");
    return DataOf(name);
}

std::string Utf8UpperCase(const std::string& text)
{
    return Win32::Utf8(Upper(Win32::Wide(text)));
}

std::string Utf8LowerCase(const std::string& text)
{
    return Win32::Utf8(Map(Win32::Wide(text), LCMAP_LOWERCASE));
}

std::string Utf8CaseFold(const std::string& text)
{
    // Lower case of the full upper case: "ß", "ss" and "SS" fold alike, as do
    // the final and the other sigma.
    return Win32::Utf8(Map(Upper(Win32::Wide(text)), LCMAP_LOWERCASE));
}

} // namespace Platform
