// The 3D view of whole surveys drawn through cairo into PNG files: a site of
// spot heights over a round hill with contours (the dialog's test survey) and
// a file of 3D polylines from another program, in the three modes and both
// themes. The pictures go to TALVERO_SNAPSHOT_DIR when it is set (to look at
// them), else to a scratch folder; the checks catch a pane left empty, a
// surface that does not fill its outline, shading without light, an outline
// away from the survey's edge, the lit layer's points away from their places
// and a patch of the other appearance's pane ground.
#include "terranel/ConvexHull.hpp"
#include "terranel/DxfData.hpp"
#include "terranel/LayerColours.hpp"
#include "terranel/PreviewModel.hpp"
#include "terranel/PreviewTheme.hpp"
#include "terranel/PreviewViewState.hpp"
#include "terranel/SurveyPreparation.hpp"
#include "terranel/Triangulation.hpp"
#include "terranel/Trimming.hpp"
#include "terranel/View3D.hpp"

#include "hostsim/draw/CairoTarget.hpp"
#include "tests/support/ImagePixels.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// The preview of the layers of `file` but `leftOut`, the layers in `ridges` as
// level lines, the empty bays trimmed: what the dialog's pipeline hands the 3D
// view.
TRN::PreviewModel SurveyModel(const std::string& file, const std::vector<std::string>& ridges,
                              const std::string& leftOut = "")
{
    TRN::DxfData dxf;
    EXPECT_TRUE(dxf.ReadDxf(std::string(TALVERO_TEST_DATA) + "/" + file)) << file;
    TRN::MeshOptions options;
    for (const std::string& name : dxf.layerNames)
        if (name != leftOut)
            options.selectedLayers.push_back(name);
    options.ridgeLayers = ridges;
    std::vector<TRN::DxfEntity> entities;
    for (const TRN::DxfEntity& e : dxf.entities)
        if (e.layer != leftOut)
            entities.push_back(e);
    const TRN::PreparedSurvey survey = TRN::PreparePoints(entities, options);
    TRN::PreviewModel model;
    model.hasData = true;
    for (const auto& run : survey.levelLines)
        model.points.insert(model.points.end(), run.begin(), run.end());
    model.points.insert(model.points.end(), survey.singlePoints.begin(), survey.singlePoints.end());
    model.levelLines = survey.levelLines;
    for (const int i : TRN::ConvexHull(model.points))
        model.hullRing.push_back(i);
    const TRN::Triangulation mesh = TRN::MeshTriangulation(survey);
    model.meshVertices = mesh.points;
    const TRN::TrimResult trim = TRN::TrimEmptyBays(mesh, {true, 0.0, 0.0});
    model.trimmed = trim.applied;
    model.outlineRing = trim.applied ? trim.ring : mesh.hull;
    for (std::size_t t = 0; t < mesh.triangles.size() / 3; ++t)
        if (!trim.applied || (t < trim.kept.size() && trim.kept[t] != 0))
            model.triangles.insert(model.triangles.end(), mesh.triangles.begin() + static_cast<std::ptrdiff_t>(3 * t),
                                   mesh.triangles.begin() + static_cast<std::ptrdiff_t>(3 * t + 3));
    for (const std::string& name : dxf.layerNames) {
        model.layerNames.push_back(name);
        model.layerColourIndex.push_back(dxf.LayerColourOf(name));
    }
    model.pointCount = survey.pointCount;
    model.zOffset = survey.meanSubtracted ? survey.meanZ : 0.0;
    if (!model.points.empty()) {
        const auto [low, high] = std::minmax_element(model.points.begin(), model.points.end(),
                                                     [](const auto& a, const auto& b) { return a.z < b.z; });
        model.zLow = low->z + model.zOffset;
        model.zHigh = high->z + model.zOffset;
    }
    return model;
}

