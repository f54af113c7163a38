#include "terranel/FileNameAndDate.hpp"

#include "core/DataFolders.hpp"
#include "platform/Clock.hpp"
#include "platform/Files.hpp"
#include "platform/LocalTime.hpp"

#include <cstdio>
#include <ctime>
#include <limits>

namespace TRN {
namespace {

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms,
// no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t least = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1Fu;
            least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0Fu;
            least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07u;
            least = 0x10000;
        } else {
            return false;
        }
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

bool SameDay(const std::tm& a, const std::tm& b)
{
    return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday;
}

} // namespace

std::string FileNameOfPath(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsRegularFile(const std::string& path)
{
    if (path.empty() || !IsValidUtf8(path))
        return false;
    return Platform::GetFileStatus(Core::Utf8ToPath(path)).IsRegular();
}

std::string FormatRelativeDate(std::int64_t time, bool withClock)
{
    static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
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
    yesterday.tm_isdst = -1;
    std::time_t yesterdayTime = 0;
    const bool haveYesterday = Platform::FromLocalTime(yesterday, yesterdayTime) &&
                               Platform::ToLocalTime(yesterdayTime, yesterday);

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
