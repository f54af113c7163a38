// The Top view against the drawing recorder: its pane texts when there is
// nothing to draw, markers against squares and the caps on drawn points, the
// lit layer over dimmed others, the boundary, the origin, the top-right texts,
// the legend in narrow panes and the Pick origin hint.
#include "terranel/TopView.hpp"
#include "terranel/LayerColours.hpp"
#include "terranel/PanePainters.hpp"
#include "terranel/PreviewModel.hpp"
#include "terranel/PreviewViewState.hpp"
#include "terranel/TopViewFit.hpp"

#include "hostsim/draw/CairoTarget.hpp"
#include "shell/kit/Painters.hpp"
#include "tests/shell/DrawRecorder.hpp"
#include "tests/support/ImagePixels.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using TestSupport::DrawRecorder;

// The multiplication sign U+00D7 in UTF-8, as it stands in the extent and zoom texts.
const std::string kTimes = "\xC3\x97";

// Takes what lies between the first and the last quote of a call such as "text 'boundary' 24,289
// 11", so a text with an apostrophe of its own comes back whole.
std::string TextOf(const std::string& call)
{
    const std::size_t open = call.find('\'');
    return call.substr(open + 1, call.rfind('\'') - open - 1);
}

// A grid of `count` points, 200 by 100 metres, in `layer`.
std::vector<TRN::MeshPoint> Grid(std::size_t count, int layer, double x0 = 0, double y0 = 0)
{
    std::vector<TRN::MeshPoint> points;
    const std::size_t columns = 200;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = x0 + static_cast<double>(i % columns);
        // Both divisions of whole numbers round down on purpose: i / columns is the row, and the
        // added 1 keeps the divisor above zero for fewer than 200 points. With 5000 points there
        // are 25 rows 100 / 26 apart, so the last lies at about 92.3, still below 100.
        const double y = y0 + static_cast<double>(i / columns) * 100.0 / static_cast<double>(count / columns + 1);
        points.push_back({x, y, 100.0, layer});
    }
    return points;
}

class TopViewTest : public ::testing::Test {
protected:
    // The two lists run in parallel and a point's layer is the index into both: layer 1 is "Ridge"
    // with colour 5. Tests use layers 7 and -1 for points that belong to none of the three.
    TopViewTest()
    {
        model.hasData = true;
        model.layerNames = {"Ground", "Ridge", "Walls"};
        model.layerColourIndex = {1, 5, 3};
    }

    void Draw(double width = 420, double height = 300)
    {
        // Without this the counts and positions would mix calls from earlier drawings in the same
        // test.
        recorder.calls.clear();
        TRN::DrawTopView(context, width, height, theme, model, view);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const std::string& call : recorder.Starting("text"))
            texts.push_back(TextOf(call));
        return texts;
    }
    // Filled polygons by their gradient's height to 0.1 (a filled square of
    // side s has s + 1) and colour.
    std::map<std::string, std::size_t> PolygonsBySize() const
    {
        std::map<std::string, std::size_t> sizes;
        for (const std::string& call : recorder.Starting("polygon")) {
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            char from[16] = {};
            // The first two positions are the ends of the gradient, and their difference in y is
            // the size used in the key. The width 15 leaves room for the terminating zero in
            // `from`.
            std::sscanf(call.c_str(), "polygon %lf,%lf %lf,%lf %15s", &x0, &y0, &x1, &y1, from);
            char size[32];
            std::snprintf(size, sizeof size, "%.1f", y1 - y0);
            ++sizes[std::string(size) + " " + from];
        }
        // Tests read the map with [], which gives 0 for a size and colour that were never drawn.
        return sizes;
    }
    // Gives calls.size() when the call was never made, so check for that before using the result
    // as an index.
    std::size_t Index(const std::string& call) const
    {
        return static_cast<std::size_t>(std::find(recorder.calls.begin(), recorder.calls.end(), call) -
                                        recorder.calls.begin());
    }

    DrawRecorder recorder;
    // Refers to the recorder, which therefore has to be declared, and so constructed, before it.
    NewDisplay::NativeContext context{recorder};
    TRN::PreviewTheme theme{false};
    TRN::PreviewModel model;
    TRN::PreviewViewState view;
};

