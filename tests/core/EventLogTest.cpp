#include "core/EventLog.hpp"

#include "core/BuildFacts.hpp"
#include "tests/support/FixedWallClock.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <ctime>

namespace {

namespace fs = std::filesystem;
using TestSupport::FixedWallClock;
using TestSupport::ReadAll;
using TestSupport::ScopedCurrentFolder;
using TestSupport::ScopedEnv;
using TestSupport::ScratchFolder;
using TestSupport::WriteAll;

constexpr std::uintmax_t kThreshold = 0x200000;

constexpr std::time_t kFixedNow = 1781530921; // 2026-06-15 13:42:01 UTC

// APPDATA points at a fresh folder; the clock and the time zone are fixed.
class EventLogTest : public ::testing::Test {
protected:
    ScratchFolder appData;
    ScopedEnv appDataVar{"APPDATA", appData.Path().string()};
    ScopedEnv tz{"TZ", "UTC0"};
    FixedWallClock clock{kFixedNow};
    fs::path folder = appData / "TALVERO" / "TALVERO One";
    fs::path log = folder / "events.log";
    fs::path old = folder / "events.old.log";

    void MakeLogOfSize(const fs::path& path, std::uintmax_t size)
    {
        fs::create_directories(path.parent_path());
        WriteAll(path, "");
        fs::resize_file(path, size); // sparse: quick at any size
    }
};

TEST(EventLogLine, FormatsLocalTimeHostVersionAndText)
{
    struct Row {
        const char* tz;
        std::time_t when;
        const char* text;
        const char* line;
    };
    const Row rows[] = {
        {"UTC0", 0, "hello", "1970-01-01 00:00:00 [AC30] hello\n"},
        {"EET-2", 0, "hello", "1970-01-01 02:00:00 [AC30] hello\n"},
        {"UTC0", 1781530921, "", "2026-06-15 13:42:01 [AC30] \n"},
        // A text's own control characters are written out: one event, one line.
        {"UTC0", 1781530921, "a\nb\r\n", "2026-06-15 13:42:01 [AC30] a\\x0Ab\\x0D\\x0A\n"},
        {"UTC0", 1781530921, "id\n1970-01-01 00:00:00 [AC30] x\x1b",
         "2026-06-15 13:42:01 [AC30] id\\x0A1970-01-01 00:00:00 [AC30] x\\x1B\n"},
        {"UTC0", 1781530921, "Größe ✓ 日本", "2026-06-15 13:42:01 [AC30] Größe ✓ 日本\n"},
    };
    for (const Row& row : rows) {
        ScopedEnv tz("TZ", row.tz);
        EXPECT_EQ(Core::FormatEventLine(row.when, row.text), row.line) << row.tz << " " << row.text;
    }
    EXPECT_EQ(Core::HostMajorVersion(), 30u);
}

TEST_F(EventLogTest, AppendsOneLinePerEventInTheProductFolder)
{
    Core::LogEvent("first");
    clock.Set(kFixedNow + 61);
    Core::LogEvent("two\nlines");
    {
        ScopedEnv east("TZ", "EET-2");
        Core::LogEvent("Größe ✓");
    }

    EXPECT_EQ(Core::EventLogFolder(), folder.string());
    // Each line has the time of its own event, in the local time of the moment;
    // the line feed of a text is written out and the line stays one.
    EXPECT_EQ(ReadAll(log), "2026-06-15 13:42:01 [AC30] first\n"
                            "2026-06-15 13:43:02 [AC30] two\\x0Alines\n"
                            "2026-06-15 15:43:02 [AC30] Größe ✓\n");
    EXPECT_FALSE(fs::exists(old));
}

TEST_F(EventLogTest, RotatesOnlyAboveTheThreshold)
{
    struct Row {
        std::uintmax_t size;
        bool oldBefore;
        bool rotates;
    };
    const Row rows[] = {
        {0, false, false},
        {kThreshold - 1, false, false},
        {kThreshold, false, false},
        {kThreshold, true, false},
        {kThreshold + 1, false, true},
        {kThreshold + 1, true, true}, // the existing events.old.log is replaced
        {3 * kThreshold, true, true},
    };
    for (const Row& row : rows) {
        fs::remove_all(folder);
        MakeLogOfSize(log, row.size);
        if (row.oldBefore)
            WriteAll(old, "previous generation");
        Core::LogEvent("next");

        const std::string current = ReadAll(log);
        if (row.rotates) {
            EXPECT_EQ(fs::file_size(old), row.size) << row.size;
            EXPECT_EQ(current.size(), 32u) << row.size; // one line only
        } else {
            EXPECT_EQ(current.size(), row.size + 32) << row.size;
            EXPECT_EQ(fs::exists(old), row.oldBefore);
            if (row.oldBefore) {
                EXPECT_EQ(ReadAll(old), "previous generation");
            }
        }
        EXPECT_TRUE(current.ends_with(" [AC30] next\n")) << row.size;
    }
}

// "The size can't be read" on Linux: events.log is a symbolic link to itself, so
// stat() fails with ELOOP while the entry exists; and events.log is a directory,
// which has no file size. Either is moved to events.old.log and the line goes to
// a fresh events.log.
TEST_F(EventLogTest, RotatesWhenTheSizeCannotBeRead)
{
    TALVERO_REQUIRE_SYMBOLIC_LINKS();
    fs::create_directories(folder);
    fs::create_symlink("events.log", log);
    Core::LogEvent("after a link loop");
    EXPECT_TRUE(fs::is_symlink(old));
    EXPECT_EQ(fs::read_symlink(old), "events.log");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(log)));
    EXPECT_NE(ReadAll(log).find("] after a link loop\n"), std::string::npos);

    fs::remove_all(folder);
    fs::create_directories(log / "inside");
    Core::LogEvent("after a folder");
    EXPECT_TRUE(fs::is_directory(old / "inside"));
    EXPECT_TRUE(fs::is_regular_file(log));
    EXPECT_NE(ReadAll(log).find("] after a folder\n"), std::string::npos);
}

