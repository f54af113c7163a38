// The 3D view: the camera's turns and projection, the fit with its automatic
// height stretch, the Z scale label and its clicks, height ranges and bands,
// the light on shaded triangles, picking over a surface, and the drawing's
// texts, colours and caps against the drawing recorder.
#include "terranel/View3D.hpp"
#include "terranel/PreviewModel.hpp"
#include "terranel/PreviewViewState.hpp"
#include "terranel/View3DCamera.hpp"

#include "tests/shell/DrawRecorder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using TestSupport::DrawRecorder;
using TRN::DisplayMode;
using TRN::MeshPoint;

TEST(View3DCamera, TurnsLookFromTheSouthWestNorthAndEast)
{
    // Where a point 10 m north and one 10 m east of the centre land: the sign of
    // u (right), v (up) and of the nearness.
    struct Case {
        int step;
        int degrees;
        int northU, northV, northNear;
        int eastU, eastV, eastNear;
    };
    const std::vector<Case> cases = {
        {0, 180, 0, +1, -1, +1, 0, 0},                                 // from the south: north up, east right
        {3, 270, -1, 0, 0, 0, +1, -1},                                 // from the west: east far, north on the left
        {6, 0, 0, -1, +1, -1, 0, 0},                                   // from the north: north near, east on the left
        {9, 90, +1, 0, 0, 0, -1, +1},                                  // from the east
        {-1, 150, 0, 0, 0, 0, 0, 0},                                   // as step 11
        {11, 150, 0, 0, 0, 0, 0, 0},   {12, 180, 0, +1, -1, +1, 0, 0}, // a full turn
        {-25, 150, 0, 0, 0, 0, 0, 0},
    };
    const auto sign = [](double v) { return std::abs(v) < 1e-9 ? 0 : (v > 0 ? 1 : -1); };
    for (const Case& c : cases) {
        EXPECT_EQ(TRN::AzimuthDegrees(c.step), c.degrees) << c.step;
        const double a = c.degrees * 3.14159265358979323846 / 180.0;
        TRN::Camera3D camera;
        camera.sinAzimuth = std::sin(a);
        camera.cosAzimuth = std::cos(a);
        if (c.degrees == 150)
            continue;
        const TRN::PlanePosition north = TRN::ProjectToPlane(camera, 0, 10, 0);
        const TRN::PlanePosition east = TRN::ProjectToPlane(camera, 10, 0, 0);
        EXPECT_EQ(sign(north.x), c.northU) << c.step;
        EXPECT_EQ(sign(north.y), c.northV) << c.step;
        EXPECT_EQ(sign(TRN::Nearness(camera, 0, 10, 0)), c.northNear) << c.step;
        EXPECT_EQ(sign(east.x), c.eastU) << c.step;
        EXPECT_EQ(sign(east.y), c.eastV) << c.step;
        EXPECT_EQ(sign(TRN::Nearness(camera, 10, 0, 0)), c.eastNear) << c.step;
    }
    // 30 degrees above the horizon: a plan step shows at half its length, a
    // height at 0.866 times the stretch; height brings a point nearer.
    TRN::Camera3D camera;
    camera.zExaggeration = 2;
    const TRN::PlanePosition p = TRN::ProjectToPlane(camera, 3, 4, 5);
    EXPECT_NEAR(p.x, 3, 1e-12);
    EXPECT_NEAR(p.y, 4 * 0.5 + 5 * 2 * 0.8660254037844386, 1e-12);
    EXPECT_NEAR(TRN::Nearness(camera, 0, 0, 1), 1.0, 1e-12);
}

// A square survey `size` metres across rising `relief` metres to the north-east.
std::vector<MeshPoint> Slope(double size, double relief, int n = 10)
{
    std::vector<MeshPoint> points;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x = size * i / (n - 1), y = size * j / (n - 1);
            points.push_back({x, y, relief * (x + y) / (2 * size), 0});
        }
    return points;
}

