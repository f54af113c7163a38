/*
 * Tells whether a UTF-8 path leads to a regular file, and words a timestamp relative to the local
 * calendar. Days are compared by calendar fields, not by elapsed seconds, so a file saved at 23:59
 * reads "yesterday" two minutes later. A time that cannot be converted gives an empty string.
 */
#include "terranel/FileNameAndDate.hpp"

#include "core/DataFolders.hpp"
#include "core/Text.hpp"
#include "platform/Clock.hpp"
#include "platform/Files.hpp"
#include "platform/LocalTime.hpp"

#include <cstdio>
#include <ctime>
#include <limits>

namespace TRN {
namespace {

bool SameDay(const std::tm& a, const std::tm& b)
{
    // The day of the year repeats in each year, so the year has to match as well.
    return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday;
}

} // namespace

bool IsRegularFile(const std::string& path)
{
    if (path.empty() || !Core::IsWellFormedUtf8(path))
        return false;
    return Platform::GetFileStatus(Core::Utf8ToPath(path)).IsRegular();
}

std::string FormatRelativeDate(std::int64_t time, bool withClock)
{
    static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The upper limit matters where time_t is narrower than 64 bits: the cast below would change
    // the value.
    if (time < 1 || time > std::numeric_limits<std::time_t>::max())
        return {};
    std::tm when{};
    std::tm today{};
    if (!Platform::ToLocalTime(static_cast<std::time_t>(time), when) ||
        !Platform::ToLocalTime(Platform::WallClockNow(), today))
        return {};
    // Yesterday: today's date and time one day of the month lower, normalised
    // through a time value, so that the first of a month gives the month's last.
    std::tm yesterday = today;
    yesterday.tm_mday -= 1;
    // A negative flag leaves daylight saving to be worked out for that day; today's flag can be
    // wrong across a clock change.
    yesterday.tm_isdst = -1;
    std::time_t yesterdayTime = 0;
    const bool haveYesterday =
        Platform::FromLocalTime(yesterday, yesterdayTime) && Platform::ToLocalTime(yesterdayTime, yesterday);

    std::string text;
    if (SameDay(when, today)) {
        text = "today";
    } else if (haveYesterday && SameDay(when, yesterday)) {
        text = "yesterday";
    } else {
        text = std::to_string(when.tm_mday) + " " + kMonths[when.tm_mon];
        if (when.tm_year != today.tm_year)
            text += " " + std::to_string(when.tm_year + 1900);
    }
    if (withClock) {
        char clock[16];
        std::snprintf(clock, sizeof clock, " %02d:%02d", when.tm_hour, when.tm_min);
        text += clock;
    }
    return text;
}

} // namespace TRN
