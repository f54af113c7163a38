// The names of folders under the program files folders, one name a line, as the
// installations scan reads them.
// Checks: a name stands for a major only when it is "Archicad " in any case
// and two digits, nothing more; the major is those digits; the name written
// anew from the major reads back the same, in any case of its letters.
#include "fuzz/FuzzSupport.hpp"
#include "updates/Installations.hpp"

#include "core/Text.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

using FuzzSupport::Check;

void CheckName(std::string_view name)
{
    const int major = Updates::Installer::ParseArchicadFolderName(name);
    Check(major >= 0 && major <= 99);
    const bool shaped = name.size() == 11 && Core::AsciiLower(name.substr(0, 9)) == "archicad " && name[9] >= '0' &&
                        name[9] <= '9' && name[10] >= '0' && name[10] <= '9';
    Check(major == (shaped ? (name[9] - '0') * 10 + (name[10] - '0') : 0));
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    Check(Updates::Installer::ParseArchicadFolderName(upper) == major);
    Check(Updates::Installer::ParseArchicadFolderName(Core::AsciiLower(name)) == major);
    if (major > 0) {
        char written[16];
        std::snprintf(written, sizeof written, "Archicad %02d", major);
        Check(Updates::Installer::ParseArchicadFolderName(written) == major);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckName(input);
    for (std::size_t at = 0; at <= input.size();) {
        const std::size_t end = std::min(input.find('\n', at), input.size());
        CheckName(input.substr(at, end - at));
        at = end + 1;
    }
    return 0;
}
