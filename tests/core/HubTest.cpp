/*
 * Drives the event hub from the host's side and checks what subscribers, the observer and the
 * event log get. InstallHub hands its handlers to a fake host table, which keeps them in gHost;
 * the tests then call these handlers as the host would, or pass an event straight to
 * DispatchHubEvent. The expected log lines name the receivers, and runs of selection or new
 * element events are gathered into one line. SetUp must reset gHost and the hub before each test,
 * because both are global state.
 */
#include "core/Hub.hpp"

#include "host/api/AddOnApi.hpp"
#include "tests/support/EventLogLines.hpp"
#include "tests/support/TestSteadyClock.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = Core::HubEventKind;

// The host's side of the five notification registrations: what was asked, the
// handlers now installed, and a result to answer per registration.
struct FakeNotifications {
    std::vector<std::string> calls;
    APIProjectEventHandlerProc project = nullptr;
    APISelectionChangeHandlerProc selection = nullptr;
    APIElementEventHandlerProc newElement = nullptr;
    APIViewEventHandlerProc view = nullptr;
    APILockChangeHandlerProc lock = nullptr;
    // One result per registration, in the order project, selection, new element, view, lock. The
    // braces set them all to zero, so a fresh FakeNotifications reports no error.
    std::array<GSErrCode, 5> answers{};
};
FakeNotifications gHost;

std::string Installed(const void* handler)
{
    // The address of a handler differs from run to run, so the call list just tells whether there
    // was one.
    return handler != nullptr ? "handler" : "none";
}

HostFunctionTable MakeFakeTable()
{
    HostFunctionTable table;
    // Each replacement notes the call, keeps the handler and returns the prepared answer. The
    // handler is kept even when the answer is an error, so a test can see that the registration
    // was attempted.
    table.CatchProjectEvent = [](std::uint32_t mask, APIProjectEventHandlerProc handler) {
        gHost.calls.push_back("project mask=" + std::to_string(mask) + " " +
                              Installed(reinterpret_cast<const void*>(handler)));
        gHost.project = handler;
        return gHost.answers[0];
    };
    table.CatchSelectionChange = [](APISelectionChangeHandlerProc handler) {
        gHost.calls.push_back("selection " + Installed(reinterpret_cast<const void*>(handler)));
        gHost.selection = handler;
        return gHost.answers[1];
    };
    table.CatchNewElement = [](const API_ToolBoxItem* type, APIElementEventHandlerProc handler) {
        gHost.calls.push_back(std::string("new element type=") + (type == nullptr ? "null" : "set") + " " +
                              Installed(reinterpret_cast<const void*>(handler)));
        gHost.newElement = handler;
        return gHost.answers[2];
    };
    table.CatchViewEvent = [](std::int32_t flags, std::int32_t map, APIViewEventHandlerProc handler) {
        gHost.calls.push_back("view flags=" + std::to_string(flags) + " map=" + std::to_string(map) + " " +
                              Installed(reinterpret_cast<const void*>(handler)));
        gHost.view = handler;
        return gHost.answers[3];
    };
    table.CatchLockableReservationChange = [](APILockChangeHandlerProc handler, const void* filter) {
        gHost.calls.push_back("lock " + Installed(reinterpret_cast<const void*>(handler)) +
                              (filter == nullptr ? " filter=null" : " filter=set"));
        gHost.lock = handler;
        return gHost.answers[4];
    };
    return table;
}

GS::Guid GuidOf(const char* text)
{
    // value() throws on a text that is no GUID, so a typing error in a test stops that test.
    return GS::Guid::FromString(text).value();
}

