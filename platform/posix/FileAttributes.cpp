#include "platform/FileAttributes.hpp"

#include <sys/stat.h>

namespace Platform {

std::optional<std::uint32_t> FileAttributes(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return S_ISDIR(st.st_mode) ? 0x10u : 0x80u;
}

} // namespace Platform
