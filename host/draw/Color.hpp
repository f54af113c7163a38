#pragma once
// Gfx::Color: one colour of the drawing context, four bytes red, green, blue,
// alpha (255 opaque).
#include <cstdint>

namespace Gfx {

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;

    constexpr Color() = default;
    constexpr Color(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255)
        : red(r), green(g), blue(b), alpha(a)
    {}
    friend constexpr bool operator==(const Color&, const Color&) = default;
};

} // namespace Gfx
