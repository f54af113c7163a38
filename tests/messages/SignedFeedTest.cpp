// The feed's envelope and document, with envelopes signed at test time by a key
// the openssl command line makes.
#include "messages/Feed.hpp"

#include "core/Signature.hpp"
#include "tests/messages/FeedTestSupport.hpp"
#include "tests/support/EnvelopeMaker.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Messages;
using FeedTests::FeedJson;
using FeedTests::MessageJson;
using TestSupport::EnvelopeMaker;
using TestSupport::OpenSslBase64;
using TestSupport::Quoted;

// Checks which envelopes are accepted as a feed, and the exact text given for those that are not;
// an empty string means accepted. An envelope is JSON with a key id, a base64 feed and a base64
// signature. CheckEnvelope matches the key and the signature and hands out the payload;
// ReadSignedFeed gives the same refusals for the envelope, then reads the document inside and
// compares its sequence with the highest one already seen. One key pair is made for the whole
// suite and shared through static members. The ParseFeed test at the end starts from the bare
// document, so it needs neither key nor fixture.
class SignedFeedTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, because making a key means running an outside
    // program. A failed assertion returns at once and leaves keys_ null, which the delete in
    // TearDownTestSuite accepts.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(TestSupport::HaveProgram("openssl"));
        maker_ = new EnvelopeMaker;
        ASSERT_TRUE(maker_->Generate());
        // Three kinds of listed key: m1 is the real one, bk is valid base64 but its four
        // characters decode to 3 bytes, and b6 can't be decoded. The last two are listed and still
        // unusable, which must be told apart from a key id that is not listed.
        keys_ = new Core::EnvelopeKeyList{maker_->KeyEntry("m1"), {"bk", "BBBB"}, {"b6", "not base64"}};
    }
    static void TearDownTestSuite()
    {
        delete maker_;
        delete keys_;
    }
    // The reader takes the signature check as a callback; this one passes its three arguments on
    // to the real verification in the same order.
    static FeedSignatureCheck Check()
    {
        return [](std::string_view key, std::string_view payload, std::string_view signature) {
            return Core::VerifySignature(key, payload, signature);
        };
    }
    // Returns the refusal, or "" when the feed is accepted. The keyId output is filled on some
    // refusals too, so that the text can be matched with the key it speaks of.
    static std::string Read(const std::string& envelope, std::int64_t highest, Feed& feed, std::string& keyId)
    {
        return ReadSignedFeed(envelope, *keys_, Check(), highest, feed, keyId);
    }
    // For tests that look at the refusal alone. A highest of 0 stands below the lowest sequence a
    // feed may have, so no feed is refused as older.
    static std::string Read(const std::string& envelope, std::int64_t highest = 0)
    {
        Feed feed;
        std::string keyId;
        return Read(envelope, highest, feed, keyId);
    }
    static std::string Envelope(const std::string& payload) { return maker_->Envelope("m1", "feed", payload); }

    static EnvelopeMaker* maker_;
    static Core::EnvelopeKeyList* keys_;
};

EnvelopeMaker* SignedFeedTest::maker_ = nullptr;
Core::EnvelopeKeyList* SignedFeedTest::keys_ = nullptr;

