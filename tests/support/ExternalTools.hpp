#pragma once
// Running outside programs (openssl, base64, ...) from a test, and the temporary
// folder they work in. Header-only; every test folder may include it.
#include <gtest/gtest.h>

#include "tests/support/UniqueFolder.hpp"

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace TestSupport {

// A fresh folder under the temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() : TempDir(std::filesystem::temp_directory_path()) {}
    explicit TempDir(const std::filesystem::path& base)
    {
        path_ = MakeUniqueFolder("talvero-test-", base);
        if (path_.empty()) {
            ADD_FAILURE() << "no new folder under " << base;
        }
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The path of a file in the folder, as a text for a command line. The folder's
    // own name has no characters that a shell treats specially.
    std::string File(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

struct CommandResult {
    int exitCode = -1;  // -1 when the command could not be run or was killed
    std::string output; // what it wrote to standard output
    std::string errors; // its standard error, where the runner keeps it (RunOpenSsl)
};

// Runs a shell command line; standard error is left to the test's own.
inline CommandResult RunCommand(const std::string& commandLine)
{
    CommandResult result;
#ifdef _WIN32
    FILE* pipe = _popen(commandLine.c_str(), "rb");
#else
    FILE* pipe = popen(commandLine.c_str(), "r");
#endif
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, n);
    }
#ifdef _WIN32
    result.exitCode = _pclose(pipe);
#else
    const int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
#endif
    return result;
}

#ifdef _WIN32
// The folder through which the runner of a Windows test program answers its
// calls of openssl and bsdtar (tests/support/tool-service.sh); empty without
// one.
inline std::filesystem::path ToolServiceFolder()
{
    const char* folder = std::getenv("TALVERO_TOOL_SERVICE");
    return folder != nullptr && *folder != '\0' ? std::filesystem::path(folder) : std::filesystem::path();
}

// The file URL by which the build machine's programs (curl through the tool
// service) read a path of drive Z:, the root of its file system.
inline std::string BuildMachineFileUrl(const std::filesystem::path& path)
{
    const std::u8string text = path.generic_u8string();
    const std::string generic(text.begin(), text.end());
    return "file://" + generic.substr(generic.find(':') + 1);
}
#endif

// True when the program can be found on PATH. The Windows build's tests run
// under Wine and run none of the build machine's programs but openssl and
// bsdtar, whose answers reach them through their runner (RunTool).
inline bool HaveProgram(const std::string& name)
{
#ifdef _WIN32
    return (name == "openssl" || name == "bsdtar") && !ToolServiceFolder().empty();
#else
    return RunCommand("command -v " + name + " >/dev/null 2>&1").exitCode == 0;
#endif
}

inline std::string ReadBinaryFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

inline bool WriteBinaryFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The folder under which an OpenSslDir is made: the temporary folder, or in the
// Windows build the runner's folder, the one place its tools work in.
inline std::filesystem::path OpenSslWorkBase()
{
#ifdef _WIN32
    return ToolServiceFolder();
#else
    return std::filesystem::temp_directory_path();
#endif
}

// A fresh folder that openssl and bsdtar can work in (RunTool).
class OpenSslDir : public TempDir {
public:
    OpenSslDir() : TempDir(OpenSslWorkBase()) {}
};

// Runs the build machine's `program` (openssl, bsdtar) with the arguments in
// the folder, where the file names among them are found; its standard output
// in `output`, its standard error in `errors`. In the Windows build the runner
// runs it, on a call left in its folder (tests/support/tool-service.sh).
inline CommandResult RunTool(const OpenSslDir& dir, const std::string& program,
                             const std::vector<std::string>& arguments)
{
    CommandResult result;
#ifdef _WIN32
    static std::atomic<int> calls{0};
    const std::filesystem::path service = ToolServiceFolder();
    if (service.empty()) {
        result.errors = "no tool service";
        return result;
    }
    const std::filesystem::path call = service / (std::to_string(++calls) + "-" + dir.Path().filename().string());
    auto file = [&call](const char* end) {
        std::filesystem::path path = call;
        return path += end;
    };
    std::string text = dir.Path().lexically_relative(service).generic_string() + "\n" + program + "\n";
    for (const std::string& argument : arguments)
        text += argument + "\n";
    std::error_code ec;
    if (!WriteBinaryFile(file(".part"), text) || (std::filesystem::rename(file(".part"), file(".call"), ec), ec)) {
        result.errors = "could not leave the call for the tool service";
        return result;
    }
    for (int i = 0; i < 6000 && !std::filesystem::exists(file(".rc")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto take = [&file](const char* end) {
        std::string bytes = ReadBinaryFile(file(end));
        std::error_code ignored;
        std::filesystem::remove(file(end), ignored);
        return bytes;
    };
    const std::string code = take(".rc");
    result.output = take(".out");
    result.errors = take(".err");
    if (code.empty()) {
        result.errors += "the tool service did not answer";
        return result;
    }
    result.exitCode = std::atoi(code.c_str());
#else
    auto quoted = [](const std::string& text) {
        std::string out = "'";
        for (const char c : text)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    };
    std::string line = "cd " + quoted(dir.Path().string()) + " && " + quoted(program);
    for (const std::string& argument : arguments)
        line += " " + quoted(argument);
    result = RunCommand(line + " 2>" + quoted((dir.Path() / ".tool-errors").string()));
    result.errors = ReadBinaryFile(dir.Path() / ".tool-errors");
#endif
    return result;
}

inline CommandResult RunOpenSsl(const OpenSslDir& dir, const std::vector<std::string>& arguments)
{
    return RunTool(dir, "openssl", arguments);
}

} // namespace TestSupport

// Fails the current test with a clear message when a needed program is missing
// (in the Windows build, which runs none of them but openssl and bsdtar
// through its runner, the test is skipped).
#ifdef _WIN32
#define TALVERO_REQUIRE_PROGRAM(name)                                                                                  \
    if (::TestSupport::HaveProgram(name)) {                                                                            \
    } else                                                                                                             \
        GTEST_SKIP() << "runs '" << (name) << "' of the build machine"
#else
#define TALVERO_REQUIRE_PROGRAM(name)                                                                                  \
    ASSERT_TRUE(::TestSupport::HaveProgram(name))                                                                      \
        << "the program '" << (name) << "' is not on PATH; these tests need it "                                       \
        << "(./run deps installs it)"
#endif