TEST_F(TopViewTest, PaneTextsWhenThereIsNothingToDraw)
{
    model.hasData = false;
    Draw();
    EXPECT_THAT(Texts(), ElementsAre("Top view", "Open a DXF file to see the survey from above."));

    // With data loaded but neither points nor removed points, the text changes from asking for a
    // file to naming the empty selection.
    model.hasData = true;
    Draw();
    EXPECT_THAT(Texts(), ElementsAre("Top view", "Nothing is selected."));

    // only dropped points: they are fitted and drawn, and the message comes last
    model.removedPoints = Grid(30, 0);
    model.pointCount = 0;
    Draw();
    const std::vector<std::string> texts = Texts();
    EXPECT_EQ(texts.front(), "Top view");
    EXPECT_EQ(texts.back(), "The Z filters remove every selected point.");
    EXPECT_THAT(texts, Contains("30 removed"));
    EXPECT_THAT(texts, Contains("0 points"));
    EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "colour #A8A8A8"), 2); // circles, legend
}

TEST_F(TopViewTest, MarkersUpToFiveThousandPointsThenSquares)
{
    // Layer 7 has no entry in the colour list, so its points get this near-black, which keeps them
    // apart from the halo colour when counting.
    const std::string black = "#262626";
    model.points = Grid(5000, 7);
    model.pointCount = 5000;
    Draw();
    std::map<std::string, std::size_t> sizes = PolygonsBySize();
    EXPECT_EQ(sizes["5.5 #FAFAFA"], 5000u); // halo squares
    EXPECT_EQ(sizes["3.5 " + black], 5000u);
    EXPECT_EQ(sizes["4.0 " + black], 1u); // the legend's point

    // One point more and the halos are gone, leaving plain squares. pointCount is still 5000 here,
    // so it is the number of points in the model that decides.
    model.points = Grid(5001, 7);
    Draw();
    sizes = PolygonsBySize();
    EXPECT_EQ(sizes["5.5 #FAFAFA"], 0u);
    EXPECT_EQ(sizes["3.0 " + black], 5001u);
}

TEST_F(TopViewTest, EverySecondPointAboveTwentyThousand)
{
    model.points = Grid(20000, -1);
    Draw();
    EXPECT_EQ(PolygonsBySize()["3.0 #262626"], 20000u);
    // Every second of 20001 points means indices 0, 2 and so on up to 20000, which makes 10001. At
    // exactly 20000 all are still drawn.
    model.points = Grid(20001, -1);
    Draw();
    EXPECT_EQ(PolygonsBySize()["3.0 #262626"], 10001u);
}

TEST_F(TopViewTest, LitLayerLargeMarkersOverDimmedOthersAndDotsOnceSelected)
{
    model.points = Grid(400, 0);
    // Kept in a variable because insert needs both iterators from the same vector. With 200 points
    // the grid is a single row, here at y = 50.
    std::vector<TRN::MeshPoint> ridge = Grid(200, 1, 0, 50);
    model.points.insert(model.points.end(), ridge.begin(), ridge.end());
    view.litLayer = 1;
    Draw();
    const TRN::Rgba blue = TRN::ContrastingColour(5, theme);
    // Ground has colour index 1, plain red. Layers other than the lit one are mixed towards the
    // pane's background by 0.78.
    const TRN::Rgba dimmedRed = TRN::BlendColour({255, 0, 0}, theme.paneBackground, 0.78);
    std::map<std::string, std::size_t> sizes = PolygonsBySize();
    EXPECT_EQ(sizes["3.5 " + DrawRecorder::Hex(dimmedRed)], 400u);
    EXPECT_EQ(sizes["4.5 " + DrawRecorder::Hex(blue)], 200u);
    EXPECT_EQ(sizes["6.5 #FAFAFA"], 200u);
    // the lit layer comes after the others
    EXPECT_LT(Index("width 1.25"), Index("width 1.5"));
    // its name after the title, with its swatch
    EXPECT_THAT(Texts(), Contains("Ridge"));
    EXPECT_EQ(sizes["9.0 " + DrawRecorder::Hex(blue)], 1u);

    // Selecting the layer moves the sizes apart: the others shrink from 3.5 to 3.0, while the lit
    // marks grow from 4.5 to 5.5 and their halos from 6.5 to 8.0.
    view.layerSelected = true;
    Draw();
    sizes = PolygonsBySize();
    EXPECT_EQ(sizes["3.0 " + DrawRecorder::Hex(dimmedRed)], 400u);
    EXPECT_EQ(sizes["8.0 #FAFAFA"], 200u);
    EXPECT_EQ(sizes["5.5 " + DrawRecorder::Hex(blue)], 200u);
}

