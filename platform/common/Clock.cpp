#include "platform/Clock.hpp"

#include <atomic>
#include <limits>

namespace Platform {
namespace {

constexpr std::time_t kNotFixed = std::numeric_limits<std::time_t>::min();

// One word, so a reader on another thread sees either the old or the new time.
std::atomic<std::time_t> gFixedNow{kNotFixed};
static_assert(std::atomic<std::time_t>::is_always_lock_free);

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

} // namespace Platform
