/*
 * Builds a file's attribute bits from two sources: stat tells a directory from everything else,
 * and a hex number in a marker file beside the path supplies further bits.
 * SetStandInFileAttributes writes or deletes that marker, and FileAttributes reads it on each
 * call.
 */
#include "platform/FileAttributes.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace Platform {
namespace {

std::filesystem::path MarkerOf(const std::filesystem::path& path)
{
    return std::filesystem::path(path.native() + ":attributes");
}

// The marker's bits; 0 without a readable marker.
std::uint32_t MarkerBits(const std::filesystem::path& path)
{
    std::ifstream in(MarkerOf(path));
    std::string text;
    if (!in || !std::getline(in, text)) {
        return 0;
    }
    unsigned long bits = 0;
    std::istringstream read(text);
    read >> std::hex >> bits;
    return read.fail() ? 0u : static_cast<std::uint32_t>(bits);
}

} // namespace

std::optional<std::uint32_t> FileAttributes(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    // A directory whose marker holds 0x2 gives 0x12; a plain file without a marker gives 0x80.
    return (S_ISDIR(st.st_mode) ? 0x10u : 0x80u) | MarkerBits(path);
}

bool SetStandInFileAttributes(const std::filesystem::path& path, std::uint32_t bits)
{
    std::error_code ec;
    if (bits == 0) {
        std::filesystem::remove(MarkerOf(path), ec);
        // Removing a marker that does not exist sets no error, so clearing twice succeeds.
        return !ec;
    }
    char text[16];
    std::snprintf(text, sizeof text, "0x%x\n", static_cast<unsigned>(bits));
    std::ofstream out(MarkerOf(path), std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

bool IsLinkMode(std::uint32_t unixMode)
{
    return S_ISLNK(static_cast<mode_t>(unixMode));
}

} // namespace Platform
