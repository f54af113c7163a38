// The administrator step's commands as the system's own cmd.exe runs them
// (Wine's, under Wine), with the system's findstr.exe beside a certutil.exe
// that hashes: folders whose names hold what cmd.exe reads specially, a loaded
// library as the installed copy, a holder that does not share deletion, and
// the files a swap stopped halfway (or after any of its commands) left.
// Exactly one elevated command runs, and nothing a path holds runs as a
// command of its own.
//
// Wine's cmd.exe (8.0) runs both sides of "&&" and "||" whatever the command
// before them did, does not redirect the output of a parenthesised block (its
// output goes to the console, and a "2>&1" after it is read as a command), and
// its dir knows no link attribute (/a:l). There the commands that rest on those
// are skipped (each probe says which); what runs is every name's quoting, the
// system's findstr.exe, the settling of a stopped swap (which rests on "if
// exist" alone) and the single renames, copies and moves the swaps are made
// of, against a loaded library and a holder that does not share deletion.
// Its findstr.exe finds nothing: the hash search is left out there.
#ifdef _WIN32
#include "updates/AdministratorStep.hpp"
#include "updates/InstalledCopies.hpp"

#include "core/DataFolders.hpp"
#include "core/Text.hpp"
#include "platform/Elevation.hpp"
#include "tests/support/AddOnFiles.hpp"
#include "tests/support/AddOnsListing.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Updates::AdminGoBackFolder;
using Updates::AdminInstallFolder;
using Updates::AdministratorPlan;

const std::string kSha = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"; // of "test"

fs::path SystemDirectory()
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    return fs::path(std::wstring(folder, length));
}

std::string Utf8(const fs::path& path)
{
    return Core::WideToUtf8(path);
}

fs::path PathOf(const std::string& utf8)
{
    return Core::Utf8ToPath(utf8);
}

class SystemCmdAdministratorStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The system's findstr.exe and the hashing certutil.exe in one folder:
        // the plan's system folder. cmd.exe is the system's own.
        fs::create_directories(tools_);
        fs::copy_file(SystemDirectory() / "findstr.exe", tools_ / "findstr.exe");
        fs::copy_file(PathOf(TALVERO_CERTUTIL), tools_ / "certutil.exe");
        TestSupport::WriteAll(build_, "test");
    }

    AdministratorPlan Plan() const
    {
        AdministratorPlan plan;
        plan.systemFolder = Utf8(tools_);
        plan.logPath = Utf8(log_);
        return plan;
    }

    AdminInstallFolder Install(const fs::path& folder, const std::string& label = "28") const
    {
        return {label, Utf8(folder), Utf8(build_), kSha, "TALVERO-One 1.1.0.0.retired", {}, {}};
    }

    // Runs cmd.exe elevated (Wine starts it without asking) with `parameters`;
    // exactly one elevated start is recorded.
    static std::string RunCmd(const std::string& parameters)
    {
        Platform::ClearElevationRequests();
        const std::string reason = Updates::RunAdministratorStep(parameters, 60s);
        EXPECT_EQ(Platform::ElevationRequests().size(), 1u);
        return reason;
    }

    // The plan's whole command.
    static std::string Run(const AdministratorPlan& plan)
    {
        const std::string command = Updates::BuildAdministratorCommand(plan);
        EXPECT_FALSE(command.empty()) << Updates::PlanAdministratorStep(plan);
        return RunCmd(command);
    }

    // One folder's commands, in that folder, as the whole command runs them
    // (without the log around them).
    static std::string RunInFolder(const fs::path& folder, const std::string& commands)
    {
        return RunCmd("/d /s /c \"cd /d " + Core::DoubleQuoted(Utf8(folder)) + " && (" + commands + ")\"");
    }

    // Whether this cmd.exe runs "&&" only after success and "||" only after
    // failure.
    bool CmdHonoursConditions()
    {
        const fs::path probe = dir_ / "conditions.txt";
        const std::string to = ">>" + Core::DoubleQuoted(Utf8(probe));
        RunCmd("/d /s /c \"(echo a" + to + " && echo b" + to + " || echo wrong" + to + ") & (dir /b " +
               Core::DoubleQuoted(Utf8(dir_ / "missing")) + " >nul 2>&1 && echo wrong" + to + ")\"");
        const std::string text = TestSupport::ReadAll(probe);
        return text.find('b') != std::string::npos && text.find("wrong") == std::string::npos;
    }

    // Whether this cmd.exe sends a parenthesised block's output to a file.
    bool CmdRedirectsBlocks()
    {
        const fs::path probe = dir_ / "probe.txt";
        RunCmd("/d /s /c \"(echo one & echo two) >>" + Core::DoubleQuoted(Utf8(probe)) + " 2>&1\"");
        return TestSupport::ReadAll(probe).find("two") != std::string::npos;
    }

    std::string Log() const { return TestSupport::ReadAll(log_); }

    // Nothing made by a command a path held: no folder "pwned1" or "pwned2"
    // anywhere in the scratch folder, nor in the step's working folder (the
    // system folder) or this process's current one.
    void ExpectNothingElseRan() const
    {
        const auto check = [](const fs::path& path) {
            const std::string name = Utf8(path.filename());
            EXPECT_TRUE(name != "pwned1" && name != "pwned2") << Utf8(path);
        };
        for (const auto& entry : fs::recursive_directory_iterator(dir_.Path()))
            check(entry.path());
        for (const fs::path& where : {SystemDirectory(), fs::current_path()}) {
            for (const auto& entry : fs::directory_iterator(where))
                check(entry.path());
        }
    }

    // Whether the system's findstr.exe finds a line in what a pipe gives it.
    bool FindstrFinds()
    {
        const fs::path probe = dir_ / "findstr.txt";
        RunCmd("/d /s /c \"echo abc | " + Core::DoubleQuoted(Utf8(tools_ / "findstr.exe")) + " /i /c:\"B\" >" +
               Core::DoubleQuoted(Utf8(probe)) + "\"");
        return TestSupport::ReadAll(probe).find("abc") != std::string::npos;
    }

    TestSupport::ScratchFolder dir_;
    fs::path tools_ = dir_ / PathOf("System (x86) \u00d8st");
    fs::path build_ = dir_ / "b.apx";
    fs::path log_ = dir_ / "as-administrator.log";
};

const std::vector<std::string>& AwkwardNames()
{
    static const std::vector<std::string> names = {
        "Archicad 28",
        "Program Files (x86)",
        "a) (mkdir pwned1) (",
        "x (mkdir pwned2)",
        "semi;colon,comma=equals+plus",
        "at@hash#dollar$tilde~back`tick'quote",
        "[brackets] {braces}",
        "\u00d8st \u00c5sa \u65e5\u672c \u0416",
        std::string(120, 'L'),
    };
    return names;
}

