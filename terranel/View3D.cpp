/*
 * Paints the 3D pane in a fixed order and turns mouse positions into hits. DrawView3D fits the
 * camera, gathers the shared state into a Pane3D and runs the Draw helpers; no depth is tested
 * between them, so what is drawn later covers what came earlier. Picking gets its fit from the
 * same FitView3D and projects with the same ToPane3D, so hits land where things were drawn as long
 * as the model, view and size are the same. With a surface, only the lit layer's points are drawn.
 */
#include "terranel/View3D.hpp"

#include "shell/kit/Painters.hpp"
#include "terranel/CoordinateText.hpp"
#include "terranel/HeightBands.hpp"
#include "terranel/LayerColours.hpp"
#include "terranel/MeshPoint.hpp"
#include "terranel/PanePainters.hpp"
#include "terranel/PreviewModel.hpp"
#include "terranel/PreviewViewState.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace TRN {

namespace {

constexpr std::size_t kMarkerLimit = 5000;
constexpr std::size_t kPointCap = 20000;
constexpr std::size_t kEdgeStrokeLimit = 20000;
constexpr double kDimming = 0.78;

const char* const kTitle = "3D view";

// Everything one drawing pass shares.
struct Pane3D {
    // The reference members tie a Pane3D to the DrawView3D call that fills it, so it must not be
    // kept. That call initialises by position: a field added or moved here has to be added or
    // moved there too.
    NewDisplay::NativeContext& context;
    double width;
    double height;
    const PreviewTheme& theme;
    const PreviewModel& model;
    const PreviewViewState& view;
    View3DFit fit;
    LayerColours colours;
    HeightRange range;
    bool surface;   // triangles are drawn
    bool heightMap; // in the height map mode
    Rgba edge;      // the surface's edges and outline

    PanePoint At(const MeshPoint& p) const { return ToPane3D(fit, p); }
    const std::array<Gfx::Color, kHeightBandCount>& Bands() const { return HeightBandTable(theme.dark); }
    // z is on the same scale as range, without the model's zOffset.
    Rgba Band(double z) const { return Bands()[static_cast<std::size_t>(HeightBand(range, z))]; }
    bool Dimmed(std::int32_t layer) const { return view.litLayer >= 0 && layer != view.litLayer; }
    // The layer's own colour, never dimmed.
    Rgba LayerColour(std::int32_t layer) const
    {
        // A negative layer or one past the table gets the theme's point colour.
        return layer >= 0 && static_cast<std::size_t>(layer) < colours.colours.size()
                   ? colours.colours[static_cast<std::size_t>(layer)]
                   : theme.pointColour;
    }
    // A point's colour: its height band in the height map (dimmed while another
    // layer is lit), else its layer's.
    Rgba PointColour(double z, std::int32_t layer) const
    {
        if (!heightMap)
            return LayerColourFor(colours, layer);
        return Dimmed(layer) ? BlendColour(Band(z), theme.paneBackground, kDimming) : Band(z);
    }
};

std::vector<PanePoint> ProjectAll(const Pane3D& pane, const std::vector<MeshPoint>& points)
{
    std::vector<PanePoint> out;
    out.reserve(points.size());
    for (const MeshPoint& p : points)
        out.push_back(pane.At(p));
    return out;
}

// Needs 3 * t + 2 to be inside `triangles`, which a count of size / 3 ensures. A bad index drops
// the triangle instead of reading past the vertices.
bool ValidTriangle(const std::vector<std::int32_t>& triangles, std::size_t t, std::size_t vertexCount)
{
    for (std::size_t k = 0; k < 3; ++k) {
        const std::int32_t v = triangles[3 * t + k];
        if (v < 0 || static_cast<std::size_t>(v) >= vertexCount)
            return false;
    }
    return true;
}

// The kept triangles from the farthest to the nearest, each filled (and, up
// to a number of them, stroked) in its colour; then the outline.
void DrawSurface(Pane3D& pane, const std::vector<PanePoint>& at)
{
    NewDisplay::NativeContext& context = pane.context;
    const std::vector<MeshPoint>& v = pane.model.meshVertices;
    const std::vector<std::int32_t>& tri = pane.model.triangles;
    const std::size_t count = tri.size() / 3;
    std::vector<std::pair<double, std::size_t>> order;
    order.reserve(count);
    for (std::size_t t = 0; t < count; ++t) {
        if (!ValidTriangle(tri, t, v.size()))
            continue;
        // The sum over the corners sorts the same as their mean, so it is not divided. Drawing in
        // this order is what lets near triangles cover far ones.
        double key = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const MeshPoint& p = v[static_cast<std::size_t>(tri[3 * t + k])];
            key += Nearness(pane.fit.camera, p.x, p.y, p.z);
        }
        order.emplace_back(key, t);
    }
    std::sort(order.begin(), order.end()); // equal keys keep the triangle order
    const bool strokeEdges = count <= kEdgeStrokeLimit;
    context.SetLineWidth(0.75);
    std::vector<UiKit::Point> corners(3);
    for (const auto& [key, t] : order) {
        const MeshPoint& a = v[static_cast<std::size_t>(tri[3 * t])];
        const MeshPoint& b = v[static_cast<std::size_t>(tri[3 * t + 1])];
        const MeshPoint& c = v[static_cast<std::size_t>(tri[3 * t + 2])];
        // The height map uses the band of the mean corner height: 10, 11 and 15 give the band of
        // 12.
        const Rgba colour = pane.heightMap ? pane.Band((a.z + b.z + c.z) / 3)
                                           : ShadedGrey(a, b, c, pane.fit.camera.zExaggeration, pane.theme.dark);
        for (std::size_t k = 0; k < 3; ++k) {
            // `at` runs parallel to meshVertices, so the same index finds the projected corner.
            const PanePoint& p = at[static_cast<std::size_t>(tri[3 * t + k])];
            corners[k] = {p.x, p.y};
        }
        UiKit::FillPolygon(context, corners, colour);
        // The stroke has the fill's colour, so it shows no mesh lines; it widens the triangle by
        // half the line width, 0.375, over the joins with its neighbours.
        if (strokeEdges) {
            context.SetForeColor(colour);
            context.MoveTo(corners[0].first, corners[0].second);
            context.LineTo(corners[1].first, corners[1].second);
            context.LineTo(corners[2].first, corners[2].second);
            context.LineTo(corners[0].first, corners[0].second);
        }
    }
    if (pane.model.outlineRing.size() >= 3) {
        context.SetForeColor(pane.edge);
        context.SetLineWidth(1.5);
        DrawRing(context, at, pane.model.outlineRing);
    }
}

