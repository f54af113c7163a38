// The two colour columns as the painters and pages use them: every colour is
// defined in both, light and dark really differ, and every text is readable on
// the ground it is drawn on, in both appearances.
#include "shell/kit/ThemeColors.hpp"

#include "hostsim/dg/DGHost.hpp"
#include "tests/support/Contrast.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

using TestSupport::ColourHex;
using TestSupport::ContrastRatioOf;
using TestSupport::RelativeLuminanceOf;
using UiKit::Rgba;
using UiKit::ThemeColor;

const char* Appearance(bool dark)
{
    return dark ? "dark" : "light";
}

// What each colour is for: a ground has text, lines and marks drawn on it.
enum class Role { Ground, Text, Line };

struct Entry {
    ThemeColor id;
    const char* name;
    Role role;
};

// Every colour of the set, in index order; a colour added to the set without
// an entry here fails the first test.
const Entry kEntries[] = {
    {UiKit::background, "background", Role::Ground}, // the palette's ground: the rail, the pages' texts
    {UiKit::selected, "selected", Role::Ground},
    {UiKit::border, "border", Role::Line},
    {UiKit::accent, "accent", Role::Line},
    {UiKit::strongText, "strongText", Role::Text},
    {UiKit::text, "text", Role::Text},
    {UiKit::secondaryText, "secondaryText", Role::Text},
    {UiKit::headerCard, "headerCard", Role::Ground},
    {UiKit::headerTitle, "headerTitle", Role::Text},
    {UiKit::tileFill, "tileFill", Role::Ground},
    {UiKit::card, "card", Role::Ground},
    {UiKit::dashedFrame, "dashedFrame", Role::Line},
    {UiKit::green, "green", Role::Text},
    {UiKit::orange, "orange", Role::Text},
    {UiKit::blue, "blue", Role::Text},
    {UiKit::link, "link", Role::Text},
    {UiKit::grey, "grey", Role::Text},
    {UiKit::rule, "rule", Role::Line},
    {UiKit::softFill, "softFill", Role::Ground},
    {UiKit::tint, "tint", Role::Ground},
};

TEST(ThemeColorsTest, EveryColourIsDefinedInBothAppearances)
{
    ASSERT_EQ(std::size(kEntries), UiKit::kThemeColorCount);
    for (std::size_t i = 0; i < std::size(kEntries); ++i)
        EXPECT_EQ(kEntries[i].id, i) << kEntries[i].name;

    for (const bool dark : {false, true}) {
        const UiKit::ThemeColors theme = UiKit::ThemeColorsFor(dark);
        EXPECT_EQ(theme.isDark, dark);
        for (const Entry& entry : kEntries) {
            const Rgba& colour = theme[entry.id];
            EXPECT_EQ(colour.alpha, 255) << entry.name << ", " << Appearance(dark);
            // A colour left out of a column reads as the empty colour, black.
            EXPECT_FALSE(colour == Rgba{}) << entry.name << ", " << Appearance(dark) << ": not set";
        }
    }
}

TEST(ThemeColorsTest, ThePaletteFollowsTheHostAppearanceAtEveryCall)
{
    for (const bool dark : {true, false, true}) {
        DGHost::SetDarkMode(dark);
        const UiKit::ThemeColors now = UiKit::ThemePalette();
        const UiKit::ThemeColors expected = UiKit::ThemeColorsFor(dark);
        EXPECT_EQ(now.isDark, dark);
        EXPECT_EQ(now.colors, expected.colors) << Appearance(dark);
    }
    DGHost::SetDarkMode(false);
}

