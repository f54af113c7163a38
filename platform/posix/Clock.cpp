/*
 * Tells the wall-clock time: the one a test has fixed, else the system's.
 */
#include "platform/Clock.hpp"

namespace Platform {
namespace {

std::optional<std::time_t> gFixedNow;

} // namespace

std::time_t WallClockNow()
{
    return gFixedNow ? *gFixedNow : std::time(nullptr);
}

void SetWallClockForTesting(std::optional<std::time_t> when)
{
    gFixedNow = when;
}

} // namespace Platform
