// The host calls of CheckEnvironment, RegisterInterface, Initialize and
// FreeData, one for one and in order, on success and on each failure that
// changes the course of start-up.
#include "tests/src/HostFixture.hpp"

#include "host/api/ErrorCodes.hpp"
#include "hostsim/ProjectModel.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Runs the add-on's entry points against a simulated host that records each call as text under the
// entry that made it, and compares those records with literal lists. Start() takes the session
// through start-up and Stop() through FreeData, so a failure has to be arranged before Start() and
// the FreeData record read after Stop(). The lists for the event hub are shared by the normal run
// and by the table of failures, which adds what follows in each case. The last tests drive the
// worker and the hub through the host's event loop and notifications.
const std::string kPaletteGuid = "0AEB8D1C-7E91-4295-8797-A2761ECACDBB";

// Initialize's first calls: the legacy scan (the add-on's own module id, its
// folder, the communication test of each former add-on), then the event hub.
const std::vector<std::string> kHubInstall = {
    "GetOwnResModule()",
    "GetModuleId(32500, 1)",
    "GetOwnLocation()",
    "TestAddOnCommand(1952998984:2871370117, 'TvOn', 1)",
    "TestAddOnCommand(1952998984:1652430866, 'TvOn', 1)",
    "TestAddOnCommand(1952998984:3310675021, 'TvOn', 1)",
    "CatchProjectEvent(0x190067, handler)",
    "CatchSelectionChange(handler)",
    "CatchNewElement(null, handler)",
    "CatchViewEvent(8, 2, handler)",
    "CatchLockableReservationChange(handler, null)",
};

// The same five events in the order of installation, each now given null in place of its handler.
const std::vector<std::string> kHubUninstall = {
    "CatchProjectEvent(0x190067, null)",
    "CatchSelectionChange(null)",
    "CatchNewElement(null, null)",
    "CatchViewEvent(8, 2, null)",
    "CatchLockableReservationChange(null, null)",
};

// Takes the first list by value, so the shared hub lists stay unchanged while the rest is appended
// to the copy.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string RegisterPalette()
{
    // The reference id, flags and GUID given here are checked again as held values in
    // WhatTheHostHoldsWhileTheAddOnRuns, so a change to one of them has to be made in both places.
    return "RegisterModelessWindow(0x7FF16D52, handler, 0x3F7, " + kPaletteGuid + ")";
}

using EntryPointsTest = HostFixture;

