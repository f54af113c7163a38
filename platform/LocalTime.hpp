#pragma once
// Wall clock and local time.
#include <ctime>

namespace Platform {

// The broken-down local time of `when` (follows TZ); false when it can't be had.
bool ToLocalTime(std::time_t when, std::tm& out);

// The time of a broken-down local time whose fields may lie outside their
// ranges (day 0 is the last day of the month before); daylight saving is
// decided by the conversion when tm_isdst is negative. `local` is normalised.
// False when it can't be represented.
bool FromLocalTime(std::tm& local, std::time_t& out);

} // namespace Platform
