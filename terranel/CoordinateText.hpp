#pragma once
// The Terranel dialog's number and path texts: offsets as the user types them,
// lengths written with "." as the decimal point whatever the locale, the
// folder of a path, and host strings as UTF-8.
#include "core/Text.hpp"
#include "core/TextConvert.hpp"
#include "host/gs/UniString.hpp"

#include <string>
#include <string_view>

namespace TRN {

// Reads one offset field. An empty text, or one of spaces and tabs only, is 0.
// A decimal comma reads as a point and a minus sign (U+2212) as "-"; anything
// but white space after the number fails. On failure `value` is untouched.
bool ParseCoordinate(std::string_view text, double& value);

// x with three decimals; never "-0.000".
std::string FormatMeters3(double x);
// x with `decimals` decimals, 0 to 20 (a count outside is taken as the nearer end).
std::string FormatFixed(double x, int decimals);
using Core::FolderOfPath;
using Core::Utf8FromUniString;

} // namespace TRN