// A fresh hub over the fake host, a fixed clock and a scratch event log.
class HubTest : public ::testing::Test {
protected:
    TestSupport::ScratchEventLog log;
    // The host table pointer refers to this member, which must therefore stay alive until TearDown
    // has set the pointer to null.
    HostFunctionTable table = MakeFakeTable();
    TestSupport::TestSteadyClock clock{1'000'000'000};

    void SetUp() override
    {
        gHost = FakeNotifications{};
        HostApi::SetHostTable(&table);
        // Subscriptions, the observer or an open run of an earlier test would otherwise add
        // callbacks and log lines to this one.
        Core::ResetHubForTesting();
    }
    void TearDown() override
    {
        // The hub is reset while the table is still in place, and the pointer is taken away
        // afterwards.
        Core::ResetHubForTesting();
        HostApi::SetHostTable(nullptr);
    }

    // Time moves through this call alone, which makes the milliseconds in the summary lines exact.
    void AdvanceMs(std::int64_t ms) { clock.AdvanceMs(ms); }

    // Kinds 1 and 2 and every kind's header, as the host would deliver them.
    void Project(API_NotifyEventID code, std::int32_t param = 0) { ASSERT_EQ(gHost.project(code, param), 0); }
    void Selection() { ASSERT_EQ(gHost.selection(nullptr), 0); }
    void View() { ASSERT_EQ(gHost.view(nullptr), 0); }
};

TEST_F(HubTest, InstallRegistersTheFiveHandlersInOrderAndUninstallRemovesThem)
{
    Core::InstallHub();
    Core::UninstallHub();
    // The mask 1638503 is 0x190067, the sum of the eight codes that ProjectEventName knows: 0x67
    // for 0x1, 0x2, 0x4, 0x20 and 0x40, and 0x190000 for 0x10000, 0x80000 and 0x100000.
    // Uninstalling repeats the same five calls in the same order, with null as the handler.
    EXPECT_THAT(gHost.calls,
                ElementsAre("project mask=1638503 handler", "selection handler", "new element type=null handler",
                            "view flags=8 map=2 handler", "lock handler filter=null", "project mask=1638503 none",
                            "selection none", "new element type=null none", "view flags=8 map=2 none",
                            "lock none filter=null"));
    EXPECT_EQ(gHost.project, nullptr);
    EXPECT_EQ(gHost.lock, nullptr);
}

TEST_F(HubTest, InstalledLineGivesEachRegistrationsResultAndAFailureStopsNothing)
{
    struct Row {
        std::array<GSErrCode, 5> answers;
        const char* line;
    };
    // Results appear in the line as signed decimal numbers, and a failure changes its own field
    // alone.
    const Row rows[] = {
        {{0, 0, 0, 0, 0}, "Hub installed: project=0 selection=0 new element=0 view opened=0 lock change=0"},
        {{0, 0, 0, APIERR_GENERAL, 0},
         "Hub installed: project=0 selection=0 new element=0 view opened=-2130313215 lock change=0"},
        {{APIERR_NOTSUPPORTED, 0, 0, 0, 7},
         "Hub installed: project=-2130312313 selection=0 new element=0 view opened=0 lock change=7"},
    };
    for (const Row& row : rows) {
        // Each row gets its own log, so that the line of the row before is not among its texts.
        TestSupport::ScratchEventLog own;
        gHost = FakeNotifications{};
        gHost.answers = row.answers;
        Core::InstallHub();
        EXPECT_THAT(own.Texts(), ElementsAre(row.line));
        EXPECT_EQ(gHost.calls.size(), 5u) << row.line;
        // The lock handler is registered last; finding it shows that the calls went on after an
        // earlier error.
        EXPECT_NE(gHost.lock, nullptr) << "later registrations still made after a failure";
        Core::UninstallHub();
    }
}

TEST_F(HubTest, HandlersTurnTheHostsRecordsIntoEvents)
{
    Core::InstallHub();
    std::vector<Core::HubEvent> seen;
    // The mask with all bits set lets every project code through. The callback stores a copy of
    // the event, because the reference is good just for the duration of the call.
    for (Kind kind : {Kind::Project, Kind::Selection, Kind::NewElement, Kind::ViewOpened, Kind::LockChange})
        Core::Subscribe(kind, 0xFFFFFFFF, "T", [&seen](const Core::HubEvent& e) { seen.push_back(e); });

    const GS::Guid a = GuidOf("11111111-2222-3333-4444-555555555555");
    const GS::Guid b = GuidOf("0AEB8D1C-7E91-4295-8797-A2761ECACDBB");
    API_Neig neig;
    neig.guid = a;
    API_NotifyElementType element;
    // The numbers 3 and 42 must come back as elementEvent and elementType. The 9 given to the view
    // below has no place in its event, whose element fields stay 0.
    element.notifID = 3;
    element.elemHead.guid = b;
    element.elemHead.type = 42;
    API_NotifyViewEventType view;
    view.notifID = 9;
    view.itemGuid = a;

    EXPECT_EQ(gHost.project(APINotify_ChangeFloor, -5), 0);
    EXPECT_EQ(gHost.selection(&neig), 0);
    EXPECT_EQ(gHost.selection(nullptr), 0);
    EXPECT_EQ(gHost.newElement(&element), 0);
    // A null record still makes an event, with an empty GUID and zero element fields, and the
    // handler returns 0 as usual.
    EXPECT_EQ(gHost.newElement(nullptr), 0);
    EXPECT_EQ(gHost.view(&view), 0);
    EXPECT_EQ(gHost.view(nullptr), 0);
    // The negative owner shows that the sign survives the way into the event.
    EXPECT_EQ(gHost.lock(b, std::int16_t{-3}), 0);

    struct Expected {
        Kind kind;
        std::int32_t projectEvent, param;
        GS::Guid guid;
        std::int16_t owner;
        std::int32_t elementEvent, elementType;
    };
    // Kinds other than Project carry 1 as projectEvent. The rows follow the order of the eight
    // calls above, since seen is filled in that order.
    const Expected expected[] = {
        {Kind::Project, 0x100000, -5, GS::Guid(), 0, 0, 0}, {Kind::Selection, 1, 0, a, 0, 0, 0},
        {Kind::Selection, 1, 0, GS::Guid(), 0, 0, 0},       {Kind::NewElement, 1, 0, b, 0, 3, 42},
        {Kind::NewElement, 1, 0, GS::Guid(), 0, 0, 0},      {Kind::ViewOpened, 1, 0, a, 0, 0, 0},
        {Kind::ViewOpened, 1, 0, GS::Guid(), 0, 0, 0},      {Kind::LockChange, 1, 0, b, -3, 0, 0},
    };
    // The sizes must match before the loop, which uses one index for both arrays.
    ASSERT_EQ(seen.size(), std::size(expected));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const Core::HubEvent& e = seen[i];
        const Expected& x = expected[i];
        EXPECT_EQ(e.kind, x.kind) << i;
        EXPECT_EQ(e.projectEvent, x.projectEvent) << i;
        EXPECT_EQ(e.param, x.param) << i;
        EXPECT_EQ(e.guid, x.guid) << i;
        EXPECT_EQ(e.owner, x.owner) << i;
        EXPECT_EQ(e.elementEvent, x.elementEvent) << i;
        EXPECT_EQ(e.elementType, x.elementType) << i;
    }
}

