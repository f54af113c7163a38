/*
 * Runs one work function on its own thread and lets the owner end the job by Finish or Cancel.
 * Work, completion, flags and thread live in one heap-allocated State that the Job and its thread
 * share. Every way of ending a job joins the thread before that State is freed.
 */
#include "core/Job.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace Core {

struct Job::State {
    Work work;
    Completion done;
    std::atomic<bool> cancel{false};
    std::atomic<bool> ended{false};
    std::exception_ptr error; // written by the job's thread before `ended`
    std::mutex endMutex;      // `ended` set under it, and `endSignal` given, at the work's end
    std::condition_variable endSignal;
    std::thread thread;

    // Waits for the job's thread and takes the completion out.
    Completion Join()
    {
        // Not joinable when starting the thread threw: the destructor then still runs over this
        // State.
        if (thread.joinable())
            thread.join();
        return std::exchange(done, nullptr);
    }
};

Job::Job() = default;

Job Job::Start(Work work, Completion done)
{
    Job job;
    job.state_ = std::make_unique<State>();
    // The thread keeps this plain pointer; moving the Job leaves the State at its address.
    State* state = job.state_.get();
    state->work = std::move(work);
    state->done = std::move(done);
    state->thread = std::thread([state] {
        try {
            if (state->work)
                state->work(state->cancel);
        } catch (...) {
            state->error = std::current_exception();
        }
        {
            // Under the mutex, so that the flag can't change between WaitEnded's test and its
            // sleep, where the signal would be lost.
            const std::lock_guard<std::mutex> lock(state->endMutex);
            state->ended.store(true);
        }
        state->endSignal.notify_all();
    });
    return job;
}

Job::Job(Job&& other) noexcept = default;

Job& Job::operator=(Job&& other) noexcept
{
    if (this != &other) {
        if (state_) {
            state_->cancel.store(true);
            (void)state_->Join();
        }
        state_ = std::move(other.state_);
    }
    return *this;
}

Job::~Job()
{
    if (!state_)
        return;
    state_->cancel.store(true);
    (void)state_->Join();
}

bool Job::Running() const
{
    return state_ != nullptr;
}

bool Job::Ended() const
{
    return state_ && state_->ended.load();
}

bool Job::WaitEnded(std::chrono::milliseconds limit) const
{
    if (!state_)
        return false;
    std::unique_lock<std::mutex> lock(state_->endMutex);
    return state_->endSignal.wait_for(lock, limit, [this] { return state_->ended.load(); });
}

void Job::Finish()
{
    if (!state_)
        return;
    // Taken out first: Running() is false during the completion, which may start a new job in this
    // object.
    const std::unique_ptr<State> state = std::move(state_);
    const Completion done = state->Join();
    if (state->error)
        std::rethrow_exception(state->error);
    if (done)
        done(true);
}

void Job::Cancel()
{
    if (!state_)
        return;
    const std::unique_ptr<State> state = std::move(state_);
    // Set before the join, or work that runs until it sees the flag would never return.
    state->cancel.store(true);
    const Completion done = state->Join();
    if (done)
        done(false);
}

} // namespace Core