TEST_F(EventLogTest, DanglingLinkIsNotRotatedButWrittenThrough)
{
    TALVERO_REQUIRE_SYMBOLIC_LINKS();
    fs::create_directories(folder);
    fs::create_symlink("real.log", log);
    Core::LogEvent("through the link");
    EXPECT_FALSE(fs::exists(fs::symlink_status(old)));
    EXPECT_NE(ReadAll(folder / "real.log").find("] through the link\n"), std::string::npos);
}

TEST_F(EventLogTest, UnwritablePlaceLosesTheLineSilently)
{
    WriteAll(appData / "TALVERO", "a file where the folder should be");
    Core::LogEvent("lost");
    EXPECT_EQ(ReadAll(appData / "TALVERO"), "a file where the folder should be");
}

TEST(EventLogFolder, WithoutAppDataIsRelativeToTheCurrentFolder)
{
    ScratchFolder cwd;
    ScopedCurrentFolder inside(cwd.Path());
    ScopedEnv appData("APPDATA", std::nullopt);
#ifdef _WIN32
    EXPECT_EQ(Core::EventLogFolder(), ".\\TALVERO\\TALVERO One");
#else
    EXPECT_EQ(Core::EventLogFolder(), "./TALVERO/TALVERO One");
#endif
    Core::LogEvent("relative");
    EXPECT_NE(ReadAll(cwd / "TALVERO" / "TALVERO One" / "events.log").find("] relative\n"), std::string::npos);
}

// The profile folder's name is not ASCII: APPDATA is taken as UTF-8, the same as
// for the data folders, and the log lands there.
TEST(EventLogFolder, KeepsANonAsciiProfilePath)
{
    ScratchFolder root;
    const fs::path profile = root / "Jürgen Ørsted 日本" / "AppData" / "Roaming";
    ScopedEnv appData("APPDATA", profile.string());
    EXPECT_EQ(Core::EventLogFolder(), (profile / "TALVERO" / "TALVERO One").string());
    Core::LogEvent("ü");
    EXPECT_NE(ReadAll(profile / "TALVERO" / "TALVERO One" / "events.log").find("] ü\n"), std::string::npos);
}

} // namespace
