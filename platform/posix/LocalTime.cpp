#include "platform/LocalTime.hpp"

namespace Platform {

bool ToLocalTime(std::time_t when, std::tm& out)
{
    tzset();
    return localtime_r(&when, &out) != nullptr;
}

bool FromLocalTime(std::tm& local, std::time_t& out)
{
    tzset();
    std::tm copy = local;
    const std::time_t when = mktime(&copy);
    if (when == static_cast<std::time_t>(-1))
        return false; // also the last second of 1969, which no caller needs
    local = copy;
    out = when;
    return true;
}

} // namespace Platform
