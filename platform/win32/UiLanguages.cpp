#include "platform/UiLanguages.hpp"

#include "platform/win32/Wide.hpp"

#include <mutex>

namespace Platform {
namespace {

std::mutex gMutex;
std::optional<std::vector<std::u16string>> gFixed; // guarded by gMutex

} // namespace

std::vector<std::u16string> PreferredUiLanguages()
{
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        if (gFixed)
            return *gFixed;
    }
    ULONG count = 0;
    ULONG units = 0;
    if (!::GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &units) || units == 0)
        return {};
    std::wstring names(units, L'\0');
    if (!::GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &units))
        return {};
    // A list of names, each ended by a NUL, the list by one more.
    std::vector<std::u16string> languages;
    for (std::size_t start = 0; start < names.size() && names[start] != L'\0';) {
        const std::size_t end = names.find(L'\0', start);
        languages.push_back(Win32::Utf16(std::wstring_view(names).substr(start, end - start)));
        start = end + 1;
    }
    return languages;
}

void SetPreferredUiLanguagesForTesting(std::optional<std::vector<std::u16string>> languages)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    gFixed = std::move(languages);
}

} // namespace Platform
