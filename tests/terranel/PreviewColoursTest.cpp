// The Terranel dialog's colour rules and small texts: grouped counts, the two
// colour sets, DXF colour indices, the contrast steps, dimming and the bands.
#include "terranel/HeightBands.hpp"
#include "terranel/IntegerText.hpp"
#include "terranel/LayerColours.hpp"
#include "terranel/PreviewModel.hpp"
#include "terranel/PreviewTheme.hpp"
#include "terranel/UiFont.hpp"

#include "hostsim/dg/DGHost.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

namespace Gfx {
void PrintTo(const Color& c, std::ostream* os)
{
    *os << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << " / " << int(c.alpha);
}
} // namespace Gfx

namespace {

using TRN::Rgba;

TEST(IntegerTextTest, GroupsDigitsByThreesAndUsesARealMinusSign)
{
    struct Case {
        std::int64_t n;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {1, "1"},
        {999, "999"},
        {1000, "1,000"},
        {12345, "12,345"},
        {100000, "100,000"},
        {1234567, "1,234,567"},
        {-5, "\xE2\x88\x92" "5"},
        {-999, "\xE2\x88\x92" "999"},
        {-1234, "\xE2\x88\x92" "1,234"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<std::int64_t>::min(), "\xE2\x88\x92" "9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TRN::IntegerTextUtf8(c.n), c.text) << c.n;
        EXPECT_EQ(TRN::IntegerText(c.n), GS::UniString::FromUtf8(c.text)) << c.n;
    }
    EXPECT_EQ(TRN::IntegerText(-5).Units(), u"\u22125");
}

TEST(UiFontTest, DialogFontBySizeAndStyleWithAnOptionalSize)
{
    const TE::Font large = TRN::UiFont(TRN::kLargeFont, TRN::kBoldStyle);
    EXPECT_EQ(large, DG::GetFont(0, 16));
    EXPECT_TRUE(large.IsBold());
    const TE::Font small = TRN::UiFont(TRN::kSmallFont, TRN::kPlainStyle);
    EXPECT_EQ(small, DG::GetFont(4, 0));
    EXPECT_FALSE(small.IsBold());

    EXPECT_DOUBLE_EQ(TRN::UiFont(TRN::kSmallFont, TRN::kBoldStyle, 11).GetSize(), 11.0);
    EXPECT_TRUE(TRN::UiFont(TRN::kSmallFont, TRN::kBoldStyle, 11).IsBold());
    EXPECT_DOUBLE_EQ(TRN::UiFont(TRN::kLargeFont, TRN::kPlainStyle, 14).GetSize(), 14.0);
    EXPECT_DOUBLE_EQ(TRN::UiFont(TRN::kLargeFont, TRN::kPlainStyle, -3).GetSize(), large.GetSize());
}

TEST(PreviewThemeTest, FollowsTheHostAppearanceWithItsTwoColumns)
{
    DGHost::SetDarkMode(true);
    const TRN::PreviewTheme dark;
    DGHost::SetDarkMode(false);
    const TRN::PreviewTheme light;
    EXPECT_TRUE(dark.dark);
    EXPECT_FALSE(light.dark);

    struct Row {
        Rgba TRN::PreviewTheme::*colour;
        Rgba dark, light;
    };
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

TEST(AciToRgbTest, NamedColoursGreysHueRuleAndEverythingElseWhite)
{
    struct Case {
        std::int32_t index;
        Rgba colour;
    };
    const Case cases[] = {
        {1, {255, 0, 0}},       {2, {255, 255, 0}},     {5, {0, 0, 255}},       {7, {255, 255, 255}},
        {8, {128, 128, 128}},   {9, {192, 192, 192}},   {10, {255, 0, 0}},      {11, {255, 128, 128}},
        {20, {255, 64, 0}},     {30, {255, 128, 0}},    {50, {255, 255, 0}},    {140, {0, 191, 255}},
        {170, {0, 0, 255}},     {250, {51, 51, 51}},    {255, {255, 255, 255}}, {252, {105, 105, 105}},
        {0, {255, 255, 255}},   {256, {255, 255, 255}}, {-3, {255, 255, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TRN::AciToRgb(c.index), c.colour) << c.index;
    // each run of ten shares a hue; the value falls every two indices
    EXPECT_EQ(TRN::AciToRgb(12), (Rgba{204, 0, 0}));
    EXPECT_EQ(TRN::AciToRgb(16), (Rgba{128, 0, 0}));
    EXPECT_EQ(TRN::AciToRgb(240), (Rgba{255, 0, 64}));
}

TEST(ContrastingColourTest, StepsTowardWhiteOrBlackUntilReadable)
{
    const TRN::PreviewTheme dark(true);
    const TRN::PreviewTheme light(false);
    EXPECT_EQ(TRN::ContrastingColour(7, dark), (Rgba{230, 230, 230}));
    EXPECT_EQ(TRN::ContrastingColour(7, light), (Rgba{38, 38, 38}));
    EXPECT_EQ(TRN::ContrastingColour(2, light), (Rgba{140, 140, 0})); // 209, then 171, then 140
    EXPECT_EQ(TRN::ContrastingColour(5, dark), (Rgba{84, 84, 255}));  // 46, then 84
    EXPECT_EQ(TRN::ContrastingColour(0, light), (Rgba{140, 140, 140}));
    EXPECT_EQ(TRN::ContrastingColour(256, light), (Rgba{140, 140, 140}));
    EXPECT_EQ(TRN::ContrastingColour(1, light), (Rgba{255, 0, 0})); // readable as it is
    EXPECT_EQ(TRN::ContrastingColour(2, dark), (Rgba{255, 255, 0}));

    // On a pale pane no light colour gets to 3: the eighth step is the result.
    TRN::PreviewTheme pale(true);
    pale.paneBackground = {200, 200, 200};
    EXPECT_EQ(TRN::ContrastingColour(1, pale), (Rgba{255, 203, 203}));
}

TEST(BlendColourTest, MixesEachChannelRoundingHalvesUp)
{
    const Rgba black{0, 0, 0, 17};
    const Rgba white{255, 255, 255, 40};
    EXPECT_EQ(TRN::BlendColour(black, white, 0.5), (Rgba{128, 128, 128, 255}));
    EXPECT_EQ(TRN::BlendColour(black, white, 0.0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(TRN::BlendColour(black, white, 1.0), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(TRN::BlendColour({0, 1, 3}, {1, 0, 0}, 0.5), (Rgba{1, 1, 2, 255}));
    // dimming toward the dark pane
    EXPECT_EQ(TRN::BlendColour({255, 0, 0}, {30, 30, 30}, 0.78), (Rgba{80, 23, 23, 255}));
}

TEST(LayerColoursTest, LitLayerKeepsItsColourAndTheOthersAreDimmed)
{
    TRN::PreviewModel model;
    model.layerColourIndex = {1, 7, 2};
    const TRN::PreviewTheme light(false);

    const TRN::LayerColours none(model, light, -1);
    ASSERT_EQ(none.colours.size(), 3u);
    EXPECT_EQ(TRN::LayerColourFor(none, 0), (Rgba{255, 0, 0}));
    EXPECT_EQ(TRN::LayerColourFor(none, 1), light.pointColour);
    EXPECT_EQ(TRN::LayerColourFor(none, 2), (Rgba{140, 140, 0}));
    EXPECT_EQ(TRN::LayerColourFor(none, -1), light.pointColour);
    EXPECT_EQ(TRN::LayerColourFor(none, 3), light.pointColour);

    const TRN::LayerColours lit(model, light, 2);
    EXPECT_EQ(TRN::LayerColourFor(lit, 2), (Rgba{140, 140, 0}));
    EXPECT_EQ(TRN::LayerColourFor(lit, 0), TRN::BlendColour({255, 0, 0}, light.paneBackground, 0.78));
    EXPECT_EQ(TRN::LayerColourFor(lit, 0), (Rgba{251, 195, 195}));
    EXPECT_EQ(TRN::LayerColourFor(lit, -1), TRN::BlendColour(light.pointColour, light.paneBackground, 0.78));
    EXPECT_EQ(TRN::LayerColourFor(lit, 9), TRN::BlendColour(light.pointColour, light.paneBackground, 0.78));
}

TEST(HeightBandsTest, SevenBandsDarkenWithHeightOnLightAndBrightenOnDark)
{
    const auto& light = TRN::HeightBandTable(false);
    const auto& dark = TRN::HeightBandTable(true);
    EXPECT_EQ(light.front(), (Rgba{200, 171, 144}));
    EXPECT_EQ(light.back(), (Rgba{71, 48, 24}));
    EXPECT_EQ(dark.front(), (Rgba{119, 94, 69}));
    EXPECT_EQ(dark.back(), (Rgba{253, 223, 195}));
    for (std::size_t band = 1; band < light.size(); ++band) {
        EXPECT_LT(TRN::RelativeLuminance(light[band]), TRN::RelativeLuminance(light[band - 1])) << band;
        EXPECT_GT(TRN::RelativeLuminance(dark[band]), TRN::RelativeLuminance(dark[band - 1])) << band;
    }
}

TEST(RelativeLuminanceTest, BlackWhiteAndTheLinearRange)
{
    EXPECT_DOUBLE_EQ(TRN::RelativeLuminance({0, 0, 0}), 0.0);
    EXPECT_NEAR(TRN::RelativeLuminance({255, 255, 255}), 1.0, 1e-12);
    EXPECT_NEAR(TRN::RelativeLuminance({10, 0, 0}), 0.2126 * (10.0 / 255) / 12.92, 1e-15); // below 0.03928
    EXPECT_NEAR(TRN::RelativeLuminance({0, 0, 255}), 0.0722, 1e-12);
}

} // namespace
