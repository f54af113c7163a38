// The two colour columns: every colour opaque, a few by index from each column.
#include "shell/kit/ThemeColors.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ThemeColorsTest, EachAppearanceHasItsColumnAtFixedIndexes)
{
    const Shell::ThemeColors dark = Shell::ThemeColorsFor(true);
    const Shell::ThemeColors light = Shell::ThemeColorsFor(false);
    EXPECT_TRUE(dark.isDark);
    EXPECT_FALSE(light.isDark);
    for (std::size_t i = 0; i < Shell::kThemeColorCount; ++i) {
        EXPECT_EQ(dark.colors[i].alpha, 255) << i;
        EXPECT_EQ(light.colors[i].alpha, 255) << i;
    }
    struct Row {
        Shell::ThemeColor index;
        Shell::Rgba dark, light;
    };
    const Row rows[] = {
        {Shell::background, {0x25, 0x25, 0x25, 255}, {0xE1, 0xE1, 0xE1, 255}},
        {Shell::accent, {0xF0, 0x8A, 0x4B, 255}, {0xE0, 0x7B, 0x3C, 255}},
        {Shell::strongText, {0xF2, 0xF2, 0xF2, 255}, {0x26, 0x32, 0x38, 255}},
        {Shell::tileFill, {0x76, 0x76, 0x76, 255}, {0x76, 0x76, 0x76, 255}},
        {Shell::link, {0x6A, 0xA6, 0xFF, 255}, {0x1F, 0x5F, 0xD0, 255}},
        {Shell::tint, {0x4A, 0x34, 0x20, 255}, {0xFC, 0xEB, 0xD7, 255}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(dark[row.index], row.dark) << row.index;
        EXPECT_EQ(light[row.index], row.light) << row.index;
    }
}

} // namespace
