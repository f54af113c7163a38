#pragma once
// Running outside programs (openssl, base64, ...) from a test, and the temporary
// folder they work in. Header-only; every test folder may include it.
#include <gtest/gtest.h>

#include "tests/support/UniqueFolder.hpp"

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace TestSupport {

// A fresh folder under the temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        path_ = MakeUniqueFolder("talvero-test-");
        if (path_.empty()) {
            ADD_FAILURE() << "no new folder under " << std::filesystem::temp_directory_path();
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

// True when the program can be found on PATH. The Windows build's tests run
// under Wine and use none of the build machine's programs.
inline bool HaveProgram(const std::string& name)
{
#ifdef _WIN32
    (void)name;
    return false;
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

} // namespace TestSupport

// Fails the current test with a clear message when a needed program is missing
// (in the Windows build, which runs none of them, the test is skipped).
#ifdef _WIN32
#define TALVERO_REQUIRE_PROGRAM(name) GTEST_SKIP() << "runs '" << (name) << "' of the build machine"
#else
#define TALVERO_REQUIRE_PROGRAM(name)                                                                                  \
    ASSERT_TRUE(::TestSupport::HaveProgram(name))                                                                      \
        << "the program '" << (name) << "' is not on PATH; these tests need it "                                       \
        << "(./run deps installs it)"
#endif
