// The Notifications page in the palette: its layout in the 480-pt budget, the
// clicks on its rows, links, Refresh and Show offers, read on hide, its status
// line, and the rail's bell following what the user reads and dismisses.
#include "messages/MessagesPage.hpp"

#include "core/DataFolders.hpp"
#include "core/Worker.hpp"
#include "messages/FeedSettings.hpp"
#include "platform/ShellOpen.hpp"
#include "shell/RailLayout.hpp"
#include "tests/shell/PaletteFixture.hpp"
#include "tests/support/BusyWorker.hpp"
#include "tests/support/FixedWallClock.hpp"
#include "tests/support/HeldFeed.hpp"
#include "tests/support/TestSteadyClock.hpp"
#include "tests/support/TextFaults.hpp"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

namespace {

using Messages::CheckState;
using Messages::FeedMessage;
using ::testing::Contains;
using ::testing::ElementsAre;

// 2026-12-16 10:00:00 UTC.
constexpr std::int64_t kNow = 1797415200;

class MessagesPageTest : public PaletteFixture {
protected:
    void SetUp() override
    {
        PaletteFixture::SetUp();
        Messages::SetMessagesListener(&Shell::RefreshMessagesPage); // as Initialize sets it
        Open();
    }
    void TearDown() override
    {
        Core::ResetWorkerForTesting();
        Messages::SetMessagesListener({});
        Messages::SetFeedSettings(Messages::DefaultFeedSettings());
        Platform::ClearShellOpenRequests();
        PaletteFixture::TearDown();
    }

    static Messages::MessagesPage& Page()
    {
        return *dynamic_cast<Messages::MessagesPage*>(Palette().PageAt(Shell::kNotificationsTab));
    }
    static DGHost::ItemState& Item(std::int16_t index) { return *DGHost::FindItem(Page(), index); }
    static std::string Rect(std::int16_t index)
    {
        const DG::Rect r = Item(index).rect;
        return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.GetWidth()) + "x" +
               std::to_string(r.GetHeight());
    }
    // Holds the messages as the feed checked now, and refreshes the page.
    static void Hold(std::vector<FeedMessage> messages)
    {
        Messages::Feed feed;
        feed.sequence = 1;
        feed.messages = std::move(messages);
        Messages::HoldFeedForTesting(std::move(feed), kNow);
        Shell::RefreshMessagesPage();
    }
    static FeedMessage Unread(const std::string& id, const std::string& title = "", const std::string& body = "",
                              const std::string& link = "")
    {
        return TestSupport::VisibleMessage(id, kNow, title, body, link);
    }
    // The rail's Notifications tile, then Home again.
    void ShowPage() { Click(1, static_cast<std::int16_t>(NotificationsTop())); }
    void ShowHome() { Click(1, 10); }
    static double NotificationsTop() { return Shell::RailTileTop(5, Palette().Rail().GetClientHeight()); }
    static bool BellShown()
    {
        return !AccentMarks().empty() &&
               AccentMarks().back() == "dot " + TestSupport::DrawRecorder::Num(NotificationsTop() + 1);
    }
    // The texts drawn in a user item.
    static std::vector<std::string> Drawn(std::int16_t index)
    {
        TestSupport::DrawRecorder recorder;
        DGHost::DrawUserItem(Item(index), recorder);
        std::vector<std::string> texts;
        for (const std::string& call : recorder.Starting("text '"))
            if (const std::string text = call.substr(6, call.find('\'', 6) - 6); !text.empty())
                texts.push_back(text);
        return texts;
    }
    std::vector<std::string> FeedLog() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : Log())
            if (line.find("Messages: ") != std::string::npos)
                lines.push_back(line);
        return lines;
    }
    std::filesystem::path StateFile() const { return Core::Utf8ToPath(Messages::MessageStateFilePath()); }

    TestSupport::FixedWallClock clock_{kNow};
    TestSupport::ScopedEnv tz_{"TZ", "UTC"};
};

