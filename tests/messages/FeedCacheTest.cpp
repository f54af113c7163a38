// The parts of the feed's check cycle that need no host: the cache file's
// members and their checks, the text it is written as, and the system's
// languages as the choice of the feed language reads them.
#include "messages/FeedSettings.hpp"
#include "messages/Messages.hpp"

#include "platform/UiLanguages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Messages;

constexpr const char* kUrl = "https://talvero.test/download/one/messages.json";

// Adds the braces and nothing else, so a case can pass members of the wrong type as raw JSON text.
// Escaping and commas are up to the caller.
std::string Cache(const std::string& members)
{
    return "{" + members + "}";
}

TEST(FeedCacheFileTest, RequiredMembersAndTheirChecks)
{
    const std::string url = "\"feedUrl\": \"" + std::string(kUrl) + "\"";
    struct Case {
        std::string text;
        bool accepted;
        std::int64_t attemptAt, highestSequence;
    };
    // checkedAt, feedUrl and feed must be present and of the right type: 5.0 and "5" both fail as
    // checkedAt, while an empty feed text passes. The two optional members fall back to 0 when
    // absent or mistyped, as with 7.5 and "9", and the file is still accepted.
    const Case cases[] = {
        {Cache("\"checkedAt\": 5, " + url + ", \"feed\": \"x\", \"attemptAt\": 7, \"highestSequence\": 9"), true, 7, 9},
        {Cache("\"checkedAt\": 5, " + url + ", \"feed\": \"\""), true, 0, 0},
        {Cache("\"checkedAt\": 5, " + url + ", \"feed\": \"x\", \"attemptAt\": 7.5, \"highestSequence\": \"9\""), true,
         0, 0},
        {Cache("\"checkedAt\": 5.0, " + url + ", \"feed\": \"x\""), false, 0, 0},
        {Cache("\"checkedAt\": \"5\", " + url + ", \"feed\": \"x\""), false, 0, 0},
        {Cache(url + ", \"feed\": \"x\""), false, 0, 0},
        {Cache("\"checkedAt\": 5, \"feedUrl\": \"https://talvero.test/other.json\", \"feed\": \"x\""), false, 0, 0},
        {Cache("\"checkedAt\": 5, \"feed\": \"x\""), false, 0, 0},
        {Cache("\"checkedAt\": 5, " + url + ", \"feed\": {}"), false, 0, 0},
        {Cache("\"checkedAt\": 5, " + url), false, 0, 0},
        {"[" + Cache("\"checkedAt\": 5, " + url + ", \"feed\": \"x\"") + "]", false, 0, 0},
        {Cache("\"checkedAt\": 5, " + url + ", \"feed\": \"x\"") + " {}", false, 0, 0},
    };
    for (const Case& c : cases) {
        FeedCacheFile file;
        // Starting from -1 shows that an expected 0 was written by the parser and is not a
        // leftover.
        file.attemptAt = -1;
        file.highestSequence = -1;
        EXPECT_EQ(ParseFeedCache(c.text, kUrl, file), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(file.checkedAt, 5) << c.text;
            EXPECT_EQ(file.attemptAt, c.attemptAt) << c.text;
            EXPECT_EQ(file.highestSequence, c.highestSequence) << c.text;
        }
    }
}

TEST(FeedCacheFileTest, WhatIsWrittenReadsBack)
{
    FeedSettings settings = CurrentFeedSettings();
    // The settings are shared by the whole process, so the old ones are kept here and put back at
    // the end.
    const FeedSettings before = settings;
    settings.feedUrl = kUrl;
    SetFeedSettings(settings);
    // Clears what earlier tests left in the shared state; attemptAt and the feed text are expected
    // at 0 and empty below.
    ResetMessagesForTesting();
    Feed feed;
    feed.sequence = 12;
    HoldFeedForTesting(feed, 1797415200);

    FeedCacheFile file;
    ASSERT_TRUE(ParseFeedCache(FormatFeedCache(), kUrl, file)) << FormatFeedCache();
    EXPECT_EQ(file.checkedAt, 1797415200);
    EXPECT_EQ(file.attemptAt, 0);
    EXPECT_EQ(file.highestSequence, 12);
    EXPECT_EQ(file.feed, "");
    // The same text is refused for another address, which shows that the address in it is the one
    // from the settings.
    EXPECT_FALSE(ParseFeedCache(FormatFeedCache(), "https://talvero.test/other.json", file));

    ResetMessagesForTesting();
    SetFeedSettings(before);
}

TEST(SystemUiLanguagesTest, UnitsBeyondAsciiBecomeQuestionMarks)
{
    // The replacement counts UTF-16 units, not characters: U+00E9 is one unit and U+1F600 is a
    // surrogate pair, so together they give three question marks.
    Platform::SetPreferredUiLanguagesForTesting(std::vector<std::u16string>{u"hu-HU", u"ro", u"x-\u00e9\U0001F600"});
    EXPECT_EQ(SystemUiLanguages(), (std::vector<std::string>{"hu-HU", "ro", "x-???"}));
    Platform::SetPreferredUiLanguagesForTesting(std::nullopt);
}

} // namespace
