#pragma once
// The host's main event loop: work posted from any thread, timers, and idle
// ticks, all run on the thread that runs the loop (the main thread).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace HostSim {

class EventLoop {
public:
    using Task = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    // Any thread: queues `task` for the loop.
    void Post(Task task);

    // Main thread: runs the loop for `duration` (at least one pass): posted
    // work in order, due timers, and an idle tick every IdleInterval.
    void RunFor(std::chrono::milliseconds duration);
    // One pass: the posted work queued so far, due timers, one idle tick.
    void RunOnce();

    // Idle handlers run on every idle tick, in the order they were added.
    int AddIdleHandler(Task handler);
    // The host's own idle duty (the dialog library's idle events): runs after
    // the handlers on every tick; Clear keeps it.
    void SetHostIdle(Task duty) { hostIdle_ = std::move(duty); }
    void RemoveIdleHandler(int id);
    // A repeating timer; its first call comes one interval from now.
    int SetTimer(std::chrono::milliseconds interval, Task handler);
    void KillTimer(int id);

    std::size_t PendingCount() const;
    // Drops the posted work that has not run (the host unloads the add-on).
    void DropPending();
    std::uint64_t IdleTicks() const { return idleTicks_; }
    std::chrono::milliseconds IdleInterval() const { return idleInterval_; }
    void SetIdleInterval(std::chrono::milliseconds interval) { idleInterval_ = interval; }

    void Clear();

private:
    void RunPosted();
    void RunDueTimers(Clock::time_point now);
    void RunIdle();

    struct Timer {
        std::chrono::milliseconds interval;
        Clock::time_point due;
        Task handler;
    };

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> posted_;
    std::map<int, Task> idle_;
    Task hostIdle_;
    std::map<int, Timer> timers_;
    int nextId_ = 1;
    std::uint64_t idleTicks_ = 0;
    std::chrono::milliseconds idleInterval_{50};
};

} // namespace HostSim
