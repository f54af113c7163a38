#pragma once
// The long document commands run their work on a job thread of its own
// (core/Job.hpp) while the main thread stays in the command, moves the host's
// process window on by the steps the job reported and passes the user's cancel
// to the job. The job never calls the host; it reports through the
// ProgressState only.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace BRV {

struct ProgressState {
    explicit ProgressState(bool open = false) : windowOpen(open) {}
    bool windowOpen = false;
    std::mutex mutex;
    std::string pendingText;
    std::int32_t pendingSteps = 0;
    std::atomic<bool> cancelRequested{false};
};

enum class ProgressRun : std::int32_t {
    Ended = 0,      // the job ran to its end
    Threw = 1,      // the job ended by an exception
    NotStarted = 2, // no thread could be started; the job did not run
};

// Runs the job on a job thread, polling every 40 ms; returns once the job
// has ended.
ProgressRun RunWithProgress(ProgressState& state, const std::function<void()>& job);

// A job's progress report: "index+1 of total: name", one step; false once
// the user cancelled.
bool ProgressText(ProgressState& state, std::uint64_t index, std::uint64_t total, const std::string& name);

// Shows the pending steps in the process window, when it is open.
void SetProgressPhase(ProgressState& state);

} // namespace BRV
