/*
 * Checks the reading of four-part version texts, their ordering, and the rule for accepting a
 * sequence number, each against a table. Parsing takes exactly four numbers up to 9999 with
 * nothing around them. Comparison works on the texts themselves, so a text that can't be read has
 * its place in the order too.
 */
#include "core/Version.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ParseVersion, TableOfTexts)
{
    struct Case {
        std::string text;
        bool ok;
        Core::VersionNumbers numbers; // when ok
    };
    // Leading zeros are dropped, so 0001 reads as 1. The last row gives its length to keep a
    // trailing NUL in the text, which must be refused like any other extra character.
    const Case cases[] = {
        {"1.2.0.0", true, {1, 2, 0, 0}},
        {"0001.0.0.9999", true, {1, 0, 0, 9999}},
        {"9999.9999.9999.9999", true, {9999, 9999, 9999, 9999}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"1.2.0", false, {}},
        {"1.2.0.0.0", false, {}},
        {"1.2.0.10000", false, {}},
        {"10000.2.0.0", false, {}},
        {"1.2.0.123456789", false, {}},
        {"1.2.0.0 ", false, {}},
        {" 1.2.0.0", false, {}},
        {"v1.2.0.0", false, {}},
        {"1.2.0.0a", false, {}},
        {"1..0.0", false, {}},
        {".1.2.0", false, {}},
        {"1.2.0.", false, {}},
        {"1,2,0,0", false, {}},
        {"1.-2.0.0", false, {}},
        {"1.+2.0.0", false, {}},
        {"", false, {}},
        {std::string("1.2.0.0\0", 8), false, {}},
    };
    for (const Case& c : cases) {
        Core::VersionNumbers out{-1, -1, -1, -1};
        EXPECT_EQ(Core::ParseVersion(c.text, out), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(out, c.numbers) << '"' << c.text << '"';
        }
    }
}

TEST(ParseVersion, NumbersAreWrittenAsTheyAreRead)
{
    Core::VersionNumbers out{-1, -1, -1, -1};
    // The 7 and 8 are already stored when the x ends the reading, and the last number keeps its
    // -1. After a false result the output may thus be partly overwritten.
    EXPECT_FALSE(Core::ParseVersion("7.8.x.0", out));
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 8);
    EXPECT_EQ(out[3], -1);
}

TEST(CompareVersions, TableOfPairs)
{
    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    const Case cases[] = {
        {"1.2.0.0", "1.2.0.0", 0},
        {"1.10.0.0", "1.9.0.0", 1},
        {"1.9.0.0", "1.10.0.0", -1},
        {"2.0.0.0", "1.9999.9999.9999", 1},
        {"1.2.0.1", "1.2.0.0", 1},
        {"1.2.0.0", "1.2.1.0", -1},
        {"0001.2.0.0", "1.2.0.0", 0},
        {"unreadable", "1.0.0.0", -1},
        {"1.0.0.0", "unreadable", 1},
        {"0.0.0.0", "1.2.0", 1},
        {"unreadable", "also unreadable", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Core::CompareVersions(c.a, c.b), c.result) << c.a << " vs " << c.b;
    }
}

TEST(IsAcceptableSequence, TableOfPairs)
{
    struct Case {
        std::int64_t highest, candidate;
        bool ok;
    };
    // The candidate must be above zero and not below the highest, and an equal one passes. So -1
    // is refused after -5 although it is larger.
    const Case cases[] = {
        {5, 5, true},
        {5, 4, false},
        {0, 0, false},
        {0, 1, true},
        {5, 6, true},
        {0, -1, false},
        {-5, -1, false},
        {-5, 1, true},
        {INT64_MAX, INT64_MAX, true},
        {INT64_MAX, INT64_MAX - 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Core::IsAcceptableSequence(c.highest, c.candidate), c.ok) << c.highest << ", " << c.candidate;
    }
}

} // namespace
