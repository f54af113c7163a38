// The check of the feed through the stand-in host and the loopback server: the
// first start, the cache and its day, failures and refusals, the newer of two
// processes' caches, the feed language, and the event log byte for byte.
#include "tests/feed/FeedTestServer.hpp"

#include "core/FileIO.hpp"
#include "tests/support/BusyWorker.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gmock/gmock.h>

#include <sstream>

namespace FeedTests {
namespace {

using Messages::CheckState;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using TestSupport::ReadAll;

// Drives the messages module inside the test process, with a settable clock, a loopback server and
// a cache file on disk. A check is started by one call and brought to its end by WaitForCheck, so
// a test can change the clock or the cache file in between, as another process would. Restart
// drops the state in memory but keeps the cache and the event log, which is what a later start
// finds. The outcome is read from the log lines, the status, the number of requests and the exact
// text of the cache.
const char* const kLanguageLine = "Messages: language en (Archicad INT; system en-US)";
const char* const kSelfTestLine = "Messages: signature self-test passed";
const std::string kAcceptedLine = "Messages: signed (t1), feed sequence 9, 1 messages; 1 for this computer, 1 unread";
// The ending that the expected lines for failed checks share; a successful check is logged without
// it.
const std::string kWaitsADay = "; the next automatic check is in a day (Refresh checks now)";

class CheckCycleTest : public FeedServerTest {
protected:
    // A first start: no cache, the daily check, the feed of sequence 9 accepted.
    void FirstStartWithFeed9()
    {
        ServeFeed(OneMessageFeed("9"));
        Messages::InitMessages();
        Messages::CheckMessagesDaily();
        WaitForCheck();
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_EQ(Messages::GetMessagesStatus().state, CheckState::Checked);
    }
    // Archicad quits and starts again at kNow + `later`.
    void Restart(std::int64_t later)
    {
        // Only the state in memory is dropped. The cache file stays, and InitMessages below reads
        // it as a new process would.
        Core::ResetWorkerForTesting();
        Messages::ResetMessagesForTesting();
        // The time counts from kNow, not from the clock's present value, so Restart(0) can also
        // set the clock back.
        clock_.Set(kNow + later);
        Messages::InitMessages();
    }
    // A check started by Refresh, to its end.
    static void Refresh()
    {
        Messages::CheckNow("Refresh");
        WaitForCheck();
    }
    // The cache as a process of the add-on writes it.
    std::string CacheText(std::int64_t checkedAt, std::int64_t attemptAt, std::int64_t sequence, std::int64_t highest,
                          const std::string& feed) const
    {
        // Compared byte for byte with the file, so the order of the keys and the spaces matter.
        // The feed goes in as one quoted string, not as nested JSON, which keeps the signed text
        // as it was served. The URL is part of the text because a cache from another URL is not
        // used.
        return "{\n  \"checkedAt\": " + std::to_string(checkedAt) + ",\n  \"attemptAt\": " + std::to_string(attemptAt) +
               ",\n  \"feedUrl\": \"" + FeedUrl() + "\",\n  \"sequence\": " + std::to_string(sequence) +
               ",\n  \"highestSequence\": " + std::to_string(highest) + ",\n  \"feed\": " + Messages::QuoteJson(feed) +
               "\n}\n";
    }
    void WriteCache(const std::string& text) const
    {
        // A test may write the cache before the module has made its folder.
        std::filesystem::create_directories(CacheFile().parent_path());
        ASSERT_TRUE(Core::WriteFileAtomic(CacheFile().string(), text));
    }
    std::vector<std::string> LogSince(std::size_t count) const
    {
        const std::vector<std::string> all = FeedLog();
        // The count is capped at the size of the log, so asking for more lines than there are
        // gives an empty list. After a first start with three lines, LogSince(3) gives just what
        // came later.
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(count, all.size())), all.end()};
    }
};

