#pragma once
// The contrast of a text colour on its ground, as the web content
// accessibility guidelines measure it: the relative luminance of each sRGB
// colour, then (lighter + 0.05) ÷ (darker + 0.05), from 1 (the same) to 21
// (black on white). Written here from the formula, apart from any colour code
// of the add-on, so that the tests of the colour sets measure with their own
// rule. Header-only.
#include "host/draw/Color.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace TestSupport {

// Text of ordinary size that carries what a page says.
inline constexpr double kBodyTextContrast = 4.5;
// Large text, and the secondary lines the design sets off as such: details,
// statuses, hints, dimmed rows.
inline constexpr double kSecondaryTextContrast = 3.0;

inline double RelativeLuminanceOf(const Gfx::Color& c)
{
    const auto linear = [](std::uint8_t channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

inline double ContrastRatioOf(const Gfx::Color& a, const Gfx::Color& b)
{
    const double la = RelativeLuminanceOf(a);
    const double lb = RelativeLuminanceOf(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// "#RRGGBB", for the messages of a failed check.
inline std::string ColourHex(const Gfx::Color& c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
    return text;
}

} // namespace TestSupport