TEST_F(SignedFeedTest, AcceptedFeedGivesItsMessages)
{
    // Set takes raw JSON, which is why string values carry their own escaped quotes. The unknown
    // "extra" in the audience and the "de" text that is a number are there to be passed over: the
    // message is still accepted, with no note, and keeps two texts.
    MessageJson second = MessageJson::Valid("curs-2");
    second.Set("type", "\"course\"")
        .Set("priority", "\"important\"")
        .Set("audience", "{\"archicad\": [29, 30], \"os\": [\"Windows\"], \"versions\": {\"min\": \"1.0.0.0\","
                         " \"below\": \"2.0.0.0\"}, \"languages\": [\"ro\", \"hu\"], \"extra\": 1}")
        .Set("link", "\"https://learn.talvero.test/c?utm_source=feed\"")
        .Set("text", "{\"en\": {\"title\": \"Course\", \"button\": \"Open\"}, \"ro\": {\"title\": \"Curs\","
                     " \"body\": \"Linia 1\\nLinia 2\", \"button\": \"Deschide\"}, \"de\": 5}");
    Feed feed;
    std::string keyId;
    // The highest sequence seen is 9 and the feed's own is 9 as well, so this also shows that
    // reading the same feed again is accepted.
    ASSERT_EQ(Read(Envelope(FeedJson({MessageJson::Valid().Json(), second.Json()})), 9, feed, keyId), "");
    EXPECT_EQ(keyId, "m1");
    EXPECT_EQ(feed.sequence, 9);
    EXPECT_TRUE(feed.leftOut.empty());
    EXPECT_TRUE(feed.notes.empty());
    ASSERT_EQ(feed.messages.size(), 2u);
    const FeedMessage& first = feed.messages[0];
    EXPECT_EQ(first.id, "m-1");
    EXPECT_EQ(first.type, MessageType::News);
    EXPECT_FALSE(first.important);
    EXPECT_EQ(first.from, 1796886000);  // 2026-12-10T07:00:00Z
    EXPECT_EQ(first.until, 1798754340); // 2026-12-31T21:59:00Z
    EXPECT_EQ(first.fromDate, "10.12.2026");
    EXPECT_EQ(first.texts.at("ro").title, "Salut");
    EXPECT_EQ(first.texts.at("ro").body, "Corp");
    const FeedMessage& course = feed.messages[1];
    EXPECT_EQ(course.type, MessageType::Course);
    EXPECT_TRUE(course.important);
    EXPECT_EQ(course.archicad, (std::vector<std::int32_t>{29, 30}));
    EXPECT_EQ(course.os, (std::vector<std::string>{"Windows"}));
    EXPECT_EQ(course.versionMin, "1.0.0.0");
    EXPECT_EQ(course.versionBelow, "2.0.0.0");
    EXPECT_EQ(course.languages, (std::vector<std::string>{"ro", "hu"}));
    EXPECT_EQ(course.link, "https://learn.talvero.test/c?utm_source=feed");
    ASSERT_EQ(course.texts.size(), 2u);
    // The payload holds a backslash and an n, which JSON decoding turns into a real line break.
    EXPECT_EQ(course.texts.at("ro").body, "Linia 1\nLinia 2");
    EXPECT_EQ(course.texts.at("ro").button, "Deschide");
    EXPECT_EQ(course.texts.at("en").button, "Open");
}

