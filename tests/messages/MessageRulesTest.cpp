// The rules of one message: members, audience, times, links, texts and their
// cleaning; the feed languages, the type labels and JSON quoting.
#include "messages/Feed.hpp"
#include "messages/FeedSettings.hpp"

#include "tests/messages/FeedTestSupport.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Messages;
using FeedTests::FeedJson;
using FeedTests::MessageJson;

// The one message's leftOut line (empty when it was accepted), and the feed.
std::string LeftOut(const MessageJson& message, Feed* out = nullptr)
{
    Feed feed;
    std::string reason;
    // A refused message does not fail the feed: ParseFeed still returns true and records the
    // refusal in leftOut. A false here therefore means that the feed around the message is broken.
    EXPECT_TRUE(ParseFeed(FeedJson({message.Json()}), feed, reason)) << reason;
    if (out != nullptr)
        *out = feed;
    return feed.leftOut.empty() ? std::string() : feed.leftOut.front();
}

// The argument goes in as raw JSON, so callers pass a whole object or, for a wrong type, a quoted
// string.
std::string Text(const std::string& ro)
{
    return "{\"ro\": " + ro + "}";
}

TEST(MessageRulesTest, EveryRefusalWithItsWords)
{
    const MessageJson v = MessageJson::Valid();
    // Copies v before setting the member, so no case sees the change of another.
    auto with = [&](const std::string& name, const std::string& raw) { return MessageJson(v).Set(name, raw); };
    struct Case {
        MessageJson message;
        std::string leftOut;
    };
    // Nearly every case breaks one rule of a valid message, which keeps the expected line
    // unambiguous. A message without an id is named by its position, counted from 1; one with a
    // malformed id is still named by that id. The time cases sit on the edges: an until equal to
    // from is refused, 06:59Z is a minute before the 07:00Z start, and 2027-12-11T07:00:01Z is one
    // second past 366 days. The number 2147483648 is one more than a signed 32-bit integer holds.
    // A title of a carriage return and U+202E is empty once cleaned.
    const Case cases[] = {
        {MessageJson(v).Drop("id"), "message 1: no id"},
        {with("id", std::string("\"") + std::string(41, 'a') + "\""),
         std::string(41, 'a') + ": id must be 1-40 of a-z, 0-9 and -"},
        {with("id", "\"M-1\""), "M-1: id must be 1-40 of a-z, 0-9 and -"},
        {MessageJson(v).Drop("type"), "m-1: unknown type"},
        {with("type", "\"News\""), "m-1: unknown type"},
        {with("priority", "1"), "m-1: unknown priority"},
        {with("priority", "\"urgent\""), "m-1: unknown priority \"urgent\""},
        {MessageJson(v).Drop("from"), "m-1: from is not a time like 2026-12-10T09:00+02:00"},
        {with("from", "\"2026-12-10\""), "m-1: from is not a time like 2026-12-10T09:00+02:00"},
        {with("until", "5"), "m-1: until is not a time like 2026-12-31T23:59+02:00"},
        {with("until", "\"2026-12-10T09:00+02:00\""), "m-1: until is not after from"},
        {with("until", "\"2026-12-10T06:59Z\""), "m-1: until is not after from"},
        {with("until", "\"2027-12-11T07:00:01Z\""), "m-1: until is more than a year after from"},
        {with("audience", "[]"), "m-1: audience is not an object"},
        {with("audience", "{\"archicad\": 30}"), "m-1: archicad is not a list"},
        {with("audience", "{\"archicad\": [30, 29.0]}"), "m-1: archicad is not a list of numbers"},
        {with("audience", "{\"archicad\": [2147483648]}"), "m-1: archicad is not a list of numbers"},
        {with("audience", "{\"os\": \"Windows\"}"), "m-1: os is not a list"},
        {with("audience", "{\"os\": [\"Windows\", 1]}"), "m-1: os is not a list"},
        {with("audience", "{\"os\": [\"windows\"]}"), "m-1: unknown os \"windows\""},
        {with("audience", "{\"versions\": []}"), "m-1: versions is not an object"},
        {with("audience", "{\"versions\": {\"min\": \"1.2.0\"}}"), "m-1: versions.min is not a version"},
        {with("audience", "{\"versions\": {\"min\": \"1.2.0.0\", \"below\": 2}}"),
         "m-1: versions.below is not a version"},
        {with("audience", "{\"languages\": {}}"), "m-1: languages is not a list"},
        {with("audience", "{\"languages\": [\"ro\", \"de\"]}"), "m-1: unknown language \"de\""},
        {with("link", "true"), "m-1: link is not text"},
        {MessageJson(v).Drop("text"), "m-1: no Romanian text"},
        {with("text", "{\"hu\": {\"title\": \"Szia\"}}"), "m-1: no Romanian text"},
        {with("text", "[]"), "m-1: no Romanian text"},
        {with("text", Text("\"Salut\"")), "m-1: ro text: no title"},
        {with("text", Text("{\"title\": 1}")), "m-1: ro text: no title"},
        {with("text", Text("{\"title\": \"T\", \"body\": 2}")), "m-1: ro text: body is not text"},
        {with("text", Text("{\"title\": \"T\", \"button\": null}")), "m-1: ro text: button is not text"},
        {with("text", Text("{\"title\": \"A\\nB\"}")), "m-1: ro text: line break in the title"},
        {with("text", Text("{\"title\": \"T\", \"button\": \"A\\nB\"}")), "m-1: ro text: line break in the button"},
        {with("text", Text("{\"title\": \"\\r\\u202e\"}")), "m-1: ro text: title empty or over 70 characters"},
        {with("text", Text("{\"title\": \"" + std::string(71, 'x') + "\"}")),
         "m-1: ro text: title empty or over 70 characters"},
        {with("text", Text("{\"title\": \"T\", \"body\": \"" + std::string(401, 'x') + "\"}")),
         "m-1: ro text: body over 400 characters"},
        {with("text", Text("{\"title\": \"T\", \"body\": \"1\\n2\\n3\\n4\\n5\\n6\"}")),
         "m-1: ro text: more than 4 line breaks in the body"},
        {with("text", "{\"ro\": {\"title\": \"T\"}, \"en\": {\"title\": \"\"}}"),
         "m-1: en text: title empty or over 70 characters"},
        {MessageJson(v).Set("link", "\"https://talvero.test/\""),
         "m-1: ro text: a link needs a button text of 1-24 characters"},
        {MessageJson(v)
             .Set("link", "\"https://talvero.test/\"")
             .Set("text", Text("{\"title\": \"T\", \"button\": \"\"}")),
         "m-1: ro text: a link needs a button text of 1-24 characters"},
        {MessageJson(v)
             .Set("link", "\"https://talvero.test/\"")
             .Set("text", Text("{\"title\": \"T\", \"button\": \"" + std::string(25, 'b') + "\"}")),
         "m-1: ro text: a link needs a button text of 1-24 characters"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeftOut(c.message), c.leftOut) << c.message.Json();
}

TEST(MessageRulesTest, AcceptedEdges)
{
    const MessageJson v = MessageJson::Valid();
    Feed feed;
    // A window of exactly 366 days.
    EXPECT_EQ(LeftOut(MessageJson(v).Set("until", "\"2027-12-11T07:00Z\""), &feed), "");
    // 366 days of 86400 seconds make 31622400; one second more is refused in the test above.
    EXPECT_EQ(feed.messages.at(0).until - feed.messages.at(0).from, 31622400);
    // 70 two-byte letters (140 bytes), a body with 4 line feeds and carriage
    // returns, a carriage return alone in the title.
    std::string letters;
    // The limit of 70 counts characters. If it counted bytes, the 36th of these two-byte letters
    // would already pass it.
    for (int i = 0; i < 70; ++i)
        letters += "\xC8\x9B";
    EXPECT_EQ(LeftOut(MessageJson(v).Set(
                          "text", Text("{\"title\": \"" + letters + "\", \"body\": \"1\\r\\n2\\r\\n3\\n4\\n5\"}")),
                      &feed),
              "");
    // The two carriage returns are gone and the four line feeds are kept, which is the most a body
    // may have.
    EXPECT_EQ(feed.messages.at(0).texts.at("ro").body, "1\n2\n3\n4\n5");
    // A carriage return is cleaned away and does not count as a line break; a line feed in a title
    // refuses the message.
    EXPECT_EQ(LeftOut(MessageJson(v).Set("text", Text("{\"title\": \"a\\rb\"}")), &feed), "");
    EXPECT_EQ(feed.messages.at(0).texts.at("ro").title, "ab");
    // Without a link the button is dropped, whatever its length.
    EXPECT_EQ(
        LeftOut(MessageJson(v).Set("text", Text("{\"title\": \"T\", \"button\": \"" + std::string(40, 'b') + "\"}")),
                &feed),
        "");
    // The 40 letters would break the limit of 24, but that limit applies to a message with a link.
    EXPECT_EQ(feed.messages.at(0).texts.at("ro").button, "");
    // A refused link is a note; the message is judged as one without a link.
    EXPECT_EQ(LeftOut(MessageJson(v).Set("link", "\"http://talvero.test/\""), &feed), "");
    // The refusal goes to notes and not to leftOut, so the message stays in the feed. The valid
    // message has no button text, which would be refused if the link still counted.
    EXPECT_EQ(feed.notes, (std::vector<std::string>{"m-1: link refused, shown without a button"}));
    EXPECT_EQ(feed.messages.at(0).link, "");
    // An unknown member of the audience or of a text is ignored.
    EXPECT_EQ(LeftOut(MessageJson(v).Set("audience", "{\"products\": [\"x\"], \"versions\": {\"max\": 1}}")), "");
}

TEST(FeedTimeTest, FormsAndValues)
{
    struct Case {
        const char* text;
        bool ok;
        std::int64_t seconds;
        const char* date;
    };
    // The first time is 07:00Z once its two hours are taken off. The third is written from it:
    // 09:00Z is 7200 seconds later, an offset of -14:00 adds 14 * 3600 more, and the 59 seconds
    // come on top. The leap day is accepted in 2028 and 2000 but not in 2026 or in 2100, a century
    // year not divisible by 400. Offsets are accepted at 14 hours and refused at 15, and a missing
    // offset, lower-case t or z, fractions and surrounding spaces are refused.
    const Case cases[] = {
        {"2026-12-10T09:00+02:00", true, 1796886000, "10.12.2026"},
        {"2028-02-29T10:00Z", true, 1835431200, "29.02.2028"},
        {"2026-12-10T09:00:59-14:00", true, 1796886000 + 7200 + 59 + 14 * 3600, "10.12.2026"},
        {"1970-01-01T00:00Z", true, 0, "01.01.1970"},
        {"2000-02-29T00:00Z", true, 951782400, "29.02.2000"},
        {"1969-12-31T23:59:59Z", true, -1, "31.12.1969"},
        {"2026-02-29T10:00Z", false, 0, ""},
        {"2100-02-29T10:00Z", false, 0, ""},
        {"2026-12-10T09:00", false, 0, ""},
        {"2026-12-10t09:00Z", false, 0, ""},
        {"2026-12-10T09:00z", false, 0, ""},
        {"2026-12-10T09:00:00.5Z", false, 0, ""},
        {"2026-12-10T09:00+15:00", false, 0, ""},
        {"2026-12-10T09:00+02:60", false, 0, ""},
        {"2026-13-10T09:00Z", false, 0, ""},
        {"2026-12-00T09:00Z", false, 0, ""},
        {"2026-04-31T09:00Z", false, 0, ""},
        {"2026-12-10T24:00Z", false, 0, ""},
        {"2026-12-10T09:60Z", false, 0, ""},
        {"2026-12-10T09:00:60Z", false, 0, ""},
        {" 2026-12-10T09:00Z", false, 0, ""},
        {"2026-12-10T09:00Z ", false, 0, ""},
        {"2026-12-1aT09:00Z", false, 0, ""},
        {"+026-12-10T09:00Z", false, 0, ""},
        {"2026-12-10T09:00+0200", false, 0, ""},
    };
    for (const Case& c : cases) {
        std::int64_t seconds = 0;
        std::string date;
        EXPECT_EQ(ParseFeedTime(c.text, seconds, date), c.ok) << c.text;
        // For a refused text just the return value is checked, so nothing is promised about the
        // two outputs.
        if (c.ok) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
            EXPECT_EQ(date, c.date) << c.text;
        }
    }
}

