/*
 * Takes the one step that needs administrator rights through its stages: a plan of Add-Ons folders
 * is checked, turned into a single cmd.exe command and run behind the Windows prompt.
 * PlanAdministratorStep and RunAdministratorStep return the reason for a failure, or an empty text
 * when all went well. BuildAdministratorCommand is the other way round: its empty text means that
 * the plan was refused.
 */
#include "updates/AdministratorStep.hpp"
#include "platform/Elevation.hpp"

#include "tests/support/ScratchFolder.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TestSupport::ScopedEnv;
using Updates::AdminGoBackFolder;
using Updates::AdminInstallFolder;
using Updates::AdministratorPlan;

// The run below writes exactly these four bytes, with no line end, as the build to install. Change
// that content and this hash must follow, or the step logs a mismatch and leaves the installed
// copy alone.
const std::string kSha = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"; // of "test"

// A plan that passes, with an install in 28 and a Go Back in 27, for the tests to spoil one part
// at a time. The rows are filled by position, so their order must match the fields of their types.
AdministratorPlan OnePlan()
{
    AdministratorPlan plan;
    plan.systemFolder = "C:\\Windows\\System32";
    plan.logPath = "C:\\Users\\Åsa\\AppData\\Roaming\\TALVERO\\as-administrator.log";
    plan.installFolders.push_back({"28",
                                   "C:\\Program Files\\Archicad 28\\Add-Ons",
                                   "C:\\cache\\b.apx",
                                   kSha,
                                   "TALVERO-One 1.1.0.0.retired",
                                   {"TALVERO-One 1.0.0.0.retired"},
                                   {}});
    plan.goBackFolders.push_back({"27",
                                  "C:\\Program Files\\Archicad 27\\Add-Ons",
                                  "TALVERO-One 1.2.0.0.retired",
                                  "TALVERO-One 1.1.0.0.retired",
                                  {}});
    return plan;
}

TEST(AdministratorStep, PlansThatCantRunAreRefusedWithTheirReason)
{
    struct Case {
        const char* why;
        std::function<void(AdministratorPlan&)> change;
        std::string reason;
    };
    const std::string userFolder = "your user folder has a character the administrator step can\u2019t use";
    // Each row spoils one thing in a plan that passes. The paths end up inside quotes in a cmd.exe
    // line, where a quote ends the text, % can expand a variable and a line break cuts the
    // command, so such paths are refused, not escaped.
    const Case cases[] = {
        {"no folders", [](AdministratorPlan& p) { p.installFolders.clear(), p.goBackFolders.clear(); },
         "nothing to do"},
        {"no system folder", [](AdministratorPlan& p) { p.systemFolder.clear(); },
         "Windows\u2019 system folder is unknown"},
        {"log with %", [](AdministratorPlan& p) { p.logPath += "%TEMP%"; }, userFolder},
        {"nine-letter label", [](AdministratorPlan& p) { p.installFolders[0].label = "123456789"; },
         "a folder has no usable label"},
        {"label with a hyphen", [](AdministratorPlan& p) { p.goBackFolders[0].label = "2-7"; },
         "a folder has no usable label"},
        {"folder ends in \\", [](AdministratorPlan& p) { p.installFolders[0].folder += "\\"; },
         "the Add-Ons folder of 28 has a character the administrator step can\u2019t use"},
        {"folder with !", [](AdministratorPlan& p) { p.goBackFolders[0].folder += "!"; },
         "the Add-Ons folder of 27 has a character the administrator step can\u2019t use"},
        {"folder with &", [](AdministratorPlan& p) { p.installFolders[0].folder += "&x"; },
         "the Add-Ons folder of 28 has a character the administrator step can\u2019t use"},
        {"folder with a quote", [](AdministratorPlan& p) { p.installFolders[0].folder += "\" & del x"; },
         "the Add-Ons folder of 28 has a character the administrator step can\u2019t use"},
        {"build path with a line break", [](AdministratorPlan& p) { p.installFolders[0].buildPath += "\nx"; },
         userFolder},
        {"short hash", [](AdministratorPlan& p) { p.installFolders[0].binarySha256.pop_back(); },
         "the release names no usable SHA-256 for 28"},
        {"installed name", [](AdministratorPlan& p) { p.installFolders[0].installedRetiredName = "old.apx"; },
         "the version installed in 28 can\u2019t be read"},
        {"name to delete is the installed one",
         [](AdministratorPlan& p) {
             // The installed copy is about to be kept under this name, so the list of older copies
             // to delete may not hold it.
             p.installFolders[0].retiredNamesToDelete = {p.installFolders[0].installedRetiredName};
         },
         "an older copy in 28 has an unexpected name"},
        {"go back to itself",
         [](AdministratorPlan& p) { p.goBackFolders[0].backRetiredName = p.goBackFolders[0].currentRetiredName; },
         "the versions to swap in 27 can\u2019t be read"},
    };
    EXPECT_EQ(Updates::PlanAdministratorStep(OnePlan()), "");
    for (const Case& c : cases) {
        AdministratorPlan plan = OnePlan();
        c.change(plan);
        EXPECT_EQ(Updates::PlanAdministratorStep(plan), c.reason) << c.why;
        // A refused plan yields no command either, so a caller that skips the check has nothing to
        // run.
        EXPECT_EQ(Updates::BuildAdministratorCommand(plan), "") << c.why;
    }
    // Upper-case hexadecimal and letters beyond ASCII are fine.
    AdministratorPlan plan = OnePlan();
    for (char& c : plan.installFolders[0].binarySha256)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    plan.installFolders[0].folder = "D:\\Programme\\Archicad 28 Øst\\Add-Ons";
    EXPECT_EQ(Updates::PlanAdministratorStep(plan), "");
}