TEST_F(TopViewTest, LevelLinesOfTheLitLayerAreDrawnLastAndWider)
{
    model.points = Grid(10, 0);
    // The last number of each vertex is its layer. The lit line, in layer 1, comes first in the
    // model, so drawing in model order would fail the order check. The third line has one vertex
    // and thus no segment.
    model.levelLines = {{{0, 0, 0, 1}, {100, 50, 0, 1}}, {{0, 50, 0, 2}, {100, 0, 0, 2}}, {{5, 5, 0, 2}}};
    view.litLayer = 1;
    Draw();
    // The points are all in layer 0, so they use neither of the two colours searched for here.
    const std::string litColour = "colour " + DrawRecorder::Hex(TRN::ContrastingColour(5, theme));
    const std::string dimmedGreen =
        "colour " + DrawRecorder::Hex(TRN::BlendColour(TRN::ContrastingColour(3, theme), theme.paneBackground, 0.78));
    const std::size_t lit = Index(litColour);
    const std::size_t unlit = Index(dimmedGreen);
    // A colour that was never set gives calls.size(), so the test stops here before reading the
    // call after it.
    ASSERT_LT(unlit, recorder.calls.size());
    ASSERT_LT(lit, recorder.calls.size());
    EXPECT_LT(unlit, lit);
    EXPECT_EQ(recorder.calls[unlit + 1], "width 1.2");
    EXPECT_EQ(recorder.calls[lit + 1], "width 2");
}

TEST_F(TopViewTest, HullDashedUnderTheTrimmedOutlineAndTheLegendSaysHowMuch)
{
    model.points = {{0, 0, 0, 0}, {100, 0, 0, 0}, {100, 60, 0, 0}, {0, 60, 0, 0}};
    model.pointCount = 4;
    model.hullRing = {0, 1, 2, 3};
    model.meshVertices = model.points;
    // The outline leaves out the fourth corner that the hull includes, so the two shapes differ as
    // they would after trimming.
    model.outlineRing = {0, 1, 2};
    Draw();
    EXPECT_THAT(recorder.Starting("dash"), ElementsAre("dash")); // solid, and cleared as always
    EXPECT_THAT(Texts(), Contains("boundary"));

    model.trimmed = true;
    // The flag and not the fraction turns on the dashed hull and the longer legend text, so a
    // trimmed share of 0 still reads "0% trimmed".
    model.trimmedFraction = 0.0;
    Draw();
    EXPECT_THAT(recorder.Starting("dash"), ElementsAre("dash 4 3", "dash"));
    const std::size_t dashed = Index("dash 4 3");
    const std::string paleGreen =
        "colour " + DrawRecorder::Hex(TRN::BlendColour(theme.boundaryColour, theme.paneBackground, 0.55));
    // The style calls run colour, width, dash, so the hull's colour and width are the two calls
    // just before its dash. The plain "dash" that follows ends the pattern, so the outline is
    // solid.
    EXPECT_EQ(recorder.calls[dashed - 2], paleGreen);
    EXPECT_EQ(recorder.calls[dashed - 1], "width 1");
    EXPECT_THAT(Texts(), Contains("boundary, 0% trimmed"));

    // 37.6 percent is rounded to 38, not cut to 37.
    model.trimmedFraction = 0.376;
    Draw();
    EXPECT_THAT(Texts(), Contains("boundary, 38% trimmed"));
}