void DrawBoundary(const Pane3D& pane, const std::vector<PanePoint>& meshAt)
{
    NewDisplay::NativeContext& context = pane.context;
    context.SetForeColor(pane.theme.boundaryColour);
    context.SetLineWidth(1.5);
    context.SetLineDash({});
    // The rings index different lists: outlineRing the mesh vertices, already projected in meshAt,
    // and hullRing the points, projected here. Swapping the lists would join the wrong vertices.
    if (pane.model.trimmed && pane.model.outlineRing.size() >= 3)
        DrawRing(context, meshAt, pane.model.outlineRing);
    else if (pane.model.hullRing.size() >= 3)
        DrawRing(context, ProjectAll(pane, pane.model.points), pane.model.hullRing);
}

void DrawLevelLines(const Pane3D& pane)
{
    NewDisplay::NativeContext& context = pane.context;
    const std::int32_t lit = pane.view.litLayer;
    // Two passes put the lit lines, which are also thicker, on top of the others. The tag of a
    // line's first point decides for the whole line; with no lit layer the second pass draws
    // nothing.
    for (const bool litPass : {false, true}) {
        context.SetLineWidth(litPass ? 2 : 1.2);
        for (const std::vector<MeshPoint>& line : pane.model.levelLines) {
            if (line.size() < 2)
                continue;
            const bool isLit = lit >= 0 && line[0].tag == lit;
            if (isLit != litPass)
                continue;
            PanePoint from = pane.At(line[0]);
            for (std::size_t j = 1; j < line.size(); ++j) {
                const PanePoint to = pane.At(line[j]);
                // Each segment is coloured by the tag of its end point. In a height map without a
                // surface the band comes from the mean height of both ends: 10 and 12 use the band
                // of 11.
                Rgba colour;
                if (pane.surface)
                    colour = isLit ? pane.LayerColour(line[j].tag) : pane.edge;
                else if (pane.heightMap)
                    colour = pane.PointColour((line[j - 1].z + line[j].z) / 2, line[j].tag);
                else
                    colour = LayerColourFor(pane.colours, line[j].tag);
                context.SetForeColor(colour);
                context.MoveTo(from.x, from.y);
                context.LineTo(to.x, to.y);
                from = to;
            }
        }
    }
}

