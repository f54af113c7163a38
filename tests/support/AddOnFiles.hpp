#pragma once
// Add-on files of a given version for the update road's tests: the small
// Windows library of the version-reader tests (1.3.0.12, for Archicad 30,
// 64-bit, loadable) with its fixed file version set. Header-only.
#include "tests/support/ScratchFolder.hpp"

#include <cstdint>
#include <cstdio>
#include <string>

namespace TestSupport {

inline std::string AddOnBytes(const std::string& version)
{
    std::string bytes = ReadAll(TALVERO_SOURCE_DIR + "/tests/updates/data/built/x64-full.apx");
    const std::size_t at = bytes.find("\xBD\x04\xEF\xFE");
    unsigned parts[4] = {};
    std::sscanf(version.c_str(), "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
    const std::uint32_t ms = (parts[0] << 16) | parts[1];
    const std::uint32_t ls = (parts[2] << 16) | parts[3];
    for (int i = 0; i < 4; ++i) {
        bytes[at + 8 + static_cast<std::size_t>(i)] = static_cast<char>((ms >> (8 * i)) & 0xFF);
        bytes[at + 12 + static_cast<std::size_t>(i)] = static_cast<char>((ls >> (8 * i)) & 0xFF);
    }
    return bytes;
}

} // namespace TestSupport
