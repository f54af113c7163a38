#include "platform/LocalTime.hpp"

namespace Platform {

bool ToLocalTime(std::time_t when, std::tm& out)
{
    tzset();
    return localtime_r(&when, &out) != nullptr;
}

} // namespace Platform
