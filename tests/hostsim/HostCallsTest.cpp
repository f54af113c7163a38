// The host's function table: the record, failures asked for, the hand-back
// modes of CallFromEventLoop, registrations and notifications.
#include "host/api/ErrorCodes.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using ::testing::ElementsAre;

namespace {

const HostFunctionTable& Table()
{
    return HostSim::FunctionTable();
}

std::atomic<int> gCommandCalls{0};
std::atomic<int> gCallbackCalls{0};
// SetUp does not reset this, so it means something only once gCallbackCalls has risen in the same
// test.
GSErrCode gCallbackResult = NoError;

// The 7 differs from NoError and from the host's error codes used here, so finding it in the
// callback shows that the command's own result was passed on.
GSErrCode CountingCommand(GSHandle, GSPtr, bool)
{
    ++gCommandCalls;
    return 7;
}

void CountingCallback(GSHandle*, GSErrCode result)
{
    gCallbackResult = result;
    ++gCallbackCalls;
}

class HostCallsTest : public ::testing::Test {
protected:
    // The resources decide what later calls accept: MDID 32500 makes the loaded module 11:22, and
    // STR# 300 lets menu 300 be registered while 301 is a bad id. ResetHost comes first, since it
    // would otherwise clear the text just added.
    void SetUp() override
    {
        HostSim::ResetHost();
        gCommandCalls = 0;
        gCallbackCalls = 0;
        std::string error;
        ASSERT_TRUE(
            Host().resources.AddText("MDID 32500\n11 22\nend\nSTR# 300\n\"Menu\"\n\"Item\"\nend\n", "t", &error))
            << error;
    }
    static HostSim::Host& Host() { return HostSim::TheHost(); }

