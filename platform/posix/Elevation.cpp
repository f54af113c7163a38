#include "platform/Elevation.hpp"

#include "platform/Environment.hpp"
#include "platform/Process.hpp"
#include "platform/posix/RequestRecorder.hpp"

#include <cstdlib>
#include <thread>

namespace Platform {

namespace {

Posix::RequestRecorder& Recorder()
{
    static Posix::RequestRecorder recorder("TALVERO_ELEVATION_LOG");
    return recorder;
}

} // namespace

ElevatedRun RunElevated(const std::string& file, const std::string& parameters, const std::string& workingFolder,
                        std::chrono::milliseconds timeout)
{
    std::string program = file;
    for (char& c : program) {
        if (c == '\\')
            c = '/';
    }
    Recorder().Record(program + " " + parameters);
    const std::string answer = GetEnv("TALVERO_ELEVATION").value_or("");
    ElevatedRun run;
    if (answer == "never") {
        std::this_thread::sleep_for(timeout);
        run.outcome = ElevatedOutcome::TimedOut;
        return run;
    }
    if (answer.rfind("error:", 0) == 0) {
        run.outcome = ElevatedOutcome::CouldNotOpen;
        run.errorCode = std::strtol(answer.c_str() + 6, nullptr, 10);
        return run;
    }
    if (answer != "yes") {
        run.outcome = ElevatedOutcome::Cancelled;
        return run;
    }
    ProcessStart start;
    start.program = program;
    start.commandLine = QuoteCommandArgument(program) + " " + parameters;
    start.workingFolder = workingFolder;
    std::optional<ChildProcess> child = ChildProcess::Start(start);
    if (!child) {
        run.outcome = ElevatedOutcome::CouldNotOpen;
        run.errorCode = 2; // the file was not found
        return run;
    }
    // The process is left running when it outlasts the wait.
    run.outcome = child->Wait(timeout) ? ElevatedOutcome::Ended : ElevatedOutcome::TimedOut;
    return run;
}

std::vector<std::string> ElevationRequests()
{
    return Recorder().Requests();
}

void ClearElevationRequests()
{
    Recorder().Clear();
}

} // namespace Platform
