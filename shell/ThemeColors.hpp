#pragma once
// The colour set every page, the rail, the About dialog and the previews draw
// with: one column for the host's light appearance and one for its dark one.
// Pages pick colours by index; the indices never move.
#include <array>
#include <cstdint>

namespace Shell {

struct Rgba {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;

    friend bool operator==(const Rgba&, const Rgba&) = default;
};

enum ThemeColor : std::size_t {
    background = 0,
    selected = 1,
    border = 2,
    accent = 3,
    strongText = 4,
    text = 5,
    secondaryText = 6,
    headerCard = 7,
    headerTitle = 8,
    tileFill = 9,
    card = 10,
    dashedFrame = 11,
    green = 12,
    orange = 13,
    blue = 14,
    link = 15,
    grey = 16,
    rule = 17,
    softFill = 18,
    tint = 19,
};
inline constexpr std::size_t kThemeColorCount = 20;

struct ThemeColors {
    bool isDark = false;
    std::array<Rgba, kThemeColorCount> colors{};

    const Rgba& operator[](ThemeColor index) const { return colors[index]; }
};

// The colours of one appearance.
ThemeColors ThemeColorsFor(bool dark);

} // namespace Shell
