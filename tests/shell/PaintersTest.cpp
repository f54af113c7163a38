// The painters against a recording drawing target: how many segments each
// shape has, where its gradient runs, and what the composite painters draw.
#include "shell/kit/Painters.hpp"

#include "host/dg/Drawing.hpp"
#include "host/dg/Types.hpp"
#include "tests/shell/DrawRecorder.hpp"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using TestSupport::DrawRecorder;

// Calls each painter with fixed coordinates and compares the text lines that the recording target
// keeps in `recorder.calls` with exact strings. Every fixture test starts with an empty recorder
// and a context bound to it, so no calls pass from one test to the next. Within a test the calls
// pile up, which is why a second shape is drawn after a clear. This colour appears in the record
// as #C80A14, since 200, 10 and 20 are C8, 0A and 14 in hex.
const UiKit::Rgba kRed{200, 10, 20, 255};

class PaintersTest : public ::testing::Test {
protected:
    DrawRecorder recorder;
    // Built from the recorder above, so it must stay declared after it: members are initialised in
    // declaration order.
    NewDisplay::NativeContext context{recorder};
};

// The dialog font by size and style code, at a size of its own when one
// above 0 is given; the pages, the previews and the cards all write with it.
TEST(UiFontTest, DialogFontBySizeAndStyleWithAnOptionalSize)
{
    const TE::Font large = UiKit::UiFont(DG::Font::Large, DG::Font::Bold);
    EXPECT_EQ(large, DG::GetFont(0, 16));
    EXPECT_TRUE(large.IsBold());
    const TE::Font small = UiKit::UiFont(DG::Font::Small, DG::Font::Plain);
    EXPECT_EQ(small, DG::GetFont(4, 0));
    EXPECT_FALSE(small.IsBold());

    EXPECT_DOUBLE_EQ(UiKit::UiFont(DG::Font::Small, DG::Font::Bold, 11).GetSize(), 11.0);
    EXPECT_TRUE(UiKit::UiFont(DG::Font::Small, DG::Font::Bold, 11).IsBold());
    EXPECT_DOUBLE_EQ(UiKit::UiFont(DG::Font::Large, DG::Font::Plain, 14).GetSize(), 14.0);
    // A size of -3 is not above 0, so the font keeps the dialog size. The bold font serves for the
    // comparison because the style does not alter the size.
    EXPECT_DOUBLE_EQ(UiKit::UiFont(DG::Font::Large, DG::Font::Plain, -3).GetSize(), large.GetSize());
    EXPECT_DOUBLE_EQ(UiKit::CapHeight(large), large.GetFontFamily().GetCapISize(large.GetSize()));
}

TEST_F(PaintersTest, CirclesAndDotsAreOnePolygonOf20And24Segments)
{
    UiKit::FillCircle(context, 10, 20, 5, kRed);
    // The gradient runs from the top, 20 - 5 = 15, to the bottom, 20 + 5 = 25, with the same
    // colour at both ends, which gives a flat fill.
    EXPECT_THAT(recorder.Starting("polygon"), ElementsAre("polygon 10,15 10,25 #C80A14 #C80A14"));
    // The outline starts at angle 0, the rightmost point: 10 + 5 = 15.
    EXPECT_THAT(recorder.Starting("move"), ElementsAre("move 15,20"));
    EXPECT_THAT(recorder.Starting("line"), SizeIs(20));
    EXPECT_EQ(recorder.calls.back(), "end");
    EXPECT_EQ(recorder.calls[recorder.calls.size() - 2], "line 15,20"); // the last point closes the circle

    recorder.calls.clear();
    UiKit::FillDot(context, 37, 9, 4.5, kRed);
    EXPECT_THAT(recorder.Starting("polygon"), ElementsAre("polygon 37,4.5 37,13.5 #C80A14 #C80A14"));
    EXPECT_THAT(recorder.Starting("line"), SizeIs(24));
    // Index 2 is the first line, after "polygon" and "move": 37 + 4.5 * cos 15° = 41.3467 and 9 +
    // 4.5 * sin 15° = 10.1647.
    EXPECT_EQ(recorder.calls[2], "line 41.3467,10.1647"); // angle 2π/24, rounded by %g
}

