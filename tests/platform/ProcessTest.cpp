/*
 * Checks how command lines are split and quoted, and how child processes are started, timed and
 * ended. A ProcessStart describes the program, command line, environment and folder; RunProcess
 * runs it to the end or a time limit, while ChildProcess leaves waiting and terminating to the
 * caller. Failures come back as an empty optional, with the reason in an optional error string.
 * The child tests exist twice, with cmd.exe and this test program on Windows and with /bin/sh
 * elsewhere, and expect the same behaviour.
 */
#include "platform/Process.hpp"

#include "tests/support/ScratchFolder.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using namespace std::chrono_literals;
using TestSupport::ScopedEnv;

// A file that can't be opened reads as an empty string, so a child that wrote nothing shows up as
// a failed comparison.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CommandLine, SplitsByTheWindowsRules)
{
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    // Backslashes are special only before a quote: the three in a\\\"b leave one backslash and a
    // plain quote, while c\\d keeps both. A doubled quote inside quotes gives one quote, and ""
    // alone is an empty argument.
    const Case cases[] = {
        {R"(prog a b)", {"prog", "a", "b"}},
        {R"("C:\Program Files\x.exe" -o "a b")", {R"(C:\Program Files\x.exe)", "-o", "a b"}},
        {R"(p "a\"b" c\\d)", {"p", R"(a"b)", R"(c\\d)"}},
        {R"(p "C:\dir\\" next)", {"p", R"(C:\dir\)", "next"}},
        {R"(p a\\\"b)", {"p", R"(a\"b)"}},
        {R"(p "say ""hi""")", {"p", R"(say "hi")"}},
        {"p \t  a  ", {"p", "a"}},
        {R"(p "")", {"p", ""}},
        {R"(C:\x\"y z" w)", {R"(C:\x\y z)", "w"}}, // the program keeps its backslashes
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::SplitCommandLine(c.line), c.args) << c.line;
}

TEST(CommandLine, QuotedArgumentsSplitBackUnchanged)
{
    const std::string arguments[] = {"plain",  "",        "a b",       R"(C:\dir\)", R"(C:\a b\)",
                                     R"(x"y)", R"(\\"\)", "tab\there", "ünï côdé"};
    for (const std::string& a : arguments) {
        // The p in front takes the program's place, where backslashes follow another rule, so the
        // argument is split as an ordinary one.
        const auto split = Platform::SplitCommandLine("p " + Platform::QuoteCommandArgument(a));
        ASSERT_EQ(split.size(), 2u) << a;
        EXPECT_EQ(split[1], a);
    }
    EXPECT_EQ(Platform::QuoteCommandArgument("plain"), "plain");
}

#ifdef _WIN32
// The system's command interpreter, and this test program itself as a child
// that runs one test of its own (the sleeper below).
std::filesystem::path SystemCmd()
{
    wchar_t folder[MAX_PATH] = {};
    ::GetSystemDirectoryW(folder, MAX_PATH);
    return std::filesystem::path(folder) / "cmd.exe";
}

std::string ThisProgram()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).string();
}

// The DISABLED_ prefix keeps this out of normal runs; the child asks for it by its filter and the
// flag for disabled tests. Its 30 seconds are far beyond the 50 ms limits it is used with.
TEST(ChildProcessHelper, DISABLED_Sleeps)
{
    ::Sleep(30000);
}

TEST(ChildProcess, ExitCodeEnvironmentAndFolderAreTheChildsOwn)
{
    TestSupport::ScratchFolder dir;
    Platform::ProcessStart start;
    start.program = SystemCmd().string();
    // The child's cmd.exe expands the variable, so its value can only come from the environment
    // passed below. out.txt is a relative name and lands in the working folder.
    start.commandLine = "cmd.exe /d /c \"echo %TALVERO_CHILD_VALUE%>out.txt& cd>>out.txt& exit 7\"";
    start.environment = Platform::EnvironmentWith({{"TALVERO_CHILD_VALUE", "a b c"}});
    start.workingFolder = dir.Path().string();
    EXPECT_EQ(Platform::RunProcess(start, 20s), 7);
    const std::string out = ReadAll(dir.Path() / "out.txt");
    EXPECT_EQ(out.substr(0, out.find_first_of("\r\n")), "a b c");
    // Only the folder's last name is looked for, so a different spelling of the path above it
    // doesn't matter.
    EXPECT_NE(out.find(dir.Path().filename().string()), std::string::npos) << out;
    EXPECT_FALSE(std::getenv("TALVERO_CHILD_VALUE")) << "the parent's environment is left alone";
}

TEST(ChildProcess, TimeLimitAndTerminate)
{
    Platform::ProcessStart start;
    start.program = ThisProgram();
    start.commandLine = Platform::QuoteCommandArgument(start.program) +
                        " --gtest_also_run_disabled_tests --gtest_filter=ChildProcessHelper.DISABLED_Sleeps";
    std::optional<Platform::ChildProcess> child = Platform::ChildProcess::Start(start);
    ASSERT_TRUE(child);
    // A wait of zero only polls; an empty result means that the child is still running.
    EXPECT_EQ(child->Wait(0ms), std::nullopt);
    EXPECT_EQ(child->Wait(50ms), std::nullopt);
    // The code given here becomes the child's exit code, and the child must count as ended as soon
    // as the call returns.
    child->Terminate(1);
    EXPECT_TRUE(child->Ended());
    EXPECT_EQ(child->Wait(0ms), 1);

    std::string error;
    EXPECT_EQ(Platform::RunProcess(start, 50ms, &error), std::nullopt);
    EXPECT_EQ(error, "the program did not end in time");
}

TEST(ChildProcess, BareNamesAreLookedForInTheSystemFolderOnly)
{
    TestSupport::ScratchFolder dir;
    std::filesystem::create_directories(dir.Path() / "System32");
    const std::filesystem::path tool = dir.Path() / "System32" / "tool.exe";
    // The copy gives cmd.exe a name that the scratch System32 holds, so exit code 4 shows that the
    // lookup went there.
    std::filesystem::copy_file(SystemCmd(), tool);
    {
        TestSupport::ScopedSystemFolder system(dir.Path() / "System32");
        EXPECT_EQ(Platform::RunProcess({"", "tool.exe /d /c exit 4", std::nullopt, ""}, 20s), 4);
        EXPECT_EQ(Platform::RunProcess({"", "\"" + tool.string() + "\" /d /c exit 4", std::nullopt, ""}, 20s), 4);
        std::string error;
        // A relative path with a folder in it is refused, although the file exists below the
        // working folder.
        EXPECT_EQ(Platform::RunProcess({"", "System32/tool.exe", std::nullopt, dir.Path().string()}, 10s, &error),
                  std::nullopt);
        EXPECT_EQ(Platform::RunProcess({"", "missing.exe", std::nullopt, ""}, 10s, &error), std::nullopt);
        EXPECT_NE(error.find("missing.exe"), std::string::npos) << error;
    }
    TestSupport::ScopedSystemFolder unknown{std::filesystem::path()};
    std::string error;
    EXPECT_EQ(Platform::RunProcess({"", "tool.exe", std::nullopt, ""}, 10s, &error), std::nullopt);
    EXPECT_EQ(error, "the system folder is not known; tool.exe is not looked for elsewhere");
}
#else
TEST(ChildProcess, ExitCodeEnvironmentAndFolderAreTheChildsOwn)
{
    TestSupport::ScratchFolder dir;
    const std::string script = "echo \"$TALVERO_CHILD_VALUE\" > out.txt; pwd >> out.txt; exit 7";
    Platform::ProcessStart start;
    start.program = "/bin/sh";
    // Quoting keeps the script one argument with its inner quotes intact, as sh -c takes its
    // commands from a single argument.
    start.commandLine = "sh -c " + Platform::QuoteCommandArgument(script);
    start.environment = Platform::EnvironmentWith({{"TALVERO_CHILD_VALUE", "a \"b\" c"}});
    start.workingFolder = dir.Path().string();
    EXPECT_EQ(Platform::RunProcess(start, 10s), 7);
    // The path is resolved first because pwd may print the real folder when the temporary one is
    // reached through a link.
    EXPECT_EQ(ReadAll(dir.Path() / "out.txt"), "a \"b\" c\n" + std::filesystem::canonical(dir.Path()).string() + "\n");
    EXPECT_FALSE(std::getenv("TALVERO_CHILD_VALUE")) << "the parent's environment is left alone";
}

TEST(ChildProcess, TimeLimitAndTerminate)
{
    Platform::ProcessStart start;
    start.program = "/bin/sh";
    // Without the quotes sh would run sleep alone and take 30 as its own $0.
    start.commandLine = "sh -c \"sleep 30\"";
    std::optional<Platform::ChildProcess> child = Platform::ChildProcess::Start(start);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->Wait(0ms), std::nullopt);
    EXPECT_EQ(child->Wait(50ms), std::nullopt);
    child->Terminate(1);
    EXPECT_TRUE(child->Ended());
    EXPECT_EQ(child->Wait(0ms), 1);

    std::string error;
    EXPECT_EQ(Platform::RunProcess(start, 50ms, &error), std::nullopt);
    EXPECT_EQ(error, "the program did not end in time");
}

TEST(ChildProcess, BareNamesAreLookedForInTheSystemFolderOnly)
{
    TestSupport::ScratchFolder dir;
    std::filesystem::create_directories(dir.Path() / "System32");
    const std::filesystem::path tool = dir.Path() / "System32" / "tool.exe";
    // The unnamed stream closes the file at the end of this statement; Linux refuses to run a file
    // that is still open for writing.
    std::ofstream(tool) << "#!/bin/sh\nexit 4\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    {
        // The system folder is System32 below this variable, which makes the scratch folder the
        // only place searched.
        ScopedEnv root("SystemRoot", dir.Path().string());
        EXPECT_EQ(Platform::RunProcess({"", "tool.exe a", std::nullopt, ""}, 10s), 4);
        EXPECT_EQ(Platform::RunProcess({"", "\"" + tool.string() + "\" a", std::nullopt, ""}, 10s), 4);
        std::string error;
        EXPECT_EQ(Platform::RunProcess({"", "System32/tool.exe", std::nullopt, dir.Path().string()}, 10s, &error),
                  std::nullopt);
        EXPECT_EQ(Platform::RunProcess({"", "missing.exe", std::nullopt, ""}, 10s, &error), std::nullopt);
        EXPECT_NE(error.find("missing.exe"), std::string::npos) << error;
    }
    // With no system folder the bare name must fail with its own message, not fall back to PATH or
    // the current folder.
    ScopedEnv root("SystemRoot", std::nullopt);
    std::string error;
    EXPECT_EQ(Platform::RunProcess({"", "tool.exe", std::nullopt, ""}, 10s, &error), std::nullopt);
    EXPECT_EQ(error, "the system folder is not known; tool.exe is not looked for elsewhere");
}
#endif

} // namespace
