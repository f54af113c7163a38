// Child processes with CreateProcessW: no window, the exact command line, a
// job object so that ending a child ends what it started.
#include "platform/Process.hpp"

#include "platform/Environment.hpp"
#include "platform/KnownFolders.hpp"
#include "platform/common/EnvironmentEntries.hpp"
#include "platform/win32/Wide.hpp"

#include <algorithm>

namespace Platform {
namespace {

using Win32::Handle;
using Win32::Wide;

// The program a start names, or empty when it names none that may be run.
std::wstring ResolveProgram(const ProcessStart& start, std::string* error)
{
    std::string program = start.program;
    // Without a program of its own, the start takes the first argument of its command line.
    if (program.empty()) {
        const std::vector<std::string> args = SplitCommandLine(start.commandLine);
        program = args.empty() ? std::string() : args.front();
    }
    if (program.empty()) {
        if (error)
            *error = "no program named";
        return {};
    }
    const std::filesystem::path path(Wide(program));
    if (path.is_absolute())
        return Win32::ApiPath(path);
    // What is left must be a bare name. "bin\tool.exe", "\tool.exe" and "C:tool.exe" are not
    // absolute and would depend on the current folder or drive, so they end here.
    if (program.find('/') != std::string::npos || program.find('\\') != std::string::npos ||
        program.find(':') != std::string::npos) {
        if (error)
            *error = "a relative program path is not run: " + program;
        return {};
    }
    // A bare name such as "cmd.exe" is taken from the system folder alone, not from PATH or the
    // current folder.
    const std::optional<std::filesystem::path> system = SystemFolder();
    if (!system || system->empty()) {
        if (error)
            *error = "the system folder is not known; " + program + " is not looked for elsewhere";
        return {};
    }
    return Win32::ApiPath(*system / path);
}

// The environment block CreateProcessW takes: "NAME=value" entries, each
// ended by a NUL, the block by one more.
std::wstring EnvironmentBlock(const std::vector<std::string>& entries)
{
    std::wstring block;
    for (const std::string& entry : entries) {
        // An empty entry would add a lone NUL, which reads as the end of the block and would cut
        // off the entries after it.
        if (entry.empty())
            continue;
        block += Wide(entry);
        block += L'\0';
    }
    block += L'\0';
    return block;
}

// The file TALVERO_CHILD_OUTPUT names, opened for appending and inherited as
// the child's standard output and error (for tests); empty when none is named.
Handle OutputLog()
{
    const std::optional<std::string> log = GetEnv("TALVERO_CHILD_OUTPUT");
    if (!log || log->empty())
        return {};
    // TRUE makes the handle inheritable; without it the child could not write to the log.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return Handle(::CreateFileW(Win32::ApiPath(Wide(*log)).c_str(), FILE_APPEND_DATA, Win32::kShareAll, &inherit,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Keeps the limit within what a wait takes: -5 becomes 0, a poll, and a huge limit becomes
// INFINITE - 1, because INFINITE itself would wait without end.
DWORD Milliseconds(std::chrono::milliseconds limit)
{
    const auto count = std::max<std::chrono::milliseconds::rep>(limit.count(), 0);
    return static_cast<DWORD>(std::min<std::chrono::milliseconds::rep>(count, INFINITE - 1));
}

} // namespace

// Starts from a snapshot of this process's environment in UTF-8 and applies the overrides to it;
// this process's own environment is not changed. If the snapshot can't be had, the overrides are
// applied to an empty list.
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& overrides)
{
    std::vector<std::string> block;
    if (wchar_t* strings = ::GetEnvironmentStringsW()) {
        // The strings lie one after another, each ended by a NUL; an empty one ends the list.
        for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1)
            block.push_back(Win32::Utf8(entry));
        ::FreeEnvironmentStringsW(strings);
    }
    Common::SetEnvironmentEntries(block, overrides);
    return block;
}

// The open process handle keeps the exit code readable and the id from being reused after the
// child ends. Once `ended` is set, `exitCode` is final, and Wait and Terminate no longer ask the
// system.
struct ChildProcess::State {
    Handle process;
    Handle job; // empty when the child could not be put in one
    DWORD id = 0;
    bool ended = false;
    int exitCode = 0;
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;

// The child held before is let go, not ended. `other` is left without a state: its Id is then -1,
// and Wait and Terminate do nothing.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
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
    // Closing the handles leaves the child running (the job ends nothing when
    // it closes).
    state_.reset();
}

