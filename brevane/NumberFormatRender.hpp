#pragma once
// Rendering an Excel number format: a cell's number and format code to the text
// Excel shows, in the General format, number sections and date-time sections.
#include "brevane/NumberFormat.hpp"

#include <cstdint>
#include <string>
#include <utility>

namespace BRV {

struct DateTimeParts {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::int64_t weekday = 0; // 0 Sunday
    std::int64_t daySerial = 0;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;
    std::int64_t millisecond = 0;
};

// The text of `x` in `code`. Not-a-number and infinities give "".
std::string FormatCellNumber(double x, const std::string& code, const NumberFormatContext& context, bool date1904);

std::string FormatGeneralNumber(double x, const NumberFormatContext& context);
// `x` not negative; `minus` puts a minus sign in front unless the text is zero.
std::string RenderNumberSection(const FormatSection& section, double x, bool minus, const NumberFormatContext& context);
// `x` not negative and at most the last serial of year 9999.
std::string RenderDateTimeSection(const FormatSection& section, double x, const NumberFormatContext& context,
                                  bool date1904);
DateTimeParts SerialToDateTime(double x, bool date1904, bool keepMilliseconds);

// The integer digits (no leading zeros, empty below 1) and exactly `decimals`
// fraction digits of `x` rounded half up on its fifteen significant digits.
std::pair<std::string, std::string> DecimalDigits(double x, std::int32_t decimals);
std::string GroupDigits(const std::string& digits, const std::string& separator);

// The last serial of 31 December 9999 plus one, in either date system; a date
// section is rendered only below it.
double DateSerialLimit(bool date1904);

} // namespace BRV
