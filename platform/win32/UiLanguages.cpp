/*
 * Reads the user's display languages from Windows as names and turns the NUL-separated answer into
 * UTF-16 strings, unless a fixed list is set, which then wins.
 */
#include "platform/UiLanguages.hpp"

#include "platform/common/UiLanguagesOverride.hpp"
#include "platform/win32/Wide.hpp"

namespace Platform {

std::vector<std::u16string> PreferredUiLanguages()
{
    if (std::optional<std::vector<std::u16string>> fixed = Common::FixedUiLanguages())
        return *std::move(fixed);
    ULONG count = 0;
    ULONG units = 0;
    // The first call passes no buffer and only learns the length in UTF-16 units, terminators
    // included.
    if (!::GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &units) || units == 0)
        return {};
    std::wstring names(units, L'\0');
    if (!::GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &units))
        return {};
    // A list of names, each ended by a NUL, the list by one more.
    std::vector<std::u16string> languages;
    // For "de-DE", NUL, "en-US", NUL, NUL, start runs 0, 6, 12 and stops at the closing NUL.
    for (std::size_t start = 0; start < names.size() && names[start] != L'\0';) {
        const std::size_t end = names.find(L'\0', start);
        languages.push_back(Win32::Utf16(std::wstring_view(names).substr(start, end - start)));
        start = end + 1;
    }
    return languages;
}

} // namespace Platform