TEST(AdministratorStep, TheCommandMayHoldEightThousandBytesWithItsMargin)
{
    AdministratorPlan plan = OnePlan();
    plan.goBackFolders.clear();
    const std::string frameEnd = " & echo TALVERO One: done >>\"" + plan.logPath + "\"\"";
    // Holds only while the plan passes: a refused plan gives an empty command, and the unsigned
    // subtraction would wrap round to a huge number. That is why the check after the last x asks
    // PlanAdministratorStep instead.
    const auto bodyLength = [&] {
        return Updates::BuildAdministratorCommand(plan).size() - std::string("/d /s /c \"").size() - frameEnd.size();
    };
    // The folder stands once in the command, so each x adds one byte. The body grows to 7968,
    // which with the margin of 32 makes exactly 8000 and still passes; one more x makes 8001 and
    // is refused.
    plan.installFolders[0].folder += std::string(8000 - 32 - bodyLength(), 'x');
    EXPECT_EQ(bodyLength() + 32, 8000u);
    EXPECT_EQ(Updates::PlanAdministratorStep(plan), "");
    plan.installFolders[0].folder += "x";
    EXPECT_EQ(Updates::PlanAdministratorStep(plan), "too many Archicads for one administrator step");
}

TEST(AdministratorStep, AFreshInstallSwapsWithoutARetiredName)
{
    // With no installed copy there is nothing to retire, so the swap is a single rename, skipped
    // if a TALVERO-One.apx is there after all.
    EXPECT_EQ(Updates::SwapCommands("", "TALVERO-One.new"),
              "(if not exist TALVERO-One.apx ren TALVERO-One.new TALVERO-One.apx)");
    AdministratorPlan plan;
    plan.systemFolder = "C:\\W\\S";
    plan.logPath = "C:\\L\\a.log";
    plan.installFolders.push_back({"29", "C:\\A", "C:\\b.apx", kSha, "", {}, {}});
    // The order in this text matters. The build is copied to TALVERO-One.new, and that copy, not
    // the source, is tested as a regular file, hashed and renamed, so what was checked is what
    // gets installed. A .new file left after the rename means the swap failed, which is logged
    // before the file is deleted. With /s, cmd.exe strips just the outer quotes, so the inner ones
    // survive.
    EXPECT_EQ(
        Updates::BuildAdministratorCommand(plan),
        "/d /s /c \"echo TALVERO One: as administrator >\"C:\\L\\a.log\" & (cd /d \"C:\\A\" && (echo [29] start & "
        "(if exist TALVERO-One.new del /f /q TALVERO-One.new) & copy /l /b /y \"C:\\b.apx\" TALVERO-One.new & "
        "(dir /b /a:-d-l TALVERO-One.new >nul 2>&1 && (\"C:\\W\\S\\certutil.exe\" -hashfile TALVERO-One.new SHA256 | "
        "\"C:\\W\\S\\findstr.exe\" /i /c:\"" +
            kSha +
            "\" >nul && (echo [29] hash ok & \"C:\\W\\S\\certutil.exe\" -hashfile TALVERO-One.new SHA256 & (if not "
            "exist TALVERO-One.apx ren TALVERO-One.new TALVERO-One.apx) & (if exist TALVERO-One.new echo [29] swap NOT "
            "done) & echo [29] swap tried) || echo [29] hash MISMATCH) || echo [29] build NOT a regular file) & (if "
            "exist TALVERO-One.new del /f /q TALVERO-One.new) & echo [29] end) >>\"C:\\L\\a.log\" 2>&1 || echo [29] "
            "folder not reached >>\"C:\\L\\a.log\") & echo TALVERO One: done >>\"C:\\L\\a.log\"\"");
}

