#pragma once
// Terranel's small texts: the whitespace trim used by the DXF reader and others,
// and the metre, coordinate and angle texts that the dialog and the mesh builder
// show. UTF-8; "." is the decimal point whatever the locale.
#include <string>
#include <string_view>

namespace TRN {

struct MeshPoint;

// `text` without its leading and trailing spaces, tabs, carriage returns and
// line feeds; the bytes inside are untouched.
std::string TrimSpace(std::string_view text);

// |v| with three decimals, after a minus sign (U+2212) when v is below -0.0005
// or equal to it.
std::string MetresText(double v);

// "X <x>, Y <y>, Z <z>" in metres.
std::string XYZText(double x, double y, double z);

// "Easting <x>, Northing <y>, Elevation <z>" in metres.
std::string EastingNorthingText(const MeshPoint& p);

// An angle given in radians as degrees in [0, 360) with at most four decimals,
// trailing zeros dropped, and "°".
std::string AngleText(double radians);

} // namespace TRN
