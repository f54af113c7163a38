// Two text forms a workbook's parts are read by: the part a relationship
// target names, and the serial of an ISO 8601 date.
#include "xl/BookLoader.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace XL {

// A target with a leading slash counts from the package root, any other from the folder of
// `source`, and the steps are then resolved one by one. From "xl/drawings/drawing1.xml" the target
// "../media/a.png" joins to "xl/drawings/../media/a.png" and comes out as "xl/media/a.png", with
// no leading slash.
std::string ResolvePartTarget(std::string_view source, std::string_view target)
{
    std::string joined;
    if (!target.empty() && (target.front() == '/' || target.front() == '\\')) {
        joined = std::string(target);
    } else {
        const auto slash = source.rfind('/');
        joined = (slash == std::string_view::npos ? std::string() : std::string(source.substr(0, slash + 1))) +
                 std::string(target);
    }
    std::replace(joined.begin(), joined.end(), '\\', '/');
    std::vector<std::string> steps;
    std::size_t start = 0;
    // Going on while `start` equals the size reads the empty step after a trailing slash; empty
    // steps are dropped below.
    while (start <= joined.size()) {
        auto end = joined.find('/', start);
        if (end == std::string::npos) {
            end = joined.size();
        }
        const std::string step = joined.substr(start, end - start);
        if (step == "..") {
            // A ".." with nothing left to drop is ignored, so the result can't climb above the
            // root.
            if (!steps.empty()) {
                steps.pop_back();
            }
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& step : steps) {
        if (!out.empty()) {
            out.push_back('/');
        }
        out += step;
    }
    return out;
}

bool IsoDateToSerial(std::string_view text, bool date1904, double& serial)
{
    // YYYY-MM-DD, optionally followed by THH:MM[:SS[.fff]]; or a time alone.
    auto number = [&](std::size_t at, std::size_t len, std::int64_t& out) {
        if (at + len > text.size()) {
            return false;
        }
        out = 0;
        for (std::size_t i = at; i < at + len; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return false;
            }
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    std::int64_t y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double s = 0.0;
    std::size_t at = 0;
    bool hasDate = false;
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-') {
        if (!number(0, 4, y) || !number(5, 2, mo) || !number(8, 2, d) || mo < 1 || mo > 12 || d < 1 || d > 31) {
            return false;
        }
        hasDate = true;
        at = 10;
        if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
            ++at;
        }
    }
    if (at < text.size()) {
        if (!number(at, 2, h) || at + 5 > text.size() || text[at + 2] != ':' || !number(at + 3, 2, mi)) {
            return false;
        }
        at += 5;
        if (at < text.size() && text[at] == ':') {
            std::size_t end = at + 1;
            while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) {
                ++end;
            }
            const auto secs = text.substr(at + 1, end - at - 1);
            // The run of digits and dots must be one whole number: "1.2.3" leaves a rest and
            // fails, as does a colon with nothing after it.
            const auto r = std::from_chars(secs.data(), secs.data() + secs.size(), s);
            if (r.ec != std::errc() || r.ptr != secs.data() + secs.size()) {
                return false;
            }
            at = end;
        }
        const auto rest = text.substr(at);
        if (!(rest.empty() || rest == "Z")) {
            return false;
        }
        // Hour 24 passes and adds a whole day; seconds below 61 leave room for a leap second.
        if (h > 24 || mi > 59 || s >= 61.0) {
            return false;
        }
    }
    double days = 0.0;
    if (hasDate) {
        // Days from 1970-01-01 of the proleptic Gregorian date.
        const std::int64_t yy = y - (mo <= 2 ? 1 : 0);
        // Division truncates toward zero, so a negative year is shifted first: -1 falls in era -1,
        // not 0.
        const std::int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
        const std::int64_t yoe = yy - era * 400;
        // Months count from March (0) to February (11), which puts the leap day at the end of the
        // counted year.
        const std::int64_t mp = (mo + 9) % 12;
        const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
        const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        // For 2024-01-01 the era is 5, the year of era 23 and `doe` 8706, which gives 19723 days;
        // the 1900 system makes that 45292.
        const std::int64_t unixDays = era * 146097 + doe - 719468;
        std::int64_t value = 0;
        if (date1904) {
            value = unixDays + 24107;
        } else {
            value = unixDays + 25569;
            // 28 February 1900 computes to 60 and becomes 59, while 1 March stays 61, so no date
            // yields serial 60.
            if (value < 61) {
                --value; // before 1 March 1900 the 1900 system has no 29 February gap
            }
        }
        days = static_cast<double>(value);
    }
    // A time alone leaves `days` at 0, so "18:00" gives 0.75.
    serial = days + (static_cast<double>(h) * 3600.0 + static_cast<double>(mi) * 60.0 + s) / 86400.0;
    return true;
}

} // namespace XL
