// The Top view of whole surveys and the dialog's cards drawn through cairo
// into PNG files, the way the dialog shows them: a hillside of spot heights
// with a road's edges as ridge lines, a few zero heights the filter drops and a
// bay left empty by the trim; a small instrument file; the cards with their
// resource icons. The pictures go to TALVERO_SNAPSHOT_DIR when it is set (to
// look at them), else to a scratch folder. The checks read the pictures back
// as a user sees them: the outline where the survey's edge is and nowhere
// else, the lit layer's points at their places and inside the pane, every card
// in its own fill, and no patch of the other appearance's grounds.
#include "terranel/ConvexHull.hpp"
#include "terranel/DialogCards.hpp"
#include "terranel/DxfData.hpp"
#include "terranel/LayerColours.hpp"
#include "terranel/PreviewModel.hpp"
#include "terranel/PreviewTheme.hpp"
#include "terranel/PreviewViewState.hpp"
#include "terranel/SurveyPreparation.hpp"
#include "terranel/TopView.hpp"
#include "terranel/TopViewFit.hpp"
#include "terranel/Triangulation.hpp"
#include "terranel/Trimming.hpp"

#include "shell/kit/Painters.hpp"

#include "hostsim/DialogResources.hpp"
#include "hostsim/ResourceModule.hpp"
#include "hostsim/dg/DGHost.hpp"
#include "hostsim/draw/CairoTarget.hpp"
#include "tests/support/ImagePixels.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A DXF file with a layer table, spot heights, two road edges as 3D
// polylines and a few trees, about 500 km from the origin.
std::string HillsideDxf()
{
    std::string dxf = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
    for (const auto& [name, colour] : {std::pair{"Spot heights", 7}, {"Road edge", 1}, {"Trees", 82}, {"Ditch", 5}})
        dxf += "0\nLAYER\n2\n" + std::string(name) + "\n70\n0\n62\n" + std::to_string(colour) + "\n";
    dxf += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    char line[160];
    const auto height = [](double x, double y) {
        return 312.0 + 14.0 * std::exp(-((x - 70) * (x - 70) + (y - 55) * (y - 55)) / 1800.0) + 0.05 * x;
    };
    const double x0 = 585200.0, y0 = 412300.0;
    unsigned seed = 12345;
    const auto jitter = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) % 1000) / 1000.0 - 0.5;
    };
    int n = 0;
    for (int i = 0; i <= 36; ++i)
        for (int j = 0; j <= 24; ++j) {
            const double x = i * 5.0 + jitter() * 2.0;
            const double y = j * 5.0 + jitter() * 2.0;
            if (x > 120 && y > 70) // the empty bay in the north-east
                continue;
            const double z = (++n % 97 == 0) ? 0.0 : height(x, y); // a few blunders at Z = 0
            std::snprintf(line, sizeof line, "0\nPOINT\n8\nSpot heights\n10\n%.3f\n20\n%.3f\n30\n%.3f\n", x0 + x,
                          y0 + y, z);
            dxf += line;
        }
    for (const double offset : {0.0, 7.5}) {
        dxf += "0\nPOLYLINE\n8\nRoad edge\n66\n1\n70\n8\n";
        for (int k = 0; k <= 20; ++k) {
            const double x = 5 + k * 8.0;
            const double y = 20 + offset + 18 * std::sin(k / 20.0 * std::numbers::pi);
            std::snprintf(line, sizeof line, "0\nVERTEX\n8\nRoad edge\n10\n%.3f\n20\n%.3f\n30\n%.3f\n70\n32\n", x0 + x,
                          y0 + y, height(x, y) - 0.4);
            dxf += line;
        }
        dxf += "0\nSEQEND\n";
    }
    dxf += "0\nPOLYLINE\n8\nDitch\n66\n1\n70\n8\n";
    for (int k = 0; k <= 10; ++k) {
        const double x = 20 + k * 6.0, y = 95 - k * 2.5;
        std::snprintf(line, sizeof line, "0\nVERTEX\n8\nDitch\n10\n%.3f\n20\n%.3f\n30\n%.3f\n70\n32\n", x0 + x, y0 + y,
                      height(x, y) - 1.2);
        dxf += line;
    }
    dxf += "0\nSEQEND\n";
    for (int k = 0; k < 12; ++k) {
        std::snprintf(line, sizeof line, "0\nINSERT\n8\nTrees\n2\nTREE\n10\n%.3f\n20\n%.3f\n30\n%.3f\n",
                      x0 + 10 + k * 9.0, y0 + 110 - (k % 3) * 4.0, height(10 + k * 9.0, 110) + 0.1);
        dxf += line;
    }
    return dxf + "0\nENDSEC\n0\nEOF\n";
}

