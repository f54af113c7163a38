#include "platform/Files.hpp"

#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using Platform::FileKind;
using TestSupport::EntryNames;
using TestSupport::ReadAll;
using TestSupport::ScratchFolder;
using TestSupport::WriteAll;

#ifdef _WIN32
// Windows has no named pipes in folders and links need a privilege (and a
// file system that keeps them): files, folders, devices and names below a file.
TEST(FileStatus, KeepsFilesFoldersAndDevicesApartFromMissing)
{
    ScratchFolder dir;
    WriteAll(dir / "file", "12345");
    fs::create_directory(dir / "folder");
    struct Row {
        fs::path path;
        FileKind kind;
        std::uint64_t size;
    };
    const Row rows[] = {
        {dir / "file", FileKind::Regular, 5},
        {dir / "folder", FileKind::Directory, 0},
        {dir / "missing", FileKind::Missing, 0},
        {dir / "missing-folder" / "file", FileKind::Missing, 0},
        {dir / "file" / "below-a-file", FileKind::Missing, 0},
        {fs::path(L"\\\\.\\NUL"), FileKind::Other, 0},
    };
    for (const Row& row : rows) {
        const Platform::FileStatus status = Platform::GetFileStatus(row.path);
        EXPECT_EQ(status.kind, row.kind) << row.path;
        EXPECT_EQ(status.size, row.size) << row.path;
        EXPECT_FALSE(status.Failed()) << row.path << ": " << status.error.message();
    }
    EXPECT_GT(Platform::GetFileStatus(dir / "file").modifiedNs, std::int64_t{1600000000} * 1000000000);
    EXPECT_TRUE(Platform::EntryExists(dir / "folder"));
    EXPECT_FALSE(Platform::EntryExists(dir / "missing"));
}
#else
TEST(FileStatus, FollowsLinksAndKeepsErrorsApartFromMissing)
{
    ScratchFolder dir;
    WriteAll(dir / "file", "12345");
    fs::create_directory(dir / "folder");
    fs::create_directory_symlink(dir / "folder", dir / "link-to-folder");
    fs::create_symlink(dir / "file", dir / "link-to-file");
    fs::create_symlink(dir / "nothing", dir / "dangling");
    fs::create_symlink(dir / "loop", dir / "loop");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    struct Row {
        const char* name;
        FileKind kind;
        std::uint64_t size;
        bool failed;
    };
    const Row rows[] = {
        {"file", FileKind::Regular, 5, false},
        {"folder", FileKind::Directory, 0, false},
        {"link-to-folder", FileKind::Directory, 0, false},
        {"link-to-file", FileKind::Regular, 5, false},
        {"missing", FileKind::Missing, 0, false},
        {"dangling", FileKind::Missing, 0, false},
        {"file/below-a-file", FileKind::Missing, 0, false},
        {"fifo", FileKind::Other, 0, false},
        {"loop", FileKind::Other, 0, true}, // ELOOP: there is something, its status can't be had
    };
    for (const Row& row : rows) {
        const Platform::FileStatus status = Platform::GetFileStatus(dir / row.name);
        EXPECT_EQ(status.kind, row.kind) << row.name;
        EXPECT_EQ(status.size, row.size) << row.name;
        EXPECT_EQ(status.Failed(), row.failed) << row.name << ": " << status.error.message();
    }
    EXPECT_EQ(Platform::GetFileStatus(dir / "loop").error, std::errc::too_many_symbolic_link_levels);
    EXPECT_TRUE(Platform::GetFileStatus(dir / "link-to-folder").IsDirectory());
    EXPECT_FALSE(Platform::GetFileStatus(dir / "loop").IsDirectory());

    EXPECT_TRUE(Platform::EntryExists(dir / "dangling"));
    EXPECT_TRUE(Platform::EntryExists(dir / "loop"));
    EXPECT_FALSE(Platform::EntryExists(dir / "missing"));
}
#endif

TEST(ReplaceRename, ReplacesAnExistingFile)
{
    ScratchFolder dir;
    WriteAll(dir / "new", "new content");
    WriteAll(dir / "old", "old content that is longer");
    EXPECT_FALSE(Platform::ReplaceRename(dir / "new", dir / "old"));
    EXPECT_EQ(ReadAll(dir / "old"), "new content");
    EXPECT_EQ(EntryNames(dir.Path()), std::set<std::string>{"old"});
}

TEST(ReplaceRename, FailureLeavesBothSides)
{
    ScratchFolder dir;
    WriteAll(dir / "file", "content");
    fs::create_directories(dir / "target" / "inside");
    EXPECT_TRUE(Platform::ReplaceRename(dir / "file", dir / "target"));
    EXPECT_EQ(ReadAll(dir / "file"), "content");
    EXPECT_TRUE(fs::is_directory(dir / "target" / "inside"));
    EXPECT_TRUE(Platform::ReplaceRename(dir / "missing", dir / "other"));
}