// The points of the layers that are not lit, without a surface only.
void DrawPoints(const Pane3D& pane)
{
    const std::vector<MeshPoint>& points = pane.model.points;
    const std::int32_t lit = pane.view.litLayer;
    // Depends on the total number of points, counted before lit or off-pane ones are skipped, so
    // turning the view does not switch the style.
    const bool markers = !pane.view.layerSelected && points.size() <= kMarkerLimit;
    const double half = pane.heightMap ? 1.5 : 1.0;
    const std::size_t stride = DrawStride(points.size(), kPointCap);
    std::vector<PaneMarker> collected;
    for (std::size_t i = 0; i < points.size(); i += stride) {
        const MeshPoint& p = points[i];
        if (lit >= 0 && p.tag == lit)
            continue;
        const PanePoint at = pane.At(p);
        if (!InsidePane(at, pane.width, pane.height))
            continue;
        const Rgba colour = pane.PointColour(p.z, p.tag);
        if (markers)
            collected.push_back({at.x, at.y, colour});
        else
            UiKit::FillRectangle(pane.context, at.x - half, at.y - half, at.x + half, at.y + half, colour);
    }
    if (markers)
        DrawPointMarkers(pane.context, collected, pane.theme.paneBackground, false);
}

// Runs after the lines in both modes, so lit points lie over them; the halo takes the edge colour
// when there is a surface behind.
void DrawLitPoints(const Pane3D& pane)
{
    const Rgba halo = pane.surface ? pane.edge : pane.theme.paneBackground;
    const std::int32_t lit = pane.view.litLayer;
    DrawLitLayerPoints(pane.context, pane.model.points, lit, pane.LayerColour(lit), halo, pane.view.layerSelected,
                       pane.width, pane.height, [&pane](const MeshPoint& p) { return pane.At(p); });
}

// A hint after the title, shortened to end before `rightLimit`.
void DrawTitleHint(const Pane3D& pane, const std::string& text, double rightLimit)
{
    // The hint starts 22 after the title and is dropped when less than 30 remains. A title 60 wide
    // and a rightLimit of 300 leave 218.
    const double left = UiKit::TextWidth(kTitle, PaneTitleFont()) + 22;
    const double available = rightLimit - left;
    if (available < 30)
        return;
    const TE::Font font = PaneTextFont();
    UiKit::DrawText(pane.context, UiKit::EllipsizeText(text, font, available), font, left, 18, pane.theme.paneText);
}

// The zoom, the lit layer's label or the hint along the top.
void DrawTopLine(const Pane3D& pane)
{
    // rightLimit moves left as text is placed from the right, starting clear of the north arrow. A
    // pane 400 wide starts at 356; a zoom text 20 wide is drawn at 336 and leaves 324 for the
    // label or hint.
    double rightLimit = pane.width - 44;
    if (pane.view.view3dZoom > 1) {
        const std::string zoom = "\xC3\x97" + FormatFixed(pane.view.view3dZoom, 0);
        const TE::Font font = PaneTextFont();
        const double w = UiKit::TextWidth(zoom, font);
        UiKit::DrawText(pane.context, zoom, font, rightLimit - w, 18, pane.theme.paneText);
        rightLimit -= w + 12;
    }
    DrawLitLayerLabel(pane.context, pane.theme, pane.model, pane.view.litLayer, kTitle, rightLimit);
    if (pane.surface && pane.view.litLayer == -1)
        DrawTitleHint(pane, "To select a layer by its points, use Wireframe", rightLimit);
}

// The height range at the left, the Z scale label at the right and, in the
// height map, the band legend between them when it fits.
void DrawBottomLine(const Pane3D& pane)
{
    NewDisplay::NativeContext& context = pane.context;
    const TE::Font font = PaneTextFont();
    const double baseline = pane.height - 11;
    // zLow and zHigh are printed as they are, while the band range further down needs zOffset
    // added.
    const std::string extent =
        "Z " + FormatFixed(pane.model.zLow, 1) + "\xE2\x80\x93" + FormatFixed(pane.model.zHigh, 1) + " m";
    UiKit::DrawText(context, extent, font, 10, baseline, pane.theme.paneText);

    const std::string label = ZScaleLabel(pane.fit.camera.zExaggeration, pane.view.zScale);
    const double labelWidth = UiKit::TextWidth(label, font);
    const double right = pane.width - 10;
    UiKit::DrawText(context, label, font, right - labelWidth, baseline, pane.theme.paneTitle);
    context.SetForeColor(pane.theme.paneText);
    context.SetLineWidth(1);
    context.MoveTo(right - labelWidth, pane.height - 8.5);
    context.LineTo(right, pane.height - 8.5);

    if (!pane.heightMap)
        return;
    const std::string low = FormatFixed(pane.range.low + pane.model.zOffset, 1);
    const std::string high = FormatFixed(pane.range.high + pane.model.zOffset, 1) + " m";
    const double lowWidth = UiKit::TextWidth(low, font);
    // 84 is seven swatch steps of 12, and the 90 used for the high text is 84 plus the gap of 6,
    // so both have to follow kHeightBandCount.
    const double total = lowWidth + 6 + 84 + 6 + UiKit::TextWidth(high, font);
    const double x0 = (pane.width - total) / 2;
    // The centred legend is left out whole when it would crowd the texts beside it. In a pane 400
    // wide, texts of 30 and 40 give a total of 166 and x0 = 117, so the extent text must be
    // narrower than 99.
    if (!(x0 > UiKit::TextWidth(extent, font) + 18 && x0 + total < right - labelWidth - 8))
        return;
    UiKit::DrawText(context, low, font, x0, baseline, pane.theme.paneText);
    const double x1 = x0 + lowWidth + 6;
    for (std::size_t k = 0; k < kHeightBandCount; ++k) {
        const double left = x1 + 12.0 * static_cast<double>(k);
        UiKit::FillRectangle(context, left, pane.height - 20, left + 11, pane.height - 11, pane.Bands()[k]);
    }
    UiKit::DrawText(context, high, font, x1 + 90, baseline, pane.theme.paneText);
}

} // namespace

