#pragma once
// A job on a thread of its own: the road off the main thread for long work that
// must neither wait behind the worker's queue (core/Worker.hpp) nor hold it up,
// such as a document batch under the host's process window, or the download's
// hashing, unpacking and process starts. As with a worker request, a job is a
// work function and a completion that share one result record: the work runs on
// the job's thread and may read the job's cancel flag; the completion runs on the
// main thread, which looks whether the work has ended (Ended), as it looks at a
// child process, and then finishes the job (Finish) or cancels it (Cancel).
//
// The work makes no host call and never writes the event log: it leaves what it
// found in the record for the completion.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace Core {

class Job {
public:
    using Work = std::function<void(const std::atomic<bool>& cancel)>;
    // `live` is true when the job is finished, false when it was cancelled: the
    // completion then only lets go of what the work made.
    using Completion = std::function<void(bool live)>;

    // No job.
    Job();
    // Starts `work` on a new thread. Throws std::system_error when no thread can
    // be started; nothing runs then.
    static Job Start(Work work, Completion done);

    Job(Job&& other) noexcept;
    Job& operator=(Job&& other) noexcept;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    // A job neither finished nor cancelled is cancelled and waited for; its
    // completion does not run.
    ~Job();

    // True from Start until Finish or Cancel.
    bool Running() const;
    // True once the work has returned or thrown; false without a running job.
    bool Ended() const;
    // Waits until the work has ended or `limit` has passed, whichever comes
    // first (a poll that wakes at once when the work ends); Ended() after it.
    bool WaitEnded(std::chrono::milliseconds limit) const;

    // Main thread: waits for the work to end, then runs the completion with true.
    // An exception that left the work comes out of Finish instead, and the
    // completion does not run. The job is over either way.
    void Finish();
    // Main thread: sets the cancel flag, waits for the work to end and runs the
    // completion with false (also when the work threw). Nothing without a job.
    void Cancel();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace Core