TEST_F(EntryPointsTest, StartAndStopMakeTheHostCallsOfEachStepInOrder)
{
    HostSim::AddOnSession& session = Start();
    // Ends the test if start-up did not get through, as the checks below all assume a running
    // session.
    ASSERT_TRUE(session.Running());
    EXPECT_EQ(session.AddOnType(), APIAddon_Normal);
    EXPECT_EQ(session.Environment().addOnInfo.name.ToUtf8(), "TALVERO One");
    EXPECT_EQ(session.Environment().addOnInfo.description.ToUtf8(), "The TALVERO One tools in one palette");
    EXPECT_EQ(session.Environment().addOnInfo.version.ToUtf8(), "1.2.0.0");
    EXPECT_EQ(session.RegisterResult(), NoError);
    EXPECT_EQ(session.InitializeResult(), NoError);
    EXPECT_EQ(session.Stop(), NoError);

    const HostSim::CallRecord& record = Host().record;
    // Strings 1 and 2 are the name and the description compared above. The version is not among
    // the strings fetched.
    EXPECT_THAT(record.SignaturesIn("CheckEnvironment"),
                ElementsAre("GetOwnResModule()", "GetIndString(32000, 1, 1)", "GetIndString(32000, 2, 1)"));
    EXPECT_THAT(record.SignaturesIn("RegisterInterface"),
                ElementsAre("RegisterMenu(32500, 0, 0, 0)", "RegisterMenu(32501, 0, 12, 0)",
                            "RegisterSupportedService('TvNr', 1)"));
    // Initialize's record is the hub's list followed by the updater, the worker's command, the
    // update check, the two menu handlers and, last, the palette. The comparison is exact, so an
    // added, missing or moved call fails it.
    EXPECT_THAT(
        record.SignaturesIn("Initialize"),
        ElementsAreArray(Join(kHubInstall, {"GetOwnLocation()", "InstallModulCommandHandler('TvNr', 1, handler)",
                                            "GetOwnResModule()", "GetModuleId(32500, 1)", "GetEnvironment('APPL')",
                                            "InstallMenuHandler(32500, handler)", "InstallMenuHandler(32501, handler)",
                                            RegisterPalette()})));
    // The event handlers are released before the palette is unregistered.
    EXPECT_THAT(record.SignaturesIn("FreeData"),
                ElementsAreArray(Join(kHubUninstall, {"UnregisterModelessWindow(0x7FF16D52)"})));
    // The communication test answers that no former add-on is loaded; this
    // host has no file for the add-on.
    for (const HostSim::HostCall& call : record.Calls()) {
        if (call.name != "TestAddOnCommand" && call.name != "GetOwnLocation") {
            EXPECT_EQ(call.result, NoError) << call.Text();
        }
    }
    // The debug text is where failed start-up steps leave their traces, so a normal run has to
    // leave it empty.
    EXPECT_EQ(Host().DebugText(), "");

    const std::vector<std::string> log = Log();
    // The checks below index the log up to entry 5, which needs at least six lines.
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(log.front(), "--- TALVERO One started");
    // rfind with position 0 succeeds only if the line begins with this text; what follows it is
    // not compared.
    EXPECT_EQ(log[1].rfind("Legacy scan (Windows): Add-Ons ", 0), 0u) << log[1];
    EXPECT_EQ(log[2], "Legacy TRN: not found; Test at start: not loaded (-2130312815)");
    // Each figure is the result of one of the hub's five installations, 0 being success.
    EXPECT_EQ(log[5], "Hub installed: project=0 selection=0 new element=0 view opened=0 lock change=0");
    EXPECT_EQ(log.back(), "--- TALVERO One stopped (FreeData)");

    // What the host holds while the add-on runs is gone after FreeData.
    EXPECT_THAT(Host().registrations.Menus(), IsEmpty());
    // While the add-on runs this count is 5, one for each event the hub catches.
    EXPECT_EQ(Host().notifications.InstalledCount(), 0);
}

TEST_F(EntryPointsTest, WhatTheHostHoldsWhileTheAddOnRuns)
{
    Start();
    const HostSim::Registrations& reg = Host().registrations;
    // Asserted, so that a missing menu ends the test before the pointer is dereferenced.
    ASSERT_NE(reg.Menu(32500), nullptr);
    EXPECT_THAT(reg.Menu(32500)->strings,
                ElementsAre("TALVERO", "TALVERO One", "Show TALVERO One", "About TALVERO One...", "-",
                            "Generate Mesh from DXF...", "Overmont", "Brevane"));
    EXPECT_NE(reg.Menu(32500)->handler, nullptr);
    ASSERT_NE(reg.Menu(32501), nullptr);
    EXPECT_EQ(reg.Menu(32501)->posCode, 12);
    // Both menus go to one handler, which therefore has to tell them apart itself.
    EXPECT_EQ(reg.Menu(32501)->handler, reg.Menu(32500)->handler);
    EXPECT_NE(reg.CommandHandler(FourCharCode("TvNr"), 1), nullptr);
    // Checked before the at() calls below, which throw if the id is missing.
    ASSERT_EQ(reg.Windows().count(0x7FF16D52), 1u);
    EXPECT_EQ(reg.Windows().at(0x7FF16D52).controlFlags, 0x3F7);
    EXPECT_EQ(reg.Windows().at(0x7FF16D52).guid.ToString(), kPaletteGuid);
    EXPECT_EQ(Host().notifications.InstalledCount(), 5);
}

