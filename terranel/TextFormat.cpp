/*
 * Turns metres and radians into display text, with signs and rounding settled so that no negative
 * zero or full turn appears. The coordinate texts are built from MetresText.
 */
#include "terranel/TextFormat.hpp"

#include "core/Text.hpp"
#include "terranel/MeshPoint.hpp"

#include <cmath>
#include <numbers>

namespace TRN {
namespace {

constexpr std::string_view kMinusSign = "\u2212";

} // namespace

std::string MetresText(double v)
{
    const double magnitude = std::fabs(v);
    std::string text = Core::FixedDecimals(magnitude, 3);
    // From half a millimetre on, the rounded text is no longer zero: -0.0004 gives "0.000" without
    // a sign.
    if (v < 0.0 && magnitude >= 0.0005)
        text.insert(0, kMinusSign);
    return text;
}

std::string XYZText(double x, double y, double z)
{
    return "X " + MetresText(x) + ", Y " + MetresText(y) + ", Z " + MetresText(z);
}

std::string EastingNorthingText(const MeshPoint& p)
{
    return "Easting " + MetresText(p.x) + ", Northing " + MetresText(p.y) + ", Elevation " + MetresText(p.z);
}

std::string AngleText(double radians)
{
    // fmod keeps the sign, so -π/2 gives -90 and becomes 270 below.
    double degrees = std::fmod(radians * 90.0 / (std::numbers::pi / 2.0), 360.0);
    if (degrees < 0.0)
        degrees += 360.0;
    degrees += 0.0; // no "-0" for a negative zero
    std::string text = Core::FixedDecimals(degrees, 4);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == '.')
            text.pop_back();
    }
    // Rounding can reach a full turn: 359.99999 becomes "360.0000", then "360".
    if (text == "360")
        text = "0";
    return text + "\u00B0";
}

} // namespace TRN