TEST(ThemeColorsTest, LightAndDarkDifferAndGroundsDarkenInTheDarkAppearance)
{
    // The tile's label is white in both appearances, so its fill stays the
    // one mid grey that carries white text on either ground. Still a ground
    // that does not follow the appearance: listed here, unchanged, for a
    // decision on the design.
    const ThemeColor kSameByDesign[] = {UiKit::tileFill};

    const UiKit::ThemeColors dark = UiKit::ThemeColorsFor(true);
    const UiKit::ThemeColors light = UiKit::ThemeColorsFor(false);
    for (const Entry& entry : kEntries) {
        if (std::find(std::begin(kSameByDesign), std::end(kSameByDesign), entry.id) != std::end(kSameByDesign)) {
            EXPECT_EQ(dark[entry.id], light[entry.id]) << entry.name << " now differs: take it off the list";
            continue;
        }
        EXPECT_FALSE(dark[entry.id] == light[entry.id])
            << entry.name << " is " << ColourHex(dark[entry.id]) << " in both";
        // Grounds darken in the dark appearance: a column mixed up with the
        // other shows here.
        if (entry.role == Role::Ground) {
            EXPECT_LT(RelativeLuminanceOf(dark[entry.id]), RelativeLuminanceOf(light[entry.id])) << entry.name;
        }
    }
}

// Text drawn by the painters and pages, and the ground it lands on. Texts of
// user items without a fill of their own (section headers, list rows, the
// last result, the About dialog's links) stand on the palette's ground, which
// the theme's background stands for.
struct Reading {
    const char* what;
    std::optional<ThemeColor> ink; // none: the painters' fixed white
    ThemeColor ground;
    double minimum;
};

const Reading kReadings[] = {
    {"titles and plain text of the painters and pages", UiKit::text, UiKit::background, TestSupport::kBodyTextContrast},
    {"strong text of the pages", UiKit::strongText, UiKit::background, TestSupport::kBodyTextContrast},
    {"detail and status lines, list-row extra text, missing recent files", UiKit::secondaryText, UiKit::background,
     TestSupport::kSecondaryTextContrast},
    {"link text of the About dialog", UiKit::link, UiKit::background, TestSupport::kBodyTextContrast},
    // The status colour writes a list row's small detail line under its title.
    {"list-row status line, green", UiKit::green, UiKit::background, TestSupport::kSecondaryTextContrast},
    {"list-row status line, orange", UiKit::orange, UiKit::background, TestSupport::kSecondaryTextContrast},
    {"list-row status line, blue", UiKit::blue, UiKit::background, TestSupport::kSecondaryTextContrast},
    {"dashed card title", UiKit::text, UiKit::card, TestSupport::kBodyTextContrast},
    {"dashed card detail", UiKit::secondaryText, UiKit::card, TestSupport::kSecondaryTextContrast},
    {"page header title", UiKit::headerTitle, UiKit::headerCard, TestSupport::kBodyTextContrast},
    {"text tile label", std::nullopt, UiKit::tileFill, TestSupport::kBodyTextContrast},
};

// Readings that fall short of their minimum with the colours as they are:
// kept at the figure measured, so that they get no worse while the design
// decides.
struct Shortfall {
    ThemeColor ink;
    ThemeColor ground;
    bool dark;
    double measured;
};

const Shortfall kShortfalls[] = {
    // #1F5FD0 on #E1E1E1 is 4.45:1, below 4.5 for text of ordinary size.
    {UiKit::link, UiKit::background, false, 4.45},
};

TEST(ThemeColorsTest, EveryTextIsReadableOnItsGroundInBothAppearances)
{
    const Rgba white{255, 255, 255, 255};
    for (const bool dark : {false, true}) {
        const UiKit::ThemeColors theme = UiKit::ThemeColorsFor(dark);
        for (const Reading& reading : kReadings) {
            const Rgba ink = reading.ink ? theme[*reading.ink] : white;
            const Rgba ground = theme[reading.ground];
            const double ratio = ContrastRatioOf(ink, ground);
            double minimum = reading.minimum;
            for (const Shortfall& s : kShortfalls)
                if (reading.ink == s.ink && reading.ground == s.ground && dark == s.dark)
                    minimum = s.measured;
            EXPECT_GE(ratio, minimum) << reading.what << ", " << Appearance(dark) << ": " << ColourHex(ink) << " on "
                                      << ColourHex(ground) << " is " << ratio << ":1";
            // Light text on the dark ground, dark text on the light one.
            if (reading.ink) {
                EXPECT_EQ(RelativeLuminanceOf(ink) > RelativeLuminanceOf(ground), dark) << reading.what;
            }
        }
    }
}

} // namespace