// Resolves and checks the program, creates the child suspended, puts it in a job and only then
// lets it run. On failure the result is empty and `error`, if given, says why.
std::optional<ChildProcess> ChildProcess::Start(const ProcessStart& start, std::string* error)
{
    const std::wstring program = ResolveProgram(start, error);
    if (program.empty())
        return std::nullopt;
    const DWORD attributes = ::GetFileAttributesW(program.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        if (error)
            *error = "no program to run at " + Win32::Utf8(program);
        return std::nullopt;
    }
    // A copy that can be written to: CreateProcessW may change the command line in place.
    std::wstring commandLine = Wide(start.commandLine);
    std::wstring environment;
    if (start.environment)
        environment = EnvironmentBlock(*start.environment);
    const std::wstring folder = Wide(start.workingFolder);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    Handle output = OutputLog();
    Handle input;
    if (output) {
        // STARTF_USESTDHANDLES replaces all three standard handles, so the input needs one as
        // well; NUL gives the child an end of file at once.
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        input = Handle(::CreateFileW(L"NUL", GENERIC_READ, Win32::kShareAll, &inherit, OPEN_EXISTING, 0, nullptr));
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input.Get();
        startup.hStdOutput = output.Get();
        startup.hStdError = output.Get();
    }
    PROCESS_INFORMATION info{};
    // Suspended, so that the child can't start anything before it is in the job; what it started
    // earlier would stay outside. The Unicode flag matches the wide environment block.
    const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED;
    // The program is passed apart from the command line, so the system does not search for it.
    // Handles are inherited only when there is a log to hand over, and a null environment gives
    // the child this process's own.
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, output ? TRUE : FALSE, flags,
                          start.environment ? environment.data() : nullptr, folder.empty() ? nullptr : folder.c_str(),
                          &startup, &info)) {
        if (error)
            *error = "the program could not start: " + Win32::LastError().message();
        return std::nullopt;
    }
    auto state = std::make_unique<State>();
    state->process = Handle(info.hProcess);
    state->id = info.dwProcessId;
    const Handle thread(info.hThread);
    // In a job of its own, so that ending it ends what it started too.
    Handle job(::CreateJobObjectW(nullptr, nullptr));
    // Failure here doesn't stop the start: the child runs without a job, and Terminate then ends
    // the child alone.
    if (job && ::AssignProcessToJobObject(job.Get(), state->process.Get()))
        state->job = std::move(job);
    ::ResumeThread(thread.Get());
    return ChildProcess(std::move(state));
}

// Empty means still running at the limit, or no child held. The first wait that sees the end
// stores the exit code, and later calls return it at once.
std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit)
{
    if (!state_)
        return std::nullopt;
    if (state_->ended)
        return state_->exitCode;
    const DWORD waited = ::WaitForSingleObject(state_->process.Get(), Milliseconds(limit));
    if (waited == WAIT_TIMEOUT)
        return std::nullopt;
    DWORD code = 0;
    // A wait that fails counts as an end too, with -1; a child may also exit with that code
    // itself.
    state_->ended = true;
    state_->exitCode =
        waited == WAIT_OBJECT_0 && ::GetExitCodeProcess(state_->process.Get(), &code) ? static_cast<int>(code) : -1;
    return state_->exitCode;
}

void ChildProcess::Terminate(int exitCode)
{
    if (!state_ || state_->ended)
        return;
    const UINT code = static_cast<UINT>(exitCode);
    // The job takes the child's own children along; the process alone is the fallback. Both calls
    // may return before the child is gone, hence the wait after them.
    if (!state_->job || !::TerminateJobObject(state_->job.Get(), code))
        ::TerminateProcess(state_->process.Get(), code);
    ::WaitForSingleObject(state_->process.Get(), INFINITE);
    state_->ended = true;
    state_->exitCode = exitCode;
}

// Tells what Wait or Terminate has recorded and doesn't ask the system: a child that has exited
// still gives false until a Wait, even one with limit 0, notices it.
bool ChildProcess::Ended() const
{
    return state_ && state_->ended;
}

std::int64_t ChildProcess::Id() const
{
    return state_ ? static_cast<std::int64_t>(state_->id) : -1;
}

std::int64_t CurrentProcessId()
{
    return static_cast<std::int64_t>(::GetCurrentProcessId());
}

} // namespace Platform