TEST_F(HubTest, ProjectEventNames)
{
    // The code is compared as a whole and not bit by bit: 0x41 combines New and Quit, yet gives
    // "other".
    const std::pair<std::uint32_t, const char*> rows[] = {
        {0x1, "New"},
        {0x2, "NewAndReset"},
        {0x4, "Open"},
        {0x20, "Close"},
        {0x40, "Quit"},
        {0x10000, "ReceiveChanges"},
        {0x80000, "ChangeWindow"},
        {0x100000, "ChangeFloor"},
        {0x8, "other"},
        {0x0, "other"},
        {0x41, "other"},
        {0xFFFFFFFF, "other"},
    };
    for (const auto& [code, name] : rows)
        EXPECT_STREQ(Core::ProjectEventName(code), name) << code;
}

TEST_F(HubTest, DispatchGoesByKindAndProjectMaskInSubscriptionOrder)
{
    Core::InstallHub();
    std::vector<std::string> got;
    // Makes a callback that notes the receiver, kind and project code, as in "BRV:0/4". The name
    // given here is separate from the one passed to Subscribe, so two subscriptions called "OVT"
    // can be told apart.
    auto record = [&got](const char* who) {
        return [&got, who](const Core::HubEvent& e) {
            got.push_back(std::string(who) + ":" + std::to_string(static_cast<std::int32_t>(e.kind)) + "/" +
                          std::to_string(e.projectEvent));
        };
    };
    Core::Subscribe(Kind::Project, 0x40, "Core", record("Core"));
    // The mask 0x24 takes Open (0x4) and Close (0x20); New, Quit and ChangeWindow share no bit
    // with it and pass by.
    Core::Subscribe(Kind::Project, 0x20 | 0x4, "BRV", record("BRV"));
    Core::Subscribe(Kind::Selection, 0, "OVT", record("OVT"));
    Core::Subscribe(Kind::ViewOpened, 0x40, "OVT", record("OVT3")); // the mask means nothing for other kinds
    // A null name is allowed and appears as "?" in the log.
    Core::Subscribe(Kind::LockChange, 0, nullptr, record("anon"));
    std::vector<std::string> observed;
    // The observer sees every event, including those without a subscriber: six project events,
    // then the view and the lock change.
    Core::SetHubObserver([&observed](const Core::HubEvent& e) {
        observed.push_back(std::to_string(static_cast<std::int32_t>(e.kind)));
    });

    for (API_NotifyEventID code :
         {APINotify_New, APINotify_Open, APINotify_Close, APINotify_Quit, APINotify_ChangeWindow})
        Project(code);
    // The code 0x8 is not in the registered mask, but the fake host doesn't filter. The hub still
    // reports it to the observer and logs it as "other".
    Project(static_cast<API_NotifyEventID>(0x8));
    View();
    EXPECT_EQ(gHost.lock(GS::Guid(), 1), 0);

    EXPECT_THAT(got, ElementsAre("BRV:0/4", "BRV:0/32", "Core:0/64", "OVT3:3/1", "anon:4/1"));
    EXPECT_THAT(observed, ElementsAre("0", "0", "0", "0", "0", "0", "3", "4"));
    // An event that nobody takes is logged without an arrow. The subscription to Selection leaves
    // no trace, as no such event is sent.
    EXPECT_THAT(log.Texts(),
                ElementsAre(::testing::StartsWith("Hub installed:"), "Hub: project New", "Hub: project Open -> BRV",
                            "Hub: project Close -> BRV", "Hub: project Quit -> Core", "Hub: project ChangeWindow",
                            "Hub: project other", "Hub: view opened -> OVT", "Hub: lock change -> ?"));
}

