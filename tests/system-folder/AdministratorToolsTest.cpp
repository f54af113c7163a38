// cmd.exe, certutil.exe and findstr.exe of the stand-in system folder, given
// commands in the shape an elevated install step writes: each folder's group
// entered with cd /d, its output appended to one log, the copy's hash checked
// through a pipe, the swap done with ren and its undo when it did not take.
#include "platform/Process.hpp"

#include "tests/support/ScratchFolder.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Binary mode keeps CR LF pairs as they are on every platform, which the exact comparisons of
// certutil's output need. A file that can't be opened reads as an empty string, not as an error.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// bytes are written out before a command started next reads them. A failed write goes unreported
// here.
void WriteAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Adds quotes but escapes none, so the text must not hold a quote itself.
std::string Q(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string System32()
{
    return TalveroTest::SystemRoot() + "/System32";
}

std::optional<int> RunCmd(const std::string& body, std::string* error = nullptr)
{
    Platform::ProcessStart start;
    start.program = System32() + "/cmd.exe";
    // With /s, cmd takes off just the outer pair of quotes, so the body can hold quoted paths of
    // its own without escaping. /d keeps AutoRun commands out.
    start.commandLine = Q(start.program) + " /d /s /c \"" + body + "\"";
    start.workingFolder = System32();
    return Platform::RunProcess(start, 20s, error);
}

// The lines of the log with their CR and trailing blanks removed, empty ones skipped.
std::vector<std::string> LogLines(const fs::path& log)
{
    std::vector<std::string> lines;
    std::istringstream in(ReadAll(log));
    std::string line;
    while (std::getline(in, line)) {
        // getline leaves the CR, and echo also writes the blank that stands before a following &.
        // Both go in one loop: "[28] start \r" loses the CR, then the blank, and becomes "[28]
        // start".
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// One install group: copy the build in as the new copy, check its hash, and
// swap it in keeping the old copy under `retired`.
std::string InstallGroup(const std::string& label, const fs::path& folder, const fs::path& build,
                         const std::string& sha, const std::string& retired, const fs::path& log)
{
    const std::string tag = "[" + label + "] ";
    // This names the new copy without a folder, so it works only after the group's cd /d. The
    // command is used twice below: once to show the hash in the log, once to feed findstr.
    const std::string h = Q(System32() + "\\certutil.exe") + " -hashfile TALVERO-One.new SHA256";
    // /i lets the expected hash come in upper case although certutil prints lower case.
    const std::string f = Q(System32() + "\\findstr.exe") + " /i /c:" + Q(sha);
    // The steps are joined with &, so each runs whatever the one before it did, and the files
    // themselves decide. An older retired copy goes first because ren doesn't overwrite. If the
    // first ren fails, TALVERO-One.apx is still there and the second is skipped; if the second
    // fails, the last step renames the retired copy back, so the folder isn't left without an
    // add-on.
    const std::string swap = "(if exist " + Q(retired) + " del /f /q " + Q(retired) + ") & ren TALVERO-One.apx " +
                             Q(retired) + " & (if not exist TALVERO-One.apx ren TALVERO-One.new TALVERO-One.apx)" +
                             " & (if not exist TALVERO-One.apx if exist " + Q(retired) + " ren " + Q(retired) +
                             " TALVERO-One.apx)";
    // A new copy still present after the swap shows that it wasn't renamed into place. Ending on
    // an echo also matters: a failure as the last command would set off the || branch and log a
    // hash mismatch that never happened.
    const std::string ok = "echo " + tag + "hash ok & " + swap + " & (if exist TALVERO-One.new echo " + tag +
                           "swap NOT done) & echo " + tag + "swap tried";
    // The build is copied in under another name, so the installed copy stays untouched until
    // findstr has found the hash. The closing del removes a new copy that was rejected or not
    // swapped in.
    const std::string commands = "echo " + tag + "start & copy /b /y " + Q(build.string()) + " TALVERO-One.new & " + h +
                                 " & (" + h + " | " + f + " >nul && (" + ok + ") || echo " + tag +
                                 "hash MISMATCH) & (if exist TALVERO-One.new del /f /q TALVERO-One.new) & echo " + tag +
                                 "end";
    // One redirection around the whole group sends the output and errors of every step to the log.
    // The echo after || stands outside that redirection and so needs its own. As the group ends
    // with an echo, the || answers a failed cd, not a failed step inside.
    return "(cd /d " + Q(folder.string()) + " && (" + commands + ") >>" + Q(log.string()) + " 2>&1 || echo [" + label +
           "] folder not reached >>" + Q(log.string()) + ")";
}

// Renames the installed copy to `current` and the retired copy `back` into its place, with no
// copying or hashing. The two names must differ: the swap first deletes any file called `current`,
// which would otherwise be the very copy to go back to.
std::string GoBackGroup(const std::string& label, const fs::path& folder, const std::string& current,
                        const std::string& back, const fs::path& log)
{
    const std::string tag = "[" + label + "] ";
    const std::string b = Q(back);
    const std::string swap = "(if exist " + Q(current) + " del /f /q " + Q(current) + ") & ren TALVERO-One.apx " +
                             Q(current) + " & (if not exist TALVERO-One.apx ren " + b + " TALVERO-One.apx)" +
                             " & (if not exist TALVERO-One.apx if exist " + Q(current) + " ren " + Q(current) +
                             " TALVERO-One.apx)";
    // The whole swap sits behind the check that `back` exists, so with nothing to go back to the
    // installed copy isn't renamed away. If `back` is still there afterwards, it wasn't renamed
    // into place.
    const std::string commands = "echo " + tag + "go back start & (if exist " + b + " (" + swap + " & (if exist " + b +
                                 " echo " + tag + "swap NOT done) & echo " + tag + "swap tried) else (echo " + tag +
                                 "nothing to go back to)) & echo " + tag + "end";
    return "(cd /d " + Q(folder.string()) + " && (" + commands + ") >>" + Q(log.string()) + " 2>&1 || echo [" + label +
           "] folder not reached >>" + Q(log.string()) + ")";
}

constexpr const char* kNewSha = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"; // of "test"

// Four groups share one command line: a matching hash, a wrong one, a folder that doesn't exist
// and a go back. The later groups must still run after an earlier one fails.
TEST(AdministratorTools, InstallsChecksHashesGoesBackAndReportsEachFolder)
{
    TestSupport::ScratchFolder dir;
    const fs::path ok = dir / "AC28";
    const fs::path bad = dir / "AC29";
    const fs::path back = dir / "AC27";
    for (const fs::path& f : {ok, bad, back})
        fs::create_directories(f);
    WriteAll(dir / "build.apx", "test");
    WriteAll(ok / "TALVERO-One.apx", "old 28");
    WriteAll(bad / "TALVERO-One.apx", "old 29");
    WriteAll(back / "TALVERO-One.apx", "new 27");
    WriteAll(back / "TALVERO-One-1.0.0.retired", "old 27");
    const fs::path log = dir / "as-administrator.log";
    const std::string wrongSha(64, 'a');
    // The first echo uses > and starts the log; everything after it appends with >>. The hash for
    // 28 is given in upper case to exercise findstr's /i.
    const std::string body =
        "echo TALVERO One: as administrator >" + Q(log.string()) + " & " +
        InstallGroup("28", ok, dir / "build.apx", "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08",
                     "TALVERO-One-2.0.0.retired", log) +
        " & " + InstallGroup("29", bad, dir / "build.apx", wrongSha, "TALVERO-One-2.0.0.retired", log) + " & " +
        InstallGroup("30", dir / "missing", dir / "build.apx", kNewSha, "x.retired", log) + " & " +
        GoBackGroup("27", back, "TALVERO-One-2.0.0.retired", "TALVERO-One-1.0.0.retired", log) +
        " & echo TALVERO One: done >>" + Q(log.string());
    std::string error;
    // Checks only that an exit code came back, not its value; the files and the log tell how each
    // folder fared.
    ASSERT_TRUE(RunCmd(body, &error).has_value()) << error;

    EXPECT_EQ(ReadAll(ok / "TALVERO-One.apx"), "test");
    EXPECT_EQ(ReadAll(ok / "TALVERO-One-2.0.0.retired"), "old 28");
    EXPECT_FALSE(fs::exists(ok / "TALVERO-One.new"));
    EXPECT_EQ(ReadAll(bad / "TALVERO-One.apx"), "old 29") << "a hash mismatch leaves the installed copy";
    EXPECT_FALSE(fs::exists(bad / "TALVERO-One.new"));
    EXPECT_EQ(ReadAll(back / "TALVERO-One.apx"), "old 27");
    EXPECT_EQ(ReadAll(back / "TALVERO-One-2.0.0.retired"), "new 27");

    const std::vector<std::string> lines = LogLines(log);
    // Each hash appears once per folder although certutil runs twice, as the second run's output
    // goes into the pipe and findstr's to nul.
    const std::vector<std::string> expected = {
        "TALVERO One: as administrator",
        "[28] start",
        "1 file(s) copied.",
        "SHA256 hash of TALVERO-One.new:",
        kNewSha,
        "CertUtil: -hashfile command completed successfully.",
        "[28] hash ok",
        "[28] swap tried",
        "[28] end",
        "[29] start",
        "1 file(s) copied.",
        "SHA256 hash of TALVERO-One.new:",
        kNewSha,
        "CertUtil: -hashfile command completed successfully.",
        "[29] hash MISMATCH",
        "[29] end",
        "[30] folder not reached",
        "[27] go back start",
        "[27] swap tried",
        "[27] end",
        "TALVERO One: done",
    };
    // copy indents its "1 file(s) copied." line, and LogLines strips only the end. It also drops
    // blank lines, so find_first_not_of finds a character in each line here.
    std::vector<std::string> trimmed;
    for (std::string l : lines)
        trimmed.push_back(l.substr(l.find_first_not_of(' ')));
    EXPECT_EQ(trimmed, expected) << ReadAll(log);
}

TEST(AdministratorTools, NothingToGoBackToMovesNothing)
{
    TestSupport::ScratchFolder dir;
    fs::create_directories(dir / "AC27");
    WriteAll(dir / "AC27" / "TALVERO-One.apx", "current");
    const fs::path log = dir / "log.txt";
    // The retired 1.0.0 copy is deliberately not created, which leads into the else branch of
    // GoBackGroup.
    ASSERT_TRUE(RunCmd("echo start >" + Q(log.string()) + " & " +
                       GoBackGroup("27", dir / "AC27", "TALVERO-One-2.0.0.retired", "TALVERO-One-1.0.0.retired", log)));
    EXPECT_EQ(LogLines(log),
              (std::vector<std::string>{"start", "[27] go back start", "[27] nothing to go back to", "[27] end"}));
    EXPECT_EQ(ReadAll(dir / "AC27" / "TALVERO-One.apx"), "current");
}

TEST(AdministratorTools, AnythingOutsideTheGrammarIsRefusedBeforeAnythingRuns)
{
    TestSupport::ScratchFolder dir;
    const std::string marker = Q((dir / "ran").string());
    // Each body opens with a piece that would create the marker file, or is itself such a piece. A
    // missing marker therefore shows that the whole line was checked before its first command ran.
    const std::string refused[] = {
        "echo %PATH% >" + marker,
        "echo a >" + marker + " & set X=1",
        "echo a >" + marker + " & type " + marker,
        "echo a >" + marker + " & relative.exe",
        "echo a >" + marker + " & echo !x!",
        "echo a >" + marker + " & (echo b",
        "echo a >" + marker + " & sort < " + marker,
        "echo a >" + marker + " & cd " + Q(dir.Path().string()),
        "echo a >" + marker + " & if defined X echo b",
        "echo a >" + marker + " & move a b",
        "echo a >" + marker + " & dir /b a",
        "echo a >" + marker + " & dir /a:-d-l a",
    };
    for (const std::string& body : refused) {
        EXPECT_EQ(RunCmd(body), 2) << body;
        EXPECT_FALSE(fs::exists(dir / "ran")) << body;
    }
    // Only the one shape of switches is known.
    Platform::ProcessStart start;
    start.program = System32() + "/cmd.exe";
    start.commandLine = "cmd.exe /c \"echo a >" + marker + "\"";
    EXPECT_EQ(Platform::RunProcess(start, 20s), 2);
    EXPECT_FALSE(fs::exists(dir / "ran"));
}

// The built-ins that keep links and the installed copy safe: copy /l copies a
// link as a link, dir /b /a:-d-l lists only a file that is neither a folder nor
// a link, move /y replaces its target in one step (refused, as for a file in
// use, when TALVERO_CMD_REFUSE_REPLACE=1).
TEST(AdministratorTools, LinksAreCopiedAsLinksAndMovesReplace)
{
    TestSupport::ScratchFolder dir;
    WriteAll(dir / "secret", "secret");
    fs::create_symlink(dir / "secret", dir / "link");
    WriteAll(dir / "file", "file");
    fs::create_directory(dir / "folder");
    // RunCmd starts in System32, so the bare names in these commands need the cd first; && stops
    // the command if the folder can't be entered.
    const std::string in = "cd /d " + Q(dir.Path().string()) + " && ";
    ASSERT_EQ(RunCmd(in + "copy /l /b /y " + Q((dir / "link").string()) + " copied >nul"), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "copied"));
    ASSERT_EQ(RunCmd(in + "copy /b /y " + Q((dir / "link").string()) + " followed >nul"), 0);
    EXPECT_EQ(ReadAll(dir / "followed"), "secret");
    struct Listed {
        const char* name;
        int code;
    };
    // A name filtered out by the attributes and a name that doesn't exist give the same exit code,
    // 1.
    for (const Listed& l : {Listed{"file", 0}, Listed{"link", 1}, Listed{"folder", 1}, Listed{"none", 1}})
        EXPECT_EQ(RunCmd(in + "dir /b /a:-d-l " + l.name + " >nul 2>&1"), l.code) << l.name;

    WriteAll(dir / "a", "new");
    WriteAll(dir / "b", "old");
    {
        // The braces limit the variable to the first move. That refused move must leave both files
        // alone, since the second one still needs "a".
        TestSupport::ScopedEnv inUse("TALVERO_CMD_REFUSE_REPLACE", "1");
        EXPECT_EQ(RunCmd(in + "move /y a b >nul"), 1);
        EXPECT_EQ(ReadAll(dir / "b"), "old");
    }
    EXPECT_EQ(RunCmd(in + "move /y a b >nul"), 0);
    EXPECT_EQ(ReadAll(dir / "b"), "new");
    EXPECT_FALSE(fs::exists(dir / "a"));
}

TEST(AdministratorTools, CertutilAndFindstrAnswerOnlyTheirOneForm)
{
    TestSupport::ScratchFolder dir;
    WriteAll(dir / "f.bin", "test");
    const fs::path out = dir / "out.txt";
    const std::string certutil = Q(System32() + "\\certutil.exe");
    ASSERT_EQ(RunCmd(certutil + " -hashfile " + Q((dir / "f.bin").string()) + " SHA256 >" + Q(out.string())), 0);
    // Compared byte for byte, CR LF included. certutil repeats the file name as it was given, here
    // the full path.
    EXPECT_EQ(ReadAll(out), "SHA256 hash of " + (dir / "f.bin").string() + ":\r\n" + kNewSha +
                                "\r\nCertUtil: -hashfile command completed successfully.\r\n");
    // The > empties the output file first, so the FAILED found next can't come from the earlier
    // run.
    EXPECT_NE(RunCmd(certutil + " -hashfile " + Q((dir / "none").string()) + " SHA256 >" + Q(out.string())), 0);
    EXPECT_NE(ReadAll(out).find("FAILED"), std::string::npos);
    EXPECT_EQ(RunCmd(certutil + " -hashfile " + Q((dir / "f.bin").string()) + " MD5 >nul"), 2);

    const std::string findstr = Q(System32() + "\\findstr.exe");
    // /c: takes the text with its blank as one string to find, and only /i makes "abc DEF" match
    // "ABC def". Without it the exit code is 1, no match, as distinct from 2 for a form that is
    // refused.
    EXPECT_EQ(RunCmd("echo Hash ABC def | " + findstr + " /i /c:\"abc DEF\" >nul"), 0);
    EXPECT_EQ(RunCmd("echo Hash ABC def | " + findstr + " /c:\"abc DEF\" >nul"), 1);
    EXPECT_EQ(RunCmd("echo x | " + findstr + " /r /c:x >nul"), 2);
    // A failed command runs what follows ||, a good one what follows &&.
    ASSERT_EQ(RunCmd("(echo x | " + findstr + " /c:y >nul && echo found || echo missing) >" + Q(out.string())), 0);
    // No blank follows the word, because the closing bracket comes straight after it in the
    // command.
    EXPECT_EQ(ReadAll(out), "missing\r\n");
}

} // namespace
