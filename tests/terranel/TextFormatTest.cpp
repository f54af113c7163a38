// Terranel's small texts: the metre, coordinate and angle texts the dialog and
// the mesh builder show.
#include "terranel/TextFormat.hpp"
#include "terranel/MeshPoint.hpp"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <utility>

namespace {

using namespace TRN;

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;

TEST(TerranelTexts, MetresCoordinatesAndAngles)
{
    // Rounding comes before the sign is chosen: -0.0004 becomes a plain 0.000, while -0.0005
    // rounds away from zero to 0.001 and gets the true minus sign U+2212, not a hyphen.
    const std::pair<double, const char*> metres[] = {
        {-0.0004, "0.000"},
        {-0.0005, "\u22120.001"},
        {12.5, "12.500"},
        {0.0, "0.000"},
        {-0.0, "0.000"},
        {-12.3456, "\u221212.346"},
        {1234567.8915, "1234567.891"} /* the double just below .8915 */,
        {0.0005, "0.001"},
    };
    for (const auto& [v, text] : metres)
        EXPECT_EQ(MetresText(v), text) << v;
    EXPECT_EQ(XYZText(1, -2.5, 0.0001), "X 1.000, Y \u22122.500, Z 0.000");
    EXPECT_EQ(EastingNorthingText(MeshPoint{672500, -3, 12.25, 4}), "Easting 672500.000, Northing \u22123.000, "
                                                                    "Elevation 12.250");

    // Angles are brought into one turn, so 5π, or 900°, gives 180°. Just under 2π rounds to 360
    // and must then show 0°. At most four decimals are shown, and trailing zeros are dropped.
    const std::pair<double, const char*> angles[] = {
        {kPi / 2, "90\u00B0"}, {-kPi / 2, "270\u00B0"}, {2 * kPi - 1e-9, "0\u00B0"}, {0.0, "0\u00B0"},
        {-0.0, "0\u00B0"},     {kPi / 4, "45\u00B0"},   {1.0, "57.2958\u00B0"},      {12.5 * kDegree, "12.5\u00B0"},
        {-1e-12, "0\u00B0"},   {5 * kPi, "180\u00B0"},
    };
    for (const auto& [a, text] : angles)
        EXPECT_EQ(AngleText(a), text) << a;
}

} // namespace