TEST_F(SignedFeedTest, EnvelopeRefusalsInOrder)
{
    const std::string payload = FeedJson({MessageJson::Valid().Json()});
    const std::string b64 = OpenSslBase64(payload);
    const std::string sig = maker_->SignatureBase64(payload);
    // Changing the capital S to a small one keeps the payload valid JSON of the same length, so
    // nothing but the signature can tell the difference.
    std::string changed = payload;
    changed[changed.find("Salut")] = 's';
    // The parts are pasted in as raw JSON, so a case can give a key id that is a number; Quoted
    // adds the quotes where a string is wanted.
    auto envelope = [](const std::string& keyId, const std::string& feed, const std::string& signature) {
        return "{\"keyId\": " + keyId + ", \"feed\": " + feed + ", \"signature\": " + signature + "}";
    };
    struct Case {
        std::string name, envelope, refusal, keyId;
    };
    // The cases go from the outermost check inwards: JSON, the three fields, the key, base64, the
    // signature. The "no feed" case names m1 and still expects an empty keyId, so the id is
    // reported only once the fields are complete. Its empty signature counts as present. Adding
    // "A" to the feed leaves one character over from the groups of four, and "-" is not in the
    // standard base64 alphabet. A key id with a control character is replaced before it gets into
    // the message.
    const Case cases[] = {
        {"not JSON", "{\"keyId\": \"m1\"", "not JSON", ""},
        {"a string root", "\"m1\"", "not JSON", ""},
        {"NUL after the object", Envelope(payload) + std::string(1, '\0'), "not JSON", ""},
        {"no signature", "{\"keyId\": \"m1\", \"feed\": \"\"}", "not signed (no signature)", ""},
        {"keyId a number", envelope("7", Quoted(b64), Quoted(sig)), "not signed (no keyId)", ""},
        {"no feed", "{\"keyId\": \"m1\", \"manifest\": \"\", \"signature\": \"\"}", "not signed (no feed)", ""},
        {"unknown key", envelope("\"zz\"", Quoted(b64), Quoted(sig)), "key \"zz\" is not one of this build's keys",
         "zz"},
        {"listed key of 3 bytes", envelope("\"bk\"", Quoted(b64), Quoted(sig)), "key bk is not set in this build",
         "bk"},
        {"listed key not base64", envelope("\"b6\"", Quoted(b64), Quoted(sig)), "key b6 is not set in this build",
         "b6"},
        {"feed not base64", envelope("\"m1\"", Quoted(b64 + "A"), Quoted(sig)), "feed or signature is not base64",
         "m1"},
        {"signature not base64", envelope("\"m1\"", Quoted(b64), Quoted("-" + sig.substr(1))),
         "feed or signature is not base64", "m1"},
        {"changed byte", envelope("\"m1\"", Quoted(OpenSslBase64(changed)), Quoted(sig)),
         "the signature does not match (key m1)", "m1"},
        {"unprintable key id", envelope("\"m1\\u0007\"", Quoted(b64), Quoted(sig)),
         "key \"(unreadable key id)\" is not one of this build's keys", "(unreadable key id)"},
    };
    for (const Case& c : cases) {
        Feed feed;
        // A leftover value shows that a refusal before the key is known clears the output instead
        // of leaving it alone.
        std::string keyId = "stale";
        EXPECT_EQ(Read(c.envelope, 0, feed, keyId), c.refusal) << c.name;
        EXPECT_EQ(keyId, c.keyId) << c.name;
        EXPECT_TRUE(feed.messages.empty()) << c.name;
    }

    // No check, or one that says no, is a mismatch.
    std::string out, keyId;
    // An empty callback must count as a failed check, never as one that can be skipped.
    EXPECT_EQ(CheckEnvelope(Envelope(payload), *keys_, {}, out, keyId), "the signature does not match (key m1)");
    EXPECT_EQ(CheckEnvelope(
                  Envelope(payload), *keys_, [](auto, auto, auto) { return false; }, out, keyId),
              "the signature does not match (key m1)");
    EXPECT_EQ(CheckEnvelope(Envelope(payload), *keys_, Check(), out, keyId), "");
    // The caller gets exactly the bytes that were signed, not a re-written form of the JSON.
    EXPECT_EQ(out, payload);
}

TEST_F(SignedFeedTest, SizeLimitsAtTheirEdges)
{
    std::string envelope = Envelope(FeedJson({}));
    // 98304 is 96 * 1024. JSON allows trailing spaces, so the padding changes the size and nothing
    // else; one more byte is over the limit.
    envelope.resize(98304, ' ');
    EXPECT_EQ(Read(envelope), "");
    EXPECT_EQ(Read(envelope + "\n"), "over 96 KB");
    EXPECT_EQ(Read(std::string(98305, '{')), "over 96 KB") << "refused before parsing";

    std::string payload = FeedJson({MessageJson::Valid().Json()});
    // 65536 is 64 * 1024, filled up with line breaks that JSON ignores. In base64 this takes 87384
    // characters, and so does one byte more, so the envelope stays under its own limit and the
    // refusal below comes from the document's limit.
    payload.resize(65536, '\n');
    Feed feed;
    std::string keyId;
    EXPECT_EQ(Read(Envelope(payload), 0, feed, keyId), "");
    EXPECT_EQ(feed.messages.size(), 1u);
    EXPECT_EQ(Read(Envelope(payload + " ")), "the signed feed: over 64 KB");
}