// One failure asked of the host, and how start-up goes on from it.
struct StartFailure {
    const char* name;
    const char* call;
    const char* firstArg; // null: every call of that entry
    // Anything but NoError here means that Initialize is not run, and its expected calls are then
    // left empty.
    GSErrCode registerResult;
    GSErrCode initializeResult;
    // Includes the DebugPrint calls, which the host records in sequence with the others.
    std::vector<std::string> registerCalls;
    std::vector<std::string> initializeCalls; // after the hub's five
    // The whole debug output of the run, with several traces joined in order; empty if the failure
    // is reported only in the log.
    std::string debugText;
};

std::string Code(GSErrCode code)
{
    return std::to_string(code);
}

std::string Trace(const std::string& text)
{
    // The record shows the text as a quoted JSON string, so the line feed that ends a trace
    // appears there as an escape, while debugText holds the real one.
    return "DebugPrint(" + HostSim::JsonQuote(text) + ")";
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StartFailure. Failure messages then show the case's name instead of the raw bytes of the struct.
void PrintTo(const StartFailure& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<StartFailure> StartFailures()
{
    const GSErrCode general = APIERR_GENERAL;
    // Expected wherever RegisterInterface itself meets no failure.
    const std::vector<std::string> registerAll = {"RegisterMenu(32500, 0, 0, 0)", "RegisterMenu(32501, 0, 12, 0)",
                                                  "RegisterSupportedService('TvNr', 1)"};
    const std::string command = "InstallModulCommandHandler('TvNr', 1, handler)";
    const std::string language = "GetEnvironment('APPL')"; // the feed's language, at its start-up
    // The updater reads the add-on's own file before the worker's command is
    // installed; the daily update check's request then asks for the module id.
    const auto start = [&command, &language](std::vector<std::string> rest) {
        std::vector<std::string> calls{"GetOwnLocation()", command, "GetOwnResModule()", "GetModuleId(32500, 1)",
                                       language};
        // The five calls above are common to each case that reaches Initialize, even the one in
        // which the worker's command is refused: the call is still recorded and start-up goes on.
        // The cases differ from the menu handlers onwards.
        calls.insert(calls.end(), rest.begin(), rest.end());
        return calls;
    };
    const std::string palettesMenuTrace =
        "TALVERO One:: RegisterInterface () Window > Palettes menu failed: " + Code(general) + "\n";
    const std::string mainMenuTrace = "TALVERO One:: RegisterInterface () TALVERO menu failed: " + Code(general) + "\n";
    const std::string handlerTrace = "TALVERO One:: Initialize () menu handler failed: " + Code(general) + "\n";
    // Carries no error code, so one text serves both the case where the menu is missing and the
    // case where its handler is refused.
    const std::string palettesHandlerTrace = "TALVERO One:: Initialize () Window > Palettes handler failed\n";
    const std::string paletteTrace =
        "TALVERO One:: Initialize () ACAPI_RegisterModelessWindow failed: " + Code(APIERR_WINDEXIST) + "\n";
    // Failures around the Window > Palettes menu or the worker's command leave both results at
    // NoError. A failed main menu ends RegisterInterface at once, a failed main menu handler ends
    // Initialize before the palette is registered, and a refused palette gives Initialize its
    // result.
    return {
        {"PalettesMenuRegistration",
         "RegisterMenu",
         "32501",
         NoError,
         NoError,
         {"RegisterMenu(32500, 0, 0, 0)", "RegisterMenu(32501, 0, 12, 0)", Trace(palettesMenuTrace),
          "RegisterSupportedService('TvNr', 1)"},
         // the Window > Palettes handler then has no menu to go to (the host refuses it)
         start({"InstallMenuHandler(32500, handler)", "InstallMenuHandler(32501, handler)", Trace(palettesHandlerTrace),
                RegisterPalette()}),
         palettesMenuTrace + palettesHandlerTrace},
        {"MainMenuRegistration",
         "RegisterMenu",
         "32500",
         general,
         NoError,
         {"RegisterMenu(32500, 0, 0, 0)", Trace(mainMenuTrace)},
         {},
         mainMenuTrace},
        {"MainMenuHandler", "InstallMenuHandler", "32500", NoError, general, registerAll,
         start({"InstallMenuHandler(32500, handler)", Trace(handlerTrace)}), handlerTrace},
        {"PalettesMenuHandler", "InstallMenuHandler", "32501", NoError, NoError, registerAll,
         start({"InstallMenuHandler(32500, handler)", "InstallMenuHandler(32501, handler)", Trace(palettesHandlerTrace),
                RegisterPalette()}),
         palettesHandlerTrace},
        {"PaletteRegistration", "RegisterModelessWindow", nullptr, NoError, APIERR_WINDEXIST, registerAll,
         start({"InstallMenuHandler(32500, handler)", "InstallMenuHandler(32501, handler)", RegisterPalette(),
                Trace(paletteTrace)}),
         paletteTrace},
        {"WorkerCommandHandler", "InstallModulCommandHandler", nullptr, NoError, NoError, registerAll,
         start({"InstallMenuHandler(32500, handler)", "InstallMenuHandler(32501, handler)", RegisterPalette()}), ""},
    };
}

// HostFixture is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class StartFailureTest : public HostFixture, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(StartFailureTest, GoesOnOrStopsAsEachStepSays)
{
    const StartFailure& c = GetParam();
    // The host is told to fail with the very code the entry is expected to return, so
    // PaletteRegistration fails with APIERR_WINDEXIST. Where both entries should succeed
    // regardless, as in PalettesMenuHandler, APIERR_GENERAL is used, which is also the code in the
    // expected traces.
    const GSErrCode code = c.registerResult != NoError     ? c.registerResult
                           : c.initializeResult != NoError ? c.initializeResult
                                                           : APIERR_GENERAL;
    // Set before Start(), because the failing calls are made during start-up. With "32501" only
    // that menu's call fails; without an argument each call of that name does.
    Host().record.FailCall(c.call, code, c.firstArg == nullptr ? std::nullopt : std::optional<std::string>(c.firstArg));

    HostSim::AddOnSession& session = Start();
    EXPECT_EQ(session.RegisterResult(), c.registerResult);
    const bool initialized = c.registerResult == NoError;
    if (initialized) {
        EXPECT_EQ(session.InitializeResult(), c.initializeResult);
    }
    EXPECT_EQ(session.Stop(), NoError); // FreeData, also after a failed Initialize or RegisterInterface

    const HostSim::CallRecord& record = Host().record;
    EXPECT_THAT(record.SignaturesIn("RegisterInterface"), ElementsAreArray(c.registerCalls));
    // For a failed RegisterInterface the expected list is empty: not even the hub's calls may
    // appear.
    EXPECT_THAT(record.SignaturesIn("Initialize"),
                ElementsAreArray(initialized ? Join(kHubInstall, c.initializeCalls) : std::vector<std::string>{}));
    EXPECT_EQ(Host().DebugText(), c.debugText);

    const std::vector<std::string> log = Log();
    // The opening line belongs to Initialize, so it is expected only where that ran. The closing
    // line comes from FreeData and is checked in each case.
    if (initialized) {
        // Steps 1 to 16 ran to their end whatever came after them.
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "--- TALVERO One started");
    }
    // This failure leaves no debug text, so the log is the only place where it can be seen.
    if (std::string(c.call) == "InstallModulCommandHandler") {
        EXPECT_NE(std::find(log.begin(), log.end(), "Worker: command handler not installed: " + Code(code)), log.end());
    }
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "--- TALVERO One stopped (FreeData)");
}

