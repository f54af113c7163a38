/*
 * Converts between time_t and local calendar time, calling _tzset first so that a changed TZ
 * counts.
 */
#include "platform/LocalTime.hpp"

#include <time.h>

namespace Platform {

bool ToLocalTime(std::time_t when, std::tm& out)
{
    _tzset();
    return localtime_s(&out, &when) == 0;
}

bool FromLocalTime(std::tm& local, std::time_t& out)
{
    _tzset();
    // mktime rewrites its argument, so `local` changes only on success.
    std::tm copy = local;
    const std::time_t when = mktime(&copy);
    if (when == static_cast<std::time_t>(-1))
        return false;
    local = copy;
    out = when;
    return true;
}

} // namespace Platform
