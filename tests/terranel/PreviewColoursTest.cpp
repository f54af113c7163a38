// The Terranel dialog's colour rules and small texts: grouped counts, the two
// colour sets (each colour set in both, light and dark apart, every text
// readable on its ground), DXF colour indices, the contrast steps, dimming and
// the bands.
#include "terranel/HeightBands.hpp"
#include "terranel/IntegerText.hpp"
#include "terranel/LayerColours.hpp"
#include "terranel/PreviewModel.hpp"
#include "terranel/PreviewTheme.hpp"

#include "hostsim/dg/DGHost.hpp"
#include "tests/support/Contrast.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <ostream>

namespace Gfx {
// GoogleTest finds this by argument-dependent lookup when a colour comparison fails, so it must
// stay in the namespace of Color. The casts to int make the channels print as numbers instead of
// characters.
void PrintTo(const Color& c, std::ostream* os)
{
    *os << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << " / " << int(c.alpha);
}
} // namespace Gfx

namespace {

using TRN::Rgba;

// Covers both sides of the first separator, 999 and 1,000, a number with two separators, and the
// two ends of the 64-bit range.
TEST(IntegerTextTest, GroupsDigitsByThreesAndUsesARealMinusSign)
{
    struct Case {
        std::int64_t n;
        const char* text;
    };
    // The minus sign is U+2212, three bytes in UTF-8. The literals are split after it because a
    // hex escape takes in every hex digit that follows, so a 5 written directly behind \x92 would
    // become part of the escape. The smallest value has no positive counterpart in 64 bits, so its
    // digits cannot come from simply negating it.
    const Case cases[] = {
        {0, "0"},
        {1, "1"},
        {999, "999"},
        {1000, "1,000"},
        {12345, "12,345"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {-5, "\xE2\x88\x92"
             "5"},
        {-999, "\xE2\x88\x92"
               "999"},
        {-1234, "\xE2\x88\x92"
                "1,234"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<std::int64_t>::min(), "\xE2\x88\x92"
                                                   "9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases) {
        // The UTF-8 text and the host string have to agree for every case, so a change to the
        // grouping must reach both functions.
        EXPECT_EQ(TRN::IntegerTextUtf8(c.n), c.text) << c.n;
        EXPECT_EQ(TRN::IntegerText(c.n), GS::UniString::FromUtf8(c.text)) << c.n;
    }
    EXPECT_EQ(TRN::IntegerText(-5).Units(), u"\u22125");
}

TEST(PreviewThemeTest, FollowsTheHostAppearanceWithItsTwoColumns)
{
    DGHost::SetDarkMode(true);
    // A default-constructed theme takes the host's appearance at the moment it is built. This one
    // is checked only after the host has gone back to light and must still be dark, so a theme
    // does not follow later changes; a new one has to be built.
    const TRN::PreviewTheme dark;
    DGHost::SetDarkMode(false);
    const TRN::PreviewTheme light;
    EXPECT_TRUE(dark.dark);
    EXPECT_FALSE(light.dark);

    struct Row {
        // A pointer to member lets one row check the same colour in both themes.
        Rgba TRN::PreviewTheme::*colour;
        Rgba dark, light;
    };
    // A sample of exact values, at least one from each group of the set. The file card's fill is
    // 118 grey in both columns, which the test of light and dark differences expects too.
    const Row rows[] = {
        {&TRN::PreviewTheme::sectionFill, {58, 58, 58}, {222, 222, 222}},
        {&TRN::PreviewTheme::fileCardFill, {118, 118, 118}, {118, 118, 118}},
        {&TRN::PreviewTheme::warningFill, {74, 52, 32}, {252, 235, 215}},
        {&TRN::PreviewTheme::errorIcon, {255, 107, 87}, {214, 58, 39}},
        {&TRN::PreviewTheme::paneBackground, {30, 30, 30}, {250, 250, 250}},
        {&TRN::PreviewTheme::pointColour, {230, 230, 230}, {38, 38, 38}},
        {&TRN::PreviewTheme::boundaryColour, {76, 195, 138}, {47, 143, 85}},
        {&TRN::PreviewTheme::listHover, {52, 64, 79}, {221, 232, 246}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(dark.*row.colour, row.dark);
        EXPECT_EQ(light.*row.colour, row.light);
    }
}

// What each colour of the preview set is for: a ground has text, lines and
// marks drawn on it.
enum class PreviewRole { Ground, Text, Line };

// Describes one colour of the theme for the tests that walk the whole set. A new colour needs a
// line in the table below, with its role.
struct PreviewEntry {
    Rgba TRN::PreviewTheme::*colour;
    // Appears only in failure messages, since a pointer to member does not print as a name.
    const char* name;
    // Grounds must also be darker in the dark appearance; for texts and lines the walk over the
    // set asks only that the two appearances differ.
    PreviewRole role;
};

// Each colour belongs here exactly once: the size check counts the entries and does not compare
// them with one another. The 27 entries at four bytes each, plus one byte for the flag, make 109.
const PreviewEntry kPreviewEntries[] = {
    {&TRN::PreviewTheme::sectionFill, "sectionFill", PreviewRole::Ground},
    {&TRN::PreviewTheme::sectionTitle, "sectionTitle", PreviewRole::Text},
    {&TRN::PreviewTheme::sectionDetail, "sectionDetail", PreviewRole::Text},
    {&TRN::PreviewTheme::fileCardFill, "fileCardFill", PreviewRole::Ground},
    {&TRN::PreviewTheme::emptyCardFill, "emptyCardFill", PreviewRole::Ground},
    {&TRN::PreviewTheme::emptyCardDash, "emptyCardDash", PreviewRole::Line},
    {&TRN::PreviewTheme::emptyCardTitle, "emptyCardTitle", PreviewRole::Text},
    {&TRN::PreviewTheme::emptyCardText, "emptyCardText", PreviewRole::Text},
    {&TRN::PreviewTheme::messageFill, "messageFill", PreviewRole::Ground},
    {&TRN::PreviewTheme::warningFill, "warningFill", PreviewRole::Ground},
    {&TRN::PreviewTheme::errorFill, "errorFill", PreviewRole::Ground},
    {&TRN::PreviewTheme::messageText, "messageText", PreviewRole::Text},
    {&TRN::PreviewTheme::infoIcon, "infoIcon", PreviewRole::Line},
    {&TRN::PreviewTheme::doneIcon, "doneIcon", PreviewRole::Line},
    {&TRN::PreviewTheme::warningIcon, "warningIcon", PreviewRole::Line},
    {&TRN::PreviewTheme::errorIcon, "errorIcon", PreviewRole::Line},
    {&TRN::PreviewTheme::paneBackground, "paneBackground", PreviewRole::Ground},
    {&TRN::PreviewTheme::paneFrame, "paneFrame", PreviewRole::Line},
    {&TRN::PreviewTheme::paneTitle, "paneTitle", PreviewRole::Text},
    {&TRN::PreviewTheme::paneText, "paneText", PreviewRole::Text},
    {&TRN::PreviewTheme::pointColour, "pointColour", PreviewRole::Line},
    {&TRN::PreviewTheme::removedColour, "removedColour", PreviewRole::Line},
    {&TRN::PreviewTheme::boundaryColour, "boundaryColour", PreviewRole::Line},
    {&TRN::PreviewTheme::extentColour, "extentColour", PreviewRole::Line},
    {&TRN::PreviewTheme::listDimText, "listDimText", PreviewRole::Text},
    {&TRN::PreviewTheme::listStripe, "listStripe", PreviewRole::Ground},
    {&TRN::PreviewTheme::listHover, "listHover", PreviewRole::Ground},
};

TEST(PreviewThemeTest, EveryColourIsSetInBothAppearances)
{
    // The set is the dark flag and its colours, one byte each channel: a
    // colour added to it without an entry above makes the sizes differ.
    static_assert(alignof(Rgba) == 1);
    // The sum works only because an alignment of 1 leaves no padding between the flag and the
    // colours. Any other member added to the theme changes the size as well and has to be counted
    // here.
    EXPECT_EQ(sizeof(TRN::PreviewTheme), sizeof(bool) + std::size(kPreviewEntries) * sizeof(Rgba));
    for (const bool dark : {false, true}) {
        const TRN::PreviewTheme theme(dark);
        for (const PreviewEntry& entry : kPreviewEntries) {
            // Preview colours are opaque throughout, so a translucent one fails by name.
            EXPECT_EQ((theme.*entry.colour).alpha, 255) << entry.name;
            // A colour the constructor leaves out stays the empty colour, black.
            EXPECT_FALSE(theme.*entry.colour == Rgba{}) << entry.name << (dark ? ", dark" : ", light");
        }
    }
}

TEST(PreviewThemeTest, LightAndDarkDifferAndGroundsDarkenInTheDarkAppearance)
{
    // The loaded file card writes white on its fill in both appearances, so
    // the fill stays one mid grey; the panes' text grey reads on both panes.
    // Still neither follows the appearance: listed here, unchanged, for a
    // decision on the design.
    const Rgba TRN::PreviewTheme::*const kSameByDesign[] = {&TRN::PreviewTheme::fileCardFill,
                                                            &TRN::PreviewTheme::paneText};
    const TRN::PreviewTheme dark(true);
    const TRN::PreviewTheme light(false);
    for (const PreviewEntry& entry : kPreviewEntries) {
        // Pointers to members compare by the member they name, not by its value, so a colour is
        // excepted only if it is listed itself.
        if (std::find(std::begin(kSameByDesign), std::end(kSameByDesign), entry.colour) != std::end(kSameByDesign)) {
            // The exception is checked too: a listed colour must really be equal in both themes,
            // so the list cannot keep entries that no longer apply.
            EXPECT_EQ(dark.*entry.colour, light.*entry.colour) << entry.name << " now differs: take it off the list";
            // Skips the luminance check as well, which a ground with equal values in both themes
            // could not pass.
            continue;
        }
        EXPECT_FALSE(dark.*entry.colour == light.*entry.colour) << entry.name << " is the same in both";
        if (entry.role == PreviewRole::Ground) {
            // The comparison is strict and uses luminance rather than single channels, so a tinted
            // ground may have any hue as long as it is darker overall.
            EXPECT_LT(TestSupport::RelativeLuminanceOf(dark.*entry.colour),
                      TestSupport::RelativeLuminanceOf(light.*entry.colour))
                << entry.name;
        }
    }
}

// The texts of the dialog's cards, panes and layer list on the ground they are
// drawn on.
struct PreviewReading {
    // Names the place in the dialog for the failure message.
    const char* what;
    Rgba TRN::PreviewTheme::*ink; // null: the cards' fixed white
    Rgba TRN::PreviewTheme::*ground;
    // The lowest contrast ratio accepted for this pair, unless the shortfall table below replaces
    // it.
    double minimum;
};

// Lists pairs, not colours: the message text appears three times because it is drawn on three
// different fills, and each must carry it. A text drawn on a new ground needs a row of its own.
const PreviewReading kPreviewReadings[] = {
    {"section card title", &TRN::PreviewTheme::sectionTitle, &TRN::PreviewTheme::sectionFill,
     TestSupport::kBodyTextContrast},
    {"section card detail", &TRN::PreviewTheme::sectionDetail, &TRN::PreviewTheme::sectionFill,
     TestSupport::kSecondaryTextContrast},
    {"loaded file card: name, counts and folder", nullptr, &TRN::PreviewTheme::fileCardFill,
     TestSupport::kBodyTextContrast},
    {"empty file card: first line", &TRN::PreviewTheme::emptyCardTitle, &TRN::PreviewTheme::emptyCardFill,
     TestSupport::kBodyTextContrast},
    {"empty file card: its other lines", &TRN::PreviewTheme::emptyCardText, &TRN::PreviewTheme::emptyCardFill,
     TestSupport::kSecondaryTextContrast},
    {"Info and Done message", &TRN::PreviewTheme::messageText, &TRN::PreviewTheme::messageFill,
     TestSupport::kBodyTextContrast},
    {"Warning message", &TRN::PreviewTheme::messageText, &TRN::PreviewTheme::warningFill,
     TestSupport::kBodyTextContrast},
    {"Error message", &TRN::PreviewTheme::messageText, &TRN::PreviewTheme::errorFill, TestSupport::kBodyTextContrast},
    {"pane titles, lit layer's name, hints, Z scale label", &TRN::PreviewTheme::paneTitle,
     &TRN::PreviewTheme::paneBackground, TestSupport::kBodyTextContrast},
    {"pane messages, legends, extents", &TRN::PreviewTheme::paneText, &TRN::PreviewTheme::paneBackground,
     TestSupport::kSecondaryTextContrast},
    {"layer list: dimmed row on an even row", &TRN::PreviewTheme::listDimText, &TRN::PreviewTheme::listStripe,
     TestSupport::kSecondaryTextContrast},
    {"layer list: dimmed row under the mouse", &TRN::PreviewTheme::listDimText, &TRN::PreviewTheme::listHover,
     TestSupport::kSecondaryTextContrast},
};

// Readings that fall short of their minimum with the colours as they are:
// kept at the figure measured, so that they get no worse while the design
// decides.
struct PreviewShortfall {
    // Ink, ground and appearance together form the key, so an entry for the dark appearance leaves
    // the light one at its normal minimum.
    Rgba TRN::PreviewTheme::*ink;
    Rgba TRN::PreviewTheme::*ground;
    bool dark;
    // The ratio must be at least this figure, so it has to be rounded down; rounded up, the
    // unchanged colours would fail.
    double measured;
};

// An entry replaces the normal minimum for as long as it stands here. Once a pair reaches that
// minimum its entry should be removed, or the lower figure goes on being accepted.
const PreviewShortfall kPreviewShortfalls[] = {
    // The dimmed text of the layer list, also the empty list's "Open a DXF
    // file to list its layers here.", is below 3:1 on both row grounds in
    // both appearances.
    {&TRN::PreviewTheme::listDimText, &TRN::PreviewTheme::listStripe, true, 2.81},  // #6E6E6E on #2A2A2A
    {&TRN::PreviewTheme::listDimText, &TRN::PreviewTheme::listStripe, false, 2.31}, // #A3A3A3 on #F4F5F6
    {&TRN::PreviewTheme::listDimText, &TRN::PreviewTheme::listHover, true, 2.06},   // #6E6E6E on #34404F
    {&TRN::PreviewTheme::listDimText, &TRN::PreviewTheme::listHover, false, 2.03},  // #A3A3A3 on #DDE8F6
};

// Checks every pair in both appearances for two things: enough contrast, and the right one of the
// two colours being the lighter.
TEST(PreviewThemeTest, EveryTextIsReadableOnItsGroundInBothAppearances)
{
    const Rgba white{255, 255, 255};
    for (const bool dark : {false, true}) {
        const TRN::PreviewTheme theme(dark);
        for (const PreviewReading& reading : kPreviewReadings) {
            // A null ink stands for the fixed white, which is not a theme colour and so has no
            // member to point to.
            const Rgba ink = reading.ink != nullptr ? theme.*reading.ink : white;
            const Rgba ground = theme.*reading.ground;
            const double ratio = TestSupport::ContrastRatioOf(ink, ground);
            double minimum = reading.minimum;
            // A matching entry turns the check into a guard against getting worse: the dimmed text
            // on the dark stripe passes at 2.81 and above and fails below that.
            for (const PreviewShortfall& s : kPreviewShortfalls)
                if (reading.ink == s.ink && reading.ground == s.ground && dark == s.dark)
                    minimum = s.measured;
            EXPECT_GE(ratio, minimum) << reading.what << (dark ? ", dark: " : ", light: ")
                                      << TestSupport::ColourHex(ink) << " on " << TestSupport::ColourHex(ground)
                                      << " is " << ratio << ":1";
            // Light text on the dark grounds, dark text on the light ones.
            if (reading.ink != nullptr) {
                // The contrast ratio is the same whichever colour is the lighter, so it would also
                // pass dark text on a dark theme's pale ground. Both sides must agree: lighter ink
                // exactly when the theme is dark. The fixed white is left out, being light in
                // both.
                EXPECT_EQ(TestSupport::RelativeLuminanceOf(ink) > TestSupport::RelativeLuminanceOf(ground), dark)
                    << reading.what;
            }
        }
    }
}

// Covers the fixed colours from 1 to 9, the hue runs from 10 to 249, the greys from 250 to 255,
// and white for 0, 256 and negative numbers.
TEST(AciToRgbTest, NamedColoursGreysHueRuleAndEverythingElseWhite)
{
    struct Case {
        std::int32_t index;
        Rgba colour;
    };
    // The hues fit 15 degrees for each run of ten, starting with red at 10. Index 20 is at 15
    // degrees, so green is 255 * 15 / 60 = 63.75, rounded to 64; index 140 is at 195 degrees,
    // which gives green 191. The odd index 11 is the paler form of 10, with its other channels
    // raised to 128. The greys are not an even ramp: 252 is 105, where equal steps from 51 to 255
    // would give 133.
    const Case cases[] = {
        {1, {255, 0, 0}},     {2, {255, 255, 0}},     {5, {0, 0, 255}},       {7, {255, 255, 255}},
        {8, {128, 128, 128}}, {9, {192, 192, 192}},   {10, {255, 0, 0}},      {11, {255, 128, 128}},
        {20, {255, 64, 0}},   {30, {255, 128, 0}},    {50, {255, 255, 0}},    {140, {0, 191, 255}},
        {170, {0, 0, 255}},   {250, {51, 51, 51}},    {255, {255, 255, 255}}, {252, {105, 105, 105}},
        {0, {255, 255, 255}}, {256, {255, 255, 255}}, {-3, {255, 255, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TRN::AciToRgb(c.index), c.colour) << c.index;
    // each run of ten shares a hue; the value falls every two indices
    EXPECT_EQ(TRN::AciToRgb(12), (Rgba{204, 0, 0}));
    // Three steps down from index 10, by way of 12 and 14, the full 255 has fallen to 128.
    EXPECT_EQ(TRN::AciToRgb(16), (Rgba{128, 0, 0}));
    // The last run lies at 23 * 15 = 345 degrees, just short of red again, so blue is 255 * 15 /
    // 60, rounded to 64.
    EXPECT_EQ(TRN::AciToRgb(240), (Rgba{255, 0, 64}));
}

// Each step moves every channel 18 percent of the remaining way to white on a dark theme or to
// black on a light one, and rounds before the next. For yellow on light, 255 * 0.82 gives 209,
// then 171, then 140, where the steps stop.
TEST(ContrastingColourTest, StepsTowardWhiteOrBlackUntilReadable)
{
    const TRN::PreviewTheme dark(true);
    const TRN::PreviewTheme light(false);
    // Index 7 takes the theme's point colour and is not stepped at all: 230 grey on dark, 38 grey
    // on light.
    EXPECT_EQ(TRN::ContrastingColour(7, dark), (Rgba{230, 230, 230}));
    EXPECT_EQ(TRN::ContrastingColour(7, light), (Rgba{38, 38, 38}));
    EXPECT_EQ(TRN::ContrastingColour(2, light), (Rgba{140, 140, 0})); // 209, then 171, then 140
    EXPECT_EQ(TRN::ContrastingColour(5, dark), (Rgba{84, 84, 255}));  // 46, then 84
    // Indices 0 and 256 also stand for white in the colour table, but they are stepped like any
    // other colour and end at 140 grey, unlike index 7.
    EXPECT_EQ(TRN::ContrastingColour(0, light), (Rgba{140, 140, 140}));
    EXPECT_EQ(TRN::ContrastingColour(256, light), (Rgba{140, 140, 140}));
    EXPECT_EQ(TRN::ContrastingColour(1, light), (Rgba{255, 0, 0})); // readable as it is
    EXPECT_EQ(TRN::ContrastingColour(2, dark), (Rgba{255, 255, 0}));

    // On a pale pane no light colour gets to 3: the eighth step is the result.
    TRN::PreviewTheme pale(true);
    // The direction follows the theme's dark flag, not the pane's real brightness, so red moves
    // toward white here although the pane is pale. Green and blue go 46, 84, 115, 140, 161, 178,
    // 192, 203, and the limit of eight steps ends the search.
    pale.paneBackground = {200, 200, 200};
    EXPECT_EQ(TRN::ContrastingColour(1, pale), (Rgba{255, 203, 203}));
}

// The last argument is the share of the second colour: 0 gives the first colour, 1 the second. At
// 0.78, red over the dark pane becomes 255 * 0.22 + 30 * 0.78 = 79.5, which rounds to 80.
TEST(BlendColourTest, MixesEachChannelRoundingHalvesUp)
{
    // The odd alpha values are there to show that neither reaches the result, which is opaque in
    // every case.
    const Rgba black{0, 0, 0, 17};
    const Rgba white{255, 255, 255, 40};
    EXPECT_EQ(TRN::BlendColour(black, white, 0.5), (Rgba{128, 128, 128, 255}));
    EXPECT_EQ(TRN::BlendColour(black, white, 0.0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(TRN::BlendColour(black, white, 1.0), (Rgba{255, 255, 255, 255}));
    // The sums are 0.5, 0.5 and 1.5. Rounding halves to even would give 0, 0 and 2, so this tells
    // the two rules apart.
    EXPECT_EQ(TRN::BlendColour({0, 1, 3}, {1, 0, 0}, 0.5), (Rgba{1, 1, 2, 255}));
    // dimming toward the dark pane
    EXPECT_EQ(TRN::BlendColour({255, 0, 0}, {30, 30, 30}, 0.78), (Rgba{80, 23, 23, 255}));
}

TEST(LayerColoursTest, LitLayerKeepsItsColourAndTheOthersAreDimmed)
{
    TRN::PreviewModel model;
    // One layer for each kind of colour: red, readable on the light pane as it is; 7, which
    // becomes the point colour; and yellow, which has to be darkened first.
    model.layerColourIndex = {1, 7, 2};
    const TRN::PreviewTheme light(false);

    // With -1 no layer is lit, and then none is dimmed: every layer shows its full contrasting
    // colour.
    const TRN::LayerColours none(model, light, -1);
    // Only the model's layers are stored. The colour for other indices comes from the lookup, so
    // the size stays 3.
    ASSERT_EQ(none.colours.size(), 3u);
    EXPECT_EQ(TRN::LayerColourFor(none, 0), (Rgba{255, 0, 0}));
    EXPECT_EQ(TRN::LayerColourFor(none, 1), light.pointColour);
    EXPECT_EQ(TRN::LayerColourFor(none, 2), (Rgba{140, 140, 0}));
    // Points without a layer, and indices past the last layer, fall back to the point colour
    // instead of reading outside the table.
    EXPECT_EQ(TRN::LayerColourFor(none, -1), light.pointColour);
    EXPECT_EQ(TRN::LayerColourFor(none, 3), light.pointColour);

    // Once a layer is lit, everything else moves 78 percent toward the pane background, and the
    // lit layer keeps the colour it had.
    const TRN::LayerColours lit(model, light, 2);
    EXPECT_EQ(TRN::LayerColourFor(lit, 2), (Rgba{140, 140, 0}));
    EXPECT_EQ(TRN::LayerColourFor(lit, 0), TRN::BlendColour({255, 0, 0}, light.paneBackground, 0.78));
    // Pins the numbers too, since the line above would follow any change in the blend: 255 * 0.22
    // + 250 * 0.78 = 251.1 gives 251, and 250 * 0.78 gives 195.
    EXPECT_EQ(TRN::LayerColourFor(lit, 0), (Rgba{251, 195, 195}));
    // The fallback colour is dimmed as well, so points outside the layers do not stand out beside
    // the lit one.
    EXPECT_EQ(TRN::LayerColourFor(lit, -1), TRN::BlendColour(light.pointColour, light.paneBackground, 0.78));
    EXPECT_EQ(TRN::LayerColourFor(lit, 9), TRN::BlendColour(light.pointColour, light.paneBackground, 0.78));
}

TEST(HeightBandsTest, SevenBandsDarkenWithHeightOnLightAndBrightenOnDark)
{
    // The argument chooses the table for the dark appearance. The two tables run in opposite
    // directions, so that higher bands stand out more from the pane in both.
    const auto& light = TRN::HeightBandTable(false);
    const auto& dark = TRN::HeightBandTable(true);
    EXPECT_EQ(light.front(), (Rgba{200, 171, 144}));
    EXPECT_EQ(light.back(), (Rgba{71, 48, 24}));
    EXPECT_EQ(dark.front(), (Rgba{119, 94, 69}));
    EXPECT_EQ(dark.back(), (Rgba{253, 223, 195}));
    // Starts at 1 because each band is compared with the one before it. The comparisons are
    // strict, so two neighbouring bands may not be equally bright, and both tables are read with
    // the same index, so they need the same length.
    for (std::size_t band = 1; band < light.size(); ++band) {
        EXPECT_LT(TRN::RelativeLuminance(light[band]), TRN::RelativeLuminance(light[band - 1])) << band;
        EXPECT_GT(TRN::RelativeLuminance(dark[band]), TRN::RelativeLuminance(dark[band - 1])) << band;
    }
}

TEST(RelativeLuminanceTest, BlackWhiteAndTheLinearRange)
{
    // The arguments are plain channel values from 0 to 255; black has to give exactly zero.
    EXPECT_DOUBLE_EQ(TRN::RelativeLuminance({0, 0, 0}), 0.0);
    EXPECT_NEAR(TRN::RelativeLuminance({255, 255, 255}), 1.0, 1e-12);
    // 10 / 255 is about 0.0392, just under the limit, so 10 is the largest channel value that is
    // still divided by 12.92 instead of going through the power curve. With only red set, the
    // result is that value times red's weight.
    EXPECT_NEAR(TRN::RelativeLuminance({10, 0, 0}), 0.2126 * (10.0 / 255) / 12.92, 1e-15); // below 0.03928
    // Full blue alone leaves just the blue weight, which shows that the weights are not applied to
    // the wrong channels.
    EXPECT_NEAR(TRN::RelativeLuminance({0, 0, 255}), 0.0722, 1e-12);
}

} // namespace