// Every name the plan lets through is one argument to cmd.exe: the build's
// hash is found by the system's findstr.exe (in either case, where it finds
// anything) run from a folder of such a name, a stopped swap is settled in exactly that folder, and a name
// that would be a command if unquoted runs nothing.
TEST_F(SystemCmdAdministratorStep, FoldersWithAwkwardNamesAreOneArgumentAndRunNothingTheyHold)
{
    // Wine's findstr.exe (8.0) finds nothing, in a pipe or in a file.
    const bool findstrFinds = FindstrFinds();
    if (!findstrFinds)
        std::printf("note: this findstr.exe finds nothing; the hash search is left out\n");
    for (const std::string& name : AwkwardNames()) {
        SCOPED_TRACE(name);
        const fs::path a28 = dir_ / PathOf(name) / "28";
        fs::create_directories(a28);
        TestSupport::WriteAll(a28 / "TALVERO-One.new", "test");
        TestSupport::WriteAll(a28 / "TALVERO-One 1.1.0.0.retired", "old");
        AdministratorPlan plan = Plan();
        plan.installFolders.push_back(Install(a28));
        ASSERT_EQ(Updates::PlanAdministratorStep(plan), "");
        const std::string hash = Core::DoubleQuoted(plan.systemFolder + "\\certutil.exe") +
                                 " -hashfile TALVERO-One.new SHA256 | " +
                                 Core::DoubleQuoted(plan.systemFolder + "\\findstr.exe") + " /i /c:";
        std::string upper = kSha;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string& wanted : {kSha, upper, std::string(64, '0')}) {
            if (!findstrFinds)
                break;
            fs::remove(a28 / "found.txt");
            EXPECT_EQ(RunInFolder(a28, hash + Core::DoubleQuoted(wanted) + " >found.txt"), "");
            const bool found = TestSupport::ReadAll(a28 / "found.txt").find(kSha) != std::string::npos;
            EXPECT_EQ(found, wanted != std::string(64, '0')) << wanted;
        }
        fs::remove(a28 / "found.txt");
        EXPECT_EQ(RunInFolder(a28, Updates::LeftoverCommands({"TALVERO-One.new", true, false, false}, "[28] ") +
                                       Updates::DeleteIfExistsCommand("TALVERO-One 1.1.0.0.retired")),
                  "");
        EXPECT_EQ(TestSupport::ReadAll(a28 / "TALVERO-One.apx"), "test");
        EXPECT_EQ(TestSupport::EntryNames(a28), std::set<std::string>{"TALVERO-One.apx"});
        ExpectNothingElseRan();
    }
}

// The swaps of an install and of a Go Back in such folders, where cmd.exe
// keeps to its conditions.
TEST_F(SystemCmdAdministratorStep, SwapsWorkInFoldersWithAwkwardNames)
{
    if (!CmdHonoursConditions())
        GTEST_SKIP() << "this cmd.exe runs both sides of && and || (Wine's)";
    for (const std::string& name : AwkwardNames()) {
        SCOPED_TRACE(name);
        const fs::path a28 = dir_ / PathOf(name) / "28";
        const fs::path a27 = dir_ / PathOf(name) / "27";
        fs::create_directories(a28);
        fs::create_directories(a27);
        TestSupport::WriteAll(a28 / "TALVERO-One.apx", "old");
        TestSupport::WriteAll(a28 / "TALVERO-One.new", "test");
        TestSupport::WriteAll(a27 / "TALVERO-One.apx", "1.2");
        TestSupport::WriteAll(a27 / "TALVERO-One 1.1.0.0.retired", "1.1");
        EXPECT_EQ(RunInFolder(a28, Updates::SwapCommands("TALVERO-One 1.1.0.0.retired", "TALVERO-One.new")), "");
        EXPECT_EQ(TestSupport::ReadAll(a28 / "TALVERO-One.apx"), "test");
        EXPECT_EQ(TestSupport::ReadAll(a28 / "TALVERO-One 1.1.0.0.retired"), "old");
        EXPECT_EQ(TestSupport::EntryNames(a28).size(), 2u);
        const AdminGoBackFolder back{"27", Utf8(a27), "TALVERO-One 1.2.0.0.retired", "TALVERO-One 1.1.0.0.retired", {}};
        EXPECT_EQ(RunInFolder(a27, Updates::GoBackFolderCommands(back)), "");
        EXPECT_EQ(TestSupport::ReadAll(a27 / "TALVERO-One.apx"), "1.1");
        EXPECT_EQ(TestSupport::ReadAll(a27 / "TALVERO-One 1.2.0.0.retired"), "1.2");
        EXPECT_EQ(TestSupport::EntryNames(a27).size(), 2u);
        ExpectNothingElseRan();
    }
}

