// End to end: talvero-host loads the real TALVERO-One.apx with its feed on the
// loopback HTTPS server, signed at test time. The session shows the
// Notifications page and its count, dismisses a message, leaves the page, and
// the state file on disk says so.
#include "messages/MessageState.hpp"
#include "tests/core-threads/LoopbackTlsServer.hpp"
#include "tests/messages/FeedTestSupport.hpp"
#include "tests/support/EnvelopeMaker.hpp"
#include "tests/support/ScratchFolder.hpp"
#include "tests/support/TestCertificates.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <sstream>

namespace {

using FeedTests::MessageJson;
using ::testing::Contains;
using ::testing::HasSubstr;

// Wraps a value for the shell command below. The text must hold no single quote itself, as that
// would end the quoting early.
std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// A message shown from a day before the run to a week after it.
std::string MessageAroundNow(const std::string& id, const std::string& title, std::int64_t fromOffset)
{
    // The quoted date takes 19 characters and its terminator, so 32 bytes are enough.
    char from[32];
    char until[32];
    const std::time_t now = std::time(nullptr);
    // The offset is in seconds but the date is written to the minute, so offsets 0, 60 and 120
    // give three different, consecutive start times. That is what fixes the order of the messages.
    const std::time_t start = now - 86400 + fromOffset;
    const std::time_t end = now + 7 * 86400;
    // The JSON quotes are part of the format. gmtime matches the Z suffix, and its shared buffer
    // is used up before the next call overwrites it.
    std::strftime(from, sizeof from, "\"%Y-%m-%dT%H:%MZ\"", std::gmtime(&start));
    std::strftime(until, sizeof until, "\"%Y-%m-%dT%H:%MZ\"", std::gmtime(&end));
    // Both languages get the same title, which goes into the JSON unescaped and so must need no
    // escaping.
    return MessageJson::Valid(id)
        .Set("from", from)
        .Set("until", until)
        .Set("text", "{\"ro\": {\"title\": \"" + title + "\"}, \"en\": {\"title\": \"" + title + "\"}}")
        .Json();
}

TEST(FeedSessionTest, TheSessionShowsTheFeedAndItsCountAndTheStateFileKeepsTheDismissal)
{
    TALVERO_REQUIRE_PROGRAM("openssl");
    TestSupport::TestCertificates certificates;
    TestSupport::EnvelopeMaker signer;
    ASSERT_TRUE(certificates.Make() && signer.Generate());
    // The newest first: c, b, a.
    const std::string envelope =
        signer.Envelope("t1", "feed",
                        FeedTests::FeedJson({MessageAroundNow("a", "Oldest", 0), MessageAroundNow("b", "Middle", 60),
                                             MessageAroundNow("c", "Newest", 120)},
                                            "4"));
    // The handler holds the envelope by reference, so the envelope has to be declared before the
    // server and outlive it. Every request gets the same reply.
    TestSupport::LoopbackTlsServer server(
        certificates.Pem("server"), certificates.Key("server"), [&](const std::string&) {
            return TestSupport::TlsReply{"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                                         std::to_string(envelope.size()) + "\r\n\r\n" + envelope};
        });
    const auto key = signer.KeyEntry("t1");

    TestSupport::ScratchFolder scratch;
    const std::filesystem::path out = scratch.Path() / "out";
    // The script checks each step as it goes. Dismissing c lowers the count from 3 to 2 and moves
    // Middle into the place of Newest; the last palette click leaves the page, which marks a and b
    // as read. The mouse lines use fixed positions, so a changed layout needs new numbers here.
    TestSupport::WriteAll(scratch.Path() / "feed.session",
                          "start\n"
                          "palette OpenPalette\n"
                          "wait 1500\n"
                          "expect-log Messages: signed (t1), feed sequence 4, 3 messages; 3 for this computer, 3 "
                          "unread\n"
                          "snapshot feed-bell 1\n"
                          "mouse palette 1 22 294\n"
                          "expect-log Palette: Page: Notifications\n"
                          "expect-drawn page 1 3 new\n"
                          "expect-drawn page 2 Newest\n"
                          "mouse page 2 240 10\n"
                          "expect-log Messages: dismissed c\n"
                          "expect-drawn page 1 2 new\n"
                          "expect-drawn page 2 Middle\n"
                          "mouse palette 1 22 10\n"
                          "expect-log Messages: read a, b\n"
                          "stop\n");
    // The variables make the host accept the test's own certificate authority, feed address and
    // signing key. Both spellings of NO_PROXY keep the loopback request away from a proxy, and
    // 2>&1 brings the host's errors into the output shown on failure.
    const TestSupport::CommandResult run =
        TestSupport::RunCommand("TALVERO_CA_FILE=" + Quoted(certificates.Pem("ca")) +
                                " TALVERO_FEED_URL=" + Quoted(server.Url("/download/one/messages.json")) +
                                " TALVERO_FEED_KEYS=" + Quoted(key.first + ":" + key.second) +
                                " NO_PROXY=127.0.0.1 no_proxy=127.0.0.1 LANGUAGE=en_US " + Quoted(TALVERO_HOST) +
                                " --out " + Quoted(out.string()) + " " + Quoted(TALVERO_APX) + " " +
                                Quoted((scratch.Path() / "feed.session").string()) + " 2>&1");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // One request serves the whole session: opening the page, dismissing and leaving fetch nothing
    // again. The assertion also guards the index on the next line.
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_THAT(server.Requests()[0], HasSubstr("GET /download/one/messages.json HTTP/1.1\r\n"));
    EXPECT_TRUE(std::filesystem::exists(out / "feed-bell-palette.png"));

    const std::filesystem::path product = out / "AppData" / "TALVERO" / "TALVERO One";
    // The file is read back through the add-on's own parser, so the test doesn't depend on its
    // layout.
    Messages::MessageState state;
    ASSERT_TRUE(Messages::ParseMessageState(TestSupport::ReadAll(product / "messages-state.json"), state));
    EXPECT_EQ(state.dismissed.size(), 1u);
    // The id itself is checked, since a count of one would also pass had the click dismissed the
    // wrong message.
    EXPECT_EQ(state.dismissed.count("c"), 1u);
    EXPECT_EQ(state.read.size(), 3u) << "the dismissed one and the two seen";
    // The line breaks and indent in the expected text also require the cache to be indented JSON
    // with the sequence as a bare number.
    EXPECT_THAT(TestSupport::ReadAll(product / "messages-cache.json"), HasSubstr("\n  \"sequence\": 4,\n"));
    EXPECT_THAT(TestSupport::ReadAll(product / "events.log"),
                HasSubstr("Messages: language en (Archicad INT; system en-US)"));
}

} // namespace
