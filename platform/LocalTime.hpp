#pragma once
// Wall clock and local time.
#include <ctime>

namespace Platform {

// The broken-down local time of `when` (follows TZ); false when it can't be had.
bool ToLocalTime(std::time_t when, std::tm& out);

} // namespace Platform