TEST_F(TopViewTest, OriginMarkerAndItsLegendItemOnlyInsideTheMargins)
{
    model.points = {{-50, -30, 0, 0}, {50, 30, 0, 0}};
    model.pointCount = 2;
    Draw();
    // the pane centre (210, 151) is the survey origin
    EXPECT_THAT(recorder.calls, Contains("move 213,151"));
    EXPECT_THAT(Texts(), Contains("origin"));

    // The extent is still 100 by 60, so the scale is 388 / 100 = 3.88, but the middle is now (60,
    // 40). The origin would fall at x = 210 - 60 * 3.88, about -23, left of the pane.
    model.points = {{10, 10, 0, 0}, {110, 70, 0, 0}};
    Draw();
    EXPECT_THAT(Texts(), Not(Contains("origin")));
}

TEST_F(TopViewTest, ExtentTextWithTheZoomBeforeIt)
{
    // Extents are rounded to whole metres: 100.4 gives 100 and 59.6 gives 60.
    model.points = {{0, 0, 0, 0}, {100.4, 59.6, 0, 0}};
    Draw();
    const TE::Font font = TRN::PaneTextFont();
    const std::string extent = "100 " + kTimes + " 60 m";
    EXPECT_THAT(recorder.calls, Contains("text '" + extent + "' " +
                                         DrawRecorder::Num(420 - 44 - UiKit::TextWidth(extent, font)) + ",18 11"));
    // Zooming adds its factor in front but leaves the extent alone, because that describes the
    // survey and not the visible part. At zoom 1 there is no factor.
    view.topZoom = 2;
    Draw();
    EXPECT_THAT(Texts(), Contains(kTimes + "2  " + extent));

    view.topZoom = 1;
    model.points = {{5, 5, 0, 0}};
    Draw();
    EXPECT_THAT(Texts(), Contains("0 " + kTimes + " 0 m"));
}

TEST_F(TopViewTest, NarrowLegendSkipsWhatDoesNotFitAndTriesTheNextItem)
{
    model.points = Grid(10, 0);
    // The count in the legend comes from this field, not from the ten points in the model.
    model.pointCount = 1234567;
    model.removedPoints = Grid(12345, 0);
    model.hullRing = {0, 5, 9};
    const TE::Font font = TRN::PaneTextFont();
    const double points = UiKit::TextWidth("1,234,567 points", font);
    const double boundary = UiKit::TextWidth("boundary", font);
    // The removed item must be wider than the boundary item; otherwise no pane width could leave
    // out the first and still take the second.
    ASSERT_LT(boundary, UiKit::TextWidth("12,345 removed", font));
    // Room for the count and the boundary with nothing to spare: 38 is the margin of 10, the
    // count's mark of 14 and a gap of 14, then come the count's text, the boundary's mark of 14
    // and its text, and 10 at the right.
    const double width = 10 + 38 + points + 14 + boundary;
    Draw(width, 300);
    std::vector<std::string> texts = Texts();
    EXPECT_THAT(texts, Contains("1,234,567 points"));
    EXPECT_THAT(texts, Not(Contains("12,345 removed")));
    EXPECT_THAT(recorder.calls, Contains("text 'boundary' " + DrawRecorder::Num(38 + points + 14) + ",289 11"));

    // too narrow for the count: the next items start at 10
    const double narrow = 10 + 10 + 14 + boundary;
    Draw(narrow, 300);
    texts = Texts();
    EXPECT_THAT(texts, Not(Contains("1,234,567 points")));
    EXPECT_THAT(recorder.calls, Contains("text 'boundary' 24,289 11"));
}