TEST(View3DCamera, FitStretchesHeightsAutomaticallyOrAsChosen)
{
    struct Case {
        double size;
        double relief;
        double zScale;
        double exaggeration;
        const char* label;
    };
    const std::vector<Case> cases = {
        {500, 5, 0, 40, "Z \xC3\x97 40.0 (auto)"},
        {100, 50, 0, 1, "Z true scale (auto)"},
        {100, 0, 0, 1, "Z true scale (auto)"}, // flat
        {500, 5, 1, 1, "Z true scale"},
        {500, 5, 2, 2, "Z \xC3\x97 2"},
        {500, 5, 5, 5, "Z \xC3\x97 5"},
        {500, 300, 0, 1, "Z true scale (auto)"},
    };
    for (const Case& c : cases) {
        TRN::PreviewModel model;
        model.hasData = true;
        model.points = Slope(c.size, c.relief);
        TRN::PreviewViewState view;
        view.zScale = c.zScale;
        const auto fit = TRN::FitView3D(model, view, 400, 300);
        ASSERT_TRUE(fit) << c.size;
        EXPECT_DOUBLE_EQ(fit->camera.zExaggeration, c.exaggeration) << c.size << " " << c.relief;
        EXPECT_EQ(TRN::ZScaleLabel(fit->camera.zExaggeration, c.zScale), c.label);
        EXPECT_DOUBLE_EQ(fit->camera.centreX, c.size / 2);
        EXPECT_DOUBLE_EQ(fit->camera.centreZ, c.relief / 2);
    }

    TRN::PreviewModel model;
    model.hasData = true;
    model.points = Slope(100, 10);
    TRN::PreviewViewState view;
    const auto fit = TRN::FitView3D(model, view, 400, 300);
    ASSERT_TRUE(fit);
    EXPECT_DOUBLE_EQ(fit->transform.paneX, 200);
    EXPECT_DOUBLE_EQ(fit->transform.paneY, 152);
    // The projection fills the pane between the margins on one axis at least.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const MeshPoint& p : model.points) {
        const TRN::PanePoint at = TRN::ToPane3D(*fit, p);
        minX = std::min<double>(minX, at.x), maxX = std::max<double>(maxX, at.x);
        minY = std::min<double>(minY, at.y), maxY = std::max<double>(maxY, at.y);
    }
    EXPECT_TRUE(std::abs(minX - 16) < 0.01 || std::abs(minY - 30) < 0.01) << minX << " " << minY;
    EXPECT_GE(minX, 15.99);
    EXPECT_LE(maxX, 384.01);
    EXPECT_GE(minY, 29.99);
    EXPECT_LE(maxY, 274.01);

    // Zoom and a clicked centre; back from the pane to the plane.
    view.view3dZoom = 4;
    view.view3dCentred = true;
    view.view3dCentreX = 12.5;
    view.view3dCentreY = -3;
    const auto zoomed = TRN::FitView3D(model, view, 400, 300);
    EXPECT_DOUBLE_EQ(zoomed->transform.scale, fit->transform.scale * 4);
    const auto back = TRN::View3DToPlane(model, view, 400, 300, 200, 152);
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->x, 12.5);
    EXPECT_DOUBLE_EQ(back->y, -3);

    // Fewer than three points, or no file: no fit.
    model.points.resize(2);
    EXPECT_FALSE(TRN::FitView3D(model, {}, 400, 300));
    model.points = Slope(100, 10);
    model.hasData = false;
    EXPECT_FALSE(TRN::View3DToPlane(model, {}, 400, 300, 10, 10));
}