TEST_F(MessagesPageTest, TheLayoutFollowsTheViewsInTheBudgetOfExpandedRows)
{
    ShowPage();
    // No message: the empty card and the buttons below it.
    EXPECT_TRUE(Item(12).visible);
    EXPECT_EQ(Rect(12), "10,44 260x64");
    EXPECT_EQ(Rect(13), "10,120 124x24");
    EXPECT_EQ(Rect(14), "150,120 120x24");
    EXPECT_EQ(Page().Height(), 156);
    EXPECT_THAT(Drawn(12), ElementsAre("No notifications from TALVERO", "right now."));

    // One read message without a link: a collapsed row.
    Messages::SetCurrentMessageState({{{"r", kNow - 60}}, {}, true, 0});
    Hold({Unread("r")});
    EXPECT_FALSE(Item(12).visible);
    EXPECT_EQ(Rect(2), "10,44 260x28");
    EXPECT_TRUE(Page().IsCollapsed(0));
    EXPECT_EQ(Rect(13), "10,84 124x24");
    EXPECT_EQ(Page().Height(), 120);

    // One unread message with a one-line title and a link: expanded, its button below.
    Hold({Unread("u", "Curs nou", "", "https://talvero.ro/curs")});
    EXPECT_EQ(Rect(2), "10,44 260x50");
    EXPECT_TRUE(Item(7).visible);
    EXPECT_EQ(Rect(7), "10,94 260x24");
    EXPECT_EQ(Item(7).text.ToUtf8(), "Deschide");
    EXPECT_EQ(Rect(13), "10,138 124x24");
    EXPECT_EQ(Page().Height(), 174);

    // A title too long for one line wraps into the expanded row.
    Hold({Unread("u", "Un titlu foarte lung care nu incape pe un singur rand al paginii")});
    EXPECT_EQ(Rect(2), "10,44 260x66");

    // Five unread messages 100 pt tall with links (136 each): three fit in 480.
    std::vector<FeedMessage> tall;
    for (int i = 1; i <= 5; ++i)
        tall.push_back(Unread("t" + std::to_string(i), "Titlu", "unu\ndoi\ntrei", "https://talvero.ro/"));
    Hold(tall);
    ASSERT_EQ(Page().Views().size(), 5u);
    EXPECT_EQ(Rect(2), "10,44 260x100");
    EXPECT_FALSE(Page().IsCollapsed(2));
    EXPECT_TRUE(Page().IsCollapsed(3));
    EXPECT_TRUE(Page().IsCollapsed(4));
    EXPECT_FALSE(Item(10).visible) << "a collapsed row has no link button";

    // Seven messages: five rows at most.
    std::vector<FeedMessage> seven;
    for (int i = 1; i <= 7; ++i)
        seven.push_back(Unread("s" + std::to_string(i)));
    Hold(seven);
    EXPECT_EQ(Page().Views().size(), 5u);
    EXPECT_TRUE(Item(6).visible);
    EXPECT_EQ(Messages::UnreadMessageCount(), 5);

    // The first unread message is expanded however tall it is.
    std::string lines;
    for (int i = 0; i < 40; ++i)
        lines += "rand\n";
    Hold({Unread("big", "Mare", lines), Unread("next")});
    EXPECT_FALSE(Page().IsCollapsed(0));
    EXPECT_GT(Item(2).rect.GetHeight(), 480);
    EXPECT_TRUE(Page().IsCollapsed(1));
}

// The page as it is drawn with messages of each kind, light and dark,
// floating and docked: every text whole, inside its row, readable on it, and
// docked, fewer rows expanded so that Refresh stays in sight.
TEST_F(MessagesPageTest, EveryTextIsWholeAndReadable)
{
    ShowPage();
    FeedMessage important = Unread("i", "Versiune noua", "Descarca acum", "https://talvero.ro/");
    important.important = true;
    Messages::SetCurrentMessageState({{{"r", kNow - 60}}, {}, true, 0});
    const std::vector<std::vector<FeedMessage>> feeds = {
        {},
        {important, Unread("u", "Un titlu foarte lung care nu incape pe un singur rand al paginii", "unu\ndoi"),
         Unread("r", "Reducere de 15% la licenta anuala pana la sfarsitul lunii")},
        {Unread("t1", "Titlu", "unu\ndoi\ntrei", "https://talvero.ro/"),
         Unread("t2", "Titlu", "unu\ndoi\ntrei", "https://talvero.ro/"),
         Unread("t3", "Titlu", "unu\ndoi\ntrei", "https://talvero.ro/"),
         Unread("t4", "Titlu", "unu\ndoi\ntrei", "https://talvero.ro/"), Unread("t5", "Titlu")},
    };
    for (const auto& feed : feeds) {
        Hold(feed);
        for (const bool docked : {false, true}) {
            DGHost::SetDocked(Palette(), docked, docked ? 340 : 324, docked ? 500 : 294);
            for (const bool dark : {false, true}) {
                DGHost::SetDarkMode(dark);
                EXPECT_THAT(TestSupport::TextFaults(Palette()), ::testing::IsEmpty())
                    << feed.size() << " messages" << (docked ? ", docked" : ", floating") << (dark ? ", dark" : "");
                EXPECT_THAT(TestSupport::ItemsOutOfSight(Palette()), ::testing::IsEmpty());
            }
        }
    }
    DGHost::SetDarkMode(false);
}

