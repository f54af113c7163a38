#include "platform/FileAttributes.hpp"

#include "platform/win32/Wide.hpp"

namespace Platform {
namespace {

// The bits SetFileAttributesW takes: read-only, hidden, system, archive,
// temporary, offline, not content-indexed. The recall bits belong to the
// cloud files' provider and can't be set from here.
constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

} // namespace

std::optional<std::uint32_t> FileAttributes(const std::filesystem::path& path)
{
    const DWORD bits = ::GetFileAttributesW(Win32::ApiPath(path).c_str());
    if (bits == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    return static_cast<std::uint32_t>(bits);
}

bool SetStandInFileAttributes(const std::filesystem::path& path, std::uint32_t bits)
{
    if ((bits & ~kSettable) != 0)
        return false;
    const std::wstring name = Win32::ApiPath(path);
    const DWORD old = ::GetFileAttributesW(name.c_str());
    if (old == INVALID_FILE_ATTRIBUTES)
        return false;
    constexpr DWORD kReplaced = kSettable | FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY;
    DWORD next = (old & ~kReplaced) | bits;
    if (next == 0)
        next = FILE_ATTRIBUTE_NORMAL;
    return ::SetFileAttributesW(name.c_str(), next) != 0;
}

} // namespace Platform