TEST_F(HubTest, SeveralReceiversAreListedInOrder)
{
    Core::InstallHub();
    // The names are deliberately out of alphabetical order, so that sorting them would fail the
    // check below.
    for (const char* name : {"OVT", "BRV", "Core"})
        Core::Subscribe(Kind::Project, 0x20, name, [](const Core::HubEvent&) {});
    Project(APINotify_Close);
    EXPECT_EQ(log.Texts().back(), "Hub: project Close -> OVT, BRV, Core");
}

TEST_F(HubTest, AThrowingSubscriberIsLoggedAndSkippedAndTheOthersStillRun)
{
    Core::InstallHub();
    std::vector<std::string> ran;
    Core::Subscribe(Kind::Project, 0x40, "A", [&ran](const Core::HubEvent&) { ran.push_back("A"); });
    Core::Subscribe(Kind::Project, 0x40, "Bad", [](const Core::HubEvent&) { throw std::runtime_error("boom"); });
    // An int is no std::exception, so the hub has to catch any type and not just the standard
    // ones.
    Core::Subscribe(Kind::Project, 0x40, "Odd", [](const Core::HubEvent&) { throw 17; });
    Core::Subscribe(Kind::Project, 0x40, "C", [&ran](const Core::HubEvent&) { ran.push_back("C"); });
    bool observed = false;
    Core::SetHubObserver([&observed](const Core::HubEvent&) {
        observed = true;
        // The observer's exception must not reach the host, whose call still has to return 0. It
        // leaves no line in the log either.
        throw std::runtime_error("the observer's own failure");
    });

    Project(APINotify_Quit);
    EXPECT_THAT(ran, ElementsAre("A", "C"));
    EXPECT_TRUE(observed);
    // The first text is the line written by InstallHub and is left out. The lines about the
    // throwing subscribers come before the line of the event, which names just those that
    // finished.
    const std::vector<std::string> texts = log.Texts();
    EXPECT_THAT(std::vector<std::string>(texts.begin() + 1, texts.end()),
                ElementsAre("Hub: subscriber Bad threw; skipped", "Hub: subscriber Odd threw; skipped",
                            "Hub: project Quit -> A, C"));

    // Only that event: the next one reaches the subscriber again.
    Project(APINotify_Quit);
    EXPECT_EQ(log.Texts().back(), "Hub: project Quit -> A, C");
}

