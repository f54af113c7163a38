#include "platform/UserReach.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <system_error>

namespace Platform {

namespace {

namespace fs = std::filesystem;

bool UserMayWrite(const fs::path& path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

} // namespace

bool IsLinkOrReparsePoint(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool IsOwnedByCurrentUser(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

FolderReachInfo ExamineFolderReach(const fs::path& folder)
{
    FolderReachInfo info;
    std::error_code ec;
    const fs::path resolved = fs::canonical(folder, ec);
    struct stat st {};
    if (ec || ::stat(resolved.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return info;
    info.resolved = resolved;
    info.reach = FolderReach::Users;
    const uid_t me = ::geteuid();
    // From the folder up to the root. An entry on the way is never the user's
    // (that ends the walk), so a folder that keeps entries to their owners
    // can't have it replaced.
    fs::path at = resolved;
    for (bool first = true;; first = false) {
        struct stat here {};
        if (::lstat(at.c_str(), &here) != 0 || !S_ISDIR(here.st_mode))
            return info;
        if (here.st_uid == me)
            return info;
        if (UserMayWrite(at)) {
            // Writing a folder lets one rename or replace its entries, unless
            // the folder keeps each entry to its owner.
            const bool keepsEntries = (here.st_mode & S_ISVTX) != 0;
            if (first || !keepsEntries)
                return info;
        }
        if (at == at.root_path() || !at.has_relative_path())
            break;
        at = at.parent_path();
    }
    info.reach = FolderReach::OutOfReach;
    return info;
}

} // namespace Platform
