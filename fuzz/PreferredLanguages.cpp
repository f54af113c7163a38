// The user's preferred languages as the system gives them and the feed
// language chosen from them. The input's lines are the host's language code,
// then the values of LANGUAGE, LC_ALL, LC_MESSAGES and LANG (a missing line
// leaves the variable unset); the whole input, read as UTF-16 units, is also
// given as one list of names.
// Checks: the system's names are never empty, "C" or "POSIX", and carry no
// part after "." or "@" nor a "_"; the names handed to the feed are
// ASCII, one for each, every unit above 127 as "?"; the feed language is "hu"
// for the host code "HUN", else the first name whose part before "-" or "_" is
// a feed language in any case, else "ro"; every type has a label in it.
#include "fuzz/FuzzSupport.hpp"
#include "messages/Feed.hpp"
#include "messages/Messages.hpp"
#include "platform/UiLanguages.hpp"

#include "core/Text.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using FuzzSupport::Check;

std::string Expected(std::string_view host, const std::vector<std::string>& names)
{
    if (host == "HUN")
        return "hu";
    for (const std::string& name : names) {
        std::string primary;
        for (const char c : name) {
            if (c == '-' || c == '_')
                break;
            primary += Core::AsciiLower(c);
        }
        if (primary == "ro" || primary == "hu" || primary == "en")
            return primary;
    }
    return "ro";
}

void CheckChoice(std::string_view host)
{
    const std::vector<std::u16string> system = Platform::PreferredUiLanguages();
    const std::vector<std::string> names = Messages::SystemUiLanguages();
    Check(names.size() == system.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        Check(names[i].size() == system[i].size());
        for (std::size_t k = 0; k < names[i].size(); ++k) {
            const char16_t unit = system[i][k];
            Check(names[i][k] == (unit < 128 ? static_cast<char>(unit) : '?'));
        }
    }
    const std::string language = Messages::ChooseFeedLanguage(host, names);
    Check(language == Expected(host, names));
    for (int type = 0; type < 5; ++type)
        Check(!Messages::MessageTypeLabel(static_cast<Messages::MessageType>(type), language).empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= input.size() && lines.size() < 5;) {
        const std::size_t end = std::min(input.find('\n', at), input.size());
        std::string line(input.substr(at, end - at));
        line.resize(line.find('\0') == std::string::npos ? line.size() : line.find('\0'));
        lines.push_back(line);
        at = end + 1;
    }
    const std::string host = lines.empty() ? std::string() : lines[0];
    const char* variables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    for (std::size_t i = 0; i < 4; ++i) {
        if (i + 1 < lines.size())
            setenv(variables[i], lines[i + 1].c_str(), 1);
        else
            unsetenv(variables[i]);
    }

    Platform::SetPreferredUiLanguagesForTesting(std::nullopt);
    for (const std::u16string& name : Platform::PreferredUiLanguages()) {
        Check(!name.empty() && name != u"C" && name != u"POSIX");
        for (const char16_t unit : name)
            Check(unit != u'.' && unit != u'@' && unit != u'_' && unit < 256);
    }
    CheckChoice(host);

    // Any UTF-16 units as a list of names split at the unit 0.
    std::vector<std::u16string> units(1);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            units.emplace_back();
        else
            units.back().push_back(unit);
    }
    Platform::SetPreferredUiLanguagesForTesting(units);
    CheckChoice(host);
    Platform::SetPreferredUiLanguagesForTesting(std::nullopt);
    return 0;
}
