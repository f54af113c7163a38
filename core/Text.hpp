#pragma once
// Small text helpers that several components share. UTF-8 in std::string;
// "." is the decimal point whatever the locale.
#include <string>
#include <string_view>

namespace Core {

// `text` without its leading and trailing spaces, tabs, carriage returns and
// line feeds; the bytes inside are untouched.
std::string TrimSpace(std::string_view text);

// `v` with `decimals` decimals (printf's "%.*f", "." as the decimal point);
// empty when it does not fit 400 characters.
std::string FixedDecimals(double v, int decimals);

} // namespace Core
