#include "shell/kit/ThemeColors.hpp"

#include "host/dg/Appearance.hpp"

namespace UiKit {

namespace {

constexpr Rgba Hex(std::uint32_t rgb)
{
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb),
            255};
}

// By index: dark, light.
constexpr std::uint32_t kColumns[kThemeColorCount][2] = {
    {0x252525, 0xE1E1E1}, // background
    {0x474747, 0xCBCBCB}, // selected
    {0x454545, 0xC4C4C4}, // border
    {0xF08A4B, 0xE07B3C}, // accent
    {0xF2F2F2, 0x263238}, // strongText
    {0xE6E6E6, 0x262626}, // text
    {0xAAAAAA, 0x616161}, // secondaryText
    {0x3A3A3A, 0xDEDEDE}, // headerCard
    {0xEDEDED, 0x262626}, // headerTitle
    {0x767676, 0x767676}, // tileFill
    {0x353535, 0xF5F5F5}, // card
    {0x5C5C5C, 0xBDBDBD}, // dashedFrame
    {0x4CC38A, 0x237A41}, // green
    {0xF0904F, 0xA84E0C}, // orange
    {0x6AA6FF, 0x1F5FD0}, // blue
    {0x6AA6FF, 0x1F5FD0}, // link
    {0x777777, 0x9A9A9A}, // grey
    {0x484848, 0xD0D0D0}, // rule
    {0x383838, 0xE2E2E2}, // softFill
    {0x4A3420, 0xFCEBD7}, // tint
};

} // namespace

ThemeColors ThemeColorsFor(bool dark)
{
    ThemeColors theme;
    theme.isDark = dark;
    for (std::size_t i = 0; i < kThemeColorCount; ++i)
        theme.colors[i] = Hex(kColumns[i][dark ? 0 : 1]);
    return theme;
}

ThemeColors ThemePalette()
{
    return ThemeColorsFor(DG::IsDarkMode());
}

} // namespace UiKit
