#include "core/EventLog.hpp"

#include "core/BuildFacts.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TestSupport::ReadAll;
using TestSupport::ScopedCurrentFolder;
using TestSupport::ScopedEnv;
using TestSupport::ScratchFolder;
using TestSupport::WriteAll;

constexpr std::uintmax_t kThreshold = 0x200000;

// APPDATA points at a fresh folder; the time zone is fixed.
class EventLogTest : public ::testing::Test {
protected:
    ScratchFolder appData;
    ScopedEnv appDataVar{"APPDATA", appData.Path().string()};
    ScopedEnv tz{"TZ", "UTC0"};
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
        {"UTC0", 1781530921, "a\nb\r\n", "2026-06-15 13:42:01 [AC30] a\nb\r\n\n"},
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
    const std::time_t before = std::time(nullptr);
    Core::LogEvent("first");
    Core::LogEvent("two\nlines");
    Core::LogEvent("Größe ✓");
    const std::time_t after = std::time(nullptr);

    EXPECT_EQ(Core::EventLogFolder(), folder.string());
    const std::string bytes = ReadAll(log);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\n');
    EXPECT_EQ(bytes.find('\r'), std::string::npos);

    const std::regex stamped(R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2}) \[AC30\] (.*)$)");
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find('\n', start);
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 4u);
    const std::vector<std::string> texts = {"first", "two", "", "Größe ✓"};
    for (std::size_t i : {0u, 1u, 3u}) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, stamped)) << lines[i];
        EXPECT_EQ(m[7].str(), texts[i]);
        std::tm tm{};
        tm.tm_year = std::stoi(m[1]) - 1900;
        tm.tm_mon = std::stoi(m[2]) - 1;
        tm.tm_mday = std::stoi(m[3]);
        tm.tm_hour = std::stoi(m[4]);
        tm.tm_min = std::stoi(m[5]);
        tm.tm_sec = std::stoi(m[6]);
        const std::time_t when = timegm(&tm);
        EXPECT_GE(when, before);
        EXPECT_LE(when, after);
    }
    EXPECT_EQ(lines[2], "lines"); // the line feed of the text spans lines, unescaped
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
    EXPECT_EQ(Core::EventLogFolder(), "./TALVERO/TALVERO One");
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