#ifdef _WIN32
// Under Wine, drive Z: is the root of the file system, and /dev/shm a tmpfs
// apart from the prefix's drive C: that holds the temporary folder: the move
// between them fails with ERROR_NOT_SAME_DEVICE and takes the copy path.
TEST(ReplaceRename, CopiesAcrossVolumes)
{
    ScratchFolder dir;
    const fs::path shm = fs::path(L"Z:\\dev\\shm") / ("talvero-exdev-" + std::to_string(Platform::ProcessId()));
    std::error_code made;
    if (!fs::create_directory(shm, made))
        GTEST_SKIP() << "no Z:\\dev\\shm";
    const std::string bytes = std::string("across\0volumes", 15) + std::string(100000, 'x');
    WriteAll(shm / "source", bytes);
    WriteAll(dir / "target", "old");
    const std::error_code ec = Platform::ReplaceRename(shm / "source", dir / "target");
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(ReadAll(dir / "target"), bytes);
    EXPECT_FALSE(fs::exists(shm / "source"));
    EXPECT_EQ(EntryNames(dir.Path()), std::set<std::string>{"target"});
    fs::create_directory(shm / "folder");
    EXPECT_TRUE(Platform::ReplaceRename(shm / "folder", dir / "folder"));
    EXPECT_TRUE(fs::is_directory(shm / "folder"));
    fs::remove_all(shm);
}
#else
// /dev/shm is a tmpfs; the temporary folder here is on the disk. The rename
// between them fails with EXDEV and takes the copy-and-remove path.
TEST(ReplaceRename, CopiesAcrossFileSystems)
{
    ScratchFolder dir;
    std::string shmPattern = "/dev/shm/talvero-exdev-XXXXXX";
    if (::mkdtemp(shmPattern.data()) == nullptr)
        GTEST_SKIP() << "no /dev/shm";
    const fs::path shm = shmPattern;
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat(shm.c_str(), &a), 0);
    ASSERT_EQ(::stat(dir.Path().c_str(), &b), 0);
    if (a.st_dev == b.st_dev) {
        fs::remove_all(shm);
        GTEST_SKIP() << "/dev/shm and the temporary folder are on one file system";
    }
    const std::string bytes = std::string("across\0file systems", 19) + std::string(100000, 'x');
    WriteAll(shm / "source", bytes);
    WriteAll(dir / "target", "old");

    const std::error_code ec = Platform::ReplaceRename(shm / "source", dir / "target");
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(ReadAll(dir / "target"), bytes);
    EXPECT_FALSE(fs::exists(shm / "source"));
    EXPECT_EQ(EntryNames(dir.Path()), std::set<std::string>{"target"}); // nothing of the copy left over

    // A directory is not copied across: the error stands and the source stays.
    fs::create_directory(shm / "folder");
    EXPECT_EQ(Platform::ReplaceRename(shm / "folder", dir / "folder"), std::errc::cross_device_link);
    EXPECT_TRUE(fs::is_directory(shm / "folder"));
    fs::remove_all(shm);
}
#endif

TEST(ReadFileBytes, ReadsEveryByteAndFailsWithoutTouchingOut)
{
    ScratchFolder dir;
    const std::string bytes = std::string("a\0b\r\n", 5) + std::string(200000, 'z');
    WriteAll(dir / "file", bytes);
    WriteAll(dir / "empty", "");
    fs::create_directory(dir / "folder");

    std::string out = "before";
    EXPECT_FALSE(Platform::ReadFileBytes(dir / "file", out));
    EXPECT_EQ(out, bytes);
    EXPECT_FALSE(Platform::ReadFileBytes(dir / "empty", out));
    EXPECT_EQ(out, "");

    out = "before";
    EXPECT_EQ(Platform::ReadFileBytes(dir / "missing", out), std::errc::no_such_file_or_directory);
    EXPECT_EQ(out, "before");
    // A directory opens on Linux and the first read fails with EISDIR; on
    // Windows the open fails, and the error says the same.
    EXPECT_EQ(Platform::ReadFileBytes(dir / "folder", out), std::errc::is_a_directory);
    EXPECT_EQ(out, "before");
}

TEST(CreateFileExclusive, RefusesATakenName)
{
    ScratchFolder dir;
    EXPECT_FALSE(Platform::CreateFileExclusive(dir / "new", "data"));
    EXPECT_EQ(ReadAll(dir / "new"), "data");
    EXPECT_EQ(Platform::CreateFileExclusive(dir / "new", "other"), std::errc::file_exists);
    EXPECT_EQ(ReadAll(dir / "new"), "data");
    std::error_code linked;
    fs::create_symlink(dir / "nothing", dir / "dangling", linked);
    if (!linked) {
        EXPECT_EQ(Platform::CreateFileExclusive(dir / "dangling", "x"), std::errc::file_exists);
        EXPECT_FALSE(fs::exists(dir / "nothing"));
    }
}

#ifndef _WIN32
// A write that fails part-way (the file size limit; works as root too) removes
// the file it created. Run in a child so that the limit stays there.
TEST(CreateFileExclusive, RemovesTheFileWhenAWriteFails)
{
    ScratchFolder dir;
    const int result = TestSupport::RunWithFileSizeLimit(1000, [&] {
        const std::error_code ec = Platform::CreateFileExclusive(dir / "big", std::string(5000, 'b'));
        return ec == std::errc::file_too_large ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(EntryNames(dir.Path()).empty());
}
#endif

TEST(AppendToFile, CreatesThenAppends)
{
    ScratchFolder dir;
    EXPECT_FALSE(Platform::AppendToFile(dir / "log", "one\n"));
    EXPECT_FALSE(Platform::AppendToFile(dir / "log", "two\n"));
    EXPECT_EQ(ReadAll(dir / "log"), "one\ntwo\n");
    EXPECT_TRUE(Platform::AppendToFile(dir / "missing-folder" / "log", "x"));
}

} // namespace