TEST_F(TopViewTest, PickOriginShowsTheHintInsteadOfTheLegendAndRingsTheHoveredPoint)
{
    model.points = {{0, 0, 0, 0}, {100, 60, 0, 0}};
    model.pointCount = 2;
    view.pickOrigin = true;
    Draw();
    EXPECT_THAT(recorder.calls, Contains("text 'Click a survey point to put the origin there (0, 0, \xC2\xB1"
                                         "0.00).' 10,289 11"));
    EXPECT_THAT(Texts(), Not(Contains("2 points")));
    EXPECT_THAT(recorder.calls, Not(Contains("width 1.75")));

    view.pickHint = "Click to put the origin here: X 100.000, Y 60.000, Z 0.000.";
    // An index into model.points, so 1 is the point at (100, 60) whose ring is looked for below.
    view.pickHover = 1;
    Draw();
    EXPECT_THAT(Texts(), Contains(view.pickHint));
    // The expected place comes from the same fit the drawing uses. The ring has a radius of 6 and
    // starts at its right-hand side, hence p.x + 6.
    const TRN::PanePoint p = TRN::ToPane(*TRN::FitTopView(model, view, 420, 300), 100, 60);
    const std::size_t ring = Index("width 1.75");
    ASSERT_LT(ring, recorder.calls.size());
    EXPECT_EQ(recorder.calls[ring - 1], "colour #5A5A5A");
    EXPECT_EQ(recorder.calls[ring + 1], "move " + DrawRecorder::Num(p.x + 6.0) + "," + DrawRecorder::Num(p.y));

    view.pickHover = 2; // beyond the points: no ring
    Draw();
    EXPECT_THAT(recorder.calls, Not(Contains("width 1.75")));
}

} // namespace

namespace {

// Zoomed in on a survey that fills the pane, the marks run under the title,
// the extent, the north arrow's letter and the legend: under each of those
// texts, as drawn through cairo, lies nothing but the pane's ground.
TEST(TopViewLabelsTest, MarksStayUnderTheLabels)
{
    for (const bool dark : {false, true}) {
        TRN::PreviewTheme theme{dark};
        TRN::PreviewModel model;
        model.hasData = true;
        model.layerNames = {"Ground"};
        model.layerColourIndex = {3};
        model.points = Grid(4000, 0);
        model.pointCount = 4000;
        TRN::PreviewViewState view;
        // At twice the fitted scale the survey reaches past the pane's edges, so marks run through
        // the places where the labels stand.
        view.topZoom = 2;
        std::vector<HostDraw::TextInk> labels;
        HostDraw::WatchTexts([&labels](const HostDraw::TextInk& ink) { labels.push_back(ink); }, false);
        HostDraw::CairoImage image(420, 300, 1.0);
        {
            HostDraw::CairoTarget target(image.Context());
            NewDisplay::NativeContext context(target);
            TRN::DrawTopView(context, 420, 300, theme, model, view);
        }
        // The callback refers to `labels`, which ends with this pass of the loop, so it has to be
        // taken out before then.
        HostDraw::WatchTexts({}, true);
        const TestSupport::ImagePixels pixels(image.Surface());
        // Title, extent, north letter and legend make four. Without this check an empty list would
        // pass the loop below untested.
        ASSERT_GE(labels.size(), 4u);
        for (const HostDraw::TextInk& label : labels) {
            int marked = 0;
            // Starts are cut down and ends rounded up, so pixels the text box only partly covers
            // count too: from 10.4 to 31.2 the columns 10 to 31 are checked. A pixel may differ
            // from the ground by 2 before it counts as marked.
            for (int y = static_cast<int>(label.capTop); y < static_cast<int>(std::ceil(label.baseline)); ++y)
                for (int x = static_cast<int>(label.left); x < static_cast<int>(std::ceil(label.right)); ++x)
                    marked += TestSupport::ImagePixels::Matches(pixels.Pixel(x, y), theme.paneBackground, 2) ? 0 : 1;
            EXPECT_EQ(marked, 0) << label.text << (dark ? ", dark" : ", light");
        }
    }
}

} // namespace
