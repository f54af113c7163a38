#pragma once
// Running a program as administrator: the system asks the user for consent
// (the "runas" verb of the shell), then starts the program elevated; the
// caller waits for it with a time limit.
//
// In this build the user's answer comes from the variable TALVERO_ELEVATION,
// read at each call: "yes" consents, "no" is the user declining, "never" a
// prompt nobody answers (the call waits out its time limit; "never:<ms>" gives
// up after at most <ms> of real time and answers as if the limit had passed,
// for tests of long limits), "error:<code>" a prompt that could not open;
// unset or anything else is declining. On consent the program runs elevated
// through the consent service (platform/ElevationBroker.hpp) when
// TALVERO_ELEVATION_BROKER names its socket, else as a child of this process
// with this process's own rights. Each request is recorded (time limit, file
// and parameters) for tests, in the list below and, when TALVERO_ELEVATION_LOG
// names a file, as a line "<ms> ms: <file> <parameters>" appended to it.
#include <chrono>
#include <string>
#include <vector>

namespace Platform {

enum class ElevatedOutcome {
    Ended,        // started, and ended within the time limit
    Cancelled,    // the user declined
    CouldNotOpen, // the prompt could not open (errorCode)
    NoProcess,    // started without a process to wait for
    TimedOut,     // still running (or unanswered) when the time limit passed
};

struct ElevatedRun {
    ElevatedOutcome outcome = ElevatedOutcome::NoProcess;
    long errorCode = 0;
};

// `file` is the program's full path ("\" may stand for "/"); `parameters` its
// command line after the program.
ElevatedRun RunElevated(const std::string& file, const std::string& parameters, const std::string& workingFolder,
                        std::chrono::milliseconds timeout);

struct ElevationRequest {
    std::string file; // with "/" for "\"
    std::string parameters;
    std::chrono::milliseconds timeout{0};
};

std::vector<ElevationRequest> ElevationRequests();
void ClearElevationRequests();

} // namespace Platform