TEST_F(PaintersTest, RoundedRectanglesAreFourArcsOfSixSegments)
{
    // The four numbers are edges, not a width and height: left 3, top 5, right 41, bottom 43, then
    // the radius 7.
    UiKit::FillRoundRectShape(context, 3, 5, 41, 43, 7, kRed);
    const std::vector<std::string> lines = recorder.Starting("line");
    // Six segments need seven points, so four arcs give 28 lines and one more closes the outline.
    // The ASSERT protects the indexing below.
    ASSERT_THAT(lines, SizeIs(4 * 7 + 1));
    EXPECT_THAT(recorder.Starting("polygon"), ElementsAre("polygon 3,5 3,43 #C80A14 #C80A14"));
    EXPECT_THAT(recorder.Starting("move"), ElementsAre("move 10,5"));
    // each arc starts and ends on the straight sides
    EXPECT_EQ(lines[0], "line 34,5");
    EXPECT_EQ(lines[6], "line 41,12");
    EXPECT_EQ(lines[7], "line 41,36");
    EXPECT_EQ(lines[13], "line 34,43");
    EXPECT_EQ(lines[14], "line 10,43");
    EXPECT_EQ(lines[20], "line 3,36");
    EXPECT_EQ(lines[21], "line 3,12");
    EXPECT_EQ(lines[27], "line 10,5");
    // The closing line repeats the end of the last arc and so has no length.
    EXPECT_EQ(lines[28], "line 10,5");

    recorder.calls.clear();
    UiKit::FillRoundRect(context, 3, 5, 41, 43, 7, kRed);
    EXPECT_THAT(recorder.Starting("line"), SizeIs(29));
}

TEST_F(PaintersTest, PolygonsNeedThreePointsAndRunTheirGradientToOneBelowTheLowest)
{
    // Two points enclose no area, so nothing may reach the target, not even the opening "polygon"
    // call.
    UiKit::FillPolygon(context, {{0, 0}, {5, 5}}, kRed);
    EXPECT_TRUE(recorder.calls.empty());

    // The lowest points lie at y = 14, so the gradient ends at 15. The outline returns to its
    // first point, which makes three lines for three points.
    UiKit::FillPolygon(context, {{37, 2.5}, {43.5, 14}, {30.5, 14}}, kRed);
    EXPECT_THAT(recorder.calls, ElementsAre("polygon 37,2.5 37,15 #C80A14 #C80A14", "move 37,2.5", "line 43.5,14",
                                            "line 30.5,14", "line 37,2.5", "end"));

    recorder.calls.clear();
    UiKit::FillRectangle(context, 43, 0, 44, 294, kRed);
    // The same rule for a rectangle: its bottom is 294, so the gradient ends at 295.
    EXPECT_THAT(recorder.Starting("polygon"), ElementsAre("polygon 43,0 43,295 #C80A14 #C80A14"));
    EXPECT_THAT(recorder.Starting("line"), SizeIs(4));
}

TEST_F(PaintersTest, StrokeLineSetsColourAndWidth)
{
    UiKit::StrokeLine(context, 1, 2, 3, 4, kRed, 1.4);
    // The whole list is compared, so colour and width must be set before the path and nothing may
    // follow it.
    EXPECT_THAT(recorder.calls, ElementsAre("colour #C80A14", "width 1.4", "move 1,2", "line 3,4"));
}

TEST_F(PaintersTest, DashedCardResetsTheDashBeforeItsTexts)
{
    UiKit::DrawDashedCard(context, 200, 60, UiKit::ThemeColorsFor(false), "Title", "Detail");
    const auto dash = std::find(recorder.calls.begin(), recorder.calls.end(), "dash 3 2");
    ASSERT_NE(dash, recorder.calls.end());
    // A bare "dash" switches back to solid. The search matches whole strings, so it does not stop
    // at the "dash 3 2" it starts from.
    const auto solid = std::find(dash, recorder.calls.end(), "dash");
    ASSERT_NE(solid, recorder.calls.end());
    // The dashed part is one rounded rectangle: 4 * 7 + 1 = 29 lines.
    EXPECT_EQ(std::count_if(dash, solid, [](const std::string& c) { return c.rfind("line", 0) == 0; }), 29);
    EXPECT_EQ(*std::next(dash), "move 8.5,0.5");
    // both texts come after the reset
    const auto firstText = std::find_if(recorder.calls.begin(), recorder.calls.end(),
                                        [](const std::string& c) { return c.rfind("text", 0) == 0; });
    EXPECT_GT(firstText, solid);
}

