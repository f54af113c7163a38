#pragma once
// The host's dialog font by size and style code, optionally at a given size:
// what the Terranel previews, the dialog's cards and other custom-drawn parts
// of the add-on write with.
#include "host/draw/Font.hpp"

#include <cstdint>

namespace TRN {

inline constexpr std::int32_t kLargeFont = 0;
inline constexpr std::int32_t kSmallFont = 4;
inline constexpr std::int32_t kPlainStyle = 0;
inline constexpr std::int32_t kBoldStyle = 16;

// The dialog font of `sizeCode` (0 large, 4 small) and `styleCode` (16 bold,
// 0 plain); with `points` above 0, at that size.
TE::Font UiFont(std::int32_t sizeCode, std::int32_t styleCode, double points = 0.0);

} // namespace TRN
