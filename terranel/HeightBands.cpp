/*
 * Keeps the light and dark band colours as compile-time constants and returns a reference to one
 * of the two sets, so callers share static storage and copy nothing.
 */
#include "terranel/HeightBands.hpp"

namespace TRN {

namespace {

using BandColours = std::array<Gfx::Color, kHeightBandCount>;

// Light, then dark.
constexpr std::array<BandColours, 2> kBands = {{
    {{{200, 171, 144}, {190, 144, 100}, {175, 119, 61}, {155, 97, 28}, {130, 78, 8}, {102, 62, 14}, {71, 48, 24}}},
    {{{119, 94, 69},
      {153, 109, 65},
      {183, 126, 68},
      {209, 147, 83},
      {229, 170, 111},
      {244, 195, 149},
      {253, 223, 195}}},
}};

} // namespace

const std::array<Gfx::Color, kHeightBandCount>& HeightBandTable(bool dark)
{
    return kBands[dark ? 1 : 0];
}

} // namespace TRN