    // CallFromEventLoop from another thread, as the worker makes it.
    static GSErrCode CallFromOtherThread(API_ModulID mdid)
    {
        // The worker writes the result and the join comes before the read, so no lock is needed.
        // The join also keeps mdid alive for the whole call, and the loop does not run meanwhile.
        GSErrCode result = NoError;
        std::thread worker([&] {
            result = Table().CallFromEventLoop(&mdid, FourCharCode("TvNr"), 1, nullptr, true, &CountingCallback);
        });
        worker.join();
        return result;
    }
};

TEST_F(HostCallsTest, RecordsEveryCallWithItsArgumentsAndResult)
{
    Table().DebugPrint("line\n");
    EXPECT_EQ(Table().RegisterMenu(300, 0, 0, 0), NoError);
    EXPECT_EQ(Table().RegisterMenu(300, 0, 0, 0), APIERR_REFUSEDCMD);
    EXPECT_EQ(Table().RegisterMenu(301, 0, 0, 0), APIERR_BADID);
    std::vector<std::string> texts;
    for (const auto& call : Host().record.Calls())
        texts.push_back(call.Text());
    // Refused calls are recorded like successful ones. The record shows the newline escaped, while
    // DebugText keeps it as printed.
    EXPECT_THAT(texts, ElementsAre("DebugPrint(\"line\\n\") = 0", "RegisterMenu(300, 0, 0, 0) = 0",
                                   "RegisterMenu(300, 0, 0, 0) = " + std::to_string(APIERR_REFUSEDCMD),
                                   "RegisterMenu(301, 0, 0, 0) = " + std::to_string(APIERR_BADID)));
    EXPECT_EQ(Host().DebugText(), "line\n");
}

TEST_F(HostCallsTest, FailsTheCallsAskedForUntilTheRuleIsCleared)
{
    // The third argument limits the rule to calls whose first argument reads 301. The next rule
    // has none and applies whatever the arguments are.
    Host().record.FailCall("RegisterMenu", APIERR_GENERAL, std::string("301"));
    Host().record.FailCall("RegisterSupportedService", APIERR_MEMFULL);
    EXPECT_EQ(Table().RegisterMenu(300, 0, 0, 0), NoError); // other first argument
    EXPECT_EQ(Table().RegisterMenu(301, 0, 0, 0), APIERR_GENERAL);
    EXPECT_EQ(Table().RegisterSupportedService(1, 1), APIERR_MEMFULL);
    EXPECT_FALSE(Host().registrations.SupportsService(1, 1)); // a failed call does nothing
    // Index 1 is the second RegisterMenu call, the one with 301; the record marks it as injected
    // so that it can be told from a refusal by the host itself.
    const auto calls = Host().record.Calls();
    EXPECT_TRUE(calls[1].injected);
    EXPECT_EQ(calls[1].Text(), "RegisterMenu(301, 0, 0, 0) = " + std::to_string(APIERR_GENERAL) + " (injected)");

    // Asking for NoError lifts the rule, and the same call then takes effect.
    Host().record.FailCall("RegisterSupportedService", NoError);
    EXPECT_EQ(Table().RegisterSupportedService(1, 1), NoError);
    EXPECT_TRUE(Host().registrations.SupportsService(1, 1));
}

TEST_F(HostCallsTest, RegistrationCallsOnlyInTheirEntryPoint)
{
    // Menus and services may be registered only in RegisterInterface, and menu handlers installed
    // only in Initialize, so the test goes back to Initialize after registering menu 300.
    Host().phase = HostSim::AddOnPhase::Initialize;
    EXPECT_EQ(Table().RegisterMenu(300, 0, 0, 0), APIERR_REFUSEDCMD);
    EXPECT_EQ(Table().RegisterSupportedService(FourCharCode("Test"), 1), APIERR_REFUSEDCMD);
    Host().phase = HostSim::AddOnPhase::RegisterInterface;
    EXPECT_EQ(Table().RegisterMenu(300, 0, 0, 0), NoError);
    const APIMenuCommandProc handler = [](const API_MenuParams*) -> GSErrCode { return NoError; };
    EXPECT_EQ(Table().InstallMenuHandler(300, handler), APIERR_REFUSEDCMD);
    Host().phase = HostSim::AddOnPhase::Initialize;
    EXPECT_EQ(Table().InstallMenuHandler(300, handler), NoError);
    EXPECT_EQ(Table().InstallMenuHandler(301, handler), APIERR_BADID); // no such menu registered
    // The record files calls by the phase they were made in and keeps refused ones: four of the
    // six calls fall under Initialize, and the two made in RegisterInterface are left out.
    EXPECT_THAT(Host().record.SignaturesIn("Initialize"),
                ElementsAre("RegisterMenu(300, 0, 0, 0)", "RegisterSupportedService('Test', 1)",
                            "InstallMenuHandler(300, handler)", "InstallMenuHandler(301, handler)"));
}

// A call from another thread (the worker handing back) belongs to no entry
// point, whatever the main thread is running at that moment.
TEST_F(HostCallsTest, CallsOfAnotherThreadAreNotPartOfTheEntryPoint)
{
    Host().phase = HostSim::AddOnPhase::Initialize;
    (void)Table().GetOwnResModule();
    std::thread([] { (void)Table().GetOwnResModule(); }).join();
    EXPECT_THAT(Host().record.SignaturesIn("Initialize"), ElementsAre("GetOwnResModule()"));
    EXPECT_THAT(Host().record.SignaturesIn("another thread"), ElementsAre("GetOwnResModule()"));
}

// One way the host can treat a hand-back. commandCalls is also the expected number of callbacks,
// because the callback follows the command and neither comes without the other in these cases.
struct HandbackCase {
    const char* name;
    HostSim::HandbackMode mode;
    API_ModulID mdid;
    bool injected;
    GSErrCode answer;
    int commandCalls;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; otherwise it
// would dump the bytes of the struct.
void PrintTo(const HandbackCase& c, std::ostream* os)
{
    *os << c.name;
}

class HandbackTest : public HostCallsTest, public ::testing::WithParamInterface<HandbackCase> {};

TEST_P(HandbackTest, AnswersAndDeliversAsTheModeSays)
{
    const HandbackCase& c = GetParam();
    ASSERT_EQ(Table().RegisterSupportedService(FourCharCode("TvNr"), 1), NoError);
    ASSERT_EQ(Table().InstallModulCommandHandler(FourCharCode("TvNr"), 1, &CountingCommand), NoError);
    // The error code matters only in Refuse mode; Deliver and Drop still answer NoError.
    Host().SetHandback(c.mode, APIERR_REFUSEDPAR);
    if (c.injected)
        Host().record.FailCall("CallFromEventLoop", APIERR_GENERAL);

    EXPECT_EQ(CallFromOtherThread(c.mdid), c.answer);
    // The call only queues the command. It runs later, when this thread runs the loop, so the
    // count must still be zero here even in Deliver mode.
    EXPECT_EQ(gCommandCalls, 0); // never inside the call
    Host().loop.RunFor(std::chrono::milliseconds(30));
    EXPECT_EQ(gCommandCalls, c.commandCalls);
    EXPECT_EQ(gCallbackCalls, c.commandCalls);
    // Without a delivery the callback has not run, and gCallbackResult may still hold a value from
    // an earlier test.
    if (c.commandCalls > 0) {
        EXPECT_EQ(gCallbackResult, 7);
    }
    // The call is recorded in every mode, even when dropped, refused or made to fail.
    EXPECT_EQ(Host().record.Signatures().back(), "CallFromEventLoop(11:22, 'TvNr', 1, null, true, handler)");
}

// Drop answers NoError just as Deliver does, so a caller cannot learn from the answer that its
// command will never arrive. Injected keeps the Deliver mode to show that a requested failure wins
// over it.
INSTANTIATE_TEST_SUITE_P(
    Modes, HandbackTest,
    ::testing::Values(HandbackCase{"Deliver", HostSim::HandbackMode::Deliver, {11, 22}, false, NoError, 1},
                      HandbackCase{"Drop", HostSim::HandbackMode::Drop, {11, 22}, false, NoError, 0},
                      HandbackCase{"Refuse", HostSim::HandbackMode::Refuse, {11, 22}, false, APIERR_REFUSEDPAR, 0},
                      HandbackCase{"Injected", HostSim::HandbackMode::Deliver, {11, 22}, true, APIERR_GENERAL, 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(HostCallsTest, HandbackToAnotherModuleIsRefused)
{
    // The loaded module is 11:22 from the MDID resource, so 11:23 differs only in its second half
    // and must still be refused.
    API_ModulID other{11, 23};
    const GSErrCode result =
        Table().CallFromEventLoop(&other, FourCharCode("TvNr"), 1, nullptr, true, &CountingCallback);
    EXPECT_EQ(result, APIERR_MODULNOTINSTALLED);
    EXPECT_EQ(Table().CallFromEventLoop(nullptr, FourCharCode("TvNr"), 1, nullptr, true, nullptr), APIERR_BADPARS);
}

TEST_F(HostCallsTest, HandbackWithoutAHandlerIsNotedAndAnswersTheCallback)
{
    // A missing handler is not an error of the call itself. It comes to light at delivery, where
    // the callback gets the error code and the host writes a note.
    EXPECT_EQ(CallFromOtherThread({11, 22}), NoError);
    Host().loop.RunOnce();
    EXPECT_EQ(gCallbackCalls, 1);
    EXPECT_EQ(gCallbackResult, APIERR_MODULCMDNOTSUPPORTED);
    EXPECT_THAT(Host().Notes(), ElementsAre("CallFromEventLoop: no handler of 'TvNr' version 1 of module 11:22"));
}

GSErrCode gLastProjectEvent = 0;
GSErrCode OnProject(API_NotifyEventID event, std::int32_t)
{
    gLastProjectEvent = static_cast<GSErrCode>(event);
    return NoError;
}

TEST_F(HostCallsTest, NotificationsReachOnlyTheHandlersThatAskedForThem)
{
    HostSim::Notifications& n = Host().notifications;
    EXPECT_FALSE(n.SendProjectEvent(APINotify_Quit, 0));
    // One handler can take several events through the mask: Open is delivered, while Close, which
    // is not in it, is not.
    ASSERT_EQ(Table().CatchProjectEvent(APINotify_Quit | APINotify_Open, &OnProject), NoError);
    EXPECT_FALSE(n.SendProjectEvent(APINotify_Close, 0));
    EXPECT_EQ(n.SendProjectEvent(APINotify_Open, 0), NoError);
    EXPECT_EQ(gLastProjectEvent, static_cast<GSErrCode>(APINotify_Open));

    // The handlers from here on return something taken from their argument, so the answer of each
    // Send shows that the right data arrived. Type 5 comes back as 5, and type 6 reaches no
    // handler.
    const API_ToolBoxItem meshes{5};
    ASSERT_EQ(
        Table().CatchNewElement(&meshes, [](const API_NotifyElementType* e) -> GSErrCode { return e->elemHead.type; }),
        NoError);
    EXPECT_FALSE(n.SendNewElement(GS::Guid(), 6, 0));
    EXPECT_EQ(n.SendNewElement(GS::Guid(), 5, 0), 5);

    ASSERT_EQ(Table().CatchSelectionChange([](const API_Neig* neig) -> GSErrCode { return neig == nullptr ? 1 : 2; }),
              NoError);
    const GS::Guid some = *GS::Guid::FromString("00000001-0002-0003-0004-000000000005");
    // A null pointer must reach the handler as a null neig, not as one with an empty guid; the
    // handler answers 1 for null and 2 otherwise.
    EXPECT_EQ(n.SendSelectionChange(nullptr), 1);
    EXPECT_EQ(n.SendSelectionChange(&some), 2);

    ASSERT_EQ(Table().CatchViewEvent(HostSim::kViewEventOpened, 2,
                                     [](const API_NotifyViewEventType* v) -> GSErrCode { return v->notifID; }),
              NoError);
    EXPECT_EQ(n.SendViewOpened(some), HostSim::kViewEventOpened);
    ASSERT_EQ(Table().CatchLockableReservationChange(
                  [](const GS::Guid&, std::int16_t owner) -> GSErrCode { return owner; }, nullptr),
              NoError);
    EXPECT_EQ(n.SendReservationChange(some, 3), 3);
    // The five are the project, new element, selection, view and reservation handlers.
    EXPECT_EQ(n.InstalledCount(), 5);

    // A null handler removes the project handler as a whole, although the mask names only Quit:
    // the count falls from 5 to 4.
    ASSERT_EQ(Table().CatchProjectEvent(APINotify_Quit, nullptr), NoError);
    EXPECT_FALSE(n.SendProjectEvent(APINotify_Quit, 0));
    EXPECT_EQ(n.InstalledCount(), 4);
}

TEST_F(HostCallsTest, PaletteMessagesGoToTheRegisteredWindow)
{
    // The visibility question is answered through param, which carries the address of the caller's
    // bool, while the return value only reports success. Having no captures lets the lambda be
    // passed as a plain function pointer.
    const auto callback = [](std::int32_t ref, API_PaletteMessageID message, std::intptr_t param) -> GSErrCode {
        if (message == APIPalMsg_IsPaletteVisible)
            *reinterpret_cast<bool*>(param) = true;
        return ref == 42 ? NoError : APIERR_GENERAL;
    };
    ASSERT_EQ(Table().RegisterModelessWindow(42, callback, 0x3F7, GS::Guid()), NoError);
    // A reference can be registered once at a time, and unregistering it a second time below fails
    // as well.
    EXPECT_EQ(Table().RegisterModelessWindow(42, callback, 0x3F7, GS::Guid()), APIERR_WINDEXIST);
    bool visible = false;
    EXPECT_EQ(Host().registrations.SendPaletteMessage(42, APIPalMsg_IsPaletteVisible, &visible), NoError);
    EXPECT_TRUE(visible);
    EXPECT_FALSE(Host().registrations.SendPaletteMessage(43, APIPalMsg_OpenPalette));
    EXPECT_EQ(Table().UnregisterModelessWindow(42), NoError);
    EXPECT_EQ(Table().UnregisterModelessWindow(42), APIERR_WINDNOTEXIST);
}

TEST_F(HostCallsTest, ResourcesAndOwnFileAnswerFromTheLoadedAddOn)
{
    GS::UniString text;
    // String indices start at 1, so 2 gives the second string and 3 is past the end. Index 1
    // exists, but asking another resource module for it fails too.
    EXPECT_TRUE(Table().GetIndString(&text, 300, 2, Table().GetOwnResModule()));
    EXPECT_EQ(text.ToUtf8(), "Item");
    EXPECT_FALSE(Table().GetIndString(&text, 300, 3, HostSim::kAddOnResModule));
    EXPECT_FALSE(Table().GetIndString(&text, 300, 1, HostSim::kAddOnResModule + 1));
    API_ModulID mdid;
    EXPECT_EQ(Table().GetModuleId(&mdid, 32500, HostSim::kAddOnResModule), NoError);
    EXPECT_EQ(mdid, (API_ModulID{11, 22}));
    IO::Location own;
    EXPECT_EQ(Table().GetOwnLocation(&own), APIERR_GENERAL); // nothing loaded from a file
    Host().addOnFile = "/addons/TALVERO-One.apx";
    EXPECT_EQ(Table().GetOwnLocation(&own), NoError);
    GS::UniString path;
    EXPECT_EQ(own.ToPath(&path), NoError);
    EXPECT_EQ(path.ToUtf8(), "/addons/TALVERO-One.apx");
}

TEST(EventLoopTest, RunsPostedWorkTimersAndIdleTicksOnTheLoopThread)
{
    HostSim::EventLoop loop;
    loop.SetIdleInterval(std::chrono::milliseconds(10));
    const std::thread::id self = std::this_thread::get_id();
    std::atomic<int> posted{0};
    // Work run on the loop's thread adds 1 and on any other thread 100, so a final 1 proves both
    // the right thread and a single run. Joining first means the work is already queued when the
    // loop starts.
    std::thread other([&] { loop.Post([&] { posted += std::this_thread::get_id() == self ? 1 : 100; }); });
    other.join();
    int fired = 0;
    int timer = 0;
    // The callback reads timer by reference, which is set by the time the loop runs. It kills its
    // own timer on the third firing, and fired must then stay at 3 however many slices follow.
    timer = loop.SetTimer(std::chrono::milliseconds(5), [&] {
        if (++fired == 3)
            loop.KillTimer(timer);
    });
    int idle = 0;
    const int idleId = loop.AddIdleHandler([&] { ++idle; });
    // A loaded machine may leave the loop's thread unscheduled for a while: run
    // in short slices until the timer and the idle ticks have been seen.
    for (int slice = 0; slice < 500 && (fired < 3 || idle < 2); ++slice)
        loop.RunFor(std::chrono::milliseconds(10));
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(fired, 3);
    EXPECT_GE(idle, 2);
    // The counts agree because the handler was added before the loop first ran.
    EXPECT_EQ(static_cast<std::uint64_t>(idle), loop.IdleTicks());

    loop.RemoveIdleHandler(idleId);
    loop.Post([&] { posted += 10; });
    // Dropping discards the queued work, so posted stays at 1. The RunOnce after it still makes an
    // idle tick, which the removed handler no longer sees, leaving the loop's count one ahead.
    loop.DropPending();
    loop.RunOnce();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(static_cast<std::uint64_t>(idle) + 1, loop.IdleTicks());
}

} // namespace
