/*
 * Checks four small helpers against fixed expectations: names looked up by tool id, UTF-8 turned
 * into GS::UniString, opening an address or path through the platform's shell, and splitting a
 * comma-separated key list. The shell test is the one with shared state. It reads back both the
 * platform's list of requests and a log file named through an environment variable, and it clears
 * the list before and after itself.
 */
#include "core/ShellOpen.hpp"
#include "core/SignedEnvelope.hpp"
#include "core/TextConvert.hpp"
#include "core/ToolTable.hpp"
#include "platform/ShellOpen.hpp"

#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ToolTable, ThreeColumnsByTheLow16BitsOfTheId)
{
    struct Row {
        std::int32_t id;
        const char* name;
    };
    // Low halves 1, 2 and 3 choose Overmont, Brevane and Korvane. 4 and 0xFFFF land on Terranel,
    // and so does -1, whose low 16 bits are 0xFFFF.
    const Row rows[] = {
        {Core::Terranel, "Terranel"},
        {Core::Overmont, "Overmont"},
        {Core::Brevane, "Brevane"},
        {Core::Korvane, "Korvane"},
        {4, "Terranel"},
        {0xFFFF, "Terranel"},
        {-1, "Terranel"},
        {0x10001, "Overmont"}, // only the low 16 bits count
        {0x7FFF0003, "Korvane"},
        {static_cast<std::int32_t>(0x80000002u), "Brevane"},
    };
    for (const Row& row : rows) {
        EXPECT_STREQ(Core::ToolName(row.id), row.name) << row.id;
        EXPECT_STREQ(Core::ToolProductName(row.id), row.name) << row.id;
        EXPECT_STREQ(Core::ToolFolderName(row.id), row.name) << row.id;
    }
}

TEST(TextConvert, DecodesUtf8)
{
    EXPECT_TRUE(Core::UniStringFromUtf8("").IsEmpty());
    EXPECT_TRUE(Core::UniStringFromUtf8(nullptr).IsEmpty());
    EXPECT_EQ(Core::UniStringFromUtf8("Größe"), GS::UniString(u"Größe"));
    EXPECT_EQ(Core::UniStringFromUtf8("\xF0\x9F\x8F\x94"), GS::UniString(u"\U0001F3D4")); // a surrogate pair
    EXPECT_EQ(Core::UniStringFromUtf8("a\xFF"), GS::UniString(u"a\uFFFD"));
}

TEST(OpenWithShell, GoesToThePlatformShell)
{
    TestSupport::ScratchFolder dir;
    TestSupport::ScopedEnv log("TALVERO_SHELL_LOG", (dir / "shell.log").string());
    Platform::ClearShellOpenRequests();
    Core::OpenWithShell(GS::UniString(u"https://example.invalid/über"));
    Core::OpenWithShell(GS::UniString(u"/home/user/Report.xlsx"));
    EXPECT_EQ(Platform::ShellOpenRequests(),
              (std::vector<std::string>{"https://example.invalid/über", "/home/user/Report.xlsx"}));
    EXPECT_EQ(TestSupport::ReadAll(dir / "shell.log"), "https://example.invalid/über\n/home/user/Report.xlsx\n");
    Platform::ClearShellOpenRequests();
}

} // namespace

TEST(EnvelopeKeyListText, ReadsIdAndKeyPairsAndSkipsEntriesWithoutColon)
{
    using Pairs = Core::EnvelopeKeyList;
    // The first colon splits an entry, so t2:BB:CC has the key BB:CC. In the last text junk and
    // the empty entry between the commas have no colon and vanish, while t3: counts with an empty
    // key.
    const struct {
        const char* text;
        Pairs keys;
    } cases[] = {
        {"", {}},
        {"t1:AAAA", {{"t1", "AAAA"}}},
        {"t1:AAAA,t2:BB:CC", {{"t1", "AAAA"}, {"t2", "BB:CC"}}},
        {"junk,,t3:", {{"t3", ""}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Core::ParseEnvelopeKeyList(c.text), c.keys) << c.text;
}