class View3DPicturesTest : public ::testing::Test {
protected:
    std::filesystem::path Folder() const
    {
        const char* shots = std::getenv("TALVERO_SNAPSHOT_DIR");
        return shots != nullptr && *shots != '\0' ? std::filesystem::path(shots) : scratch.Path();
    }
    std::unique_ptr<HostDraw::CairoImage> Render(const std::string& name, const TRN::PreviewModel& model,
                                                 const TRN::PreviewViewState& view, bool dark)
    {
        auto image = std::make_unique<HostDraw::CairoImage>(kWidth, kHeight, kScale);
        {
            HostDraw::CairoTarget target(image->Context());
            NewDisplay::NativeContext context(target);
            TRN::DrawView3D(context, kWidth, kHeight, TRN::PreviewTheme(dark), model, view);
        }
        cairo_surface_flush(image->Surface());
        std::string error;
        EXPECT_TRUE(image->WritePng(Folder() / (name + ".png"), &error)) << error;
        return image;
    }
    // The distinct grey levels and the share of pixels unlike the background
    // inside the pane's middle.
    static void Measure(const HostDraw::CairoImage& image, const TRN::Rgba& background, std::set<int>& greys,
                        double& covered)
    {
        const TestSupport::ImagePixels pixels(image.Surface(), kScale);
        const int w = pixels.Width(), h = pixels.Height();
        int inside = 0, other = 0;
        for (int y = h / 4; y < 3 * h / 4; ++y)
            for (int x = w / 4; x < 3 * w / 4; ++x) {
                const TRN::Rgba p = pixels.Pixel(x, y);
                ++inside;
                if (!TestSupport::ImagePixels::Matches(p, background))
                    ++other;
                if (p.red == p.green && p.green == p.blue)
                    greys.insert(p.red);
            }
        covered = static_cast<double>(other) / inside;
    }
    // The 3D view's fit, as the drawing makes it.
    static TRN::View3DFit Fit(const TRN::PreviewModel& model, const TRN::PreviewViewState& view)
    {
        const std::optional<TRN::View3DFit> fit = TRN::FitView3D(model, view, kWidth, kHeight);
        EXPECT_TRUE(fit.has_value());
        return fit.value_or(TRN::View3DFit{});
    }
    // The trimmed outline of the mesh, in the pane.
    static std::vector<TestSupport::Segment> Outline(const TRN::PreviewModel& model, const TRN::PreviewViewState& view)
    {
        const TRN::View3DFit fit = Fit(model, view);
        std::vector<TRN::PanePoint> at;
        for (const std::int32_t i : model.outlineRing)
            at.push_back(TRN::ToPane3D(fit, model.meshVertices.at(static_cast<std::size_t>(i))));
        return TestSupport::SegmentsThrough(at, true);
    }
    // No patch of the other appearance's pane ground is left in the picture.
    static bool HasPatchOfTheOtherGround(const HostDraw::CairoImage& image, bool dark)
    {
        return TestSupport::ImagePixels(image.Surface(), kScale)
            .HasPatchOf(TRN::PreviewTheme(!dark).paneBackground, 4, 4.0);
    }

    static constexpr int kWidth = 520;
    static constexpr int kHeight = 360;
    static constexpr double kScale = 2.0;
    TestSupport::ScratchFolder scratch;
};