TEST_F(CheckCycleTest, AFirstStartChecksOnceAndCachesTheSignedFeed)
{
    ServeFeed(OneMessageFeed("9"));
    std::vector<CheckState> seen;
    // Records the state at the moment of each call, so the order of the changes can be compared,
    // not only the last one.
    Messages::SetMessagesListener([&] { seen.push_back(Messages::GetMessagesStatus().state); });
    Messages::InitMessages();
    EXPECT_THAT(FeedLog(), ElementsAre(kLanguageLine, kSelfTestLine));
    EXPECT_EQ(Messages::GetMessagesStatus().state, CheckState::NotChecked);
    EXPECT_THAT(seen, IsEmpty()) << "start-up calls no listener";
    EXPECT_EQ(Requests(), 0) << "start-up fetches nothing";

    Messages::CheckMessagesDaily();
    Messages::CheckNow("Refresh"); // a check runs: nothing more is posted or logged
    WaitForCheck();
    // Two calls to the listener for two check requests: the Refresh during the running check
    // changes no state.
    EXPECT_THAT(seen, ElementsAre(CheckState::Checking, CheckState::Checked));
    ASSERT_EQ(Requests(), 1);
    // rfind with position 0 tests whether the request begins with this text.
    EXPECT_EQ(server_->Requests()[0].rfind("GET /download/one/messages.json HTTP/1.1\r\n", 0), 0u);
    EXPECT_THAT(FeedLog(), ElementsAre(kLanguageLine, kSelfTestLine, kAcceptedLine));
    EXPECT_THAT(log_.Texts(), ::testing::Contains(::testing::StartsWith("Worker: messages check (daily) done in ")));

    const Messages::MessagesStatus& status = Messages::GetMessagesStatus();
    EXPECT_TRUE(status.hasFeed);
    EXPECT_EQ(status.checkedAt, kNow);
    EXPECT_EQ(Messages::UnreadMessageCount(), 1);
    EXPECT_EQ(ReadAll(CacheFile()), CacheText(kNow, kNow, 9, 9, served));
}

TEST_F(CheckCycleTest, ACacheServesForADayAndThenTheDailyCheckFetchesAgain)
{
    FirstStartWithFeed9();
    // 90 seconds are logged as "1 min ago": the minutes are rounded down.
    Restart(90);
    EXPECT_THAT(LogSince(3), ElementsAre(kLanguageLine, kSelfTestLine,
                                         "Messages: cached feed from 1 min ago: sequence 9, 1 messages"));
    EXPECT_EQ(Messages::GetMessagesStatus().state, CheckState::Checked);
    EXPECT_EQ(Messages::GetMessagesStatus().checkedAt, kNow);
    EXPECT_EQ(Messages::UnreadMessageCount(), 1);

    Messages::CheckMessagesDaily();
    EXPECT_EQ(Messages::GetMessagesStatus().state, CheckState::Checked) << "a fresh cache: no fetch";
    // One second short of the day of 86400 seconds, counted from the check at kNow, so there is
    // still just one request.
    clock_.Set(kNow + 86399);
    Messages::CheckMessagesDaily();
    EXPECT_EQ(Requests(), 1);

    clock_.Set(kNow + 86400); // a day after the last check: due
    ServeFeed(OneMessageFeed("9"));
    Messages::CheckMessagesDaily();
    WaitForCheck();
    EXPECT_EQ(Requests(), 2);
    EXPECT_EQ(Messages::GetMessagesStatus().checkedAt, kNow + 86400) << "the same feed again is adopted again";

    // And the day after that, while the same Archicad still runs.
    clock_.Set(kNow + 2 * 86400);
    // No restart here: the day is counted from the check at kNow + 86400 that is held in memory.
    Messages::CheckMessagesDaily();
    WaitForCheck();
    EXPECT_EQ(Requests(), 3);
}