// What the dialog's pipeline gives the previews, built the same way here.
TRN::PreviewModel ModelOf(const TRN::DxfData& dxf, const TRN::MeshOptions& options)
{
    const TRN::PreparedSurvey survey = TRN::PreparePoints(dxf.entities, options);
    TRN::PreviewModel model;
    model.hasData = true;
    for (const auto& run : survey.levelLines)
        model.points.insert(model.points.end(), run.begin(), run.end());
    model.points.insert(model.points.end(), survey.singlePoints.begin(), survey.singlePoints.end());
    model.removedPoints = survey.droppedPoints;
    for (const int i : TRN::ConvexHull(model.points))
        model.hullRing.push_back(i);
    model.levelLines = survey.levelLines;
    const TRN::Triangulation triangulation = TRN::MeshTriangulation(survey);
    model.meshVertices = triangulation.points;
    if (options.trimBays) {
        const TRN::TrimResult trim = TRN::TrimEmptyBays(triangulation, {true, options.trimMaxEdge, 0.0});
        model.outlineRing = trim.ring;
        model.trimmed = trim.applied;
        if (trim.applied && trim.areaBefore > 0)
            model.trimmedFraction = 1.0 - trim.areaAfter / trim.areaBefore;
    }
    for (const std::string& name : dxf.layerNames) {
        model.layerNames.push_back(name);
        model.layerColourIndex.push_back(dxf.LayerColourOf(name));
    }
    model.pointCount = survey.pointCount;
    model.northX = std::cos(survey.turn + std::numbers::pi / 2);
    model.northY = std::sin(survey.turn + std::numbers::pi / 2);
    return model;
}