// Reads as binary so that no line end is changed. A file that can't be opened gives an empty text,
// not an error, so a missing file shows up as a failed comparison.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The step as the installer runs it, through the stand-in system folder's
// cmd.exe, certutil.exe and findstr.exe, with the user's answer to the prompt.
TEST(AdministratorStep, RunsElevatedOnlyWithConsentAndWithinItsTime)
{
#ifdef _WIN32
    GTEST_SKIP() << "plays the user's answers to the prompt through this build's stand-ins; on Windows the system "
                    "asks (Wine asks nothing), and the step runs the system's own cmd.exe in "
                    "SystemCmdAdministratorStepTest";
#endif
    TestSupport::ScratchFolder dir;
    ScopedEnv root("SystemRoot", TalveroTest::SystemRoot());
    const fs::path a28 = dir / "AC28";
    const fs::path a27 = dir / "AC27";
    fs::create_directories(a28);
    fs::create_directories(a27);
    std::ofstream(dir / "b.apx") << "test";
    std::ofstream(a28 / "TALVERO-One.apx") << "old";
    std::ofstream(a28 / "TALVERO-One 1.0.0.0.retired") << "older";
    std::ofstream(a27 / "TALVERO-One.apx") << "1.2";
    std::ofstream(a27 / "TALVERO-One 1.1.0.0.retired") << "1.1";
    AdministratorPlan plan;
    plan.systemFolder = Updates::AdministratorSystemFolder();
    plan.logPath = (dir / "as-administrator.log").string();
    // In 28, "old" should end up as 1.1.0.0.retired, "older" should be deleted and "test" should
    // become the installed add-on.
    plan.installFolders.push_back({"28",
                                   a28.string(),
                                   (dir / "b.apx").string(),
                                   kSha,
                                   "TALVERO-One 1.1.0.0.retired",
                                   {"TALVERO-One 1.0.0.0.retired"},
                                   {}});
    plan.goBackFolders.push_back(
        {"27", a27.string(), "TALVERO-One 1.2.0.0.retired", "TALVERO-One 1.1.0.0.retired", {}});
    const std::string command = Updates::BuildAdministratorCommand(plan);
    ASSERT_FALSE(command.empty());
    {
        // A refusal must leave no trace: the installed copy is unchanged, and even the log, which
        // the command's first echo would create, is missing.
        ScopedEnv answer("TALVERO_ELEVATION", "no");
        EXPECT_EQ(Updates::RunAdministratorStep(command, 20s), "the administrator prompt was cancelled");
        EXPECT_EQ(ReadAll(a28 / "TALVERO-One.apx"), "old");
        EXPECT_FALSE(fs::exists(plan.logPath));
    }
    {
        ScopedEnv answer("TALVERO_ELEVATION", "never");
        EXPECT_EQ(Updates::RunAdministratorStep(command, 50ms), "the administrator step did not end in time");
    }
    {
        ScopedEnv answer("TALVERO_ELEVATION", "error:1223");
        EXPECT_EQ(Updates::RunAdministratorStep(command, 1s), "the administrator prompt could not open (1223)");
    }
    ScopedEnv answer("TALVERO_ELEVATION", "yes");
    // The runs above may have left requests behind, so the list is emptied first; the count of one
    // then shows that a single prompt covers both folders.
    Platform::ClearElevationRequests();
    EXPECT_EQ(Updates::RunAdministratorStep(command, 20s), "");
    ASSERT_EQ(Platform::ElevationRequests().size(), 1u);
    EXPECT_EQ(ReadAll(a28 / "TALVERO-One.apx"), "test");
    EXPECT_EQ(ReadAll(a28 / "TALVERO-One 1.1.0.0.retired"), "old");
    EXPECT_FALSE(fs::exists(a28 / "TALVERO-One 1.0.0.0.retired"));
    EXPECT_FALSE(fs::exists(a28 / "TALVERO-One.new"));
    EXPECT_EQ(ReadAll(a27 / "TALVERO-One.apx"), "1.1");
    EXPECT_EQ(ReadAll(a27 / "TALVERO-One 1.2.0.0.retired"), "1.2");
    const std::string log = ReadAll(plan.logPath);
    for (const char* line : {"TALVERO One: as administrator", "[28] hash ok", "[28] swap tried", "[28] end",
                             "[27] go back start", "[27] swap tried", "TALVERO One: done"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // An empty log would pass this check as well; the lines looked for above rule that out.
    EXPECT_EQ(log.find("NOT done"), std::string::npos) << log;
}

} // namespace