TEST_F(CheckCycleTest, AFailedCheckKeepsTheFeedAndTheNextAutomaticOneWaitsADayFromTheAttempt)
{
    FirstStartWithFeed9();
    const std::string feed9 = served;
    clock_.Set(kNow + 86400);
    Serve(HttpReply("404 Not Found", "no such file"));
    Messages::CheckMessagesDaily();
    WaitForCheck();
    EXPECT_THAT(LogSince(3), ElementsAre("Messages: check failed: HTTP 404; keeping the last feed" + kWaitsADay));
    EXPECT_EQ(Messages::GetMessagesStatus().state, CheckState::Failed);
    EXPECT_TRUE(Messages::GetMessagesStatus().hasFeed);
    EXPECT_EQ(Messages::UnreadMessageCount(), 1);
    // Only the attempt time moves on. The check time stays at kNow, because that is when the feed
    // still held was fetched.
    EXPECT_EQ(ReadAll(CacheFile()), CacheText(kNow, kNow + 86400, 9, 9, feed9)) << "the attempt is recorded";

    // The failed attempt was at kNow + 86400, so the next one is due at kNow + 2 * 86400. Counted
    // from the last good check at kNow it would be overdue by now.
    clock_.Set(kNow + 2 * 86400 - 1);
    Messages::CheckMessagesDaily();
    EXPECT_EQ(Requests(), 2) << "not due before a day from the failed attempt";
    Refresh(); // Refresh checks at once
    EXPECT_EQ(Requests(), 3);

    // The server gone: no answer.
    StopServer();
    Refresh();
    EXPECT_EQ(FeedLog().back(), "Messages: check failed: no answer; keeping the last feed" + kWaitsADay);
    EXPECT_EQ(Messages::HeldFeed().sequence, 9);
}

TEST_F(CheckCycleTest, WithoutAFeedAFailureSaysNothingOfKeepingOne)
{
    // With no cache and no server there is nothing to keep, so the log line leaves that part out.
    StopServer();
    Messages::InitMessages();
    Refresh();
    EXPECT_EQ(FeedLog().back(), "Messages: check failed: no answer" + kWaitsADay);
    EXPECT_FALSE(Messages::GetMessagesStatus().hasFeed);
    EXPECT_EQ(Messages::UnreadMessageCount(), 0);
}

TEST_F(CheckCycleTest, RefusedFeedsLeaveTheHeldFeedAndTheCachedOneAsTheyWere)
{
    FirstStartWithFeed9();
    const std::string feed9 = served;
    struct Case {
        const char* name;
        std::string reply;
        std::string reason;
    };
    // Names key t1 but is not signed with it, so the signature check is what refuses it. Its
    // sequence of 10 would show in HeldFeed if it were taken.
    const std::string unknownKey = SignedFeed("10", {MessageJson::Valid().Json()}, "t1", false);
    const std::string unknownId = SignedFeed("10", {MessageJson::Valid().Json()}, "zz", false);
    const std::string older = OneMessageFeed("8");
    // Far beyond the limit. The reply has no Content-Length, so the size shows only while reading:
    // 96 KB are 98304 bytes, and reading stops at 98305.
    const std::string endless(4 * 1024 * 1024, ' ');
    const Case cases[] = {
        {"signed by another key", HttpReply("200 OK", unknownKey),
         "the signature does not match (key t1), " + std::to_string(unknownKey.size()) + " bytes"},
        {"an unknown key id", HttpReply("200 OK", unknownId),
         "key \"zz\" is not one of this build's keys, " + std::to_string(unknownId.size()) + " bytes"},
        {"replayed older", HttpReply("200 OK", older),
         "an older feed (sequence 8, already seen 9), " + std::to_string(older.size()) + " bytes"},
        {"not JSON", HttpReply("200 OK", "0123456789"), "not JSON, 10 bytes"},
        // An answer that does not end is cut one byte past the limit.
        {"endless", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + endless, "over 96 KB, 98305 bytes"},
    };
    for (const Case& c : cases) {
        Serve(c.reply);
        Refresh();
        EXPECT_EQ(FeedLog().back(),
                  "Messages: check failed: refused: " + c.reason + "; keeping the last feed" + kWaitsADay)
            << c.name;
        EXPECT_EQ(Messages::HeldFeed().sequence, 9) << c.name;
        // The clock still stands at kNow, so the refused attempts carry the same attempt time and
        // the file's text does not change at all.
        EXPECT_EQ(ReadAll(CacheFile()), CacheText(kNow, kNow, 9, 9, feed9)) << c.name;
    }
}