// The whole command, logged folder by folder, where cmd.exe can run it.
TEST_F(SystemCmdAdministratorStep, TheWholeCommandChangesFoldersWithAwkwardNames)
{
    if (!CmdHonoursConditions() || !CmdRedirectsBlocks())
        GTEST_SKIP() << "this cmd.exe runs both sides of && and || and does not redirect a parenthesised block's "
                        "output (Wine's)";
    for (const std::string& name : AwkwardNames()) {
        SCOPED_TRACE(name);
        const fs::path a28 = dir_ / PathOf(name) / "28";
        const fs::path a27 = dir_ / PathOf(name) / "27";
        fs::create_directories(a28);
        fs::create_directories(a27);
        TestSupport::WriteAll(a28 / "TALVERO-One.apx", "old");
        TestSupport::WriteAll(a27 / "TALVERO-One.apx", "1.2");
        TestSupport::WriteAll(a27 / "TALVERO-One 1.1.0.0.retired", "1.1");
        AdministratorPlan plan = Plan();
        plan.installFolders.push_back(Install(a28));
        plan.goBackFolders.push_back(
            {"27", Utf8(a27), "TALVERO-One 1.2.0.0.retired", "TALVERO-One 1.1.0.0.retired", {}});
        EXPECT_EQ(Run(plan), "");
        EXPECT_EQ(TestSupport::ReadAll(a28 / "TALVERO-One.apx"), "test") << Log();
        EXPECT_EQ(TestSupport::ReadAll(a28 / "TALVERO-One 1.1.0.0.retired"), "old");
        EXPECT_FALSE(fs::exists(a28 / "TALVERO-One.new"));
        EXPECT_EQ(TestSupport::ReadAll(a27 / "TALVERO-One.apx"), "1.1") << Log();
        EXPECT_EQ(TestSupport::ReadAll(a27 / "TALVERO-One 1.2.0.0.retired"), "1.2");
        const std::string log = Log();
        for (const char* line : {"TALVERO One: as administrator", "[28] hash ok", "[28] swap tried", "[28] end",
                                 "[27] go back start", "[27] swap tried", "[27] end", "TALVERO One: done"})
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        EXPECT_EQ(log.find("NOT"), std::string::npos) << log;
        ExpectNothingElseRan();
    }
}

// The build's check before the swap: where this cmd.exe's dir knows the link
// attribute, the regular file is installed; where it does not (Wine's), the
// check fails and the folder is left exactly as it was. Never in between.
TEST_F(SystemCmdAdministratorStep, TheBuildIsInstalledOnlyAfterItsCheck)
{
    const fs::path a28 = dir_ / "Add-Ons (x86)";
    fs::create_directories(a28);
    TestSupport::WriteAll(a28 / "TALVERO-One.apx", "old");
    if (!CmdHonoursConditions())
        GTEST_SKIP() << "this cmd.exe runs both sides of && and || (Wine's)";
    TestSupport::WriteAll(dir_ / "regular", "x");
    RunCmd("/d /s /c \"dir /b /a:-d-l " + Core::DoubleQuoted(Utf8(dir_ / "regular")) + " >" +
           Core::DoubleQuoted(Utf8(dir_ / "knows-links.txt")) + " 2>nul\"");
    const bool knowsLinks = TestSupport::ReadAll(dir_ / "knows-links.txt").find("regular") != std::string::npos;
    EXPECT_EQ(RunInFolder(a28, Updates::InstallFolderCommands(Install(a28), Utf8(tools_))), "");
    if (knowsLinks) {
        EXPECT_EQ(TestSupport::ReadAll(a28 / "TALVERO-One.apx"), "test");
        EXPECT_EQ(TestSupport::ReadAll(a28 / "TALVERO-One 1.1.0.0.retired"), "old");
    } else {
        EXPECT_EQ(TestSupport::ReadAll(a28 / "TALVERO-One.apx"), "old");
        EXPECT_EQ(TestSupport::EntryNames(a28).size(), 1u) << "no new copy, no retired copy, no record";
    }
}

