// Session scripts: what parses, and the line and reason of what does not.
#include "hostsim/SessionScript.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

TEST(SessionScriptTest, ParsesEveryCommandWithItsWords)
{
    std::string error;
    // The lines vary in form on purpose: a Windows line end, leading spaces, names beside numbers,
    // and decimal beside hexadecimal. The two fail lines write the same 32 bits in two ways, since
    // 0x81060001 read as a signed number is -2130313215.
    const auto script = HostSim::SessionScript::Parse("# comment\n\n"
                                                      "start\r\n"
                                                      "menu 32500 1\n"
                                                      "  palette IsPaletteVisible\n"
                                                      "palette 6 0x7FF16D52\n"
                                                      "project Quit\n"
                                                      "project 0x40 3\n"
                                                      "select none\n"
                                                      "select 0AEB8D1C-7E91-4295-8797-A2761ECACDBB\n"
                                                      "new-element 0AEB8D1C-7E91-4295-8797-A2761ECACDBB 5 1\n"
                                                      "view-opened 0AEB8D1C-7E91-4295-8797-A2761ECACDBB\n"
                                                      "reservation 0AEB8D1C-7E91-4295-8797-A2761ECACDBB -1\n"
                                                      "wait 0\n"
                                                      "fail RegisterMenu 0x81060001 32501\n"
                                                      "fail RegisterMenu -2130313215\n"
                                                      "handback refuse 0x81060388\n"
                                                      "handback drop\n"
                                                      "answer alert  OK, then\n"
                                                      "project-name A house\n"
                                                      "expect-log --- TALVERO One started\n"
                                                      "expect-call RegisterMenu(32500, 0, 0, 0)\n"
                                                      "stop\n",
                                                      &error);
    ASSERT_TRUE(script) << error;
    // Of the 23 lines, the comment and the blank one make no step.
    ASSERT_EQ(script->steps.size(), 21u);
    EXPECT_EQ(script->steps[0].line, 3);
    EXPECT_EQ(script->steps[0].verb, "start");
    EXPECT_EQ(script->steps[2].verb, "palette");
    // The rest is the text after the command word, unsplit: the two spaces and the comma stay as
    // written, which matters for texts that are compared or shown.
    EXPECT_EQ(script->steps[16].rest, "alert  OK, then");
    EXPECT_EQ(script->steps[18].rest, "--- TALVERO One started");
}

// As the error is matched as a part of the message, a case may give just the reason and leave out
// the line number.
struct BadLine {
    const char* text;
    const char* error;
};

class SessionScriptErrorTest : public ::testing::TestWithParam<BadLine> {};

TEST_P(SessionScriptErrorTest, NamesTheLine)
{
    std::string error;
    EXPECT_FALSE(HostSim::SessionScript::Parse(GetParam().text, &error));
    EXPECT_THAT(error, HasSubstr(GetParam().error));
}

// Several cases sit outside a range: 70000 is more than 16 bits can hold, 0x1FFFFFFFF needs 33
// bits, and wait refuses both a negative time and 5000000. Others give a command too few or too
// many words, or a word it does not know. The elevation answer has to match as a whole, so "yes
// please" is refused although it begins with an accepted word.
INSTANTIATE_TEST_SUITE_P(
    Lines, SessionScriptErrorTest,
    ::testing::Values(BadLine{"start\nlaunch\n", "line 2: unknown command launch"},
                      BadLine{"menu 32500\n", "line 1: menu: wrong number of arguments"},
                      BadLine{"menu 40000 1\n", "menu needs a menu id and an item number"},
                      BadLine{"menu 32500 one\n", "menu needs a menu id and an item number"},
                      BadLine{"palette Shut\n", "unknown palette message Shut"},
                      BadLine{"project Explode\n", "unknown project event Explode"},
                      BadLine{"select 12345\n", "select needs a GUID or none"},
                      BadLine{"reservation 0AEB8D1C-7E91-4295-8797-A2761ECACDBB 70000\n", "not a number in range"},
                      BadLine{"wait -5\n", "wait needs milliseconds"},
                      BadLine{"wait 5000000\n", "wait needs milliseconds"},
                      BadLine{"wait-log 100\n", "wait-log: wrong number of arguments"},
                      BadLine{"wait-log soon Download: staged\n", "wait-log needs milliseconds"},
                      BadLine{"fail RegisterMenu x\n", "fail needs a host call and a code"},
                      BadLine{"fail RegisterMenu 0x1FFFFFFFF\n", "fail needs a host call and a code"},
                      BadLine{"handback sometimes\n", "handback takes deliver, drop or refuse"},
                      BadLine{"handback drop 5\n", "only refuse takes a code"},
                      BadLine{"stop now\n", "stop: wrong number of arguments"},
                      BadLine{"expect-log\n", "expect-log: wrong number of arguments"},
                      BadLine{"addon 1 2 sleeping\n", "addon takes loaded, has-command, other-version or gone"},
                      BadLine{"addon one 2 loaded\n", "addon needs a developer id and a local id"},
                      BadLine{"registry\n", "registry: wrong number of arguments"},
                      BadLine{"answer elevation maybe\n", "answer elevation takes yes, no or never"},
                      BadLine{"answer elevation yes please\n", "answer elevation takes yes, no or never"}));

} // namespace