TEST_F(CheckCycleTest, TheCachedFeedsSequenceCountsAsSeenSoAnOlderFeedCantReplaceIt)
{
    // A cache whose highestSequence lags behind its own feed's (or is missing).
    ServeFeed(OneMessageFeed("9"));
    const std::string feed9 = served;
    // The file says that 0 is the highest sequence seen, but its feed has 9. The greater of the
    // two counts, or the feed with 8 below would be taken as new.
    WriteCache(CacheText(kNow - 600, kNow - 600, 9, 0, feed9));
    Messages::InitMessages();
    EXPECT_EQ(Messages::HighestSequence(), 9);

    ServeFeed(OneMessageFeed("8"));
    Refresh();
    EXPECT_THAT(FeedLog().back(), ::testing::HasSubstr("refused: an older feed (sequence 8, already seen 9)"));
    EXPECT_EQ(Messages::HeldFeed().sequence, 9);
    // The save after the refused check corrects the highest sequence from 0 to 9 and records the
    // attempt at kNow. The check time stays ten minutes back.
    EXPECT_EQ(ReadAll(CacheFile()), CacheText(kNow - 600, kNow, 9, 9, feed9));
}

TEST_F(CheckCycleTest, UnusableCachesAreIgnoredAndARefusedFeedMakesTheCheckDueAtOnce)
{
    ServeFeed(OneMessageFeed("9"));
    const std::string feed9 = served;
    struct Case {
        const char* name;
        std::string text;
        std::string line; // the start-up's third line, if any
        bool due;         // an empty feed keeps the file's attempt time
    };
    // Changes the first address in the text, which is the one in feedUrl. Both addresses have nine
    // characters, so nothing else moves.
    std::string otherUrl = CacheText(kNow - 60, kNow - 60, 9, 9, feed9);
    otherUrl.replace(otherUrl.find("127.0.0.1"), 9, "127.0.0.2");
    // The first two caches are dropped without a log line and leave the check due. The empty feed
    // has nothing to show, but its attempt a minute ago still counts. The last has seen 12 and
    // holds 9, so its own feed is refused as an older one.
    const Case cases[] = {
        {"not JSON", "{", "", true},
        {"another feed URL", otherUrl, "", true},
        {"an empty feed", CacheText(kNow - 60, kNow - 60, 0, 0, ""), "", false},
        {"its highest sequence above its feed", CacheText(kNow - 60, kNow - 60, 9, 12, feed9),
         "Messages: the cached feed is not used (an older feed (sequence 9, already seen 12)); checking again at once",
         true},
    };
    for (const Case& c : cases) {
        WriteCache(c.text);
        Restart(0);
        const std::vector<std::string> log = FeedLog();
        if (c.line.empty())
            EXPECT_EQ(log.back(), kSelfTestLine) << c.name;
        else
            EXPECT_EQ(log.back(), c.line) << c.name;
        EXPECT_FALSE(Messages::GetMessagesStatus().hasFeed) << c.name;
        EXPECT_EQ(Messages::DailyCheckDue(), c.due) << c.name;
    }
    // A failed check's save does not take the refused feed over either.
    Refresh();
    // The server still answers sequence 9, and the last cache has seen 12, so this check is
    // refused too. The held sequence stays 0, as it is without a feed.
    EXPECT_FALSE(Messages::GetMessagesStatus().hasFeed);
    EXPECT_EQ(Messages::HeldFeed().sequence, 0);
}

TEST_F(CheckCycleTest, AnAttemptOrCheckInTheFutureCountsAsDue)
{
    ServeFeed(OneMessageFeed("9"));
    const std::string feed9 = served;
    const std::int64_t month = 30 * 86400;
    // Either time alone in the future is enough. A plain difference would be minus a month here,
    // which is less than a day, and would hold the check back until the clock caught up.
    for (const auto& [checkedAt, attemptAt] : {std::pair{kNow - 60, kNow + month}, std::pair{kNow + month, kNow}}) {
        WriteCache(CacheText(checkedAt, attemptAt, 9, 9, feed9));
        Restart(0); // the clock was set back after the cache was written
        EXPECT_TRUE(Messages::DailyCheckDue()) << checkedAt << " " << attemptAt;
    }
    // The counterpart: with both times a minute in the past the check is not due.
    WriteCache(CacheText(kNow - 60, kNow - 60, 9, 9, feed9));
    Restart(0);
    EXPECT_FALSE(Messages::DailyCheckDue());
}

