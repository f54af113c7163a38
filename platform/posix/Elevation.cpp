/*
 * Simulates running a program with elevated rights, with the user's answer to the prompt taken
 * from the environment. RunElevated records the request, then TALVERO_ELEVATION decides between a
 * prompt left unanswered, an error code, a refusal and a real run. A real run goes over a Unix
 * socket to a broker when one is named, and otherwise starts as a plain child of this process. The
 * program's own exit code is not passed on.
 */
#include "platform/Elevation.hpp"

#include "platform/Environment.hpp"
#include "platform/Process.hpp"
#include "platform/common/RequestRecorder.hpp"
#include "platform/posix/ElevationWire.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace Platform {

namespace {

// Windows' codes for a program that is not there and for a consent service
// that does not answer.
constexpr long kFileNotFound = 2;
constexpr long kServiceNotActive = 1062;

void Record(const ElevationRequest& request)
{
    Common::ElevationRecorder().Record(request, std::to_string(request.timeout.count()) + " ms: " + request.file + " " +
                                                    request.parameters);
}

// The prompt nobody answers: the limit passes, or at most `patience` of it.
ElevatedRun Unanswered(const std::string& answer, std::chrono::milliseconds timeout)
{
    std::chrono::milliseconds wait = timeout;
    // "never:" has six characters, so a longer answer carries a number of milliseconds:
    // "never:250" waits 250, or 100 when the timeout is 100. Text that is no number reads as 0.
    if (answer.size() > 6)
        wait = std::min(wait, std::chrono::milliseconds(std::strtoll(answer.c_str() + 6, nullptr, 10)));
    // A negative number or timeout means no wait.
    std::this_thread::sleep_for(std::max(wait, std::chrono::milliseconds(0)));
    return {ElevatedOutcome::TimedOut, 0};
}

// This process's own child, with this process's rights.
ElevatedRun RunHere(const std::string& program, const std::string& parameters, const std::string& workingFolder,
                    std::chrono::milliseconds timeout)
{
    ProcessStart start;
    start.program = program;
    // Only the program name is quoted; the parameters are already command-line text and must keep
    // their own quoting.
    start.commandLine = QuoteCommandArgument(program) + " " + parameters;
    start.workingFolder = workingFolder;
    std::optional<ChildProcess> child = ChildProcess::Start(start);
    if (!child)
        return {ElevatedOutcome::CouldNotOpen, kFileNotFound};
    // The process is left running when it outlasts the wait.
    return {child->Wait(timeout) ? ElevatedOutcome::Ended : ElevatedOutcome::TimedOut, 0};
}

// The consent service's run: the broker starts the program with its rights.
ElevatedRun RunThroughBroker(const std::string& socketPath, const std::string& program, const std::string& parameters,
                             const std::string& workingFolder, std::chrono::milliseconds timeout)
{
    // One deadline serves both reads below: with a timeout of 5000 ms and a start reported after
    // 1200, 3800 remain for the end.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating NUL, which the copy below includes, so a length
    // equal to the array's is already too long.
    if (socketPath.size() >= sizeof(address.sun_path))
        return {ElevatedOutcome::CouldNotOpen, kServiceNotActive};
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {ElevatedOutcome::CouldNotOpen, kServiceNotActive};
    // This result stands when connecting or sending fails, or when an unknown byte arrives before
    // the deadline.
    ElevatedRun run{ElevatedOutcome::CouldNotOpen, kServiceNotActive};
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ElevationWire::WriteField(fd, program) && ElevationWire::WriteField(fd, parameters) &&
        ElevationWire::WriteField(fd, workingFolder)) {
        // The first byte tells whether the program started; the second is awaited only if it did.
        const char started = ElevationWire::ReadByte(fd, deadline);
        if (started == ElevationWire::kNotStarted)
            run = {ElevatedOutcome::CouldNotOpen, kFileNotFound};
        else if (started == ElevationWire::kStarted)
            run = {ElevationWire::ReadByte(fd, deadline) == ElevationWire::kEnded ? ElevatedOutcome::Ended
                                                                                  : ElevatedOutcome::TimedOut,
                   0};
        else if (std::chrono::steady_clock::now() >= deadline)
            run = {ElevatedOutcome::TimedOut, 0};
    }
    ::close(fd);
    return run;
}

} // namespace

ElevatedRun RunElevated(const std::string& file, const std::string& parameters, const std::string& workingFolder,
                        std::chrono::milliseconds timeout)
{
    std::string program = file;
    // A Windows-style path such as bin\x.exe becomes bin/x.exe; the parameters and working folder
    // are left alone.
    for (char& c : program) {
        if (c == '\\')
            c = '/';
    }
    // Recorded before the answer is looked at, so refused and failed requests are listed too.
    Record({program, parameters, timeout});
    const std::string answer = GetEnv("TALVERO_ELEVATION").value_or("");
    if (answer == "never" || answer.rfind("never:", 0) == 0)
        return Unanswered(answer, timeout);
    // "error:5" gives CouldNotOpen with code 5.
    if (answer.rfind("error:", 0) == 0)
        return {ElevatedOutcome::CouldNotOpen, std::strtol(answer.c_str() + 6, nullptr, 10)};
    // An unset variable or an unknown word counts as a refusal; nothing runs without an exact
    // "yes".
    if (answer != "yes")
        return {ElevatedOutcome::Cancelled, 0};
    if (const std::optional<std::string> broker = GetEnv("TALVERO_ELEVATION_BROKER"); broker && !broker->empty())
        return RunThroughBroker(*broker, program, parameters, workingFolder, timeout);
    return RunHere(program, parameters, workingFolder, timeout);
}

} // namespace Platform
