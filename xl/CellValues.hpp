#pragma once
// The texts of cell values and references as a sheet part writes them:
// integers, decimals, cell references and ISO 8601 dates.
#include <cstdint>
#include <string_view>

namespace XL {

// The sheet's bounds: 1048576 rows and 16384 columns.
inline constexpr std::int32_t kMaxRows = 1048576;
inline constexpr std::int32_t kMaxCols = 16384;

// A whole decimal number, surrounding spaces allowed.
bool ParseInt(std::string_view text, std::int64_t& out);

// A finite decimal number, surrounding spaces and a leading '+' allowed; one
// too small to be held reads as 0, one too large is refused.
bool ParseDouble(std::string_view text, double& out);

// The serial (1900 or 1904 system) of an ISO 8601 date or date-time text; false
// when the text is not one.
bool IsoDateToSerial(std::string_view text, bool date1904, double& serial);

// A cell reference such as "AB12" as zero-based row and column; false when it is
// not one or lies outside the sheet's 1048576 rows and 16384 columns. A
// reference of letters only gives the column and leaves the row.
bool ParseCellReference(std::string_view ref, std::int32_t& row, std::int32_t& col);

} // namespace XL
