/*
 * Checks the conversion between UTF-8 and UTF-16 in both directions, with U+FFFD taking the place
 * of malformed input, then comparison, appending and the empty string.
 */
#include "host/gs/UniString.hpp"

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string units;
};

TEST(UniString, DecodesUtf8IntoUtf16)
{
    // A cut-off but so far valid sequence gives one U+FFFD, so E2 88 at the end gives one. In ED
    // A0 80 the A0 may not follow ED, so each of the three bytes gives its own.
    const Utf8Case cases[] = {
        {"empty", "", u""},
        {"ascii", "TALVERO One", u"TALVERO One"},
        {"two-byte", "\xC3\xA9", u"\u00E9"},
        {"three-byte minus",
         "\xE2\x88\x92"
         "2",
         u"\u2212"
         "2"},
        {"four-byte pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"lone continuation",
         "a\x80"
         "b",
         u"a\uFFFD"
         "b"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"truncated at end", "x\xE2\x88", u"x\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GS::UniString::FromUtf8(c.utf8).Units(), c.units) << c.name;
    }
}

TEST(UniString, RoundTripsValidUtf8AndReplacesLoneSurrogates)
{
    const std::string text = "Gel\xC3\xA4nde \xE2\x80\x9E"
                             "x\xE2\x80\x9C \xF0\x9F\x98\x80";
    EXPECT_EQ(GS::UniString::FromUtf8(text).ToUtf8(), text);
    // The literal is split because b is a hex digit and would otherwise be read into the escape
    // before it.
    EXPECT_EQ(GS::UniString(u"a\xD800"
                            "b")
                  .ToUtf8(),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(GS::UniString(u"\xDC00").ToUtf8(), "\xEF\xBF\xBD");
}

TEST(UniString, ComparesAndAppendsByCodeUnits)
{
    GS::UniString a(u"abc");
    EXPECT_EQ(a + GS::UniString(u"d"), GS::UniString(u"abcd"));
    EXPECT_LT(GS::UniString(u"abc"), GS::UniString(u"abd"));
    EXPECT_TRUE(GS::UniString().IsEmpty());
    // A null pointer makes an empty string.
    EXPECT_EQ(GS::UniString(static_cast<const char16_t*>(nullptr)).GetLength(), 0u);
}

} // namespace