class PreviewPicturesTest : public ::testing::Test {
protected:
    std::filesystem::path Folder() const
    {
        const char* shots = std::getenv("TALVERO_SNAPSHOT_DIR");
        return shots != nullptr && *shots != '\0' ? std::filesystem::path(shots) : scratch.Path();
    }
    // Draws at twice the size and writes the picture; answers it. With a
    // margin, the drawing stands that far in from the picture's edges.
    template <typename Paint>
    std::unique_ptr<HostDraw::CairoImage> Picture(const std::string& name, int width, int height, Paint paint,
                                                  int margin = 0)
    {
        auto image = std::make_unique<HostDraw::CairoImage>(width + 2 * margin, height + 2 * margin, kScale);
        cairo_translate(image->Context(), margin, margin);
        {
            HostDraw::CairoTarget target(image->Context());
            NewDisplay::NativeContext context(target);
            paint(context);
        }
        cairo_surface_flush(image->Surface());
        std::string error;
        EXPECT_TRUE(image->WritePng(Folder() / (name + ".png"), &error)) << error;
        return image;
    }
    // The Top view pane.
    std::unique_ptr<HostDraw::CairoImage> Render(const std::string& name, const TRN::PreviewModel& model,
                                                 const TRN::PreviewViewState& view, bool dark, int margin = 0)
    {
        return Picture(
            name, kWidth, kHeight,
            [&](NewDisplay::NativeContext& context) {
                TRN::DrawTopView(context, kWidth, kHeight, TRN::PreviewTheme(dark), model, view);
            },
            margin);
    }
    // How many pixels have exactly this colour.
    static int Count(const HostDraw::CairoImage& image, const TRN::Rgba& colour)
    {
        return TestSupport::ImagePixels(image.Surface(), kScale).Count(colour);
    }
    static TestSupport::ImagePixels Pixels(const HostDraw::CairoImage& image)
    {
        return TestSupport::ImagePixels(image.Surface(), kScale);
    }
    // The Top view's fit, as the drawing makes it.
    static TRN::ViewTransform Fit(const TRN::PreviewModel& model, const TRN::PreviewViewState& view)
    {
        const std::optional<TRN::ViewTransform> fit = TRN::FitTopView(model, view, kWidth, kHeight);
        EXPECT_TRUE(fit.has_value());
        return fit.value_or(TRN::ViewTransform{});
    }
    // The closed ring through `vertices` by index, in the pane.
    static std::vector<TestSupport::Segment> Ring(const TRN::ViewTransform& fit,
                                                  const std::vector<TRN::MeshPoint>& vertices,
                                                  const std::vector<std::int32_t>& ring)
    {
        std::vector<TRN::PanePoint> at;
        for (const std::int32_t i : ring)
            at.push_back(TRN::ToPane(fit, vertices.at(static_cast<std::size_t>(i)).x,
                                     vertices.at(static_cast<std::size_t>(i)).y));
        return TestSupport::SegmentsThrough(at, true);
    }
    // The outline runs along the ring (a line covered at a few places by the
    // points drawn over it) and shows nowhere else but in the legend.
    static void ExpectOutlineAlong(const HostDraw::CairoImage& image, const std::vector<TestSupport::Segment>& ring,
                                   const TRN::Rgba& colour, const std::string& what)
    {
        const TestSupport::ImagePixels pixels = Pixels(image);
        EXPECT_GT(TestSupport::ShareShownAlong(pixels, ring, 6, 1.0, colour), 0.9) << what;
        const double farthest = TestSupport::FarthestFrom(pixels, colour, 0, ring, [](double, double y) {
            return y > kHeight - 28; // the legend's line
        });
        EXPECT_LT(farthest, 2.0) << what;
    }
    // No patch of the other appearance's pane ground is left in the picture.
    static void ExpectNoPatchOfTheOtherGround(const HostDraw::CairoImage& image, bool dark, const std::string& what)
    {
        EXPECT_FALSE(Pixels(image).HasPatchOf(TRN::PreviewTheme(!dark).paneBackground, 4, 4.0)) << what;
    }

    static constexpr int kWidth = 520;
    static constexpr int kHeight = 360;
    static constexpr double kScale = 2.0;
    TestSupport::ScratchFolder scratch;
};

