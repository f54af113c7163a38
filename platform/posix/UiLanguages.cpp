/*
 * Builds the list of preferred languages from the first source that gives one: a fixed override,
 * then the LANGUAGE list, then the locale variables.
 */
#include "platform/UiLanguages.hpp"

#include "platform/common/UiLanguagesOverride.hpp"

#include "platform/Environment.hpp"

namespace Platform {

namespace {

// "de_DE.UTF-8@euro" -> "de-DE"; empty for the C locale or an empty text.
std::u16string SystemName(const std::string& locale)
{
    // Without a dot or at sign the search gives npos, and substr then takes the whole text.
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    if (name == "C" || name == "POSIX")
        return {};
    std::u16string out;
    for (const char c : name)
        out.push_back(c == '_' ? u'-' : static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::vector<std::u16string> PreferredUiLanguages()
{
    if (std::optional<std::vector<std::u16string>> fixed = Common::FixedUiLanguages())
        return *std::move(fixed);
    std::vector<std::u16string> languages;
    const std::string list = GetEnv("LANGUAGE").value_or(std::string());
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        // Empty entries and "C" are skipped: "de_DE::C:en" gives de-DE and en.
        if (std::u16string name = SystemName(list.substr(start, end - start)); !name.empty())
            languages.push_back(std::move(name));
        start = end + 1;
    }
    if (!languages.empty())
        return languages;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::optional<std::string> value = GetEnv(variable);
        if (!value || value->empty())
            continue;
        if (std::u16string name = SystemName(*value); !name.empty())
            languages.push_back(std::move(name));
        // The first variable that is set and not empty decides, even when it names no language:
        // LC_ALL=C gives an empty list although LANG is de_DE.
        break;
    }
    return languages;
}

} // namespace Platform