TEST(View3DCamera, ZScaleClicksCycleThroughTheSteps)
{
    double z = 0;
    std::vector<double> seen;
    for (int i = 0; i < 6; ++i)
        seen.push_back(z = TRN::NextZScale(z));
    EXPECT_EQ(seen, (std::vector<double>{1, 2, 3, 5, 0, 1}));
    EXPECT_EQ(TRN::NextZScale(1.5), 2);
    EXPECT_EQ(TRN::NextZScale(5 - 1e-12), 0);
    struct Case {
        double x, y;
        bool inside;
    };
    for (const Case& c : std::vector<Case>{
             {250, 274, true}, {400, 300, true}, {249.9, 290, false}, {300, 273.9, false}, {400.1, 290, false}})
        EXPECT_EQ(TRN::InZScaleLabel(400, 300, c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST(View3DCamera, HeightRangeLeavesOutTheOutermostPercent)
{
    EXPECT_DOUBLE_EQ(TRN::RobustHeightRange({}).low, 0);
    EXPECT_DOUBLE_EQ(TRN::RobustHeightRange({}).high, 1);
    std::vector<MeshPoint> few;
    for (int i = 0; i < 99; ++i)
        few.push_back({0, 0, 50.0 - i, 0});
    EXPECT_DOUBLE_EQ(TRN::RobustHeightRange(few).low, -48);
    EXPECT_DOUBLE_EQ(TRN::RobustHeightRange(few).high, 50);
    std::vector<MeshPoint> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back({0, 0, static_cast<double>((i * 7919) % 1000), 0});
    const TRN::HeightRange range = TRN::RobustHeightRange(many);
    EXPECT_DOUBLE_EQ(range.low, 10);
    EXPECT_DOUBLE_EQ(range.high, 989);
    // The ten lowest and highest points fall outside and are clamped.
    struct Case {
        double z;
        int band;
    };
    for (const Case& c : std::vector<Case>{
             {0, 0}, {9.9, 0}, {10, 0}, {10 + 979.0 / 7 + 0.01, 1}, {988.9, 6}, {999, 6}, {std::nan(""), 0}})
        EXPECT_EQ(TRN::HeightBand(range, c.z), c.band) << c.z;
    EXPECT_EQ(TRN::HeightBand({5, 5}, 100), 3); // flat
}

TEST(View3DCamera, ShadedTrianglesAreLitFromTheNorthWest)
{
    const MeshPoint a{0, 0, 0, 0}, b{10, 0, 0, 0}, c{0, 10, 0, 0};
    // A slope rising to the south-east faces the north-west light.
    const MeshPoint d{0, 0, 0, 0}, e{10, 0, 5, 0}, f{0, 10, -5, 0};
    struct Case {
        const char* name;
        MeshPoint p, q, r;
        double exaggeration;
        bool dark;
        int grey;
    };
    const std::vector<Case> cases = {
        {"level, counter-clockwise, dark", a, b, c, 1, true, 165},
        {"level, counter-clockwise, light", a, b, c, 1, false, 215},
        {"level, clockwise: facing away, dark", a, c, b, 1, true, 81},
        {"facing away, light", a, c, b, 1, false, 156},
        {"towards the light", d, e, f, 1, true, 198},
        {"towards the light, stretched", d, e, f, 3, true, 193},
        {"degenerate", a, a, a, 1, true, 81},
    };
    for (const Case& t : cases) {
        const TRN::Rgba grey = TRN::ShadedGrey(t.p, t.q, t.r, t.exaggeration, t.dark);
        EXPECT_EQ(grey.red, t.grey) << t.name;
        EXPECT_EQ(grey.green, grey.red) << t.name;
        EXPECT_EQ(grey.alpha, 255) << t.name;
    }
}

// A 20 × 20 grid of points on layer 0 and a level line on layer 1, with two
// triangles over the grid's middle.
TRN::PreviewModel SurfaceModel()
{
    TRN::PreviewModel model;
    model.hasData = true;
    model.layerNames = {"Ground", "Ridge"};
    model.layerColourIndex = {3, 1};
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            model.points.push_back({i * 5.0, j * 5.0, 10 + i * 0.2, 0});
    model.levelLines = {{{0, 50, 12, 1}, {95, 50, 12, 1}}};
    model.meshVertices = {{0, 0, 10, 0}, {95, 0, 29, 0}, {95, 95, 29, 0}, {0, 95, 10, 0}};
    model.triangles = {0, 1, 2, 0, 2, 3};
    model.outlineRing = {0, 1, 2, 3};
    model.hullRing = {0, 19, 399, 380};
    model.zLow = 110;
    model.zHigh = 129;
    model.zOffset = 100;
    return model;
}

TEST(View3DPicking, OverASurfaceOnlyTheLitLayerAndLevelLinesCanBeHit)
{
    TRN::PreviewModel model = SurfaceModel();
    model.points.push_back({50, 30, 12, -1}); // a point without a layer
    TRN::PreviewViewState view;
    const auto fit = TRN::FitView3D(model, view, 500, 400);
    ASSERT_TRUE(fit);
    const TRN::PanePoint ground = TRN::ToPane3D(*fit, model.points[45]);
    const TRN::PanePoint bare = TRN::ToPane3D(*fit, model.points.back());
    const TRN::PanePoint onLine = TRN::ToPane3D(*fit, {20, 50, 12, 1});
    struct Case {
        const char* name;
        DisplayMode mode;
        int lit;
        TRN::PanePoint at;
        TRN::PickKind kind;
        int layer;
    };
    using K = TRN::PickKind;
    const std::vector<Case> cases = {
        {"wireframe: any point", DisplayMode::Wireframe, -1, ground, K::Point, 0},
        {"surface, nothing lit: no point", DisplayMode::Shaded, -1, ground, K::None, -1},
        {"surface, nothing lit: not even one without a layer", DisplayMode::Shaded, -1, bare, K::None, -1},
        {"surface, its layer lit", DisplayMode::HeightMap, 0, ground, K::Point, 0},
        {"surface, another layer lit", DisplayMode::Shaded, 1, ground, K::None, -1},
        {"surface: level lines always", DisplayMode::Shaded, -1, onLine, K::Segment, 1},
    };
    for (const Case& c : cases) {
        view.displayMode = c.mode;
        view.litLayer = c.lit;
        const TRN::PickResult hit = TRN::PickView3DAt(model, view, 500, 400, c.at.x + 1, c.at.y);
        EXPECT_EQ(hit.kind, c.kind) << c.name;
        EXPECT_EQ(hit.layer, c.layer) << c.name;
    }
    // Zoomed in, the radius shrinks from 6 to 3 pixels.
    view = {};
    EXPECT_EQ(TRN::PickView3DAt(model, view, 500, 400, ground.x + 4.5, ground.y).index, 45);
    view.view3dZoom = 2;
    const TRN::PanePoint zoomed = TRN::ToPane3D(*TRN::FitView3D(model, view, 500, 400), model.points[45]);
    EXPECT_EQ(TRN::PickView3DAt(model, view, 500, 400, zoomed.x + 2.5, zoomed.y).index, 45);
    EXPECT_EQ(TRN::PickView3DAt(model, view, 500, 400, zoomed.x + 4.5, zoomed.y).kind, K::None);
    view = {};
    // Without data or fit: a miss.
    model.hasData = false;
    EXPECT_EQ(TRN::PickView3DAt(model, view, 500, 400, ground.x, ground.y).kind, K::None);
    // Dropped points are never candidates.
    model = SurfaceModel();
    model.removedPoints = {{200, 200, 0, 0}};
    const auto fitted = TRN::FitView3D(model, view, 500, 400);
    const TRN::PanePoint dropped = TRN::ToPane3D(*fitted, model.removedPoints[0]);
    EXPECT_EQ(TRN::PickView3DAt(model, view, 500, 400, dropped.x, dropped.y).kind, K::None);
}

std::vector<std::string> Draw(const TRN::PreviewModel& model, const TRN::PreviewViewState& view, bool dark,
                              double width = 520, double height = 360)
{
    DrawRecorder recorder;
    NewDisplay::NativeContext context(recorder);
    TRN::DrawView3D(context, width, height, TRN::PreviewTheme(dark), model, view);
    return recorder.calls;
}

std::vector<std::string> Texts(const std::vector<std::string>& calls)
{
    std::vector<std::string> texts;
    for (const std::string& call : calls)
        if (call.rfind("text '", 0) == 0)
            texts.push_back(call.substr(6, call.rfind('\'') - 6));
    return texts;
}

TEST(View3DDrawing, PaneTextsWithoutDataAndTheLabels)
{
    TRN::PreviewModel model;
    EXPECT_EQ(Texts(Draw(model, {}, false)), (std::vector<std::string>{"3D view", "The survey appears here in 3D."}));
    model.hasData = true;
    model.points = {{0, 0, 1, 0}, {1, 1, 2, 0}};
    EXPECT_EQ(Texts(Draw(model, {}, false)),
              (std::vector<std::string>{"3D view", "No points with an elevation to show."}));

    model = SurfaceModel();
    TRN::PreviewViewState view;
    view.view3dZoom = 4;
    std::vector<std::string> texts = Texts(Draw(model, view, false));
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "\xC3\x97"
                        "4"),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Z 110.0\xE2\x80\x93"
                        "129.0 m"),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "N"), texts.end());
    // Wireframe: no hint; a surface without a lit layer: the hint.
    const std::string hint = "To select a layer by its points, use Wireframe";
    EXPECT_EQ(std::find(texts.begin(), texts.end(), hint), texts.end());
    view.displayMode = DisplayMode::Shaded;
    texts = Texts(Draw(model, view, false));
    EXPECT_NE(std::find(texts.begin(), texts.end(), hint), texts.end());
    view.litLayer = 1;
    texts = Texts(Draw(model, view, false));
    EXPECT_EQ(std::find(texts.begin(), texts.end(), hint), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Ridge"), texts.end());

    // The height legend in the height map: between the two bottom texts, or
    // left out when the pane is too narrow.
    view = {};
    view.displayMode = DisplayMode::HeightMap;
    texts = Texts(Draw(model, view, false));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "110.0"), texts.end()) << ::testing::PrintToString(texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "113.8 m"), texts.end());
    texts = Texts(Draw(model, view, false, 260, 360));
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "113.8 m"), texts.end());
}

