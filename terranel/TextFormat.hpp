#pragma once
// Terranel's small texts: the metre, coordinate and angle texts that the dialog
// and the mesh builder show. UTF-8; "." is the decimal point whatever the locale.
#include <string>
#include <string_view>

namespace TRN {

struct MeshPoint;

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
