// What an ordinary user can do to a folder and the way to it, as seen from
// that user's process (the test, as root, builds the folders and drops to the
// user to look).
#include "platform/UserReach.hpp"

// Users and their rights as POSIX has them: Windows has its own test
// (WindowsFilesTest.cpp).
#ifndef _WIN32

#include "tests/support/OrdinaryUser.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using Platform::FolderReach;

// The words serve both sides of the comparison: the user's process sends them back and the test
// looks them up for the expected reach. None of them may contain a bar, which separates them from
// the path.
const char* Name(FolderReach reach)
{
    switch (reach) {
    case FolderReach::NotAFolder: return "not a folder";
    case FolderReach::Users: return "the user's";
    case FolderReach::OutOfReach: return "out of reach";
    }
    return "?";
}

// A folder of root's, open to everyone for reading.
fs::path RootFolder(const fs::path& path, mode_t mode = 0755)
{
    // The mode is set after the making because the umask trims what a new folder gets: with a
    // umask of 022, 0777 would come out as 0755.
    fs::create_directories(path);
    ::chmod(path.c_str(), mode);
    // Handing the path back lets calls nest, so a parent and its child can be made in one
    // expression.
    return path;
}

// A folder counts as the user's if that user can change it or swap it for another somewhere on the
// way to it. Each case is built as root and then examined from a process of the ordinary user.
TEST(UserReach, FoldersAndTheWayToThemAsAnOrdinaryUserSeesThem)
{
    TALVERO_REQUIRE_ROOT();
    TestSupport::ScratchFolder root;
    TestSupport::OpenForReading(root.Path());
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> make; // the folder to look at, made below the given one
        FolderReach reach;
        const char* resolvesTo; // below the given folder; empty: not compared
    };
    // lchown changes a link itself and not what it points to.
    const auto own = [](const fs::path& p) {
        ::lchown(p.c_str(), TestSupport::kOrdinaryUid, TestSupport::kOrdinaryGid);
        return p;
    };
    // Who may write to the parent decides as much as the folder's own mode: in a 0777 parent
    // anyone can rename root's folder away and put another in its place. The sticky bit of 01777
    // leaves that to the owners, so the same folder there is out of reach.
    const Case cases[] = {
        {"root's folder below root's", [](const fs::path& b) { return RootFolder(RootFolder(b / "a") / "b"); },
         FolderReach::OutOfReach, "a/b"},
        {"the user's own folder, read-only",
         [&](const fs::path& b) {
             // Mode 0555 lets nobody write, yet the owner can change the mode back at any time, so
             // the folder still counts as the user's.
             const fs::path f = own(RootFolder(b / "mine", 0555));
             return f;
         },
         FolderReach::Users, ""},
        {"root's folder below the user's",
         [&](const fs::path& b) { return RootFolder(own(RootFolder(b / "mine")) / "theirs"); }, FolderReach::Users, ""},
        {"root's folder in a folder anyone may write",
         [](const fs::path& b) { return RootFolder(RootFolder(b / "open", 0777) / "theirs"); }, FolderReach::Users, ""},
        {"root's folder in a shared temporary folder",
         [](const fs::path& b) { return RootFolder(RootFolder(b / "tmp", 01777) / "theirs"); }, FolderReach::OutOfReach,
         "tmp/theirs"},
        {"root's folder writable by anyone", [](const fs::path& b) { return RootFolder(b / "w", 0777); },
         FolderReach::Users, ""},
        {"the user's link to root's folder",
         [&](const fs::path& b) {
             // The link and its parent are the user's, the folder they lead to is root's. The
             // answer is about the resolved folder, and the resolved path must no longer go
             // through the link.
             RootFolder(RootFolder(b / "real") / "Add-Ons");
             const fs::path mine = own(RootFolder(b / "mine2"));
             fs::create_symlink(b / "real" / "Add-Ons", mine / "link");
             ::lchown((mine / "link").c_str(), TestSupport::kOrdinaryUid, TestSupport::kOrdinaryGid);
             return mine / "link";
         },
         FolderReach::OutOfReach, "real/Add-Ons"},
        {"missing", [](const fs::path& b) { return b / "nothing"; }, FolderReach::NotAFolder, ""},
        {"a file",
         [](const fs::path& b) {
             TestSupport::WriteAll(b / "file", "x");
             return b / "file";
         },
         FolderReach::NotAFolder, ""},
        {"a loop of links",
         [](const fs::path& b) {
             // The link points to itself, so following it never arrives at a folder.
             fs::create_symlink(b / "loop", b / "loop");
             return b / "loop";
         },
         FolderReach::NotAFolder, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = c.make(root.Path());
        // The answer crosses from the other process as a single string, so the reach and the path
        // are joined with a bar.
        const std::optional<std::string> seen = TestSupport::RunAsOrdinaryUser([&] {
            const Platform::FolderReachInfo info = Platform::ExamineFolderReach(folder);
            return std::string(Name(info.reach)) + "|" + info.resolved.string();
        });
        ASSERT_TRUE(seen.has_value());
        // The first bar is the separator, so a bar within the path would do no harm.
        const std::size_t bar = seen->find('|');
        EXPECT_EQ(seen->substr(0, bar), Name(c.reach));
        if (*c.resolvesTo != '\0') {
            // The scratch folder may itself lie behind a link; canonical resolves it the way the
            // examined path was resolved.
            EXPECT_EQ(seen->substr(bar + 1), (fs::canonical(root.Path()) / c.resolvesTo).string());
        }
    }
}

TEST(UserReach, LinksAndOwnersAreSeenWithoutFollowing)
{
    TestSupport::ScratchFolder root;
    TestSupport::WriteAll(root.Path() / "file", "x");
    fs::create_symlink(root.Path() / "file", root.Path() / "link");
    fs::create_symlink(root.Path() / "nowhere", root.Path() / "dangling");
    EXPECT_FALSE(Platform::IsLinkOrReparsePoint(root.Path() / "file"));
    EXPECT_TRUE(Platform::IsLinkOrReparsePoint(root.Path() / "link"));
    // Its target doesn't exist, so this holds only if the entry itself is looked at.
    EXPECT_TRUE(Platform::IsLinkOrReparsePoint(root.Path() / "dangling"));
    EXPECT_FALSE(Platform::IsLinkOrReparsePoint(root.Path() / "missing"));
    EXPECT_TRUE(Platform::IsOwnedByCurrentUser(root.Path() / "file"));
    EXPECT_FALSE(Platform::IsOwnedByCurrentUser(root.Path() / "missing"));
    // Only root may give the link away. The file stays root's, so a check that followed the link
    // would answer true here.
    if (TestSupport::RunningAsRoot()) {
        ::lchown((root.Path() / "link").c_str(), TestSupport::kOrdinaryUid, TestSupport::kOrdinaryGid);
        EXPECT_FALSE(Platform::IsOwnedByCurrentUser(root.Path() / "link")) << "the link's owner, not the file's";
    }
}

} // namespace
#endif