// What cmd.exe reads even between double quotes (a variable, a delayed
// variable, an end of the quotes) or outside them (the operators) never
// reaches it: the plan is refused and no command starts.
TEST_F(SystemCmdAdministratorStep, NamesCmdWouldReadAreRefusedBeforeAnythingStarts)
{
    for (const char* name :
         {"100% (%SystemRoot%)", "caret^", "and & mkdir pwned", "pipe | mkdir pwned", "bang!x!", "less<", "more>"}) {
        SCOPED_TRACE(name);
        AdministratorPlan plan = Plan();
        plan.installFolders.push_back(Install(dir_ / "ok"));
        plan.installFolders[0].folder += std::string("\\") + name;
        EXPECT_EQ(Updates::PlanAdministratorStep(plan),
                  "the Add-Ons folder of 28 has a character the administrator step can\u2019t use");
        EXPECT_EQ(Updates::BuildAdministratorCommand(plan), "");
        plan.installFolders[0].folder = Utf8(dir_ / "ok");
        plan.logPath = Utf8(dir_.Path()) + "\\" + name + ".log";
        EXPECT_EQ(Updates::PlanAdministratorStep(plan),
                  "your user folder has a character the administrator step can\u2019t use");
    }
    Platform::ClearElevationRequests();
    EXPECT_EQ(Updates::RunAdministratorStep(Updates::BuildAdministratorCommand({}), 5s),
              "the administrator step could not be prepared");
    EXPECT_TRUE(Platform::ElevationRequests().empty());
    ExpectNothingElseRan();
}

// A folder cmd.exe can't enter (missing, or a file) adds its own line; the
// folder beside it is still installed.
TEST_F(SystemCmdAdministratorStep, AFolderCmdCantEnterStandsAlone)
{
    if (!CmdHonoursConditions() || !CmdRedirectsBlocks())
        GTEST_SKIP() << "this cmd.exe runs both sides of && and || and does not redirect a parenthesised block's "
                        "output (Wine's)";
    const fs::path good = dir_ / "good";
    fs::create_directories(good);
    TestSupport::WriteAll(good / "TALVERO-One.apx", "old");
    TestSupport::WriteAll(dir_ / "a file", "x");
    AdministratorPlan plan = Plan();
    plan.installFolders.push_back(Install(dir_ / "missing", "27"));
    plan.installFolders.push_back(Install(dir_ / "a file", "26"));
    plan.installFolders.push_back(Install(good, "28"));
    EXPECT_EQ(Run(plan), "");
    const std::string log = Log();
    EXPECT_NE(log.find("[27] folder not reached"), std::string::npos) << log;
    EXPECT_NE(log.find("[26] folder not reached"), std::string::npos) << log;
    EXPECT_NE(log.find("[28] swap tried"), std::string::npos) << log;
    EXPECT_NE(log.find("TALVERO One: done"), std::string::npos) << log;
    EXPECT_EQ(TestSupport::ReadAll(good / "TALVERO-One.apx"), "test");
    EXPECT_EQ(TestSupport::ReadAll(dir_ / "a file"), "x");
}

