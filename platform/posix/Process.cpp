/*
 * Starts child programs with posix_spawn, waits for them with a time limit and kills them together
 * with their process group. Start settles which file to run, prepares arguments, environment and
 * output, and returns a ChildProcess owning the pid. Wait and Terminate collect the child's exit
 * status and record it in State, after which the pid is not used for waiting or killing again.
 * Dropping a ChildProcess leaves a running child alone and only arranges for its status to be
 * collected.
 */
#include "platform/Process.hpp"

#include "platform/Environment.hpp"
#include "platform/KnownFolders.hpp"
#include "platform/common/EnvironmentEntries.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Platform {

namespace {

// The program a start names, or empty when it names none that may be run.
std::string ResolveProgram(const ProcessStart& start, const std::vector<std::string>& args, std::string* error)
{
    // An explicit program wins; otherwise the first word of the command line names it.
    std::string program = start.program.empty() ? (args.empty() ? std::string() : args.front()) : start.program;
    if (program.empty()) {
        if (error)
            *error = "no program named";
        return {};
    }
    const std::filesystem::path path(program);
    if (path.is_absolute())
        return program;
    // What is left is a relative path or a bare name. Only a bare name goes on, and it is looked
    // for in the system folder alone, not in PATH or the current folder.
    if (program.find('/') != std::string::npos || program.find('\\') != std::string::npos) {
        if (error)
            *error = "a relative program path is not run: " + program;
        return {};
    }
    const std::optional<std::filesystem::path> system = SystemFolder();
    if (!system || system->empty()) {
        if (error)
            *error = "the system folder is not known; " + program + " is not looked for elsewhere";
        return {};
    }
    return (*system / program).string();
}

} // namespace

std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& overrides)
{
    std::vector<std::string> block;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        block.emplace_back(*e);
    Common::SetEnvironmentEntries(block, overrides);
    return block;
}

struct ChildProcess::State {
    pid_t pid = -1;
    // Readable once the child has ended, so a wait wakes at its end rather
    // than at the next poll; -1 where the system has none.
    int pidfd = -1;
    // Once set, the child has been collected and the system may give its pid to another process,
    // so waiting and killing must stop.
    bool ended = false;
    int exitCode = 0;
    ~State()
    {
        if (pidfd >= 0)
            ::close(pidfd);
    }
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        // The child held so far must be let go before its State is replaced, or nobody would
        // collect its status.
        LetGo();
        state_ = std::move(other.state_);
    }
    return *this;
}

ChildProcess::~ChildProcess()
{
    LetGo();
}

void ChildProcess::LetGo()
{
    if (state_ && !state_->ended && state_->pid > 0) {
        const pid_t pid = state_->pid;
        // A child that nobody waits for stays a zombie until this process ends, so a detached
        // thread waits instead. It copies the pid because State is destroyed right after.
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
    }
    state_.reset();
}

std::optional<ChildProcess> ChildProcess::Start(const ProcessStart& start, std::string* error)
{
    std::vector<std::string> args = SplitCommandLine(start.commandLine);
    const std::string program = ResolveProgram(start, args, error);
    if (program.empty())
        return std::nullopt;
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(program.c_str(), X_OK) != 0) {
        if (error)
            *error = "no program to run at " + program;
        return std::nullopt;
    }
    // These pointers lead into the strings of `args`, which must stay unchanged until the spawn is
    // done; `envp` depends on `envCopy` in the same way.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child's environment, with the command line as it was given (the
    // stand-in programs that read it whole, as a command interpreter does,
    // find it there).
    std::vector<std::string> envCopy = start.environment ? *start.environment : EnvironmentWith({});
    // An entry inherited from this process is dropped first, so the child does not find two values
    // under the same name.
    envCopy.erase(std::remove_if(envCopy.begin(), envCopy.end(),
                                 [](const std::string& e) { return e.rfind("TALVERO_COMMAND_LINE=", 0) == 0; }),
                  envCopy.end());
    envCopy.push_back("TALVERO_COMMAND_LINE=" + start.commandLine);
    std::vector<char*> envp;
    for (std::string& e : envCopy)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::optional<std::string> outputLog = GetEnv("TALVERO_CHILD_OUTPUT");
    const std::string output = outputLog && !outputLog->empty() ? *outputLog : "/dev/null";
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The actions run in the order they were added, so standard error joins standard output only
    // after that has been opened.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Added after the log is opened, so a relative log path is taken from this process's folder
    // and not from the child's.
    if (!start.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, start.workingFolder.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling and in its own group, so
    // ending it ends what it started too.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Group 0 means a new group numbered like the child's pid, which is what lets Terminate signal
    // the negative pid.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so the message is made from rc and not from
    // errno.
    if (rc != 0) {
        if (error)
            *error = std::string("the program could not start: ") + std::strerror(rc);
        return std::nullopt;
    }
    auto state = std::make_unique<State>();
    state->pid = pid;
    // A system without this call gives -1, and Wait then falls back to timed polls.
    state->pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return ChildProcess(std::move(state));
}

// Gives the exit code once the child has ended, or nothing when the limit passes first or there is
// no child. A limit of zero still checks once, and later calls repeat the recorded code.
std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit)
{
    if (!state_)
        return std::nullopt;
    if (state_->ended)
        return state_->exitCode;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(state_->pid, &status, WNOHANG);
        if (r == state_->pid) {
            state_->ended = true;
            // A child killed by a signal gets 128 plus its number, as in a shell: SIGKILL, 9,
            // gives 137.
            state_->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return state_->exitCode;
        }
        // The child cannot be waited for, for instance because its status was collected elsewhere.
        // It counts as ended with -1, so callers do not wait forever.
        if (r < 0 && errno != EINTR) {
            state_->ended = true;
            state_->exitCode = -1;
            return state_->exitCode;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return std::nullopt;
        if (state_->pidfd >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count();
            // ppoll wants seconds and nanoseconds apart: 1.5 s left becomes 1 and 500000000.
            // Whether it wakes or times out, the loop goes back to waitpid for the answer.
            const timespec timeout{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
            pollfd fd{state_->pidfd, POLLIN, 0};
            if (::ppoll(&fd, 1, &timeout, nullptr) >= 0 || errno == EINTR)
                continue;
            ::close(state_->pidfd); // no waiting on it: the polls below
            state_->pidfd = -1;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        // The pauses double from 200 microseconds up to 20 ms, so a short program is noticed
        // quickly and a long one costs little. None runs past the deadline.
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

void ChildProcess::Terminate(int exitCode)
{
    if (!state_ || state_->ended || state_->pid <= 0)
        return;
    ::kill(-state_->pid, SIGKILL);
    ::kill(state_->pid, SIGKILL);
    int status = 0;
    // SIGKILL cannot be caught, so this wait is for the kernel to end the child, and it also
    // collects the status.
    while (waitpid(state_->pid, &status, 0) < 0 && errno == EINTR) {}
    state_->ended = true;
    // Later waits report the caller's code, not the 137 that the signal would give.
    state_->exitCode = exitCode;
}

bool ChildProcess::Ended() const
{
    // Tells only what Wait or Terminate has recorded; it does not ask the system, so a child that
    // has just ended still reads as false.
    return state_ && state_->ended;
}

std::int64_t ChildProcess::Id() const
{
    // The pid stays readable after the child has ended; a moved-from object gives -1.
    return state_ ? state_->pid : -1;
}

std::int64_t CurrentProcessId()
{
    return ::getpid();
}

} // namespace Platform
