#pragma once
// The seven colours of the height bands, from band 0 (lowest) to band 6
// (highest): the light set darkens with height, the dark set brightens.
#include "host/draw/Color.hpp"

#include <array>

namespace TRN {

inline constexpr int kHeightBandCount = 7;

const std::array<Gfx::Color, kHeightBandCount>& HeightBandTable(bool dark);

} // namespace TRN