TEST(View3DDrawing, SurfaceColoursEdgesAndOrder)
{
    TRN::PreviewModel model = SurfaceModel();
    TRN::PreviewViewState view;
    view.displayMode = DisplayMode::HeightMap;
    // Height map, light theme: outline and unlit level lines in white; dark: (38, 38, 38).
    std::vector<std::string> light = Draw(model, view, false);
    std::vector<std::string> dark = Draw(model, view, true);
    const auto widthThenColour = [](const std::vector<std::string>& calls, const std::string& colour) {
        for (std::size_t i = 0; i + 1 < calls.size(); ++i)
            if (calls[i] == "colour " + colour && calls[i + 1] == "width 1.5")
                return true;
        return false;
    };
    EXPECT_TRUE(widthThenColour(light, "#FFFFFF"));
    EXPECT_TRUE(widthThenColour(dark, "#262626"));
    // Over a surface the points are not drawn: only the two triangles, each
    // filled and stroked; the nearer (southern) triangle 0 comes last.
    const auto polygons = [](const std::vector<std::string>& calls) {
        return std::count_if(calls.begin(), calls.end(),
                             [](const std::string& c) { return c.rfind("polygon", 0) == 0; });
    };
    EXPECT_LE(polygons(light), 2 + 7 + 2); // triangles, legend swatches, north arrow and a few
    view.displayMode = DisplayMode::Wireframe;
    EXPECT_GT(polygons(Draw(model, view, false)), 400); // every point's marker square

    // Painter's order: the farther triangle first. At true scale triangle 1
    // (0, 2, 3), the northern one, is farther from the south and nearer from
    // the north; each fill starts at vertex 0 and goes on to its second corner.
    view.displayMode = DisplayMode::Shaded;
    view.zScale = 1;
    for (const int step : {0, 6}) {
        view.azimuthStep = step;
        const auto fit = TRN::FitView3D(model, view, 520, 360);
        const auto at = [&](int v) {
            const TRN::PanePoint p = TRN::ToPane3D(*fit, model.meshVertices[static_cast<std::size_t>(v)]);
            return DrawRecorder::Num(p.x) + "," + DrawRecorder::Num(p.y);
        };
        const std::vector<std::string> calls = Draw(model, view, true);
        std::vector<std::string> second;
        for (std::size_t i = 0; i + 2 < calls.size(); ++i)
            if (calls[i].rfind("polygon", 0) == 0 && calls[i + 1] == "move " + at(0))
                second.push_back(calls[i + 2]);
        const std::vector<std::string> expected = {"line " + at(2), "line " + at(1)};
        const std::vector<std::string> reversed = {expected[1], expected[0]};
        EXPECT_EQ(second, step == 0 ? expected : reversed) << step;
    }
}

