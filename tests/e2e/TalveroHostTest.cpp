// End to end: talvero-host loads the real TALVERO-One.apx and plays sessions.
#include "hostsim/AddOnLibrary.hpp"
#include "hostsim/Host.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using TestSupport::ReadAll;
using TestSupport::ScratchFolder;
using TestSupport::WriteAll;

namespace {

// Runs the host as a child process and judges it by its exit status, its output and the files it
// leaves under a scratch folder. The fixture's Play writes a script to a file and passes it to
// PlayFile, which builds the command line; RunCommand runs it through the shell and collects the
// result. A fixture object, and with it the scratch folder, belongs to one test, but several plays
// within a test share the script path and the output folder. The library tests at the end load the
// add-on into the test process instead, and so reset the host's shared state first.
struct CommandRun {
    // Stays -1 when the pipe can't be opened and becomes -1 when the child does not exit normally,
    // so neither can pass for an exit status, which lies between 0 and 255.
    int status = -1;
    std::string output;
};

CommandRun RunCommand(const std::string& command)
{
    CommandRun run;
    // The redirection joins error output to the pipe, so that messages are found whichever stream
    // the program used.
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    std::size_t n = 0;
    // The output is read to its end before pclose, because closing the pipe earlier would break
    // off a child that is still writing.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not the exit status: on Linux an exit with 2 arrives as 512, and
    // WEXITSTATUS turns it back into 2.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The path goes between single quotes unescaped, so it may hold spaces but no single quote.
std::string Quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// A final line break adds no empty line: "a\nb\n" gives two lines, and an empty text gives none.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The event log's texts, without the time and host stamp.
std::vector<std::string> LogTexts(const std::filesystem::path& file)
{
    std::vector<std::string> texts;
    for (const std::string& line : LinesOf(ReadAll(file))) {
        // The first "] " ends the stamp, so "2026-12-16 10:00:00 [AC30] Palette: Menu: shown"
        // becomes "Palette: Menu: shown". Later brackets stay in the text, and a line without a
        // stamp is kept whole.
        const std::size_t at = line.find("] ");
        texts.push_back(at == std::string::npos ? line : line.substr(at + 2));
    }
    return texts;
}

class TalveroHostTest : public ::testing::Test {
protected:
    CommandRun Play(const std::string& script)
    {
        // The path is the same for each call, so a second Play in a test puts its script in place
        // of the first.
        WriteAll(scratch_ / "test.session", script);
        return PlayFile(scratch_ / "test.session");
    }
    CommandRun PlayFile(const std::filesystem::path& scriptFile)
    {
        return RunCommand(Quoted(TALVERO_HOST) + " --out " + Quoted(Out()) + " " + Quoted(TALVERO_APX) + " " +
                          Quoted(scriptFile));
    }
    std::filesystem::path Out() const { return scratch_ / "out"; }
    // The host puts its AppData under the --out folder, which keeps the log of a test apart from
    // the user's own.
    std::filesystem::path EventLog() const { return Out() / "AppData" / "TALVERO" / "TALVERO One" / "events.log"; }

private:
    // Private, so the tests, which derive from this class, reach the folder only through Out and
    // EventLog.
    ScratchFolder scratch_;
};

TEST_F(TalveroHostTest, TheMainSessionStartsFirstAndStopsLast)
{
    const CommandRun run = PlayFile(std::filesystem::path(TALVERO_SOURCE_DIR) / "sessions" / "main.session");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("event log: " + EventLog().string()));
    EXPECT_EQ(ReadAll(Out() / "event-log.txt"), EventLog().string() + "\n");

    const std::vector<std::string> log = LogTexts(EventLog());
    // Two lines at least, so that the first and the last compared below are different lines.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), "--- TALVERO One started");
    EXPECT_EQ(log.back(), "--- TALVERO One stopped (FreeData)");
    EXPECT_THAT(log, ::testing::Contains("Palette: Menu: shown"));
    EXPECT_THAT(log, ::testing::Contains("Hub: project Quit -> BRV, Core"));
    // The Quit was seen, so the updater does not report its absence.
    EXPECT_THAT(log, ::testing::Not(::testing::Contains(::testing::HasSubstr("without a Quit event"))));

    const std::string calls = ReadAll(Out() / "host-calls.txt");
    // Both registrations stand in one expected text, which also fixes their order and that nothing
    // comes between them.
    EXPECT_THAT(calls, HasSubstr("RegisterMenu(32500, 0, 0, 0) = 0\nRegisterMenu(32501, 0, 12, 0) = 0\n"));
    EXPECT_THAT(calls, HasSubstr("RegisterModelessWindow(0x7FF16D52, handler, 0x3F7, "
                                 "0AEB8D1C-7E91-4295-8797-A2761ECACDBB) = 0\n"));
    EXPECT_THAT(ReadAll(Out() / "transcript.txt"),
                HasSubstr("CheckEnvironment -> 2 (\"TALVERO One\", \"The TALVERO One tools in one palette\", "
                          "version 1.2.0.0)"));
    EXPECT_THAT(ReadAll(Out() / "debug.txt"), HasSubstr("TALVERO One: Menu: shown\n"));
    EXPECT_THAT(ReadAll(Out() / "project.json"), HasSubstr("\"name\": \"Untitled\""));
    EXPECT_TRUE(std::filesystem::exists(Out() / "report.txt"));
}

TEST_F(TalveroHostTest, AFormerTerranelAddOnLoadedByTheHostShowsTheLegacyPageOnTerranelsTab)
{
    ScratchFolder shell;
    // Set before the host starts, because the child process takes its environment over at that
    // moment.
    TestSupport::ScopedEnv shellLog("TALVERO_SHELL_LOG", (shell / "shell.log").string());
    const std::filesystem::path sessions = std::filesystem::path(TALVERO_SOURCE_DIR) / "sessions";
    const CommandRun run = PlayFile(sessions / "legacy.session");
    ASSERT_EQ(run.status, 0) << run.output;

    const std::string found = (sessions / "legacy" / "Archicad" / "Add-Ons" / "TALVERO-Terranel.apx").string();
    const std::vector<std::string> log = LogTexts(EventLog());
    EXPECT_THAT(log, ::testing::Contains("Legacy TRN: found  via Add-Ons folder (file name) at " + found +
                                         "; Test at start: loaded (-2130312813)"));
    EXPECT_THAT(log, ::testing::Contains("Palette: Terranel: paused, its standalone add-on is active"));
    EXPECT_THAT(log, ::testing::Contains("Palette: TRN: Show in Explorer"));
    // The whole file is compared, so a second shell command would fail the test as well.
    EXPECT_EQ(ReadAll(shell / "shell.log"), "explorer.exe /select,\"" + found + "\"\n");
    // The host's answer here is the number the log line above reports in brackets after "loaded".
    EXPECT_THAT(ReadAll(Out() / "host-calls.txt"),
                HasSubstr("TestAddOnCommand(1952998984:2871370117, 'TvOn', 1) = -2130312813\n"));
}

// Sync Project Info through the real add-on: refused while another member
// holds Project Info, then done once it is reserved; the Session Report is in
// report.txt, the new Project Info in project.json and the sync block in the
// settings.
TEST_F(TalveroHostTest, SyncProjectInfoThroughTheAddOn)
{
    const std::string book =
        (std::filesystem::path(TALVERO_SOURCE_DIR) / "tests" / "brevane-sync" / "data" / "sync.xlsx").string();
    // Two syncs in one run. The empty expected Project Name between them shows that the refused
    // one wrote nothing. The two alert answers are given before the second sync, which asks for
    // them while it runs.
    const CommandRun run = Play("project-file /projects/Villa Nova.pln\n"
                                "info Project Details / Project Number = P-100\n"
                                "teamwork other 4\n"
                                "teamwork-user 4 Ada Brandt\n"
                                "sync-project-info " +
                                book +
                                " 0 P-100 Villa\n"
                                "expect-info Project Details / Project Name =\n"
                                "teamwork mine\n"
                                "answer alert Skip\n"
                                "answer alert Keep\n"
                                "sync-project-info " +
                                book + " 0 P-100 Villa\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string report = ReadAll(Out() / "report.txt");
    EXPECT_THAT(report, HasSubstr("Project Info is reserved by Ada Brandt. Reserve Project Info (for example in "
                                  "File > Info > Project Info), then run Sync again. Nothing was changed.\n"));
    // The three escaped bytes are the UTF-8 form of the long dash, U+2014.
    EXPECT_THAT(report, HasSubstr("Project Info sync \xE2\x80\x94 P-100 Villa\n"));
    // The old value is still empty here, which again shows that the first sync left the project
    // alone.
    EXPECT_THAT(report, HasSubstr("   Updated: \"Project Name\" = \"Villa Nova\"  (was \"\")\n"));
    EXPECT_THAT(ReadAll(Out() / "transcript.txt"), HasSubstr("sync-project-info " + book + " 0 P-100 Villa -> 0\n"));
    EXPECT_THAT(ReadAll(Out() / "project.json"), HasSubstr("{\"name\": \"Project Name\", \"value\": \"Villa Nova\"}"));
    const std::string settings = ReadAll(Out() / "AppData" / "TALVERO" / "Brevane" / "settings.json");
    // The expected text includes the line break and the twelve spaces, so it depends on how the
    // settings file is indented.
    EXPECT_THAT(settings, HasSubstr("\"number:P-100\": {\n            \"sync\": {"));
    EXPECT_THAT(settings, HasSubstr("\"column\": \"P-100 Villa\""));
    const std::vector<std::string> log = LogTexts(EventLog());
    EXPECT_THAT(log, ::testing::Contains("BRV: Sync stopped before writing: Project Info is reserved by Ada Brandt."));
}

TEST_F(TalveroHostTest, WithoutQuitTheUpdaterSaysSoBeforeTheLastLine)
{
    // The script ends without a quit, so the add-on is unloaded with no Quit event before it.
    const CommandRun run = Play("menu 32500 1\nwait 50\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> log = LogTexts(EventLog());
    ASSERT_GE(log.size(), 2u);
    // Only the last two lines are compared; the assertion above makes sure that there are two.
    EXPECT_THAT(
        std::vector<std::string>(log.end() - 2, log.end()),
        ElementsAre("Updater: FreeData without a Quit event: nothing swapped", "--- TALVERO One stopped (FreeData)"));
}

TEST_F(TalveroHostTest, FailedInitializeStillEndsWithFreeData)
{
    // The script gives the error in hexadecimal and the log shows it as a signed 32-bit number:
    // 0x81060001 is 2164654081, less 4294967296 gives -2130313215. The doubled backslash before
    // the "n" leaves those two characters in the script line instead of ending it.
    const CommandRun run = Play("fail InstallMenuHandler 0x81060001 32500\n"
                                "start\n"
                                "expect-debug TALVERO One:: Initialize () menu handler failed: -2130313215\\n\n"
                                "menu 32500 1\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string transcript = ReadAll(Out() / "transcript.txt");
    EXPECT_THAT(transcript, HasSubstr("  Initialize -> -2130313215\n"));
    EXPECT_THAT(transcript, HasSubstr("menu 32500 1 -> no handler of that menu\n"));
    EXPECT_THAT(transcript, HasSubstr("unload: FreeData -> 0\n"));
    // The failed menu handler ends Initialize before the palette's window is registered, yet
    // FreeData still runs and writes the last log line.
    EXPECT_THAT(ReadAll(Out() / "host-calls.txt"), ::testing::Not(HasSubstr("RegisterModelessWindow")));
    const std::vector<std::string> log = LogTexts(EventLog());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "--- TALVERO One started");
    EXPECT_EQ(log.back(), "--- TALVERO One stopped (FreeData)");
}

TEST_F(TalveroHostTest, FailedExpectationsAndBadScriptsSetTheExitStatus)
{
    // Three exit statuses are told apart in this test: 0 for a normal end, 1 for an expectation
    // that failed, 2 for a script line that can't be read.
    CommandRun run = Play("expect-log no such line\n");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("FAILED line 1: the event log"));

    // A line that comes is waited for; one that never does fails after the wait.
    run = Play("wait-log 5000 --- TALVERO One started\nwait-log 300 no such line\n");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_THAT(run.output, ::testing::Not(HasSubstr("FAILED line 1")));
    EXPECT_THAT(run.output, HasSubstr("FAILED line 2: the event log"));
    EXPECT_THAT(run.output, HasSubstr("has no line containing \"no such line\" after 300 ms"));

    // The menu command takes two numbers, as in "menu 32500 1" above. With one missing the host
    // reports the line and prints no "played" message.
    run = Play("menu 32500\n");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_THAT(run.output, HasSubstr("line 1: menu: wrong number of arguments"));
    EXPECT_THAT(run.output, ::testing::Not(HasSubstr("talvero-host: played")));

    run = RunCommand(Quoted(TALVERO_HOST) + " --help");
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.output, HasSubstr("handback deliver|drop|refuse"));
}

TEST(AddOnLibraryTest, ExportsOnlyTheTwoTables)
{
    const CommandRun nm = RunCommand("nm -D --defined-only " + Quoted(TALVERO_APX));
    ASSERT_EQ(nm.status, 0) << nm.output;
    std::vector<std::string> names;
    for (const std::string& line : LinesOf(nm.output)) {
        // The name follows the last space. Without a space rfind gives npos, and npos + 1 is 0, so
        // the whole line is taken.
        const std::size_t space = line.rfind(' ');
        names.push_back(line.substr(space + 1));
    }
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("GetExportedFuncAddrs", "SetImportedFuncAddrs"));

