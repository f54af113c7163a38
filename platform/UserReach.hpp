#pragma once
// What the current user can do to a path: whether it is a link, whether it is
// theirs, and whether a folder (and the way to it) is out of their reach, so
// that a program running with more rights than theirs may work in it without
// being led elsewhere.
#include <filesystem>

namespace Platform {

// True when `path` itself is a symbolic link (on Windows: any reparse point,
// junctions included); the link is not followed.
bool IsLinkOrReparsePoint(const std::filesystem::path& path);

// True when `path` exists and belongs to the current user, who may then change
// its permissions (and so its entries) whatever they are now. Not followed.
bool IsOwnedByCurrentUser(const std::filesystem::path& path);

enum class FolderReach {
    NotAFolder, // missing, a file, a loop of links, or not to be looked at
    Users,      // the current user can change it, or a folder on the way to it
    OutOfReach, // neither it nor any folder on the way can be changed by the user
};

struct FolderReachInfo {
    FolderReach reach = FolderReach::NotAFolder;
    std::filesystem::path resolved; // the folder with every link on the way resolved, as an
                                    // ordinary absolute path (on Windows: a drive or share
                                    // path without the long-path prefix, for cmd.exe)
};

// Looks at `folder` after resolving every link on the way: OutOfReach when it
// is a folder that the current user does not own and can't write (add, remove
// or rename entries, or change its permissions or owner), and the same holds
// for every folder above it (a folder the user may write that keeps
// others' entries to their owners, as a shared temporary folder does, counts
// as out of reach for an entry that is not the user's).
FolderReachInfo ExamineFolderReach(const std::filesystem::path& folder);

} // namespace Platform
