#pragma once
// The wall clock, which tests may fix. Any thread may read it, also while a
// test changes the fixed time.
#include <ctime>
#include <optional>

namespace Platform {

// Seconds since 1970-01-01 UTC now, or the fixed time while one is set.
std::time_t WallClockNow();

// Tests: makes WallClockNow return `when` until reset with nullopt. The lowest
// std::time_t can't be fixed: it stands for "not fixed".
void SetWallClockForTesting(std::optional<std::time_t> when);

} // namespace Platform
