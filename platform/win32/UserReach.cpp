// What the current user can do to a path, on the file system's security:
// owners from the files' security descriptors, rights by opening with them.
#include "platform/UserReach.hpp"

#include "platform/win32/Wide.hpp"

#include <aclapi.h>

#include <vector>

namespace Platform {
namespace {

namespace fs = std::filesystem;
using Win32::Handle;
using Win32::kShareAll;

// The user of this process's token: its own SID, and the default owner of
// what it makes (the Administrators group when the process is elevated).
struct TokenSids {
    std::vector<std::uint8_t> user;
    std::vector<std::uint8_t> owner;
};

std::vector<std::uint8_t> TokenPart(HANDLE token, TOKEN_INFORMATION_CLASS what)
{
    DWORD size = 0;
    ::GetTokenInformation(token, what, nullptr, 0, &size);
    std::vector<std::uint8_t> bytes(size);
    if (size == 0 || !::GetTokenInformation(token, what, bytes.data(), size, &size))
        return {};
    return bytes;
}

const TokenSids& CurrentSids()
{
    static const TokenSids sids = [] {
        TokenSids out;
        HANDLE raw = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw))
            return out;
        const Handle token(raw);
        out.user = TokenPart(token.Get(), TokenUser);
        out.owner = TokenPart(token.Get(), TokenOwner);
        return out;
    }();
    return sids;
}

bool SameSid(PSID sid, const std::vector<std::uint8_t>& part, bool isUser)
{
    if (part.empty() || sid == nullptr)
        return false;
    PSID other = isUser ? reinterpret_cast<const TOKEN_USER*>(part.data())->User.Sid
                        : reinterpret_cast<const TOKEN_OWNER*>(part.data())->Owner;
    return ::EqualSid(sid, other) != 0;
}

// The entry itself (a link is not followed), opened for `access`.
Handle OpenEntry(const fs::path& path, DWORD access)
{
    return Win32::OpenFile(Win32::ApiPath(path), access, kShareAll, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
}

bool Owned(const fs::path& path)
{
    const Handle entry = OpenEntry(path, READ_CONTROL);
    if (!entry)
        return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(entry.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                          &descriptor) != ERROR_SUCCESS)
        return false;
    const TokenSids& sids = CurrentSids();
    const bool mine = SameSid(owner, sids.user, true) || SameSid(owner, sids.owner, false);
    ::LocalFree(descriptor);
    return mine;
}

// True when the entry opens with any one of the rights.
bool MayOpenWithAny(const fs::path& path, std::initializer_list<DWORD> rights)
{
    for (const DWORD right : rights) {
        if (OpenEntry(path, right))
            return true;
    }
    return false;
}

// The final path of an open folder as an ordinary drive or share path.
fs::path OrdinaryPath(HANDLE folder)
{
    std::wstring buffer(1024, L'\0');
    DWORD units = ::GetFinalPathNameByHandleW(folder, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (units >= buffer.size()) {
        buffer.resize(units + 1);
        units = ::GetFinalPathNameByHandleW(folder, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    }
    if (units == 0 || units >= buffer.size())
        return {};
    buffer.resize(units);
    if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return fs::path(L"\\\\" + buffer.substr(8));
    if (buffer.rfind(L"\\\\?\\", 0) == 0)
        return fs::path(buffer.substr(4));
    return fs::path(buffer);
}

} // namespace

bool IsLinkOrReparsePoint(const fs::path& path)
{
    const DWORD attributes = ::GetFileAttributesW(Win32::ApiPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsOwnedByCurrentUser(const fs::path& path)
{
    return Owned(path);
}

FolderReachInfo ExamineFolderReach(const fs::path& folder)
{
    FolderReachInfo info;
    // Every link on the way resolved: the folder as the system finally names it.
    const Handle opened = Win32::OpenFile(Win32::ApiPath(folder), FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS);
    BY_HANDLE_FILE_INFORMATION about{};
    if (!opened || !::GetFileInformationByHandle(opened.Get(), &about) ||
        (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return info;
    const fs::path resolved = OrdinaryPath(opened.Get());
    if (resolved.empty())
        return info;
    info.resolved = resolved;
    info.reach = FolderReach::Users;
    // From the folder up to the root of its volume. The folder itself is the
    // user's when they may add to it, remove from it or change its security;
    // a folder above, when they may replace the entry on the way (remove
    // entries of it, or delete that entry, or change its security).
    fs::path at = resolved;
    fs::path below;
    for (;;) {
        if (Owned(at))
            return info;
        if (below.empty()) {
            if (MayOpenWithAny(at, {FILE_ADD_FILE, FILE_ADD_SUBDIRECTORY, FILE_DELETE_CHILD, WRITE_DAC, WRITE_OWNER}))
                return info;
        } else if (MayOpenWithAny(at, {FILE_DELETE_CHILD, WRITE_DAC, WRITE_OWNER}) || MayOpenWithAny(below, {DELETE})) {
            return info;
        }
        if (!at.has_relative_path() || at == at.root_path())
            break;
        below = at;
        at = at.parent_path();
    }
    info.reach = FolderReach::OutOfReach;
    return info;
}

} // namespace Platform
