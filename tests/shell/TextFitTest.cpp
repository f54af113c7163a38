// Shortening with "…" and word wrapping, measured with a font in which every
// character is 1 pt wide (so widths are character counts).
#include "shell/kit/TextFit.hpp"
#include "shell/kit/ModalScope.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;

// Checks the text fitting functions with a measuring function passed in as an argument, so the
// expected strings can be worked out by counting characters. The mark counts as one character of
// the width, although it takes three bytes. The last test covers the modal depth, a shared counter
// that has to be back at zero once the outermost scope ends.
const std::string kEllipsis = "\xE2\x80\xA6";

double Characters(const std::string& text)
{
    double n = 0;
    // In UTF-8 each byte after a character's first has the top bits 10, so skipping those bytes
    // counts characters: "ä" is two bytes and adds 1.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

struct EllipsizeCase {
    const char* name;
    std::string text;
    double maxWidth;
    std::string end;   // Ellipsize
    std::string start; // EllipsizeStart
};

class EllipsizeTest : public ::testing::TestWithParam<EllipsizeCase> {};

TEST_P(EllipsizeTest, KeepsWhatFitsAndMarksWhatWasCut)
{
    const EllipsizeCase& c = GetParam();
    EXPECT_EQ(UiKit::Ellipsize(c.text, Characters, c.maxWidth), c.end);
    EXPECT_EQ(UiKit::EllipsizeStart(c.text, Characters, c.maxWidth), c.start);
}

// At width 2 one letter and the mark would fit, yet the mark stands alone. At 0.5 it is returned
// although it is itself too wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, EllipsizeTest,
    ::testing::Values(EllipsizeCase{"FitsExactly", "abcdef", 6, "abcdef", "abcdef"},
                      EllipsizeCase{"OneCharacterTooLong", "abcdefg", 6, "abcde" + kEllipsis, kEllipsis + "cdefg"},
                      EllipsizeCase{"OneCharacterThatDoesNotFit", "W", 0.5, kEllipsis, kEllipsis},
                      EllipsizeCase{"NeverFewerThanTwoBeforeTheMark", "abcdef", 2, kEllipsis, kEllipsis},
                      EllipsizeCase{"TwoKeptAtThree", "abcdef", 3, "ab" + kEllipsis, kEllipsis + "ef"},
                      // whole characters go, never half of one
                      EllipsizeCase{"Utf8", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6", 4,
                                    "\xC3\xA4\xC3\xB6\xC3\xBC" + kEllipsis, kEllipsis + "\xC3\xBC\xC3\xA4\xC3\xB6"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(WrapWordsTest, FollowsSpacesAndLineFeeds)
{
    // An empty line between two line feeds is kept, but a line feed at the end adds no line.
    EXPECT_THAT(UiKit::WrapWords("alpha\n\nbeta", Characters, 100), ElementsAre("alpha", "", "beta"));
    EXPECT_THAT(UiKit::WrapWords("", Characters, 100), ElementsAre(""));
    EXPECT_THAT(UiKit::WrapWords("alpha\n", Characters, 100), ElementsAre("alpha"));
    // "one two" is exactly 7 wide; "three four" would be 10, so it breaks.
    EXPECT_THAT(UiKit::WrapWords("one two three four", Characters, 7), ElementsAre("one two", "three", "four"));
    // exactly the width still fits; a word wider than the width keeps its own line
    EXPECT_THAT(UiKit::WrapWords("ab cd extraordinary e", Characters, 5), ElementsAre("ab cd", "extraordinary", "e"));
    // several spaces make no empty words
    EXPECT_THAT(UiKit::WrapWords("a   b", Characters, 100), ElementsAre("a b"));
}

TEST(WrapWordsLimitedTest, PutsTheRestOnTheLastLineAndShortensOnlyIt)
{
    // four lines' worth of words into two
    EXPECT_THAT(UiKit::WrapWordsLimited("aaaa bbbb cccc dddd", Characters, 8, 2),
                ElementsAre("aaaa", "bbbb cc" + kEllipsis));
    // The mark takes one of the 8 places, leaving 7 for "aaaa bb".
    EXPECT_THAT(UiKit::WrapWordsLimited("aaaa bbbb cccc dddd", Characters, 8, 1), ElementsAre("aaaa bb" + kEllipsis));
    // a line feed forces nothing
    EXPECT_THAT(UiKit::WrapWordsLimited("aa\nbb", Characters, 9, 3), ElementsAre("aa bb"));
    EXPECT_THAT(UiKit::WrapWordsLimited("aaaa bbbb cccc", Characters, 9, 3), ElementsAre("aaaa bbbb", "cccc"));
    // Blank text gives no line at all here, whereas WrapWords returns one empty line for "".
    EXPECT_TRUE(UiKit::WrapWordsLimited(" \n ", Characters, 9, 3).empty());
}

TEST(ModalScopeTest, CountsNestedScopes)
{
    EXPECT_FALSE(UiKit::InModal());
    {
        UiKit::ModalScope outer;
        EXPECT_TRUE(UiKit::InModal());
        {
            UiKit::ModalScope inner;
            EXPECT_EQ(UiKit::ModalDepth, 2);
        }
        // Leaving the inner scope takes the depth from 2 to 1, so a plain flag cleared by each
        // scope would fail here.
        EXPECT_TRUE(UiKit::InModal());
    }
    EXPECT_FALSE(UiKit::InModal());
}

} // namespace