    // The host is one object for the whole test process, so what an earlier load left in it has to
    // go first.
    HostSim::ResetHost();
    std::string error;
    std::unique_ptr<HostSim::AddOnLibrary> library = HostSim::AddOnLibrary::Load(TALVERO_APX, &error);
    ASSERT_NE(library, nullptr) << error;
    for (const char* hidden : {"CheckEnvironment", "RegisterInterface", "Initialize", "FreeData"})
        EXPECT_EQ(library->Symbol(hidden), nullptr) << hidden;
    EXPECT_NE(library->Symbol("GetExportedFuncAddrs"), nullptr);
    // The resource module came out of the library's own section.
    EXPECT_EQ(HostSim::TheHost().resources.IndString(32000, 1)->ToUtf8(), "TALVERO One");
    EXPECT_EQ(HostSim::TheHost().addOnFile, std::filesystem::path(TALVERO_APX));
}

TEST(AddOnLibraryTest, RefusesAFileThatIsNoAddOn)
{
    HostSim::ResetHost();
    std::string error;
    // The host program is a real binary but has no resource section, so loading fails there. The
    // empty resources below show that a refused file leaves nothing behind.
    EXPECT_EQ(HostSim::AddOnLibrary::Load(TALVERO_HOST, &error), nullptr);
    EXPECT_THAT(error, HasSubstr("has no section .rsrc"));
    EXPECT_TRUE(HostSim::TheHost().resources.IsEmpty());
}

} // namespace