// The name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Failures, StartFailureTest, ::testing::ValuesIn(StartFailures()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(EntryPointsTest, PaletteRegistrationRefusedByTheHostIsReturnedAfterItsTrace)
{
    // A window under the palette's reference id already exists: the host's own refusal.
    const auto other = [](std::int32_t, API_PaletteMessageID, std::intptr_t) -> GSErrCode { return NoError; };
    // Occupying the id before Start() makes the simulated host's own duplicate check refuse the
    // palette, where the table above forces the result with FailCall.
    ASSERT_EQ(Host().registrations.RegisterModelessWindow(0x7FF16D52, other, 0, GS::Guid()), NoError);
    HostSim::AddOnSession& session = Start();
    EXPECT_EQ(session.InitializeResult(), APIERR_WINDEXIST);
    EXPECT_EQ(Host().DebugText(),
              "TALVERO One:: Initialize () ACAPI_RegisterModelessWindow failed: " + Code(APIERR_WINDEXIST) + "\n");
    // The menu handlers stay installed.
    EXPECT_NE(Host().registrations.Menu(32500)->handler, nullptr);
    EXPECT_NE(Host().registrations.Menu(32501)->handler, nullptr);
}

TEST_F(EntryPointsTest, FreeDataAloneReturnsZeroAndWritesItsLastLine)
{
    // Called without Start(), so it has to cope with nothing having been installed or registered.
    EXPECT_EQ(FreeData(), NoError);
    const std::vector<std::string> log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "--- TALVERO One stopped (FreeData)");
}