TEST_F(PreviewPicturesTest, HillsideWithRoadEdgesTrimmedBayAndDroppedPoints)
{
    TRN::DxfData dxf;
    dxf.ReadDxfBytes(HillsideDxf());
    ASSERT_EQ(dxf.layerNames.size(), 4u);
    TRN::MeshOptions options;
    options.selectedLayers = dxf.layerNames;
    options.ridgeLayers = {"Road edge", "Ditch"};
    options.ignoreZeroZ = true;
    options.trimBays = true;
    const TRN::PreviewModel model = ModelOf(dxf, options);
    ASSERT_GT(model.points.size(), 500u);
    ASSERT_FALSE(model.removedPoints.empty());
    ASSERT_EQ(model.levelLines.size(), 3u);
    ASSERT_TRUE(model.trimmed);

    TRN::PreviewViewState view;
    const std::vector<TestSupport::Segment> outline = Ring(Fit(model, view), model.meshVertices, model.outlineRing);
    ASSERT_GT(outline.size(), 20u);
    for (const bool dark : {false, true}) {
        const std::string name = dark ? "top-view-hillside-dark" : "top-view-hillside-light";
        const auto image = Render(name, model, view, dark);
        const TRN::PreviewTheme theme(dark);
        EXPECT_GT(Count(*image, theme.paneBackground), kWidth * kHeight); // most of the pane
        EXPECT_GT(Count(*image, theme.boundaryColour), 200);              // the trimmed outline
        EXPECT_GT(Count(*image, theme.pointColour), 1000);                // the spot heights
        ExpectOutlineAlong(*image, outline, theme.boundaryColour, name);
        ExpectNoPatchOfTheOtherGround(*image, dark, name);
    }

    // The lit layer's points are drawn where they are, over the others, and
    // its colour shows only along its lines and in the label's swatch.
    constexpr std::int32_t kRoadEdge = 1;
    std::vector<TestSupport::Segment> roadEdges;
    for (const auto& line : model.levelLines)
        if (line.front().tag == kRoadEdge) {
            std::vector<TRN::PanePoint> at;
            for (const TRN::MeshPoint& p : line)
                at.push_back(TRN::ToPane(Fit(model, view), p.x, p.y));
            const auto segments = TestSupport::SegmentsThrough(at, false);
            roadEdges.insert(roadEdges.end(), segments.begin(), segments.end());
        }
    ASSERT_FALSE(roadEdges.empty());
    const auto LitAtTheirPlaces = [&](const HostDraw::CairoImage& image, const TRN::PreviewViewState& state,
                                      bool dark) {
        const TRN::PreviewTheme theme(dark);
        const TRN::Rgba lit = TRN::LayerColourFor(TRN::LayerColours(model, theme, kRoadEdge), kRoadEdge);
        const TRN::ViewTransform fit = Fit(model, state);
        std::vector<TRN::PanePoint> at;
        for (const TRN::MeshPoint& p : model.points)
            if (p.tag == kRoadEdge)
                at.push_back(TRN::ToPane(fit, p.x, p.y));
        // Between the title line and the legend.
        const TestSupport::MarksSeen seen = TestSupport::MarksAt(Pixels(image), at, lit, 0, 30, kWidth, kHeight - 28);
        EXPECT_GT(seen.inside, 10);
        EXPECT_EQ(seen.missing, 0) << "of " << seen.inside << " points of the lit layer";
        return lit;
    };
    view.litLayer = kRoadEdge; // the road edges, hovered
    {
        const auto image = Render("top-view-hillside-lit", model, view, false);
        const TRN::Rgba lit = LitAtTheirPlaces(*image, view, false);
        const double farthest =
            TestSupport::FarthestFrom(Pixels(*image), lit, 0, roadEdges, [](double, double y) { return y < 20; });
        EXPECT_LT(farthest, 6.5); // the large markers' arms
    }
    view.layerSelected = true;
    view.topZoom = 2;
    {
        const auto image = Render("top-view-hillside-selected-zoomed", model, view, true);
        LitAtTheirPlaces(*image, view, true);
        ExpectNoPatchOfTheOtherGround(*image, true, "zoomed");
        // Zoomed in, part of the survey lies beyond the pane. Drawn with room
        // around the pane, no dot of the lit layer shows out there: its
        // colour beyond the pane is its lines, never a dot's round patch.
        constexpr int kMargin = 40;
        const auto sheet = Render("top-view-hillside-selected-zoomed-with-room", model, view, true, kMargin);
        const TRN::Rgba lit =
            TRN::LayerColourFor(TRN::LayerColours(model, TRN::PreviewTheme(true), kRoadEdge), kRoadEdge);
        const TestSupport::ImagePixels pixels = Pixels(*sheet);
        EXPECT_TRUE(pixels.HasPatchOf(lit, 0, 3.0)); // the dots inside the pane
        const auto nearThePane = [](double x, double y) {
            constexpr double kReach = 7; // a dot just beyond the edge, as the pane keeps them
            return x > kMargin - kReach && x < kMargin + kWidth + kReach && y > kMargin - kReach &&
                   y < kMargin + kHeight + kReach;
        };
        EXPECT_FALSE(pixels.HasPatchOf(lit, 0, 3.0, nearThePane));
    }
    view = {};
    view.pickOrigin = true;
    view.pickHover = 40;
    Render("top-view-hillside-pick-origin", model, view, false);
}