// The installed copy loaded as a library (the host holds it so): cmd.exe's
// move can't replace it, but ren can rename it aside and the new copy in, so
// the swap takes its two renames; the module stays loaded under its retired
// name.
TEST_F(SystemCmdAdministratorStep, ALoadedInstalledCopyIsRenamedAsideNotReplaced)
{
    const fs::path a28 = dir_ / "Add-Ons";
    fs::create_directories(a28);
    fs::copy_file(PathOf(TALVERO_LOADED_DLL), a28 / "TALVERO-One.apx");
    const std::string loadedBytes = TestSupport::ReadAll(a28 / "TALVERO-One.apx");
    const HMODULE module = ::LoadLibraryW((a28 / "TALVERO-One.apx").c_str());
    ASSERT_NE(module, nullptr);
    TestSupport::WriteAll(a28 / "TALVERO-One.new", "test");
    EXPECT_EQ(RunInFolder(a28, "move /y TALVERO-One.new TALVERO-One.apx"), "");
    EXPECT_EQ(TestSupport::ReadAll(a28 / "TALVERO-One.apx"), loadedBytes) << "a loaded module is not replaced";
    EXPECT_EQ(TestSupport::ReadAll(a28 / "TALVERO-One.new"), "test");
    if (CmdHonoursConditions()) {
        EXPECT_EQ(RunInFolder(a28, Updates::SwapCommands("TALVERO-One 1.1.0.0.retired", "TALVERO-One.new")), "");
    } else {
        EXPECT_EQ(RunInFolder(a28, "ren TALVERO-One.apx \"TALVERO-One 1.1.0.0.retired\" & ren TALVERO-One.new "
                                   "TALVERO-One.apx"),
                  "");
    }
    EXPECT_EQ(TestSupport::ReadAll(a28 / "TALVERO-One.apx"), "test");
    EXPECT_EQ(TestSupport::ReadAll(a28 / "TALVERO-One 1.1.0.0.retired"), loadedBytes);
    EXPECT_EQ(TestSupport::EntryNames(a28).size(), 2u) << "no new copy, no record";
    using Answer = int (*)();
    const auto answer =
        reinterpret_cast<Answer>(reinterpret_cast<void*>(::GetProcAddress(module, "TalveroLoadedAnswer")));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(RunInFolder(a28, "del /f /q \"TALVERO-One 1.1.0.0.retired\""), "");
    EXPECT_TRUE(fs::exists(a28 / "TALVERO-One 1.1.0.0.retired")) << "a loaded module is not deleted";
    ::FreeLibrary(module);
}

