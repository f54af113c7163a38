#pragma once
// The wall clock and the steady clock, which tests may set. Any thread may read
// them, also while a test changes them.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>

namespace Platform {

// Seconds since 1970-01-01 UTC now, or the fixed time while one is set.
std::time_t WallClockNow();

// Tests: makes WallClockNow return `when` until reset with nullopt. The lowest
// std::time_t can't be fixed: it stands for "not fixed".
void SetWallClockForTesting(std::optional<std::time_t> when);

// The steady clock in nanoseconds: from no fixed origin, never going back. What
// the test's clock returns while one is set.
std::int64_t SteadyNanoseconds();

// Tests: makes SteadyNanoseconds return what `nowNs` returns (on whichever thread
// reads the clock) until reset with an empty function.
void SetSteadyClockForTesting(std::function<std::int64_t()> nowNs);

} // namespace Platform
