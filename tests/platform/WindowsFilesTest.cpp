// What the swaps of the add-on's files rely on, on the system's own file
// calls: renames refused while another holder forbids them, a loaded library
// that renames but does not delete, the lock files, the flush, the attributes.
#ifdef _WIN32
#include "platform/FileAttributes.hpp"
#include "platform/FileLock.hpp"
#include "platform/Files.hpp"
#include "platform/LockFile.hpp"
#include "platform/UserReach.hpp"

#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

namespace fs = std::filesystem;
using TestSupport::ReadAll;
using TestSupport::ScratchFolder;
using TestSupport::UnderWine;
using TestSupport::WriteAll;

constexpr int kSharingViolation = 32;
constexpr int kAccessDenied = 5; // a rename over a file in use

HANDLE HoldOpen(const fs::path& path, DWORD share)
{
    return ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A file held without share-delete fails the write test. A holder without
// FILE_SHARE_DELETE stops a rename of the file and a rename over it, with the sharing violation, and both files stay as
// they were; a holder that shares deletion lets the file be renamed away.
TEST(WindowsFiles, RenamesFollowTheHoldersSharingModes)
{
    struct Case {
        const char* what;
        const char* held;
        DWORD share;
        int error; // 0: the rename succeeds
    };
    const Case cases[] = {
        {"the target held without share-delete", "old", FILE_SHARE_READ | FILE_SHARE_WRITE, kAccessDenied},
        {"the source held without share-delete", "new", FILE_SHARE_READ | FILE_SHARE_WRITE, kSharingViolation},
        {"the source held with share-delete", "new", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        WriteAll(dir / "new", "new content");
        WriteAll(dir / "old", "old content");
        HANDLE holder = HoldOpen(dir / c.held, c.share);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE) << c.what;
        EXPECT_EQ(Platform::PassesWriteTest(dir / "probe", dir / c.held), c.error == 0) << c.what;
        const std::error_code ec = Platform::ReplaceRename(dir / "new", dir / "old");
        ::CloseHandle(holder);
        EXPECT_EQ(ec.value(), c.error) << c.what << ": " << ec.message();
        if (c.error != 0) {
            EXPECT_EQ(ReadAll(dir / "new"), "new content") << c.what;
            EXPECT_EQ(ReadAll(dir / "old"), "old content") << c.what;
        } else {
            EXPECT_EQ(ReadAll(dir / "old"), "new content") << c.what;
            EXPECT_FALSE(Platform::EntryExists(dir / "new")) << c.what;
        }
    }
}

// The host holds the add-on's library loaded: it passes the write test, it
// renames aside, it can't be deleted while loaded, a kept copy of it is a
// file of its own, and a new file takes its name.
TEST(WindowsFiles, ALoadedLibraryRenamesButDoesNotDelete)
{
    ScratchFolder dir;
    const fs::path addOn = dir / "Add-On.apx";
    fs::copy_file(fs::path(TALVERO_LOADED_DLL), addOn);
    HMODULE loaded = ::LoadLibraryW(addOn.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(Platform::PassesWriteTest(dir / "probe", addOn));
    EXPECT_FALSE(Platform::EntryExists(dir / "probe"));
    EXPECT_FALSE(Platform::KeepCopyOf(addOn, dir / "Add-On.kept"));
    EXPECT_EQ(ReadAll(dir / "Add-On.kept"), ReadAll(fs::path(TALVERO_LOADED_DLL)));
    EXPECT_EQ(Platform::KeepCopyOf(addOn, dir / "Add-On.kept"), std::errc::file_exists);
    EXPECT_TRUE(::DeleteFileW((dir / "Add-On.kept").c_str())) << "a copy, not a link to the loaded file";
    const fs::path aside = dir / "Add-On.apx.old";
    EXPECT_FALSE(Platform::ReplaceRename(addOn, aside));
    EXPECT_FALSE(::DeleteFileW(aside.c_str()));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(Platform::CreateFileExclusive(addOn, "the new copy"));
    EXPECT_EQ(ReadAll(addOn), "the new copy");
    ::FreeLibrary(loaded);
    EXPECT_TRUE(::DeleteFileW(aside.c_str()));
}

TEST(WindowsFiles, LockFilesAreForOneHolderAndGoWithIt)
{
    ScratchFolder dir;
    const fs::path lock = dir / "swap.lock";
    {
        Platform::LockFile first;
        Platform::LockFile second;
        ASSERT_TRUE(first.TryOpen(lock));
        EXPECT_TRUE(Platform::EntryExists(lock));
        EXPECT_FALSE(second.TryOpen(lock)) << "refused at once, not waited for";
        first.Close();
        EXPECT_FALSE(Platform::EntryExists(lock));
        EXPECT_TRUE(second.TryOpen(lock));
    }
    EXPECT_FALSE(Platform::EntryExists(lock)) << "deleted when its holder lets it go";

    const Platform::FileLock held(dir / "state.lock");
    EXPECT_TRUE(held.Held());
    const Platform::FileLock unopenable(dir / "missing-folder" / "state.lock");
    EXPECT_FALSE(unopenable.Held());
}

TEST(WindowsFiles, FlushAndAttributes)
{
    ScratchFolder dir;
    WriteAll(dir / "copy", "copied bytes");
    EXPECT_FALSE(Platform::FlushFileToDevice(dir / "copy"));
    EXPECT_EQ(Platform::FlushFileToDevice(dir / "missing"), std::errc::no_such_file_or_directory);

    EXPECT_EQ(Platform::FileAttributes(dir / "missing"), std::nullopt);
    EXPECT_EQ(Platform::FileAttributes(dir.Path()).value_or(0) & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<std::uint32_t>(FILE_ATTRIBUTE_DIRECTORY));
    ASSERT_TRUE(Platform::SetStandInFileAttributes(dir / "copy", FILE_ATTRIBUTE_OFFLINE));
    if (!UnderWine()) { // Wine keeps no offline bit
        EXPECT_EQ(Platform::FileAttributes(dir / "copy").value_or(0) & FILE_ATTRIBUTE_OFFLINE,
                  static_cast<std::uint32_t>(FILE_ATTRIBUTE_OFFLINE));
    }
    ASSERT_TRUE(Platform::SetStandInFileAttributes(dir / "copy", FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(Platform::FileAttributes(dir / "copy").value_or(0) & FILE_ATTRIBUTE_HIDDEN,
              static_cast<std::uint32_t>(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_FALSE(Platform::SetStandInFileAttributes(dir / "copy", 0x400000)) << "a recall bit is the provider's";
    ASSERT_TRUE(Platform::SetStandInFileAttributes(dir / "copy", 0));
    EXPECT_EQ(Platform::FileAttributes(dir / "copy").value_or(0) & (FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_HIDDEN),
              0u);
}

// A folder of the user's own is theirs; what is no folder is none; the path
// comes back as an ordinary drive path, for command lines.
TEST(WindowsFiles, FolderReachOfTheUsersOwnFolders)
{
    ScratchFolder dir;
    fs::create_directories(dir / "a" / "b");
    WriteAll(dir / "file", "x");
    const Platform::FolderReachInfo own = Platform::ExamineFolderReach(dir / "a" / "b");
    EXPECT_EQ(own.reach, Platform::FolderReach::Users);
    EXPECT_TRUE(fs::equivalent(own.resolved, dir / "a" / "b")) << own.resolved;
    EXPECT_EQ(own.resolved.native().rfind(L"\\\\?\\", 0), std::wstring::npos) << own.resolved;
    EXPECT_TRUE(own.resolved.is_absolute());
    EXPECT_EQ(Platform::ExamineFolderReach(dir / "file").reach, Platform::FolderReach::NotAFolder);
    EXPECT_EQ(Platform::ExamineFolderReach(dir / "missing").reach, Platform::FolderReach::NotAFolder);
    EXPECT_TRUE(Platform::IsOwnedByCurrentUser(dir / "file"));
    EXPECT_FALSE(Platform::IsOwnedByCurrentUser(dir / "missing"));
    EXPECT_FALSE(Platform::IsLinkOrReparsePoint(dir / "file"));
    EXPECT_FALSE(Platform::IsLinkOrReparsePoint(dir / "missing"));
}

} // namespace
#endif
