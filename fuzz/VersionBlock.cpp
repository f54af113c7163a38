// The PE version reader on any bytes. Checks: every read stays inside the bytes
// (the sanitizers watch), a refusal leaves the record empty, an accepted file
// gives a version of four numbers.
#include "updates/VersionBlock.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Updates::UpdateCheck::FileVersionInfo info;
    const bool read = Updates::UpdateCheck::ReadVersionBlock(input, info);
    std::size_t dots = 0;
    for (const char c : info.version)
        dots += c == '.' ? 1 : 0;
    if (read ? dots != 3 : (!info.version.empty() || !info.internalName.empty() || info.is64Bit))
        std::abort();
    return 0;
}