TEST(FeedLinkTest, AllowedAndRefusedLinks)
{
    // The host is matched as a whole and without regard to case, so an allowed name followed by
    // another domain, or placed in the query, does not pass; the scheme must be in lower case. A
    // port, a user part, spaces, backslashes and bytes beyond ASCII are refused. In the query the
    // names are judged, not the values: %20 passes as a value but not in a name, and Email,
    // DEVICE, uid and gsid are refused with or without a value. A fragment after the query is not
    // searched, so "?a=1#uid=2" passes.
    const struct {
        std::string link;
        bool allowed;
    } cases[] = {
        {"https://talvero.test", true},
        {"https://www.talvero.test/a/b?utm_source=feed#top", true},
        {"https://LEARN.Talvero.TEST/curs", true},
        {"https://talvero.test/?a&b=&=c&x.y_z-1=%20", true},
        {"https://talvero.test/#?uid=1", false}, // the query starts at the first "?"
        {"https://talvero.test/?Email=x", false},
        {"https://talvero.test/?a%20b=1", false},
        {"https://talvero.test/?x=1&uid=2", false},
        {"https://talvero.test/?gsid=1", false},
        {"https://talvero.test/?DEVICE", false},
        {"https://talvero.test/?a=1#uid=2", true},
        {"HTTPS://talvero.test/", false},
        {"http://talvero.test/", false},
        {"https://talvero.test:443/", false},
        {"https://user@talvero.test/", false},
        {"https://talvero.test.evil.example/", false},
        {"https://evil.example/?talvero.test", false},
        {"https://talvero.test/a b", false},
        {"https://talvero.test/a\\b", false},
        {"https://talvero.test/\xC8\x9B", false},
        {"", false},
        {"https://talvero.test/" + std::string(279, 'a'), true},
        {"https://talvero.test/" + std::string(280, 'a'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAllowedLink(c.link), c.allowed) << c.link;
    // Confirms the arithmetic of the last two cases: 21 bytes of prefix and 279 letters make 300,
    // the longest link allowed, and 280 letters make 301.
    EXPECT_EQ(std::string("https://talvero.test/").size() + 279, 300u);
}

TEST(FeedTextTest, CleaningDecodesStrictly)
{
    // The flag spares line feeds alone; tabs and carriage returns go either way. In the broken
    // forms one bad lead byte must not hide what follows: F0 becomes U+FFFD, A stays, and E2 80 AE
    // is then read as U+202E and dropped. C0 8A gives two replacements, so an overlong form cannot
    // bring in a line feed. F4 90 80 80 lies above U+10FFFF and gives four. Some literals are
    // split before the letter A because a hex escape would take it as one more digit.
    const struct {
        std::string in;
        bool keepLineFeeds;
        std::string out;
    } cases[] = {
        {"a\nb\rc\td", true, "a\nbcd"},
        {"a\nb", false, "ab"},
        {"x\x7F\xC2\x80\xC2\x9F\xC2\xA0y", false, "x\xC2\xA0y"},                     // C1 controls go, NBSP stays
        {"\xE2\x80\x8B\xE2\x80\x8E\xE2\x80\x8F", false, "\xE2\x80\x8B"},             // U+200B stays, marks go
        {"\xE2\x80\xA8\xE2\x80\xAE\xE2\x80\xAF", false, "\xE2\x80\xAF"},             // U+2028..U+202E go
        {"\xE2\x81\xA6\xE2\x81\xA9\xE2\x81\xAA\xEF\xBB\xBF", false, "\xE2\x81\xAA"}, // isolates and BOM go
        {"\xF0\x9F\x99\x82", false, "\xF0\x9F\x99\x82"},
        // Broken forms: each stray byte becomes U+FFFD and what follows is read anew.
        {"\xF0"
         "A\xE2\x80\xAE",
         false,
         "\xEF\xBF\xBD"
         "A"},                                           // a lead byte that would swallow U+202E
        {"\xE2\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD"}, // cut short
        {"\xC0\x8A", false, "\xEF\xBF\xBD\xEF\xBF\xBD"}, // overlong line feed
        {"\xE0\x80\x8A", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", false, ""}, // a surrogate goes
        {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\x80z", false, "\xEF\xBF\xBDz"},
    };
    // The input is printed through PrintToString because several cases are not valid UTF-8 and
    // would be unreadable in a failure message.
    for (const auto& c : cases)
        EXPECT_EQ(CleanFeedText(c.in, c.keepLineFeeds), c.out) << ::testing::PrintToString(c.in);
    // Seven bytes, three characters: one of one byte, one of two and one of four.
    EXPECT_EQ(Utf8Length("a\xC8\x9B\xF0\x9F\x99\x82"), 3u);
    EXPECT_EQ(Utf8Length(""), 0u);
}

TEST(FeedLanguageTest, ChoiceLabelsAndQuoting)
{
    // HUN decides alone, whatever the system's languages are. The match is exact: "hun" on the
    // next line is not recognised and, with no system languages, ends at Romanian.
    EXPECT_EQ(ChooseFeedLanguage("HUN", {"en-US"}), "hu");
    EXPECT_EQ(ChooseFeedLanguage("hun", {}), "ro");
    // ENG does not mean English by itself; it hands the choice to the system's list. The first
    // entry with a feed language wins, so de-DE is passed over and EN_gb matches despite its case
    // and underscore. When nothing matches the result is "ro", not "en".
    EXPECT_EQ(ChooseFeedLanguage("ENG", {"de-DE", "EN_gb"}), "en");
    EXPECT_EQ(ChooseFeedLanguage("ENG", {"hu_HU", "en"}), "hu");
    EXPECT_EQ(ChooseFeedLanguage("ENG", {"de-DE"}), "ro");
    EXPECT_TRUE(IsFeedLanguage("ro"));
    // Unlike the system's language tags, a feed language code must be in lower case.
    EXPECT_FALSE(IsFeedLanguage("RO"));

    EXPECT_EQ(MessageTypeLabel(MessageType::Maintenance, "ro"), "Mentenanță");
    EXPECT_EQ(MessageTypeLabel(MessageType::Update, "hu"), "Új verzió");
    EXPECT_EQ(MessageTypeLabel(MessageType::News, "hu"), "Hír");
    EXPECT_EQ(MessageTypeLabel(MessageType::Offer, "en"), "Offer");
    // A language without labels gets the Romanian one.
    EXPECT_EQ(MessageTypeLabel(MessageType::Offer, "de"), "Ofertă");
    EXPECT_EQ(MessageTypeLabel(MessageType::Course, "hu"), "Tanfolyam");

    EXPECT_EQ(QuoteJson("a\"b\\c\td"), "\"a\\\"b\\\\c\\u0009d\"");
    // Bytes below 0x20 are escaped, with lower-case hex digits. 0x7F, the UTF-8 bytes and the
    // slash pass through unchanged. The length 6 covers the whole literal.
    EXPECT_EQ(QuoteJson(std::string("\n\x1F\x7F\xC8\x9B/", 6)), "\"\\u000a\\u001f\x7F\xC8\x9B/\"");
    // Built by count, since a literal holding just a NUL would convert to an empty string.
    EXPECT_EQ(QuoteJson(std::string(1, '\0')), "\"\\u0000\"");
}

TEST(FeedSettingsTest, BuiltInValues)
{
    // Reads the defaults and not the current settings, so values set by other tests do not matter
    // here.
    const FeedSettings settings = DefaultFeedSettings();
    // An assert, because the lines below index the first key and must not run on an empty list.
    ASSERT_EQ(settings.feedKeys.size(), 1u);
    EXPECT_EQ(settings.feedKeys[0].first.size(), 2u);
    EXPECT_EQ(settings.feedKeys[0].second.size(), 88u);
    EXPECT_EQ(settings.linkHosts.size(), 3u);
}

} // namespace