TEST_F(MessagesPageTest, ClicksDismissExpandAndCollapseRowsAndTheBellFollows)
{
    std::string lines;
    for (int i = 0; i < 30; ++i)
        lines += "rand\n";
    Hold({Unread("a", "Primul", lines), Unread("b"), Unread("c")});
    EXPECT_TRUE(BellShown());
    ShowPage();
    ASSERT_TRUE(Page().IsCollapsed(1));

    // A click on a collapsed row expands it; a second collapses it again.
    DGHost::MouseDown(Page(), 3, {100, 14});
    EXPECT_FALSE(Page().IsCollapsed(1));
    DGHost::MouseDown(Page(), 3, {100, 14});
    EXPECT_TRUE(Page().IsCollapsed(1));
    // A row expanded because it is unread stays so.
    DGHost::MouseDown(Page(), 2, {100, 40});
    EXPECT_FALSE(Page().IsCollapsed(0));

    // The mark at the top right dismisses.
    DGHost::MouseDown(Page(), 3, {240, 10});
    EXPECT_THAT(FeedLog(), Contains("Messages: dismissed b"));
    ASSERT_EQ(Page().Views().size(), 2u);
    EXPECT_EQ(Page().Views()[1].id, "c");
    Messages::MessageState onDisk;
    ASSERT_TRUE(Messages::ParseMessageState(TestSupport::ReadAll(StateFile()), onDisk));
    EXPECT_EQ(onDisk.dismissed.count("b"), 1u);
    EXPECT_EQ(onDisk.read.count("b"), 1u);

    // Leaving the page marks the expanded one read; the collapsed one stays unread.
    ShowHome();
    EXPECT_THAT(FeedLog(), Contains("Messages: read a"));
    EXPECT_EQ(Messages::UnreadMessageCount(), 1);
    EXPECT_TRUE(BellShown());
    ShowPage();
    DGHost::MouseDown(Page(), 3, {240, 10});
    ShowHome();
    EXPECT_EQ(Messages::UnreadMessageCount(), 0);
    EXPECT_FALSE(BellShown());

    // A click outside the rows is not handled.
    bool processed = true;
    EXPECT_EQ(DGHost::MouseDown(Page(), 1, {10, 10}, &processed), "");
    EXPECT_FALSE(processed);
}

TEST_F(MessagesPageTest, ShowingAndHidingMarksReadExactlyWhatWasShownExpanded)
{
    Hold({Unread("a"), Unread("b")});
    ShowHome();
    EXPECT_EQ(Messages::UnreadMessageCount(), 2) << "never shown";
    ShowPage();
    Hold({Unread("a"), Unread("b"), Unread("c")}); // c arrives while the page is shown
    ShowHome();
    EXPECT_THAT(FeedLog(), ElementsAre("Messages: read a, b, c"));
    EXPECT_EQ(Messages::UnreadMessageCount(), 0);
    ShowPage();
    ShowHome();
    EXPECT_EQ(FeedLog().size(), 1u) << "nothing new to mark";
}

TEST_F(MessagesPageTest, OnlyLinksToTheAllowedHostsOpen)
{
    Hold({Unread("a-good", "Curs", "", "https://learn.talvero.ro/curs/1"),
          Unread("b-bad", "Altceva", "", "https://talvero.example.net/x")});
    ShowPage();
    DGHost::Click(Page(), 7);
    DGHost::Click(Page(), 8);
    EXPECT_THAT(Platform::ShellOpenRequests(), ElementsAre("https://learn.talvero.ro/curs/1"));
    EXPECT_THAT(FeedLog(), ElementsAre("Palette: Messages: opened the link of a-good",
                                       "Palette: Messages: the link of b-bad was refused"));
}

TEST_F(MessagesPageTest, ShowOffersHidesAndShowsTheOffers)
{
    FeedMessage offer = Unread("offer", "Reducere");
    offer.type = Messages::MessageType::Offer;
    Hold({Unread("news"), offer});
    ShowPage();
    EXPECT_TRUE(Item(14).checked);
    EXPECT_EQ(Page().Views().size(), 2u);
    DGHost::Click(Page(), 14);
    EXPECT_EQ(Page().Views().size(), 1u);
    EXPECT_THAT(FeedLog(), Contains("Messages: offers hidden"));
    DGHost::Click(Page(), 14);
    EXPECT_EQ(Page().Views().size(), 2u);
    EXPECT_THAT(FeedLog(), Contains("Messages: offers shown"));
}

