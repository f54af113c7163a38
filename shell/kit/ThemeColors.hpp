#pragma once
// The colour set every page, the rail, the About dialog and the previews draw
// with: one column for the host's light appearance and one for its dark one.
// Pages pick colours by index; the indices never move.
#include "host/draw/Color.hpp"

#include <array>
#include <cstdint>

namespace UiKit {

using Rgba = Gfx::Color;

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
// The colours of the appearance in force now; take a fresh one for every drawing.
ThemeColors ThemePalette();

} // namespace UiKit