// The installed copy held open by a process that does not share deletion:
// cmd.exe can copy it, but neither move over it nor rename it, so the swap is
// not done and the folder keeps it, with the new copy beside it (the folder's
// commands remove that after) and no record.
TEST_F(SystemCmdAdministratorStep, AnInstalledCopyHeldWithoutShareDeleteStaysInstalled)
{
    const fs::path a28 = dir_ / "Add-Ons";
    fs::create_directories(a28);
    TestSupport::WriteAll(a28 / "TALVERO-One.apx", "old");
    TestSupport::WriteAll(a28 / "TALVERO-One.new", "test");
    const HANDLE holder = ::CreateFileW((a28 / "TALVERO-One.apx").c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(RunInFolder(a28, "copy /b /y TALVERO-One.apx kept.txt & move /y TALVERO-One.new TALVERO-One.apx & "
                               "ren TALVERO-One.apx renamed.txt"),
              "");
    EXPECT_EQ(TestSupport::ReadAll(a28 / "kept.txt"), "old");
    EXPECT_EQ(TestSupport::ReadAll(a28 / "TALVERO-One.apx"), "old");
    EXPECT_FALSE(fs::exists(a28 / "renamed.txt"));
    fs::remove(a28 / "kept.txt");
    if (CmdHonoursConditions()) {
        EXPECT_EQ(RunInFolder(a28, Updates::SwapCommands("TALVERO-One 1.1.0.0.retired", "TALVERO-One.new")), "");
    }
    ::CloseHandle(holder);
    EXPECT_EQ(TestSupport::ReadAll(a28 / "TALVERO-One.apx"), "old");
    EXPECT_EQ(TestSupport::ReadAll(a28 / "TALVERO-One.new"), "test");
    EXPECT_EQ(TestSupport::EntryNames(a28).size(), 2u) << "no retired copy, no record";
}

// The files a swap stopped halfway left (the installed copy renamed away, the
// record beside the others): the next step settles them first, as the
// installer's job finds them.
TEST_F(SystemCmdAdministratorStep, TheNextStepSettlesWhatAStoppedSwapLeft)
{
    struct Case {
        const char* why;
        std::vector<std::pair<std::string, std::string>> files; // name, bytes
        Updates::AdminLeftover leftover;
        std::string installed; // the installed copy's bytes afterwards
        std::vector<std::string> gone;
    };
    const Case cases[] = {
        {"stopped after the installed copy was renamed away",
         {{"TALVERO-One.new", "new"}, {"TALVERO-One 1.1.0.0.retired", "old"}, {"TALVERO-One.swap", "rec"}},
         {"TALVERO-One.new", true, false, true},
         "new",
         {"TALVERO-One.new", "TALVERO-One.swap"}},
        {"a Go Back stopped the same way",
         {{"TALVERO-One 1.4.0.0.retired", "1.4"}, {"TALVERO-One 1.1.0.0.retired", "1.1"}, {"TALVERO-One.swap", "r"}},
         {"TALVERO-One 1.4.0.0.retired", true, false, true},
         "1.4",
         {"TALVERO-One 1.4.0.0.retired", "TALVERO-One.swap"}},
        {"stopped before the first rename",
         {{"TALVERO-One.apx", "old"}, {"TALVERO-One.new", "new"}},
         {"", false, true, true},
         "old",
         {"TALVERO-One.new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const fs::path a28 = dir_ / "Add Ons (x86)";
        fs::remove_all(a28);
        fs::create_directories(a28);
        for (const auto& [name, bytes] : c.files)
            TestSupport::WriteAll(a28 / name, bytes);
        EXPECT_EQ(RunInFolder(a28, Updates::LeftoverCommands(c.leftover, "[28] ") + "echo settled>settled.txt"), "");
        EXPECT_TRUE(fs::exists(a28 / "settled.txt"));
        EXPECT_EQ(TestSupport::ReadAll(a28 / "TALVERO-One.apx"), c.installed);
        for (const std::string& name : c.gone)
            EXPECT_FALSE(fs::exists(a28 / name)) << name << "\n" << Log();
    }
}

// The commands of a chain joined by " & " outside parentheses and quotes.
std::vector<std::string> ChainedCommands(const std::string& chain)
{
    std::vector<std::string> commands(1);
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const char c = chain[i];
        quoted = c == '"' ? !quoted : quoted;
        if (!quoted)
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (!quoted && depth == 0 && chain.compare(i, 3, " & ") == 0) {
            commands.emplace_back();
            i += 2;
        } else {
            commands.back() += c;
        }
    }
    return commands;
}

// A swap whose installed copy can't be replaced (its two renames, the record
// beside them) stopped after each of its commands, each run by this system's
// cmd.exe: the folder the stop leaves, and the next step's settling of what the
// installer's job finds there, which leaves the installed copy and nothing of
// the swap beside it. The swap's other commands (the copy, and the move whose
// refusal leads here) come before; the rest of the next step is its swap again.
TEST_F(SystemCmdAdministratorStep, ARefusedSwapStoppedAfterEachCommandIsSettledByTheNextStep)
{
    struct Case {
        bool install; // else Go Back
        std::size_t stopAfter;
        std::string afterStop;
        std::string settled;
    };
    const Case cases[] = {
        // Installing 1.3.0.0 over 1.2.0.0, kept as retired by the copy before.
        {true, 0, "apx 1.2.0.0 | new 1.3.0.0 | retired 1.2.0.0", "apx 1.2.0.0 | retired 1.2.0.0"},
        {true, 1, "apx 1.2.0.0 | new 1.3.0.0", "apx 1.2.0.0"},
        {true, 2, "apx 1.2.0.0 | new 1.3.0.0 | record", "apx 1.2.0.0"},
        {true, 3, "new 1.3.0.0 | record | retired 1.2.0.0", "apx 1.3.0.0 | retired 1.2.0.0"},
        {true, 4, "apx 1.3.0.0 | record | retired 1.2.0.0", "apx 1.3.0.0 | retired 1.2.0.0"},
        {true, 5, "apx 1.3.0.0 | record | retired 1.2.0.0", "apx 1.3.0.0 | retired 1.2.0.0"},
        {true, 6, "apx 1.3.0.0 | retired 1.2.0.0", "apx 1.3.0.0 | retired 1.2.0.0"},
        // Going back from 1.3.0.0 to 1.1.0.0.
        {false, 0, "apx 1.3.0.0 | retired 1.1.0.0 | retired 1.3.0.0",
         "apx 1.3.0.0 | retired 1.1.0.0 | retired 1.3.0.0"},
        {false, 1, "apx 1.3.0.0 | retired 1.1.0.0", "apx 1.3.0.0 | retired 1.1.0.0"},
        {false, 2, "apx 1.3.0.0 | record | retired 1.1.0.0", "apx 1.3.0.0 | retired 1.1.0.0"},
        {false, 3, "record | retired 1.1.0.0 | retired 1.3.0.0", "apx 1.3.0.0 | retired 1.1.0.0"},
        {false, 4, "apx 1.1.0.0 | record | retired 1.3.0.0", "apx 1.1.0.0 | retired 1.3.0.0"},
        {false, 5, "apx 1.1.0.0 | record | retired 1.3.0.0", "apx 1.1.0.0 | retired 1.3.0.0"},
        {false, 6, "apx 1.1.0.0 | retired 1.3.0.0", "apx 1.1.0.0 | retired 1.3.0.0"},
    };
    const fs::path a28 = dir_ / "Add Ons (x86)";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.install ? "install" : "go back") + " stopped after command " +
                     std::to_string(c.stopAfter));
        fs::remove_all(a28);
        fs::create_directories(a28);
        const std::string current = c.install ? "1.2.0.0" : "1.3.0.0";
        const std::string retired = "TALVERO-One " + current + ".retired";
        TestSupport::WriteAll(a28 / "TALVERO-One.apx", TestSupport::AddOnBytes(current));
        TestSupport::WriteAll(a28 / PathOf(retired), TestSupport::AddOnBytes(current));
        const std::string incoming = c.install ? "TALVERO-One.new" : "TALVERO-One 1.1.0.0.retired";
        TestSupport::WriteAll(a28 / PathOf(incoming), TestSupport::AddOnBytes(c.install ? "1.3.0.0" : "1.1.0.0"));

        const std::string swap = Updates::SwapCommands(retired, c.install ? incoming : Core::DoubleQuoted(incoming));
        const std::size_t refused = swap.find(" || (");
        ASSERT_NE(refused, std::string::npos) << swap;
        const std::vector<std::string> commands = ChainedCommands(swap.substr(refused + 5, swap.size() - refused - 7));
        ASSERT_EQ(commands.size(), 6u) << swap;
        std::string ran;
        for (std::size_t i = 0; i < c.stopAfter; ++i)
            ran += (ran.empty() ? "" : " & ") + commands[i];
        if (!ran.empty()) {
            EXPECT_EQ(RunInFolder(a28, ran), "");
        }
        EXPECT_EQ(TestSupport::AddOnsListing(a28), c.afterStop) << ran;

        const Updates::SwapLeftover found = Updates::FindSwapLeftover(a28);
        const Updates::AdminLeftover leftover{found.putBack, found.removeRecord, found.removeNew, false};
        EXPECT_EQ(RunInFolder(a28, Updates::LeftoverCommands(leftover, "[28] ") + "echo settled>settled.txt"), "");
        ASSERT_TRUE(fs::exists(a28 / "settled.txt"));
        fs::remove(a28 / "settled.txt");
        EXPECT_EQ(TestSupport::AddOnsListing(a28), c.settled);
    }
}

// The system folder goes into the command as UTF-8, whatever the system's
// narrow code page can hold.
TEST(AdministratorSystemFolder, IsUtf8BeyondTheCodePage)
{
    TestSupport::ScratchFolder dir;
    const fs::path root = dir / PathOf("Windows \u00d8st \u65e5\u672c");
    fs::create_directories(root / "System32");
    const TestSupport::ScopedSystemFolder system(root / "System32");
    EXPECT_EQ(Updates::AdministratorSystemFolder(), Utf8(root / "System32"));
}

} // namespace
#endif
