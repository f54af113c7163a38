/*
 * Lets a job on its own thread drive the host's process window through a shared ProgressState. The
 * job calls ProgressText, which leaves a text and a step under the mutex; the loop in
 * RunWithProgress takes them out on the calling thread and moves the window on. A cancel travels
 * the other way, as an atomic flag that ProgressText's result hands back to the job.
 */
#include "brevane/ProgressRunner.hpp"

#include "core/Job.hpp"
#include "host/api/AddOnApi.hpp"
#include "host/api/ErrorCodes.hpp"

#include <chrono>
#include <system_error>

namespace BRV {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(40);

void ShowSteps(const ProgressState& state, const std::string& text, std::int32_t steps)
{
    if (!state.windowOpen || steps <= 0)
        return;
    const GS::UniString phase = GS::UniString::FromUtf8(text);
    const std::int32_t one = 1;
    for (std::int32_t i = 0; i < steps; ++i)
        ACAPI_ProcessWindow(APIIo_SetNextProcessPhaseID, &phase, &one);
}

// The count is read and zeroed under one lock, so a step reported meanwhile is neither lost nor
// shown twice.
void TakePending(ProgressState& state, std::string& text, std::int32_t& steps)
{
    std::lock_guard<std::mutex> lock(state.mutex);
    text = state.pendingText;
    steps = state.pendingSteps;
    state.pendingSteps = 0;
}

} // namespace

bool ProgressText(ProgressState& state, std::uint64_t index, std::uint64_t total, const std::string& name)
{
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.pendingText = std::to_string(index + 1) + " of " + std::to_string(total) + ": " + name;
        ++state.pendingSteps;
    }
    return !state.cancelRequested.load();
}

void SetProgressPhase(ProgressState& state)
{
    std::string text;
    std::int32_t steps = 0;
    TakePending(state, text, steps);
    ShowSteps(state, text, steps);
}

ProgressRun RunWithProgress(ProgressState& state, const std::function<void()>& job)
{
    Core::Job run;
    try {
        // The lambda holds `job` by reference; that works because this function waits for the
        // job's end.
        run = Core::Job::Start([&job](const std::atomic<bool>&) { job(); }, nullptr);
    } catch (const std::system_error&) {
        return ProgressRun::NotStarted;
    }
    bool ended = false;
    while (!ended) {
        // Read before the steps are taken, so the last pass still shows what the job reported just
        // before ending.
        ended = run.Ended();
        std::string text;
        std::int32_t steps = 0;
        TakePending(state, text, steps);
        ShowSteps(state, text, steps);
        // A cancel only sets the flag; the loop goes on until the job returns.
        if (state.windowOpen && ACAPI_ProcessWindow(APIIo_IsProcessCanceledID) == APIERR_CANCEL)
            state.cancelRequested.exchange(true);
        if (!ended)
            run.WaitEnded(kPollInterval); // the next poll, or the job's end, whichever comes first
    }
    bool threw = false;
    try {
        run.Finish();
    } catch (...) {
        threw = true; // the command shows its own message; nothing of the exception is kept
    }
    SetProgressPhase(state);
    return threw ? ProgressRun::Threw : ProgressRun::Ended;
}

} // namespace BRV