TEST_F(PaintersTest, TextsAreShortenedAndWrappedInTheDialogFont)
{
    const TE::Font font = UiKit::PageFont(false, false);
    const double width = UiKit::TextWidth("Overmont", font);
    // A text exactly as wide as the room still fits and stays whole.
    EXPECT_EQ(UiKit::EllipsizeText("Overmont", font, width), "Overmont");
    // When not even one letter fits, the ellipsis alone is left.
    EXPECT_EQ(UiKit::EllipsizeText("W", font, UiKit::TextWidth("W", font) - 0.5), "\xE2\x80\xA6");
    const std::string shortened = UiKit::EllipsizeText("Overmont", font, width - 1);
    // Dropping "nt" is not enough, because "Overmo…" would be wider than the whole word, so the
    // "o" goes too.
    EXPECT_EQ(shortened, "Overm\xE2\x80\xA6"); // DejaVu Sans: "…" is wider than "nt"
    EXPECT_LE(UiKit::TextWidth(shortened, font), width - 1);
    // The end of a path is what gets kept; the 12 points beyond the file name hold the ellipsis
    // but not the slash as well.
    EXPECT_EQ(UiKit::EllipsizeTextStart("C:/Surveys/site.dxf", font, UiKit::TextWidth("site.dxf", font) + 12),
              "\xE2\x80\xA6" + std::string("site.dxf"));

    // The empty line between the two line breaks counts as a line of its own, so the height below
    // is 3 * 14 = 42.
    EXPECT_THAT(UiKit::WrapLines("alpha\n\nbeta", false, false, 500), ElementsAre("alpha", "", "beta"));
    EXPECT_EQ(UiKit::WrappedTextHeight("alpha\n\nbeta", false, true, 500), 3 * 14);
    EXPECT_EQ(UiKit::DrawWrappedText(context, "one two", 5, 10, false, false, kRed, 500), 16);
    EXPECT_THAT(recorder.Starting("text"), ElementsAre("text 'one two' 5,22 " + DrawRecorder::Num(font.GetSize())));
    // The width is just short of two words, so the first line holds one. The limit of two lines
    // then forces the second to end in an ellipsis.
    EXPECT_THAT(UiKit::WrapText("aaaa bbbb cccc dddd", font, UiKit::TextWidth("aaaa bbbb", font) - 1, 2),
                ElementsAre("aaaa", ::testing::EndsWith("\xE2\x80\xA6")));
}

TEST_F(PaintersTest, TextTilesShrinkAtMostSixTimesAndAreNeverShortened)
{
    const TE::Font small = UiKit::PageFont(true, true);
    UiKit::DrawTextTile(context, 30, UiKit::ThemeColorsFor(true), "XLSX-DOCX");
    const std::vector<std::string> texts = recorder.Starting("text");
    ASSERT_THAT(texts, SizeIs(1));
    EXPECT_THAT(texts[0], ::testing::StartsWith("text 'XLSX-DOCX' "));
    // Six steps of 0.9 leave about 0.53 of the font size. The text must still be whole at that
    // size, even if it is wider than the tile.
    EXPECT_THAT(texts[0],
                ::testing::EndsWith(DrawRecorder::Num(small.GetSize() * 0.9 * 0.9 * 0.9 * 0.9 * 0.9 * 0.9) + " bold"));
}

TEST_F(PaintersTest, ListRowsLeaveTheExtraOutWhenTheDetailTakesTheRoom)
{
    const UiKit::ThemeColors theme = UiKit::ThemeColorsFor(false);
    UiKit::DrawListRow(context, 200, 44, theme, 0, "Title", "ok", "extra", theme[UiKit::green], false, true);
    EXPECT_THAT(recorder.Starting("text '\xC2\xB7 "), IsEmpty());
    // The space and the middle dot belong to the extra's own text, so it is recorded as one call
    // beginning with a space.
    EXPECT_THAT(recorder.Starting("text ' \xC2\xB7 extra'"), SizeIs(1));
    recorder.calls.clear();
    UiKit::DrawListRow(context, 100, 44, theme, 0, "Title", "a long detail text", "extra", theme[UiKit::green], false,
                       false);
    EXPECT_THAT(recorder.Starting("text ' \xC2\xB7"), IsEmpty());
    // The separator lies on the last point of the row, 44 - 1 = 43, and starts at x = 38.
    EXPECT_THAT(recorder.Starting("polygon 38,43"), SizeIs(1)); // the separator of a row that is not the last
}

} // namespace