TEST_F(SignedFeedTest, FeedDocumentRefusals)
{
    const std::string messages = "\"messages\": []";
    struct Case {
        std::string payload;
        std::int64_t highest;
        std::string refusal;
    };
    // Schema and sequence must be whole JSON numbers: 1.0, "1" and 2.5 are refused.
    // 9223372036854775808 is one more than a signed 64-bit integer holds and is refused rather
    // than wrapped. Sequence 7 after 9 is older, while 9 after 9 passes, and a UTF-8 byte order
    // mark before the document is allowed.
    const Case cases[] = {
        {"[1]", 0, "the signed feed: not JSON"},
        {"{} {}", 0, "the signed feed: not JSON"},
        {"{\"schema\": 1.0, \"kind\": \"talvero-one-messages\", \"sequence\": 1, " + messages + "}", 0,
         "the signed feed: not schema 1"},
        {"{\"schema\": \"1\", \"kind\": \"talvero-one-messages\", \"sequence\": 1, " + messages + "}", 0,
         "the signed feed: not schema 1"},
        {"{\"schema\": 1, \"kind\": \"talvero-one-news\", \"sequence\": 1, " + messages + "}", 0,
         "the signed feed: kind is not talvero-one-messages"},
        {"{\"schema\": 1, \"kind\": \"talvero-one-messages\", \"sequence\": 0, " + messages + "}", 0,
         "the signed feed: no sequence"},
        {"{\"schema\": 1, \"kind\": \"talvero-one-messages\", \"sequence\": 2.5, " + messages + "}", 0,
         "the signed feed: no sequence"},
        {"{\"schema\": 1, \"kind\": \"talvero-one-messages\", \"sequence\": 9223372036854775808, " + messages + "}", 0,
         "the signed feed: no sequence"},
        {"{\"schema\": 1, \"kind\": \"talvero-one-messages\", \"sequence\": 3, \"messages\": {}}", 0,
         "the signed feed: no messages list"},
        {FeedJson({}, "7"), 9, "an older feed (sequence 7, already seen 9)"},
        {FeedJson({}, "9"), 9, ""},
        {"\xEF\xBB\xBF" + FeedJson({}, "9"), 9, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(Envelope(c.payload), c.highest), c.refusal) << c.payload;
}

TEST(ParseFeedTest, TwentyMessagesAndNames)
{
    // 23 valid messages: the first 20 stay, and the other three are reported by their place in the
    // list, counted from 1.
    std::vector<std::string> messages;
    for (int i = 1; i <= 23; ++i)
        messages.push_back(MessageJson::Valid("m-" + std::to_string(i)).Json());
    Feed feed;
    std::string reason = "stale";
    ASSERT_TRUE(ParseFeed(FeedJson(messages), feed, reason));
    EXPECT_EQ(reason, "");
    EXPECT_EQ(feed.messages.size(), 20u);
    EXPECT_EQ(feed.leftOut,
              (std::vector<std::string>{"message 21: over 20 in the feed", "message 22: over 20 in the feed",
                                        "message 23: over 20 in the feed"}));

    // Messages are named by their id when it is a string with something in it, even a malformed
    // one such as "News 1", and otherwise by their place: the number 12 is sixth, the empty id
    // seventh, the bare string eighth. An id counts as used only when its message was kept, so the
    // second "a" is accepted and the second "b" is not.
    const std::vector<std::string> mixed = {
        MessageJson::Valid("a").Set("type", "\"poll\"").Json(), // left out: the later "a" stays
        MessageJson::Valid("a").Json(),
        MessageJson::Valid("b").Json(),
        MessageJson::Valid("b").Set("type", "\"offer\"").Json(),
        MessageJson::Valid("News 1").Json(),
        MessageJson::Valid().Set("id", "12").Json(),
        MessageJson::Valid().Set("id", "\"\"").Json(),
        "\"text\"",
    };
    // The same feed object is used again. Its 20 messages and three left-out lines from the first
    // call must be replaced, not added to.
    ASSERT_TRUE(ParseFeed(FeedJson(mixed), feed, reason));
    ASSERT_EQ(feed.messages.size(), 2u);
    EXPECT_EQ(feed.messages[0].id, "a");
    EXPECT_EQ(feed.messages[1].id, "b");
    EXPECT_EQ(feed.messages[1].type, MessageType::News) << "the first b stays";
    EXPECT_EQ(feed.leftOut, (std::vector<std::string>{
                                "a: unknown type",
                                "b: the id is used twice",
                                "News 1: id must be 1-40 of a-z, 0-9 and -",
                                "message 6: no id",
                                "message 7: id must be 1-40 of a-z, 0-9 and -",
                                "message 8: not an object",
                            }));
}

} // namespace