TEST_F(PreviewPicturesTest, InstrumentFileWithPointsAndLines)
{
    TRN::DxfData dxf;
    ASSERT_TRUE(dxf.ReadDxf(std::string(TALVERO_TEST_DATA) + "/ezdxf_Leica_Disto_S910.dxf"));
    TRN::MeshOptions options;
    options.selectedLayers = dxf.layerNames;
    const TRN::PreviewModel model = ModelOf(dxf, options);
    ASSERT_FALSE(model.points.empty());
    ASSERT_FALSE(model.trimmed);
    ASSERT_GE(model.hullRing.size(), 3u);
    const auto image = Render("top-view-instrument", model, {}, false);
    const TRN::Rgba boundary = TRN::PreviewTheme(false).boundaryColour;
    EXPECT_GT(Count(*image, boundary), 50);
    // Untrimmed, the boundary is the points' hull.
    ExpectOutlineAlong(*image, Ring(Fit(model, {}), model.points, model.hullRing), boundary, "hull");
    ExpectNoPatchOfTheOtherGround(*image, false, "instrument");
}

TEST_F(PreviewPicturesTest, CardsWithTheirIcons)
{
    HostSim::ResourceModule resources;
    std::string error;
    ASSERT_TRUE(resources.AddFolder(std::filesystem::path(TALVERO_SOURCE_DIR) / "resources", &error)) << error;
    for (const std::int16_t id : {TRN::kFileCardIconLoaded, TRN::kFileCardIconEmpty})
        ASSERT_NE(resources.Find("ICON", id), nullptr) << id;
    DGHost::Reset();
    DGHost::Services services;
    services.findIcon = [&resources](GSResModule, std::int16_t id,
                                     bool dark) -> std::shared_ptr<const NewDisplay::VectorImage> {
        const HostSim::Resource* res = resources.Find("ICON", id);
        return res == nullptr ? nullptr : HostSim::ReadIconResource(*res, dark, nullptr);
    };
    DGHost::SetServices(std::move(services));

    const auto U = [](const char* text) { return GS::UniString::FromUtf8(text); };
    const TRN::FileCardInfo empty{false, U("No DXF file"),
                                  U("Click here or use Open\xE2\x80\xA6 to choose a topographic survey."),
                                  U("POINT, INSERT, LINE and POLYLINE entities, for example in Stereo 70"), false};
    const TRN::FileCardInfo filled{true, U("hillside.dxf"),
                                   U("4 layers \xC2\xB7 888 points \xC2\xB7 3 polylines \xC2\xB7 12 symbols "
                                     "\xC2\xB7 950 vertices"),
                                   U("/home/surveyor/projects/2026/north-quarry/topography/received"), true};
    const char* ready = "Ready: 888 points from 3 layers, with 3 ridge lines. Leave out layers that aren\xE2\x80\x99t "
                        "at ground level, such as roofs or floor levels.";
    for (const bool dark : {false, true}) {
        DGHost::SetDarkMode(dark);
        const TRN::PreviewTheme theme(dark);
        constexpr int kSheetWidth = 440;
        // The dialog's ground under the cards.
        const auto sheetOf = [](bool darkSheet) {
            return darkSheet ? TRN::Rgba{37, 37, 37} : TRN::Rgba{236, 236, 236};
        };
        const auto image = std::make_unique<HostDraw::CairoImage>(kSheetWidth, 430, kScale);
        cairo_t* cr = image->Context();
        double y = 10;
        // Where each card went: its top and height on the sheet.
        std::vector<std::pair<double, double>> placed;
        // Each card at its own place on the sheet, as the dialog's user items are.
        const auto place = [&](double height, const auto& paint) {
            placed.emplace_back(y, height);
            cairo_save(cr);
            cairo_translate(cr, 10, y);
            {
                HostDraw::CairoTarget target(cr);
                NewDisplay::NativeContext context(target);
                paint(context, kSheetWidth - 20.0, height);
            }
            cairo_restore(cr);
            y += height + 10;
        };
        place(0, [&](NewDisplay::NativeContext& c, double, double) {
            UiKit::FillRectangle(c, -10, -10, kSheetWidth, 430, sheetOf(dark));
        });
        place(28, [&](NewDisplay::NativeContext& c, double w, double h) {
            TRN::DrawSectionCard(c, w, h, theme, U("DXF File"), GS::UniString());
        });
        place(64, [&](NewDisplay::NativeContext& c, double w, double h) { TRN::DrawFileCard(c, w, h, theme, empty); });
        place(64, [&](NewDisplay::NativeContext& c, double w, double h) { TRN::DrawFileCard(c, w, h, theme, filled); });
        place(28, [&](NewDisplay::NativeContext& c, double w, double h) {
            TRN::DrawSectionCard(c, w, h, theme, U("Layers"),
                                 U("3 of 4 layers \xC2\xB7 888 points \xC2\xB7 8 hidden by the Z filters"));
        });
        const std::pair<TRN::MessageKind, const char*> messages[] = {
            {TRN::MessageKind::Done, ready},
            {TRN::MessageKind::Info, "Choose the layers to build the mesh from."},
            {TRN::MessageKind::Warning, "Every point left is at the same height, 0.00 m, so the mesh will be flat."},
            {TRN::MessageKind::Error, "No layer is selected."},
        };
        for (const auto& message : messages) {
            const TRN::MessageKind kind = message.first;
            const char* const text = message.second;
            place(kind == TRN::MessageKind::Done ? 44 : 32, [&](NewDisplay::NativeContext& c, double w, double h) {
                TRN::DrawMessageCard(c, w, h, theme, kind, U(text));
            });
        }
        cairo_surface_flush(image->Surface());
        ASSERT_TRUE(image->WritePng(Folder() / (dark ? "cards-dark.png" : "cards-light.png"), &error)) << error;
        // the loaded card's icon draws white on its grey fill
        EXPECT_GT(Count(*image, {255, 255, 255}), 100);
        EXPECT_GT(Count(*image, theme.fileCardFill), 10000);

        // Every card in its own fill, at its right end past its texts, and the
        // sheet between the cards.
        const TRN::Rgba sheet = sheetOf(dark);
        const TRN::Rgba fills[] = {theme.sectionFill, theme.emptyCardFill, theme.fileCardFill, theme.sectionFill,
                                   theme.messageFill, theme.messageFill,   theme.warningFill,  theme.errorFill};
        ASSERT_EQ(placed.size(), 1 + std::size(fills));
        const TestSupport::ImagePixels pixels = Pixels(*image);
        const double right = kSheetWidth - 10;
        for (std::size_t i = 0; i < std::size(fills); ++i) {
            const auto [top, height] = placed[i + 1];
            EXPECT_EQ(pixels.At(right - 5, top + height / 2), fills[i]) << "card " << i;
            EXPECT_EQ(pixels.At(right - 5, top + height + 5), sheet) << "after card " << i;
            EXPECT_EQ(pixels.At(5, top + height / 2), sheet) << "left of card " << i;
        }
        // The loaded card's name, counts and folder in white where its texts go.
        const auto [fileTop, fileHeight] = placed[3];
        EXPECT_GT(pixels.CountIn({255, 255, 255}, 0, 10 + 64, fileTop + fileHeight / 2 - 20, right - 14,
                                 fileTop + fileHeight / 2 + 25),
                  200);
        // The Error icon's disc beside the cross on it.
        const auto [errorTop, errorHeight] = placed.back();
        EXPECT_EQ(pixels.At(10 + 21 + 4.5, errorTop + errorHeight / 2), theme.errorIcon);
        // Nothing of the other appearance's grounds is left on the sheet but the
        // loaded card's grey, which both share.
        const TRN::PreviewTheme other(!dark);
        for (const TRN::Rgba& ground : {sheetOf(!dark), other.sectionFill, other.emptyCardFill, other.messageFill,
                                        other.warningFill, other.errorFill})
            EXPECT_FALSE(pixels.HasPatchOf(ground, 3, 4.0)) << (dark ? "dark" : "light");
    }
    DGHost::SetDarkMode(false);
    DGHost::Reset();
}

} // namespace