TEST_F(CheckCycleTest, AfterACheckUnderAClockSetBackTheNextAutomaticOneWaitsADay)
{
    const std::string feed9 = OneMessageFeed("9");
    const std::int64_t month = 30 * 86400;
    struct Case {
        const char* name;
        std::int64_t checkedAt;
        std::int64_t attemptAt;
        bool answers; // the server answers the feed, or 503
    };
    const Case cases[] = {
        {"an attempt in the future, the feed answered", kNow - 60, kNow + month, true},
        {"an attempt in the future, 503", kNow - 60, kNow + month, false},
        {"a check in the future, the feed answered", kNow + month, kNow - 60, true},
        {"a check in the future, 503", kNow + month, kNow - 60, false},
        {"both in the future, 503", kNow + month, kNow + month, false},
    };
    for (const Case& c : cases) {
        // The steps of Restart, with the cache and the server's answer put in place before
        // InitMessages reads the file.
        Core::ResetWorkerForTesting();
        Messages::ResetMessagesForTesting();
        clock_.Set(kNow);
        WriteCache(CacheText(c.checkedAt, c.attemptAt, 9, 9, feed9));
        if (c.answers)
            ServeFeed(feed9);
        else
            Serve(HttpReply("503 Service Unavailable", ""));
        Messages::InitMessages();
        // Requests and log lines add up over the cases, so each case counts from where it began.
        const int asked = Requests();
        const std::size_t logged = FeedLog().size();
        // The palette's idle ticks for a while, as the host runs them.
        const auto idle = [](int ticks) {
            for (int i = 0; i < ticks; ++i) {
                HostSim::TheHost().loop.RunOnce();
                Core::DrainOnIdle();
                Messages::RetryDailyCheck();
                Messages::CheckMessagesDaily();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            WaitForCheck();
        };
        // 150 ticks of at least 2 ms last 300 ms or more, many chances for a repeated check if the
        // future time still counted as due.
        idle(150);
        EXPECT_EQ(Requests() - asked, 1) << c.name << ": the clock set back makes one check due, not one per tick";
        EXPECT_EQ(LogSince(logged).size(), 1u) << c.name;
        const std::string cache = ReadAll(CacheFile());
        // Looks for the digits of the future time anywhere in the file, which covers the check
        // time and the attempt time at once.
        EXPECT_EQ(cache.find(std::to_string(kNow + month)), std::string::npos)
            << c.name << ": no time in the future is written back\n"
            << cache;

        // The check was made at kNow, so one second before the day is over nothing may be asked,
        // and at 86400 exactly one more request comes.
        clock_.Set(kNow + 86399);
        idle(5);
        EXPECT_EQ(Requests() - asked, 1) << c.name << ": a day from the check has not passed";
        clock_.Set(kNow + 86400);
        idle(5);
        EXPECT_EQ(Requests() - asked, 2) << c.name << ": a day from the check";

        // A later start finds nothing in the future in the cache.
        Restart(86400 + 60);
        EXPECT_FALSE(Messages::DailyCheckDue()) << c.name;
    }
}

TEST_F(CheckCycleTest, ANewerFeedAnotherProcessCachedMeanwhileIsKept)
{
    FirstStartWithFeed9();
    // Another Archicad fetched sequence 10 and cached it.
    const std::string feed10 = SignedFeed("10", {MessageJson::Valid("m-1").Json(), MessageJson::Valid("m-2").Json()});
    // Written while this process still holds sequence 9 in memory; it learns of the newer feed
    // only when its own check ends.
    WriteCache(CacheText(kNow + 60, kNow + 60, 10, 10, feed10));

    // This one's check fails, and its save of the cache must not undo that.
    clock_.Set(kNow + 120);
    Serve(HttpReply("503 Service Unavailable", ""));
    Refresh();
    EXPECT_THAT(LogSince(3), ElementsAre("Messages: another Archicad cached a newer feed (sequence 10); keeping it",
                                         "Messages: check failed: HTTP 503; keeping the last feed" + kWaitsADay));
    // The saved text joins both processes: the feed and its check time of kNow + 60 from the
    // other, the attempt at kNow + 120 from this one.
    EXPECT_EQ(ReadAll(CacheFile()), CacheText(kNow + 60, kNow + 120, 10, 10, feed10));
    EXPECT_EQ(Messages::HeldFeed().sequence, 10);
    EXPECT_EQ(Messages::UnreadMessageCount(), 2);

    // An older feed in the file is replaced by this one's.
    const std::string feed8 = OneMessageFeed("8");
    // Now the file is behind: it has 8 and this process holds 10. The server still answers 503,
    // and the save after the failure puts the held feed back with its own times.
    WriteCache(CacheText(kNow, kNow, 8, 8, feed8));
    Refresh();
    EXPECT_EQ(ReadAll(CacheFile()), CacheText(kNow + 60, kNow + 120, 10, 10, feed10));
}

TEST_F(CheckCycleTest, TwoProcessesCheckingAtOnceEndWithTheNewerFeedInTheCache)
{
    FirstStartWithFeed9();
    // Both start their checks; the other one's completion of sequence 11 lands
    // first, this one's fetch answers sequence 10 (an older copy of the server).
    ServeFeed(OneMessageFeed("10"));
    // Starts the check while the clock reads kNow; it ends only in WaitForCheck below, after the
    // file has changed.
    Messages::CheckNow("Refresh");
    const std::string feed11 = OneMessageFeed("11");
    WriteCache(CacheText(kNow + 5, kNow, 11, 11, feed11));
    clock_.Set(kNow + 6); // this one's completion comes after the other's
    WaitForCheck();
    // The other process's text stays as it was. The attempt time is kNow, when this check began,
    // and not kNow + 6, when it ended.
    EXPECT_EQ(ReadAll(CacheFile()), CacheText(kNow + 5, kNow, 11, 11, feed11));
    EXPECT_EQ(Messages::HeldFeed().sequence, 11);
    // The fetched sequence 10 is higher than the 9 held at the start, but lower than the 11 found
    // in the file, so it is not taken.
    EXPECT_EQ(Messages::HighestSequence(), 11);
}

TEST_F(CheckCycleTest, IdsAndValuesOfTheFeedCantForgeLinesOfTheEventLog)
{
    // An id that would begin a line of its own with a time stamp, and an os
    // value with a carriage return and a line separator in it.
    const std::string forgedId = MessageJson::Valid("m-1\\n2026-12-16 10:00:00 [AC30] Updates: forged").Json();
    // The carriage return and line feed are JSON escapes as well, while the line separator U+2028
    // stands in the text as the character itself.
    const std::string badOs = MessageJson::Valid("m-2").Set("audience", "{\"os\": [\"Win\\r\\ndows\u2028x\"]}").Json();
    // The third message is valid, so the feed as a whole is accepted and the log counts two left
    // out and one for this computer.
    ServeFeed(SignedFeed("9", {forgedId, badOs, MessageJson::Valid("m-3").Json()}));
    Messages::InitMessages();
    Refresh();
    EXPECT_THAT(
        LogSince(2),
        ElementsAre("Messages: signed (t1), feed sequence 9, 1 messages, 2 left out; 1 for this computer, 1 unread",
                    "Messages: left out: m-1\\x0A2026-12-16 10:00:00 [AC30] Updates: forged: id must be 1-40 "
                    "of a-z, 0-9 and -",
                    "Messages: left out: m-2: unknown os \"Win\\x0D\\x0Adows\\u2028x\""));
    // Every line of the file is one event with its own stamp.
    for (const std::string& line : log_.Texts())
        EXPECT_EQ(line.rfind("Updates: forged", 0), std::string::npos) << line;
    std::istringstream file(ReadAll(log_.File()));
    // A stamp has 19 characters of date and time, then the 7 of " [AC30]", so a line with some
    // text after it is longer than 26. A forged line break would leave a line that fails this.
    for (std::string line; std::getline(file, line);)
        EXPECT_TRUE(line.size() > 26 && line.compare(19, 7, " [AC30]") == 0) << line;
}

TEST_F(CheckCycleTest, ABusyWorkerDefersTheDailyCheckToTheFirstIdleAfterIt)
{
    ServeFeed(OneMessageFeed("9"));
    Messages::InitMessages();
    // Keeps the worker occupied until Finish, so the daily check finds no free worker.
    TestSupport::BusyWorker busy;
    Messages::CheckMessagesDaily();
    EXPECT_EQ(Messages::GetMessagesStatus().state, CheckState::NotChecked);
    EXPECT_FALSE(Messages::DailyCheckDue()) << "deferred, not due again";
    // The retry changes nothing while the worker is busy, and it keeps the deferred check for a
    // later call.
    Messages::RetryDailyCheck();
    EXPECT_EQ(Messages::GetMessagesStatus().state, CheckState::NotChecked) << "still busy";

    busy.Finish();
    // It is the retry that starts the check now; CheckMessagesDaily is not called a second time.
    Messages::RetryDailyCheck();
    EXPECT_EQ(Messages::GetMessagesStatus().state, CheckState::Checking);
    WaitForCheck();
    EXPECT_EQ(FeedLog().back(), kAcceptedLine);
}

TEST_F(CheckCycleTest, TheFeedLanguageFollowsTheHostThenTheSystemLanguages)
{
    struct Case {
        const char* hostCode;
        std::vector<std::u16string> system;
        const char* language;
        const char* line;
    };
    // A host in Hungarian decides at once. INT leaves the choice to the system list, where the
    // first language the feed knows wins: de-DE is passed over for en, and hu-HU comes before
    // en-US. With none left, Romanian is used, also for a German host. A character outside ASCII
    // is logged as a question mark.
    const Case cases[] = {
        {"HUN", {u"en-US"}, "hu", "Messages: language hu (Archicad HUN; system en-US)"},
        {"INT", {u"de-DE", u"en-US"}, "en", "Messages: language en (Archicad INT; system de-DE, en-US)"},
        {"INT",
         {u"fr-FR", u"hu-HU", u"en-US"},
         "hu",
         "Messages: language hu (Archicad INT; system fr-FR, hu-HU, en-US)"},
        {"INT", {}, "ro", "Messages: language ro (Archicad INT; system ?)"},
        {"GER", {u"de-\u00D6", u"ro"}, "ro", "Messages: language ro (Archicad GER; system de-?, ro)"},
    };
    for (const Case& c : cases) {
        HostSim::TheHost().applicationLanguage = c.hostCode;
        Platform::SetPreferredUiLanguagesForTesting(c.system);
        // The language is settled at start-up, so the changed host and system languages need a new
        // start to take effect.
        Restart(0);
        EXPECT_EQ(Messages::FeedLanguage(), c.language) << c.line;
        // The last line is that of the self-test, so the language line is the one before it.
        EXPECT_EQ(FeedLog()[FeedLog().size() - 2], c.line);
    }
    // A host that can't say its language.
    HostSim::TheHost().record.FailCall("GetEnvironment", APIERR_GENERAL);
    Platform::SetPreferredUiLanguagesForTesting(std::vector<std::u16string>{u"hu-HU"});
    Restart(0);
    EXPECT_EQ(FeedLog()[FeedLog().size() - 2], "Messages: language hu (Archicad ; system hu-HU)");
}

TEST_F(CheckCycleTest, MessagesAreShownInTheFeedLanguageOrInRomanian)
{
    // Set before InitMessages, which settles the language.
    HostSim::TheHost().applicationLanguage = "HUN";
    const std::string both = MessageJson::Valid("a")
                                 .Set("text", "{\"ro\": {\"title\": \"Salut\"}, \"hu\": {\"title\": \"Szia\"}, "
                                              "\"en\": {\"title\": \"Hello\"}}")
                                 .Json();
    const std::string romanianOnly = MessageJson::Valid("b").Set("from", "\"2026-12-09T09:00+02:00\"").Json();
    ServeFeed(SignedFeed("9", {both, romanianOnly}));
    Messages::InitMessages();
    Refresh();
    const std::vector<Messages::MessageView> views = Messages::VisibleMessages();
    // Asserted, not only expected, because the lines below index both views.
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].title, "Szia");
    EXPECT_EQ(views[0].language, "hu");
    EXPECT_EQ(views[1].title, "Salut");
    // The second message has no Hungarian text and falls back to Romanian. Its language field
    // names what is really shown, not the language that was asked for.
    EXPECT_EQ(views[1].language, "ro");
}

} // namespace
} // namespace FeedTests
