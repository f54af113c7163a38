/*
 * Gives the host executable's path in UTF-16, from an environment variable when that is set and
 * not empty, otherwise from the link in /proc.
 */
#include "platform/HostProcess.hpp"

#include "platform/Environment.hpp"

#include <unicode/ustring.h>

#include <filesystem>
#include <system_error>

namespace Platform {

std::u16string HostExecutableFileName(std::size_t capacity)
{
    std::string path;
    if (std::optional<std::string> stand = GetEnv("TALVERO_HOST_EXE"); stand && !stand->empty()) {
        path = *stand;
    } else {
        std::error_code ec;
        path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
        if (ec)
            return {};
    }
    // UTF-8 never needs more UTF-16 units than it has bytes, so this size plus a terminator is
    // enough. Malformed bytes become U+FFFD.
    std::u16string out(path.size() + 1, u'\0');
    std::int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), static_cast<std::int32_t>(out.size()), &length, path.data(),
                         static_cast<std::int32_t>(path.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        return {};
    out.resize(std::min(static_cast<std::size_t>(length), capacity));
    return out;
}

} // namespace Platform
