/*
 * Runs queued tasks, timers and idle handlers in turn on the thread that calls RunOnce or RunFor.
 * Other threads may call Post, as the mutex guards the queue; timers and idle handlers have no
 * lock and belong to the loop's thread. Tasks and handlers run outside the lock, so they can post
 * more work or remove handlers during a pass.
 */
#include "hostsim/EventLoop.hpp"

#include <algorithm>
#include <vector>

namespace HostSim {

void EventLoop::Post(Task task)
{
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void EventLoop::RunPosted()
{
    // Only what was queued before this pass; work posted meanwhile waits for the next.
    std::deque<Task> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(posted_);
    }
    for (Task& task : batch)
        if (task)
            task();
}

void EventLoop::RunDueTimers(Clock::time_point now)
{
    std::vector<int> due;
    for (const auto& [id, timer] : timers_)
        if (timer.due <= now)
            due.push_back(id);
    for (int id : due) {
        const auto it = timers_.find(id);
        if (it == timers_.end()) // killed by an earlier handler of this pass
            continue;
        // Set before the handler runs and counted from now, so missed periods aren't made up: a
        // 100 ms timer due at 100 but reached at 350 runs once and is next due at 450.
        it->second.due = now + it->second.interval;
        Task handler = it->second.handler; // the handler may kill its own timer
        handler();
    }
}

void EventLoop::RunIdle()
{
    ++idleTicks_;
    std::vector<int> ids;
    for (const auto& entry : idle_)
        ids.push_back(entry.first);
    for (int id : ids) {
        const auto it = idle_.find(id);
        if (it == idle_.end())
            continue;
        Task handler = it->second;
        handler();
    }
    if (hostIdle_) {
        const Task duty = hostIdle_;
        duty();
    }
}

void EventLoop::RunOnce()
{
    RunPosted();
    RunDueTimers(Clock::now());
    RunIdle();
}

void EventLoop::RunFor(std::chrono::milliseconds duration)
{
    const Clock::time_point end = Clock::now() + duration;
    Clock::time_point nextIdle = Clock::now();
    do {
        RunPosted();
        Clock::time_point now = Clock::now();
        RunDueTimers(now);
        now = Clock::now();
        if (now >= nextIdle) {
            RunIdle();
            nextIdle = Clock::now() + idleInterval_;
        }
        Clock::time_point wakeAt = std::min(nextIdle, end);
        for (const auto& entry : timers_)
            wakeAt = std::min(wakeAt, entry.second.due);
        std::unique_lock lock(mutex_);
        // The predicate is tested before sleeping, so a task posted since RunPosted ends the wait
        // at once.
        wake_.wait_until(lock, wakeAt, [&] { return !posted_.empty(); });
    } while (Clock::now() < end);
    RunPosted();
}

int EventLoop::AddIdleHandler(Task handler)
{
    // Timers draw from the same counter, so an id from one map doesn't turn up in the other.
    const int id = nextId_++;
    idle_[id] = std::move(handler);
    return id;
}

void EventLoop::RemoveIdleHandler(int id)
{
    idle_.erase(id);
}

int EventLoop::SetTimer(std::chrono::milliseconds interval, Task handler)
{
    const int id = nextId_++;
    timers_[id] = Timer{interval, Clock::now() + interval, std::move(handler)};
    return id;
}

void EventLoop::KillTimer(int id)
{
    timers_.erase(id);
}

std::size_t EventLoop::PendingCount() const
{
    std::lock_guard lock(mutex_);
    return posted_.size();
}

void EventLoop::DropPending()
{
    // Declared before the lock and so destroyed after it: the tasks' destructors run with the
    // mutex free and may post without a deadlock.
    std::deque<Task> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(posted_);
}

void EventLoop::Clear()
{
    DropPending();
    idle_.clear();
    timers_.clear();
    idleTicks_ = 0;
}

} // namespace HostSim