void DrawView3D(NewDisplay::NativeContext& context, double width, double height, const PreviewTheme& theme,
                const PreviewModel& model, const PreviewViewState& view)
{
    DrawPaneFrame(context, width, height, theme, kTitle);
    if (!model.hasData) {
        DrawPaneMessage(context, width, height, theme, "The survey appears here in 3D.");
        return;
    }
    const std::optional<View3DFit> fit = FitView3D(model, view, width, height);
    if (!fit) {
        DrawPaneMessage(context, width, height, theme, "No points with an elevation to show.");
        return;
    }
    // Independent of whether there is a surface: a height map without triangles still colours
    // lines and points by band.
    const bool heightMap = view.displayMode == DisplayMode::HeightMap;
    Pane3D pane{context,
                width,
                height,
                theme,
                model,
                view,
                *fit,
                LayerColours(model, theme, view.litLayer),
                RobustHeightRange(model.points),
                view.displayMode != DisplayMode::Wireframe && !model.triangles.empty(),
                heightMap,
                heightMap && !theme.dark ? Rgba(255, 255, 255) : Rgba(38, 38, 38)};

    const std::vector<PanePoint> meshAt = ProjectAll(pane, model.meshVertices);
    if (pane.surface)
        DrawSurface(pane, meshAt);
    else
        DrawBoundary(pane, meshAt);
    // Lines go over the finished surface, so those behind a rise stay visible.
    DrawLevelLines(pane);
    if (!pane.surface)
        DrawPoints(pane);
    DrawLitPoints(pane);

    const double s = pane.fit.camera.sinAzimuth;
    const double c = pane.fit.camera.cosAzimuth;
    // Turns north by the camera azimuth and halves the vertical part, which flattens the arrow.
    // For north (0, 1), sine 0 and cosine 1 give (0, -0.5), straight up since y grows downwards;
    // sine 1 and cosine 0 give (1, 0), to the right.
    DrawNorthArrow(context, theme, width - 18, 23, model.northY * s - model.northX * c,
                   (-model.northX * s - model.northY * c) * 0.5);
    DrawTopLine(pane);
    DrawBottomLine(pane);
}

// Turns includeRemoved off whatever the caller passes. `fit` has to be the one the pane was drawn
// with, or hits shift away from the picture.
PickResult PickView3D(const PreviewModel& model, double mouseX, double mouseY, const PickOptions& options,
                      const View3DFit& fit)
{
    PickOptions points = options;
    points.includeRemoved = false;
    return PickInPane(model, mouseX, mouseY, points, [&fit](const MeshPoint& p) { return ToPane3D(fit, p); });
}

// Works out the fit from the same inputs as DrawView3D, so pass the view and size that were drawn.
// Without data or a fit the result is a default PickResult.
PickResult PickView3DAt(const PreviewModel& model, const PreviewViewState& view, double width, double height,
                        double mouseX, double mouseY)
{
    if (!model.hasData)
        return {};
    const std::optional<View3DFit> fit = FitView3D(model, view, width, height);
    if (!fit)
        return {};
    const bool zoomed = view.view3dZoom > 1;
    PickOptions options;
    // Zooming in halves both radii, so a pick must be closer: 4 away from a point is within reach
    // at zoom 1 but not at zoom 2.
    options.pointRadius = zoomed ? 3 : 6;
    options.segmentRadius = zoomed ? 2 : 4;
    options.includeSegments = true;
    options.includeRemoved = false;
    options.layerFilter = -2;
    // Must match the `surface` condition in DrawView3D. Points of unlit layers are not drawn
    // there, so the filter follows the lit layer; the segment radius is left as set above.
    if (view.displayMode != DisplayMode::Wireframe && !model.triangles.empty()) {
        options.layerFilter = view.litLayer;
        // No lit layer: no point can be hit, not even one without a layer.
        if (view.litLayer < 0)
            options.pointRadius = 0;
    }
    return PickView3D(model, mouseX, mouseY, options, *fit);
}

} // namespace TRN