TEST_F(View3DPicturesTest, HillSiteInEveryModeAndTurn)
{
    // The roof's lines stand above the ground: left out, as the user would.
    const TRN::PreviewModel model = SurveyModel("dialog_site.dxf", {"Contours", "Road edge"}, "Roof");
    ASSERT_GT(model.points.size(), 200u);
    ASSERT_GT(model.triangles.size(), 300u);
    TRN::PreviewViewState view;
    struct Shot {
        const char* name;
        TRN::DisplayMode mode;
        bool dark;
        int step;
    };
    const std::vector<Shot> shots = {
        {"view3d-site-wireframe-light", TRN::DisplayMode::Wireframe, false, 0},
        {"view3d-site-shaded-dark", TRN::DisplayMode::Shaded, true, 0},
        {"view3d-site-shaded-light-turned", TRN::DisplayMode::Shaded, false, 2},
        {"view3d-site-heightmap-light", TRN::DisplayMode::HeightMap, false, 0},
        {"view3d-site-heightmap-dark-from-north", TRN::DisplayMode::HeightMap, true, 6},
    };
    for (const Shot& shot : shots) {
        view.displayMode = shot.mode;
        view.azimuthStep = shot.step;
        const auto image = Render(shot.name, model, view, shot.dark);
        std::set<int> greys;
        double covered = 0;
        Measure(*image, TRN::PreviewTheme(shot.dark).paneBackground, greys, covered);
        // Points and lines across the middle, or a surface that fills most of it.
        EXPECT_GT(covered, shot.mode == TRN::DisplayMode::Wireframe ? 0.05 : 0.75) << shot.name;
        if (shot.mode == TRN::DisplayMode::Shaded) {
            EXPECT_GT(greys.size(), 20u) << shot.name; // slopes in many shades of light
        }
        EXPECT_FALSE(HasPatchOfTheOtherGround(*image, shot.dark)) << shot.name;
        // The outline around the kept triangles: in the boundary colour over
        // the points, in the surface's edge colour around a surface.
        const TRN::PreviewTheme theme(shot.dark);
        const TRN::Rgba outline = shot.mode == TRN::DisplayMode::Wireframe                 ? theme.boundaryColour
                                  : shot.mode == TRN::DisplayMode::HeightMap && !shot.dark ? TRN::Rgba{255, 255, 255}
                                                                                           : TRN::Rgba{38, 38, 38};
        const TestSupport::ImagePixels pixels(image->Surface(), kScale);
        const std::vector<TestSupport::Segment> ring = Outline(model, view);
        EXPECT_GT(TestSupport::ShareShownAlong(pixels, ring, 6, 1.0, outline), 0.9) << shot.name;
        if (shot.mode == TRN::DisplayMode::Wireframe) {
            // Nothing else draws in the boundary colour.
            EXPECT_LT(TestSupport::FarthestFrom(pixels, outline, 0, ring, {}), 2.0) << shot.name;
        }
    }

    // The lit layer's points over the surface, each at its place.
    view = {};
    view.displayMode = TRN::DisplayMode::Shaded;
    view.litLayer = 1;
    view.zScale = 3;
    const auto image = Render("view3d-site-shaded-lit-layer", model, view, false);
    const TRN::PreviewTheme light(false);
    const TRN::Rgba lit = TRN::ContrastingColour(model.layerColourIndex.at(1), light);
    const TRN::View3DFit fit = Fit(model, view);
    std::vector<TRN::PanePoint> at;
    for (const TRN::MeshPoint& p : model.points)
        if (p.tag == view.litLayer)
            at.push_back(TRN::ToPane3D(fit, p));
    // Between the title line and the bottom line's texts.
    const TestSupport::MarksSeen seen =
        TestSupport::MarksAt(TestSupport::ImagePixels(image->Surface(), kScale), at, lit, 0, 30, kWidth, kHeight - 30);
    EXPECT_GT(seen.inside, 10);
    EXPECT_EQ(seen.missing, 0) << "of " << seen.inside << " points of the lit layer";
}

TEST_F(View3DPicturesTest, PolylinesOfAnotherProgram)
{
    const TRN::PreviewModel model = SurveyModel("ezdxf_POLI-ALL210_12.DXF", {});
    ASSERT_GE(model.points.size(), 3u);
    TRN::PreviewViewState view;
    for (const auto mode : {TRN::DisplayMode::Wireframe, TRN::DisplayMode::Shaded}) {
        view.displayMode = mode;
        const auto image = Render(mode == TRN::DisplayMode::Shaded ? "view3d-polylines-shaded" : "view3d-polylines",
                                  model, view, false);
        std::set<int> greys;
        double covered = 0;
        Measure(*image, TRN::PreviewTheme(false).paneBackground, greys, covered);
        EXPECT_GT(covered, 0.01);
        EXPECT_FALSE(HasPatchOfTheOtherGround(*image, false));
        if (mode == TRN::DisplayMode::Wireframe) {
            // Around the lines, where the mesh's edge is.
            const TestSupport::ImagePixels pixels(image->Surface(), kScale);
            EXPECT_GT(TestSupport::ShareShownAlong(pixels, Outline(model, view), 6, 1.0,
                                                   TRN::PreviewTheme(false).boundaryColour),
                      0.9);
        }
    }
}

} // namespace