TEST_F(HubTest, SelectionRunsBecomeOneSummaryLine)
{
    Core::InstallHub();
    Core::Subscribe(Kind::Selection, 0, "OVT", [](const Core::HubEvent&) {});
    const std::size_t before = log.Texts().size();

    // There is no step before the first event, so 20 events have 19 gaps of 100 ms, which gives
    // the 1900 ms of the summary.
    for (int i = 0; i < 20; ++i) {
        if (i > 0)
            AdvanceMs(100);
        Selection();
    }
    EXPECT_EQ(log.Texts().size(), before) << "no line while the run lasts";

    AdvanceMs(5000); // time alone writes nothing: there is no timer
    EXPECT_EQ(log.Texts().size(), before);
    // An event of another sort closes the run, and the summary is written before the line of that
    // event. The 5000 ms of waiting are not counted: a run lasts from its first to its last event.
    View();
    const std::vector<std::string> texts = log.Texts();
    EXPECT_THAT(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(before), texts.end()),
                ElementsAre("Hub: 20 selection events in 1900 ms -> OVT", "Hub: view opened"));
}

TEST_F(HubTest, ASelectionAfterAGapOfAtLeast2001MsStartsANewRun)
{
    struct Row {
        std::int64_t gapMs;
        std::vector<std::string> lines;
    };
    // A gap of 2000 ms still belongs to the run and gives two events in one line. With 2001 ms the
    // second event closes the first run, and each run of one event lasts 0 ms.
    const Row rows[] = {
        {2000, {"Hub: 2 selection events in 2000 ms"}},
        {2001, {"Hub: 1 selection event in 0 ms", "Hub: 1 selection event in 0 ms"}},
    };
    for (const Row& row : rows) {
        TestSupport::ScratchEventLog own;
        Core::ResetHubForTesting();
        // The event goes to the hub directly and InstallHub is not called, so the log holds the
        // summary lines alone.
        Core::DispatchHubEvent(Core::HubEvent{Kind::Selection, 1, 0, GS::Guid(), 0, 0, 0});
        AdvanceMs(row.gapMs);
        Core::DispatchHubEvent(Core::HubEvent{Kind::Selection, 1, 0, GS::Guid(), 0, 0, 0});
        Core::UninstallHub(); // writes the open run's summary
        EXPECT_EQ(own.Texts(), row.lines) << row.gapMs;
    }
}

TEST_F(HubTest, EachKindKeepsItsOwnRunAndAnyOtherEventFlushesThemInKindOrder)
{
    Core::InstallHub();
    Core::Subscribe(Kind::NewElement, 0, "TRN", [](const Core::HubEvent&) {});
    Core::Subscribe(Kind::Selection, 0, "OVT", [](const Core::HubEvent&) {});
    Core::Subscribe(Kind::Selection, 0, "BRV", [](const Core::HubEvent&) {});
    // The new element events come at 0 and 280 ms with a selection at 250 ms between them. The
    // selection doesn't end their run, so they are counted as 2 in 280 ms.
    ASSERT_EQ(gHost.newElement(nullptr), 0);
    AdvanceMs(250);
    Selection();
    AdvanceMs(30);
    ASSERT_EQ(gHost.newElement(nullptr), 0);
    // This closes both runs. The selection line comes first although its run began later, because
    // the order follows the kind and not the time.
    Project(APINotify_Open);
    Selection();
    // Uninstalling writes the last open run. Without it the second selection would be missing from
    // the log.
    Core::UninstallHub();

    const std::vector<std::string> texts = log.Texts();
    EXPECT_THAT(std::vector<std::string>(texts.begin() + 1, texts.end()),
                ElementsAre("Hub: 1 selection event in 0 ms -> OVT, BRV", "Hub: 2 new element events in 280 ms -> TRN",
                            "Hub: project Open", "Hub: 1 selection event in 0 ms -> OVT, BRV"));
}

