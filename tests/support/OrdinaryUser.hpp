#pragma once
// Folders that really refuse writes. Root ignores file modes, so a test of a
// folder that only an administrator may change runs the add-on's side in a
// child process that has dropped to an ordinary user (uid and gid 65534, the
// system's "nobody"), over folders that user can't write; the test process
// itself stays root and plays the administrator (the elevation broker of
// platform/). Without root the tests that need this skip. Header-only.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace TestSupport {

constexpr uid_t kOrdinaryUid = 65534;
constexpr gid_t kOrdinaryGid = 65534;

inline bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

// In a test body or SetUp: skips, saying why, unless the test runs as root.
#define TALVERO_REQUIRE_ROOT()                                                                                         \
    do {                                                                                                               \
        if (!TestSupport::RunningAsRoot())                                                                             \
            GTEST_SKIP() << "needs root: it drops to an ordinary user itself so that folders really refuse writes, "   \
                            "and plays the administrator who may write them";                                          \
    } while (false)

// Hands `path` (and everything below it) to the ordinary user.
inline void GiveToOrdinaryUser(const std::filesystem::path& path)
{
    std::error_code ec;
    (void)::lchown(path.c_str(), kOrdinaryUid, kOrdinaryGid);
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ec)))
        return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ec))
        (void)::lchown(entry.path().c_str(), kOrdinaryUid, kOrdinaryGid);
}

// Lets every user into `folder` (look and enter, not write): a folder made
// with mkdtemp is its owner's alone.
inline void OpenForReading(const std::filesystem::path& folder)
{
    (void)::chmod(folder.c_str(), 0755);
}

// Runs `work` in a child process as the ordinary user and answers the text it
// returned; nullopt when the child could not drop its rights or did not end
// normally. The child is a fork of this process: it has this thread alone, so
// `work` must not wait for other threads of the test (a server in this
// process still answers: its thread goes on in the parent).
inline std::optional<std::string> RunAsOrdinaryUser(const std::function<std::string()>& work)
{
    int out[2];
    if (::pipe(out) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(out[0]);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kOrdinaryGid, kOrdinaryGid, kOrdinaryGid) != 0 ||
            ::setresuid(kOrdinaryUid, kOrdinaryUid, kOrdinaryUid) != 0 || ::geteuid() != kOrdinaryUid)
            ::_exit(3);
        const std::string text = work();
        std::size_t at = 0;
        while (at < text.size()) {
            const ssize_t n = ::write(out[1], text.data() + at, text.size() - at);
            if (n <= 0)
                ::_exit(4);
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

} // namespace TestSupport
