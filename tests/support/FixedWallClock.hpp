#pragma once
// The wall clock fixed for the length of a scope: WallClockNow gives the time
// set last, and the real clock comes back at the end of the scope.
#include "platform/Clock.hpp"

#include <ctime>

namespace TestSupport {

class FixedWallClock {
public:
    explicit FixedWallClock(std::time_t when) { Set(when); }
    ~FixedWallClock() { Platform::SetWallClockForTesting(std::nullopt); }
    FixedWallClock(const FixedWallClock&) = delete;
    FixedWallClock& operator=(const FixedWallClock&) = delete;

    void Set(std::time_t when) { Platform::SetWallClockForTesting(when); }
};

} // namespace TestSupport