TEST_F(HubTest, IdsAreNeverReusedAndUnsubscribeTouchesOnlyItsOwn)
{
    Core::InstallHub();
    std::vector<std::string> got;
    const std::uint32_t a =
        Core::Subscribe(Kind::Project, 0x40, "A", [&got](const Core::HubEvent&) { got.push_back("A"); });
    const std::uint32_t b =
        Core::Subscribe(Kind::Project, 0x40, "B", [&got](const Core::HubEvent&) { got.push_back("B"); });
    const std::uint32_t c =
        Core::Subscribe(Kind::Project, 0x40, "C", [&got](const Core::HubEvent&) { got.push_back("C"); });
    // The ids are compared with each other and not with fixed numbers, so the test holds wherever
    // the count starts.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);

    // An unknown id, 0 and an id already removed are ignored. The other subscriptions stay, as the
    // delivery to A and C shows.
    Core::Unsubscribe(c + 100); // never issued
    Core::Unsubscribe(0);
    Core::Unsubscribe(b);
    Core::Unsubscribe(b); // already gone
    const std::uint32_t d =
        Core::Subscribe(Kind::Project, 0x40, "D", [&got](const Core::HubEvent&) { got.push_back("D"); });
    // The new id follows c although b is free again. If b were given out twice, a late
    // Unsubscribe(b) would remove a stranger's subscription.
    EXPECT_EQ(d, c + 1);

    Project(APINotify_Quit);
    EXPECT_THAT(got, ElementsAre("A", "C", "D"));

    // Ids keep counting across an uninstall too.
    Core::UninstallHub();
    // A null callback gets an id like any other; no event follows here, so it is not called.
    EXPECT_EQ(Core::Subscribe(Kind::Project, 0x40, "E", nullptr), d + 1);
}

TEST_F(HubTest, SubscriptionsChangedByACallbackTakeEffectFromTheNextEvent)
{
    Core::InstallHub();
    std::vector<std::string> got;
    // Declared before the first subscription because that callback refers to it. The real id is
    // filled in below, before any event is sent.
    std::uint32_t second = 0;
    Core::Subscribe(Kind::Project, 0x40, "First", [&](const Core::HubEvent&) {
        got.push_back("First");
        // Each run of First adds one more Late. The first event doesn't reach it, and the second
        // event reaches just the one added during the first.
        Core::Subscribe(Kind::Project, 0x40, "Late", [&got](const Core::HubEvent&) { got.push_back("Late"); });
        // Second still gets the event that is under way and is gone for the next. When First runs
        // again the id is already removed, so this call does nothing.
        Core::Unsubscribe(second);
    });
    second = Core::Subscribe(Kind::Project, 0x40, "Second", [&got](const Core::HubEvent&) { got.push_back("Second"); });

    Project(APINotify_Quit);
    EXPECT_THAT(got, ElementsAre("First", "Second"));
    EXPECT_EQ(log.Texts().back(), "Hub: project Quit -> First, Second");

    got.clear();
    Project(APINotify_Quit);
    EXPECT_THAT(got, ElementsAre("First", "Late")); // the second "Late" waits for the next event
}

TEST_F(HubTest, UninstallClearsSubscriptionsAndObserver)
{
    Core::InstallHub();
    int calls = 0;
    // The subscriber and the observer raise the same counter, so a single 0 at the end proves that
    // both are gone.
    Core::Subscribe(Kind::Project, 0x40, "Core", [&calls](const Core::HubEvent&) { ++calls; });
    Core::SetHubObserver([&calls](const Core::HubEvent&) { ++calls; });
    Core::UninstallHub();
    // The handlers are null after uninstalling, so the helper Project can't be used here. The
    // event is still logged, without any receiver.
    Core::DispatchHubEvent(Core::HubEvent{Kind::Project, 0x40, 0, GS::Guid(), 0, 0, 0});
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(log.Texts().back(), "Hub: project Quit");
}

TEST_F(HubTest, AnObserverMayReplaceItselfWhileItRuns)
{
    std::vector<std::string> got;
    Core::SetHubObserver([&got](const Core::HubEvent&) {
        got.push_back("old");
        // The new observer takes over from the next event: the first gives "old" alone, the second
        // "new" alone. The hub must keep the running callback usable while its replacement is
        // stored.
        Core::SetHubObserver([&got](const Core::HubEvent&) { got.push_back("new"); });
    });
    Core::DispatchHubEvent(Core::HubEvent{Kind::ViewOpened, 1, 0, GS::Guid(), 0, 0, 0});
    Core::DispatchHubEvent(Core::HubEvent{Kind::ViewOpened, 1, 0, GS::Guid(), 0, 0, 0});
    EXPECT_THAT(got, ElementsAre("old", "new"));
}

} // namespace