TEST_F(MessagesPageTest, RefreshWhileACheckRunsStartsNoSecondOne)
{
    Messages::FeedSettings settings = Messages::DefaultFeedSettings();
    settings.feedUrl = "https://127.0.0.1:9/download/one/messages.json"; // nobody listens
    Messages::SetFeedSettings(settings);
    Hold({Unread("a")});
    ShowPage();
    TestSupport::BusyWorker busy;
    DGHost::Click(Page(), 13);
    EXPECT_EQ(Messages::GetMessagesStatus().state, CheckState::Checking);
    EXPECT_THAT(Drawn(1), ElementsAre("Notifications", "checking\xE2\x80\xA6"));
    DGHost::Click(Page(), 13);
    EXPECT_THAT(FeedLog(), ElementsAre("Palette: Messages: Refresh", "Palette: Messages: Refresh"));
    busy.Finish();
    EXPECT_EQ(Messages::GetMessagesStatus().state, CheckState::Failed);
    const std::vector<std::string> log = Log();
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(),
                      [](const std::string& line) { return line.rfind("Worker: messages check (Refresh)", 0) == 0; }),
        1);
    EXPECT_THAT(FeedLog(), Contains("Messages: check failed: no answer; keeping the last feed; the next automatic "
                                    "check is in a day (Refresh checks now)"));
    // A failed check with unread messages still counts them.
    EXPECT_THAT(Drawn(1), ElementsAre("Notifications", "1 new"));
}

TEST_F(MessagesPageTest, TheNewPalettesFirstRefreshAndItsIdleTicksStartTheDailyCheck)
{
    Shell::ResetPaletteRequestCounts(); // no palette yet
    Messages::FeedSettings settings = Messages::DefaultFeedSettings();
    settings.feedUrl = "https://127.0.0.1:9/download/one/messages.json"; // nobody listens
    Messages::SetFeedSettings(settings);
    Messages::ResetMessagesForTesting();
    Messages::SuspendDailyCheckForTesting(false);

    Open(); // built: its pages refreshed, the check is due
    EXPECT_EQ(Messages::GetMessagesStatus().state, CheckState::Checking);
    for (int i = 0; i < 2000 && Messages::GetMessagesStatus().state == CheckState::Checking; ++i) {
        DGHost::SendIdle();
        TestSupport::LetTimePass(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(Messages::GetMessagesStatus().state, CheckState::Failed);
    EXPECT_THAT(FeedLog(), Contains("Messages: check failed: no answer; the next automatic check is in a day "
                                    "(Refresh checks now)"));

    // The host runs on: a day after the attempt an idle tick starts the next one.
    DGHost::SendIdle();
    EXPECT_EQ(Messages::GetMessagesStatus().state, CheckState::Failed);
    clock_.Set(kNow + 86400);
    DGHost::SendIdle();
    EXPECT_EQ(Messages::GetMessagesStatus().state, CheckState::Checking);
    Messages::SuspendDailyCheckForTesting(true);
}

TEST(MessagesStatusLineTest, TheFirstRuleThatAppliesGivesTheText)
{
    const TestSupport::ScopedEnv tz{"TZ", "UTC"};
    using Messages::MessagesStatus;
    const std::int64_t todayAt0930 = kNow - 1800;
    const std::int64_t yesterday = kNow - 86400;
    struct Case {
        std::size_t unread;
        MessagesStatus status;
        const char* text;
    };
    const Case cases[] = {
        {3, {CheckState::Checking, true, todayAt0930}, "checking\xE2\x80\xA6"},
        {2, {CheckState::Failed, true, todayAt0930}, "2 new"},
        {0, {CheckState::Failed, true, todayAt0930}, "can\xE2\x80\x99t check"},
        {0, {CheckState::Checked, true, todayAt0930}, "checked 09:30"},
        {0, {CheckState::Checked, true, yesterday}, "checked 15 Dec"},
        {0, {CheckState::Checked, true, kNow - 340 * 86400}, "checked 10 Jan"},
        {0, {CheckState::NotChecked, false, 0}, "not checked"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Messages::MessagesStatusLine(c.unread, c.status, kNow), c.text) << c.text;
}

} // namespace
