// The file name of a path, the regular-file check and the relative date texts
// of the recent list and the last result, on a fixed clock in a fixed zone.
#include "terranel/FileNameAndDate.hpp"

#include "platform/Clock.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

namespace TRN {
namespace {

// Whichever separator comes last decides, so "C:\\Surveys/mixed\\Site A.dxf" is cut at the second
// backslash. A path ending in a separator gives an empty name, not the folder's.
TEST(FileNameOfPath, TakesThePartAfterTheLastSeparatorOfEitherKind)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Surveys\\2024\\Site A.dxf", "Site A.dxf"},
        {"C:/Surveys/2024/Site A.dxf", "Site A.dxf"},
        {"/home/m\xC3\xA4/Site A.dxf", "Site A.dxf"},
        {"C:\\Surveys/mixed\\Site A.dxf", "Site A.dxf"},
        {"Site A.dxf", "Site A.dxf"},
        {"C:\\Surveys\\", ""},
        {"/surveys/", ""},
        {"", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(FileNameOfPath(path), name) << path;
}

// Links are judged by their target: the link to a file passes, while those to a folder or to
// nothing fail.
TEST(IsRegularFile, FollowsLinksAndRefusesFoldersMissingPathsAndBadUtf8)
{
    TestSupport::ScratchFolder scratch;
    const std::filesystem::path file = scratch / "Site \xC3\xA4.dxf";
    TestSupport::WriteAll(file, "0\nEOF\n");
    std::filesystem::create_directory(scratch / "folder.dxf");
    std::filesystem::create_symlink(file, scratch / "link.dxf");
    // A symbolic link can be made without its target, so this one exists while the path it leads
    // to does not.
    std::filesystem::create_symlink(scratch / "gone.dxf", scratch / "dangling.dxf");
    std::filesystem::create_symlink(scratch / "folder.dxf", scratch / "folder-link.dxf");
    // This file is really on disk, so the false expected for it below comes from its name and not
    // from a missing file.
    TestSupport::WriteAll(scratch / "bad\xFF.dxf", "0\nEOF\n");
    const std::string base = scratch.Path().string() + "/";
    const std::pair<std::string, bool> cases[] = {
        {file.string(), true},
        {base + "link.dxf", true},
        {base + "folder.dxf", false},
        {base + "folder-link.dxf", false},
        {base + "dangling.dxf", false},
        {base + "gone.dxf", false},
        {base + "Site \xC3\xA4.dxf/inside", false},
        {base + "bad\xFF.dxf", false}, // exists, but no UTF-8 path can name it
        {base + "Site \xC3.dxf", false},
        {"", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(IsRegularFile(path), expected) << path;
}

// The expected texts are Berlin local times: 1740819600 is 09:00 UTC and must read 10:00. The
// clock override outlives a test unless TearDown removes it.
class FormatRelativeDateTest : public ::testing::Test {
protected:
    TestSupport::ScopedEnv zone{"TZ", "Europe/Berlin"};
    void TearDown() override { Platform::SetWallClockForTesting(std::nullopt); }
};

struct DateCase {
    std::time_t now;
    std::int64_t time;
    const char* date;
    const char* withClock;
};

// Days are calendar days, not spans of 24 hours. At 10:00 on 1 March, 1740783540 is just 10 hours
// and 1 minute back but already "yesterday". On 31 March 2025, 1743292800 is 24.5 hours back and
// still "yesterday", because the local date is what counts.
TEST_F(FormatRelativeDateTest, TellsTodayYesterdayTheDayAndTheYearWhenItDiffers)
{
    const DateCase cases[] = {
        // now 1 Mar 2025 10:00
        {1740819600, 1740819600, "today", "today 10:00"},
        {1740819600, 1740783600, "today", "today 00:00"},
        {1740819600, 1740783540, "yesterday", "yesterday 23:59"}, // 28 Feb, the day before the 1st
        {1740819600, 1740697200, "yesterday", "yesterday 00:00"},
        {1740819600, 1740697140, "27 Feb", "27 Feb 23:59"},
        {1740819600, 1751612820, "4 Jul", "4 Jul 09:07"}, // later this year
        {1740819600, 1735391100, "28 Dec 2024", "28 Dec 2024 14:05"},
        // now 1 Mar 2024 12:00, a leap year
        {1709290800, 1709161800, "yesterday", "yesterday 00:10"}, // 29 Feb
        {1709290800, 1709160600, "28 Feb", "28 Feb 23:50"},
        // now 1 Jan 2026 08:00: yesterday lies in the year before
        {1767250800, 1767207600, "yesterday", "yesterday 20:00"},
        // now 31 Mar 2025 02:30 summer time; 30 Mar 02:30 did not exist
        {1743381000, 1743292800, "yesterday", "yesterday 01:00"},
        {1743381000, 1743285600, "29 Mar", "29 Mar 23:00"},
    };
    // The clock is set again for each case, since "today" depends on now as much as on the time
    // given.
    for (const DateCase& c : cases) {
        Platform::SetWallClockForTesting(c.now);
        EXPECT_EQ(FormatRelativeDate(c.time, false), c.date) << c.now << " " << c.time;
        EXPECT_EQ(FormatRelativeDate(c.time, true), c.withClock) << c.now << " " << c.time;
    }
}

// Zero and negative values mean no time, and the largest 64-bit value has a year too big for a
// calendar date.
TEST_F(FormatRelativeDateTest, IsEmptyForNoTimeAndTimesWithoutALocalTime)
{
    Platform::SetWallClockForTesting(1740819600);
    for (const std::int64_t t : {std::int64_t{0}, std::int64_t{-5}, std::numeric_limits<std::int64_t>::max()})
        EXPECT_EQ(FormatRelativeDate(t, true), "") << t;
    // One second after the epoch is the smallest time that gives a text. The year appears because
    // the clock stands in 2025.
    EXPECT_EQ(FormatRelativeDate(1, false), "1 Jan 1970");
}

} // namespace
} // namespace TRN
