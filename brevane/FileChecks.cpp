/*
 * Asks the platform layer about a UTF-8 path and turns a failed query into false.
 */
#include "brevane/FileChecks.hpp"

#include "core/DataFolders.hpp"
#include "platform/FileAttributes.hpp"
#include "platform/Files.hpp"

namespace BRV {

bool PathExists(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    const Platform::FileStatus status = Platform::GetFileStatus(Core::Utf8ToPath(path));
    return !status.Failed() && status.kind != Platform::FileKind::Missing;
}

bool IsOnlineOnly(const std::string& path)
{
    // Three bits are set in the mask, and one of them in the attributes is enough.
    constexpr std::uint32_t kOnlineOnlyMask = 0x441000;
    const auto attributes = Platform::FileAttributes(Core::Utf8ToPath(path));
    return attributes && (*attributes & kOnlineOnlyMask) != 0;
}

} // namespace BRV