TEST(View3DDrawing, ManyTrianglesAreFilledWithoutEdgeStrokes)
{
    for (const std::size_t count : {20000u, 20001u}) {
        TRN::PreviewModel model = SurfaceModel();
        model.triangles.clear();
        for (std::size_t t = 0; t < count; ++t)
            model.triangles.insert(model.triangles.end(), {0, 1, 2});
        model.outlineRing.clear();
        model.levelLines.clear();
        TRN::PreviewViewState view;
        view.displayMode = DisplayMode::Shaded;
        const std::vector<std::string> calls = Draw(model, view, false);
        const auto strokes = std::count(calls.begin(), calls.end(), "width 0.75");
        const auto lines =
            std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("line", 0) == 0; });
        EXPECT_EQ(strokes, 1) << count;
        // Each fill is a move and three lines; edge strokes add three more per triangle.
        if (count <= 20000)
            EXPECT_GE(static_cast<std::size_t>(lines), 6 * count) << count;
        else
            EXPECT_LT(static_cast<std::size_t>(lines), 4 * count) << count;
    }
}

TEST(View3DDrawing, BadTriangleIndicesAreSkipped)
{
    TRN::PreviewModel model = SurfaceModel();
    model.triangles = {0, 2, 3};
    model.outlineRing = {};
    TRN::PreviewViewState view;
    view.displayMode = DisplayMode::Shaded;
    const std::vector<std::string> good = Draw(model, view, false);
    model.triangles = {0, 1, 7, -1, 2, 3, 0, 2, 3};
    EXPECT_EQ(Draw(model, view, false), good);
    // An outline with an index outside the vertices is not drawn at all.
    model.outlineRing = {0, 1, 9};
    const auto path = [](const std::vector<std::string>& calls) {
        return std::count_if(calls.begin(), calls.end(),
                             [](const std::string& c) { return c.rfind("move", 0) == 0 || c.rfind("line", 0) == 0; });
    };
    EXPECT_EQ(path(Draw(model, view, false)), path(good));
}

} // namespace