TEST_F(EntryPointsTest, CheckEnvironmentAnswersNormalWithoutItsStrings)
{
    // With no resources the name comes out empty, but the version is still filled in and the
    // answer stays the same.
    Host().resources.Clear();
    API_EnvirParams envir;
    EXPECT_EQ(CheckEnvironment(&envir), APIAddon_Normal);
    EXPECT_TRUE(envir.addOnInfo.name.IsEmpty());
    EXPECT_EQ(envir.addOnInfo.version.ToUtf8(), "1.2.0.0");
    // A null parameter block is accepted too and gets the same answer.
    EXPECT_EQ(CheckEnvironment(nullptr), APIAddon_Normal);
}

TEST_F(EntryPointsTest, WorkDoneBeforeQuitComesBackThroughTheHostsEventLoop)
{
    Start();
    std::atomic<bool> ran{false};
    bool done = false;
    // The first function is the work and the second its completion. The flag set by the work is
    // atomic because it is written away from this thread; the completion is delivered by the loop
    // run below, so a plain bool does for it.
    Core::PostWork(
        "probe", [&] { ran = true; }, [&] { done = true; });
    // Runs the loop in steps of 20 ms and stops as soon as the completion has arrived, giving up
    // after 100 steps, about 2 seconds.
    for (int i = 0; i < 100 && !done; ++i)
        Host().loop.RunFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(done);
    const std::vector<std::string> log = Log();
    // The line contains the time taken, which varies, so only its beginning and the words about
    // the way back are matched.
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const std::string& line) {
                               return line.rfind("Worker: probe done in ", 0) == 0 &&
                                      line.find("back via event loop") != std::string::npos;
                           }),
              log.end());
}

TEST_F(EntryPointsTest, QuitMarksTheWorkerQuittingThroughTheCoreSubscription)
{
    Start();
    // Sent before the work is posted: the worker has to be marked as quitting by then for the work
    // to be refused.
    ASSERT_EQ(Host().notifications.SendProjectEvent(APINotify_Quit, 0), NoError);
    std::atomic<bool> ran{false};
    Core::PostWork(
        "after quit", [&] { ran = true; }, [] {});
    // Gives work that was wrongly accepted 100 ms to run and show itself in the flag.
    Host().loop.RunFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(ran);
    const std::vector<std::string> log = Log();
    // Quit reaches both subscribers, and it is Core's share that stops the worker.
    EXPECT_NE(std::find(log.begin(), log.end(), "Hub: project Quit -> BRV, Core"), log.end());
    // A project event reaches only the subscribers whose mask holds it.
    ASSERT_EQ(Host().notifications.SendProjectEvent(APINotify_ReceiveChanges, 0), NoError);
    // Reads the log afresh, since the copy above was taken before this event. Core is missing from
    // the line because its mask does not hold ReceiveChanges.
    EXPECT_EQ(Log().back(), "Hub: project ReceiveChanges -> BRV");
}

} // namespace
