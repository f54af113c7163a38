#pragma once
// The wall clock, which tests may fix. Main thread only for the override.
#include <ctime>
#include <optional>

namespace Platform {

// Seconds since 1970-01-01 UTC now, or the fixed time while one is set.
std::time_t WallClockNow();

// Tests: makes WallClockNow return `when` until reset with nullopt.
void SetWallClockForTesting(std::optional<std::time_t> when);

} // namespace Platform
