#include "platform/Clock.hpp"

#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

namespace Platform {
namespace {

constexpr std::time_t kNotFixed = std::numeric_limits<std::time_t>::min();

// One word, so a reader on another thread sees either the old or the new time.
std::atomic<std::time_t> gFixedNow{kNotFixed};
static_assert(std::atomic<std::time_t>::is_always_lock_free);

// The test's steady clock: set under the mutex, read as a copy, so that a reader
// calls it outside the lock. `gSteadySet` spares the lock while none is set.
std::mutex gSteadyMutex;
std::shared_ptr<const std::function<std::int64_t()>> gSteadyClock;
std::atomic<bool> gSteadySet{false};

} // namespace

std::time_t WallClockNow()
{
    const std::time_t fixed = gFixedNow.load(std::memory_order_relaxed);
    return fixed != kNotFixed ? fixed : std::time(nullptr);
}

void SetWallClockForTesting(std::optional<std::time_t> when)
{
    gFixedNow.store(when.value_or(kNotFixed), std::memory_order_relaxed);
}

std::int64_t SteadyNanoseconds()
{
    if (gSteadySet.load(std::memory_order_acquire)) {
        std::shared_ptr<const std::function<std::int64_t()>> clock;
        {
            const std::lock_guard<std::mutex> lock(gSteadyMutex);
            clock = gSteadyClock;
        }
        if (clock)
            return (*clock)();
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SetSteadyClockForTesting(std::function<std::int64_t()> nowNs)
{
    const std::lock_guard<std::mutex> lock(gSteadyMutex);
    gSteadyClock = nowNs ? std::make_shared<const std::function<std::int64_t()>>(std::move(nowNs)) : nullptr;
    gSteadySet.store(gSteadyClock != nullptr, std::memory_order_release);
}

} // namespace Platform
