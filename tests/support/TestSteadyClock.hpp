#pragma once
// The steady clock held by the test for the length of a scope: it stands still
// until the test moves it on, and the real clock comes back at the end of the
// scope. Every reader of Platform::SteadyNanoseconds sees it, on any thread:
// the worker's hand-back fallback, the hub's bursts, the palette's settling and
// the download's time limits alike, so a test moves it on wherever it means
// time to pass (LetTimePass, for a test that waits for another thread).
#include "platform/Clock.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>

namespace TestSupport {

class TestSteadyClock {
public:
    static constexpr std::int64_t kMs = 1'000'000;

    explicit TestSteadyClock(std::int64_t startNs = 1'000'000'000'000) : now_(startNs)
    {
        Hold();
        held_ = this;
    }
    ~TestSteadyClock()
    {
        held_ = nullptr;
        Platform::SetSteadyClockForTesting({});
    }
    TestSteadyClock(const TestSteadyClock&) = delete;
    TestSteadyClock& operator=(const TestSteadyClock&) = delete;

    std::int64_t Now() const { return now_.load(); }
    void Set(std::int64_t ns) { now_.store(ns); }
    void Advance(std::int64_t ns) { now_ += ns; }
    void AdvanceMs(std::int64_t ms) { now_ += ms * kMs; }

    // The clock reads through `reading` (which may look at Now()) until Hold.
    void ReadThrough(std::function<std::int64_t()> reading) { Platform::SetSteadyClockForTesting(std::move(reading)); }
    // Back to the held time.
    void Hold()
    {
        Platform::SetSteadyClockForTesting([this] { return now_.load(); });
    }

    // The clock a test holds now, or null.
    static TestSteadyClock* Held() { return held_; }

private:
    std::atomic<std::int64_t> now_;
    static inline TestSteadyClock* held_ = nullptr;
};

// Waits `pause` for real and moves a held clock on by as much, so that what
// counts time (the worker's idle fallback, say) sees it pass as well.
inline void LetTimePass(std::chrono::milliseconds pause)
{
    std::this_thread::sleep_for(pause);
    if (TestSteadyClock* clock = TestSteadyClock::Held())
        clock->AdvanceMs(pause.count());
}

} // namespace TestSupport
