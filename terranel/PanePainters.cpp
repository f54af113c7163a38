/*
 * Draws the parts of the preview panes: frame, title, labels, north arrow, point markers and
 * outlines. The functions keep nothing between calls, but they share the context's current colour
 * and line width, and the rectangle and ring strokes use whatever was set last. Later drawing
 * covers earlier drawing, so the order of the calls decides what stays visible. DrawLitLayerPoints
 * picks, thins and projects the points of one layer, then passes them to the dot or marker
 * painter.
 */
#include "terranel/PanePainters.hpp"

#include "host/dg/Types.hpp"
#include "shell/kit/Painters.hpp"
#include "terranel/LayerColours.hpp"
#include "terranel/PreviewModel.hpp"

#include <algorithm>
#include <cmath>

namespace TRN {

// DrawPaneTitle draws with this font and DrawLitLayerLabel measures with it. If the two differed,
// the layer label would no longer start just after the title.
TE::Font PaneTitleFont()
{
    return UiKit::UiFont(DG::Font::Small, DG::Font::Bold, 11);
}

TE::Font PaneTextFont()
{
    return UiKit::UiFont(DG::Font::Small, DG::Font::Plain, 11);
}

TE::Font PaneMessageFont()
{
    return UiKit::UiFont(DG::Font::Large, DG::Font::Plain, 12);
}

// Strokes with the context's current colour and line width, so the caller sets both first.
void StrokeRectangle(NewDisplay::NativeContext& context, double left, double top, double right, double bottom)
{
    context.MoveTo(left, top);
    context.LineTo(right, top);
    context.LineTo(right, bottom);
    context.LineTo(left, bottom);
    context.LineTo(left, top);
}

void DrawPaneFrame(NewDisplay::NativeContext& context, double width, double height, const PreviewTheme& theme,
                   const std::string& title)
{
    UiKit::FillRectangle(context, 0, 0, width, height, theme.paneBackground);
    context.SetForeColor(theme.paneFrame);
    context.SetLineWidth(1);
    StrokeRectangle(context, 0.5, 0.5, width - 0.5, height - 0.5);
    if (!title.empty())
        DrawPaneTitle(context, theme, title);
}

void DrawPaneTitle(NewDisplay::NativeContext& context, const PreviewTheme& theme, const std::string& title)
{
    UiKit::DrawText(context, title, PaneTitleFont(), 10, 18, theme.paneTitle);
}

void DrawLabelBands(NewDisplay::NativeContext& context, double width, double height, const PreviewTheme& theme)
{
    // The bands paint over what is there, so they belong after the pane's content and before its
    // labels. The inset of 1 leaves the frame visible.
    UiKit::FillRectangle(context, 1, 1, width - 1, kLabelBandTop, theme.paneBackground);
    UiKit::FillRectangle(context, 1, height - kLabelBandBottom, width - 1, height - 1, theme.paneBackground);
}

void DrawPaneMessage(NewDisplay::NativeContext& context, double width, double height, const PreviewTheme& theme,
                     const std::string& text)
{
    const TE::Font font = PaneMessageFont();
    // Cutting the text to the width less 24 leaves at least 12 at each side. The centring then
    // measures the shortened text, not the full one: 100 wide in a pane of 200 starts at 50.
    const std::string shown = UiKit::EllipsizeText(text, font, width - 24);
    UiKit::DrawText(context, shown, font, (width - UiKit::TextWidth(shown, font)) / 2, height / 2 + 4, theme.paneText);
}

void DrawLitLayerLabel(NewDisplay::NativeContext& context, const PreviewTheme& theme, const PreviewModel& model,
                       std::int32_t litLayer, const std::string& title, double rightLimit)
{
    if (litLayer < 0 || static_cast<std::size_t>(litLayer) >= model.layerNames.size())
        return;
    const std::size_t layer = static_cast<std::size_t>(litLayer);
    const double w = UiKit::TextWidth(title, PaneTitleFont());
    // With a title 60 wide and a right limit of 200, the swatch spans 82 to 90, the name starts at
    // 94 and has 106 left. Below 30 neither swatch nor name is drawn.
    const double available = rightLimit - (w + 34);
    if (available < 30)
        return;
    // The colour list may be shorter than the list of names; a layer without an entry takes index
    // 7.
    const std::int32_t colourIndex = layer < model.layerColourIndex.size() ? model.layerColourIndex[layer] : 7;
    UiKit::FillRectangle(context, w + 22, 9, w + 30, 17, ContrastingColour(colourIndex, theme));
    const TE::Font font = PaneTextFont();
    UiKit::DrawText(context, UiKit::EllipsizeText(model.layerNames[layer], font, available), font, w + 34, 18,
                    theme.paneTitle);
}

void DrawNorthArrow(NewDisplay::NativeContext& context, const PreviewTheme& theme, double x, double y, double dx,
                    double dy)
{
    const double d = std::hypot(dx, dy);
    // Written as a negated test so that a length that isn't a number is turned away along with
    // zero.
    if (!(d > 0))
        return;
    const double ux = dx / d;
    // The direction has Y upwards while the pane's Y runs downwards, hence the sign. For (0, 1)
    // the tip is 9 above the centre, the two tails are 6 below it and 5 to either side, and the
    // notch is 3 below.
    const double uy = -dy / d;
    UiKit::FillPolygon(context,
                       {{x + 9 * ux, y + 9 * uy},
                        {x - 6 * ux - 5 * uy, y - 6 * uy + 5 * ux},
                        {x - 3 * ux, y - 3 * uy},
                        {x - 6 * ux + 5 * uy, y - 6 * uy - 5 * ux}},
                       theme.paneTitle);
    UiKit::DrawText(context, "N", UiKit::UiFont(DG::Font::Small, DG::Font::Bold, 10), x - 20, y + 4, theme.paneTitle);
}

namespace {

void MarkerArms(NewDisplay::NativeContext& context, const PaneMarker& m, double arm)
{
    context.MoveTo(m.x - arm, m.y);
    context.LineTo(m.x + arm, m.y);
    context.MoveTo(m.x, m.y - arm);
    context.LineTo(m.x, m.y + arm);
}

void MarkerSquare(NewDisplay::NativeContext& context, const PaneMarker& m, double half, const Rgba& colour)
{
    UiKit::FillRectangle(context, m.x - half, m.y - half, m.x + half, m.y + half, colour);
}

} // namespace

void DrawPointMarkers(NewDisplay::NativeContext& context, const std::vector<PaneMarker>& markers, const Rgba& halo,
                      bool large)
{
    if (markers.empty())
        return;
    const double arm = large ? 4.5 : 3.5;
    const double half = large ? 1.75 : 1.25;
    context.SetForeColor(halo);
    context.SetLineWidth(large ? 3.5 : 3);
    // All halos are drawn before any marker, so the halo of one point can't cover the coloured
    // cross of a neighbour.
    for (const PaneMarker& m : markers) {
        MarkerArms(context, m, arm);
        MarkerSquare(context, m, half + 1, halo);
    }
    context.SetLineWidth(large ? 1.5 : 1.25);
    bool colourSet = false;
    Rgba current;
    for (const PaneMarker& m : markers) {
        // The colour is set only when it changes. `colourSet` forces it for the first marker,
        // whose colour might equal the initial value of `current` while the context still holds
        // the halo colour.
        if (!colourSet || !(m.colour == current)) {
            context.SetForeColor(m.colour);
            current = m.colour;
            colourSet = true;
        }
        MarkerArms(context, m, arm);
        MarkerSquare(context, m, half, m.colour);
    }
}

void DrawPointDots(NewDisplay::NativeContext& context, const std::vector<PaneMarker>& dots, const Rgba& halo)
{
    // Two passes here as well, so that close dots don't hide each other behind their halos.
    for (const PaneMarker& dot : dots)
        UiKit::FillCircle(context, dot.x, dot.y, 4, halo);
    for (const PaneMarker& dot : dots)
        UiKit::FillCircle(context, dot.x, dot.y, 2.75, dot.colour);
}

void DrawOriginMarker(NewDisplay::NativeContext& context, const PreviewTheme& theme, double x, double y)
{
    context.SetForeColor(theme.paneTitle);
    context.SetLineWidth(1.25);
    context.MoveTo(x - 6, y);
    context.LineTo(x + 6, y);
    context.MoveTo(x, y - 6);
    context.LineTo(x, y + 6);
    UiKit::DrawCirclePolygon(context, x, y, 3, 12);
}

namespace {

// The closed outline through the ring's entries, placed by `at`; nothing when
// an index is outside `count`.
template <typename At>
void StrokeRing(NewDisplay::NativeContext& context, std::size_t count, const std::vector<std::int32_t>& ring, At at)
{
    if (ring.empty())
        return;
    // Every index is checked before the first stroke, so a bad one leaves the ring out altogether
    // instead of drawing part of it.
    for (const std::int32_t index : ring)
        if (index < 0 || static_cast<std::size_t>(index) >= count)
            return;
    const PanePoint first = at(static_cast<std::size_t>(ring[0]));
    context.MoveTo(first.x, first.y);
    for (std::size_t i = 1; i < ring.size(); ++i) {
        const PanePoint p = at(static_cast<std::size_t>(ring[i]));
        context.LineTo(p.x, p.y);
    }
    context.LineTo(first.x, first.y);
}

} // namespace

void DrawRing(NewDisplay::NativeContext& context, const std::vector<PanePoint>& positions,
              const std::vector<std::int32_t>& ring)
{
    // These positions are already in pane coordinates, while the other overload projects each
    // vertex as it is drawn. Colour and line width come from the caller in both.
    StrokeRing(context, positions.size(), ring, [&positions](std::size_t i) { return positions[i]; });
}

void DrawRing(NewDisplay::NativeContext& context, const ViewTransform& transform,
              const std::vector<MeshPoint>& vertices, const std::vector<std::int32_t>& ring)
{
    StrokeRing(context, vertices.size(), ring,
               [&](std::size_t i) { return ToPane(transform, vertices[i].x, vertices[i].y); });
}

bool InsidePane(const PanePoint& p, double width, double height)
{
    // The margin of 4 keeps points just outside the edge, whose marks still reach into the pane.
    return p.x >= -4 && p.x <= width + 4 && p.y >= -4 && p.y <= height + 4;
}

std::size_t DrawStride(std::size_t count, std::size_t cap)
{
    // Rounds the division up, so that taking every stride-th entry never exceeds `cap`: 12001 with
    // a cap of 5000 gives 3, and so 4001 entries. `cap` must be above 0 when `count` is.
    return count <= cap ? 1 : (count + cap - 1) / cap;
}

void DrawLitLayerPoints(NewDisplay::NativeContext& context, const std::vector<MeshPoint>& points, std::int32_t lit,
                        const Rgba& colour, const Rgba& halo, bool selected, double width, double height,
                        const std::function<PanePoint(const MeshPoint&)>& project)
{
    // Points without a source layer have the tag -1, so a negative `lit` must stop here or it
    // would match them.
    if (lit < 0)
        return;
    const std::size_t count = static_cast<std::size_t>(
        std::count_if(points.begin(), points.end(), [lit](const MeshPoint& p) { return p.tag == lit; }));
    const std::size_t stride = DrawStride(count, 5000);
    std::vector<PaneMarker> collected;
    std::size_t seen = 0;
    for (const MeshPoint& point : points) {
        // `seen` counts only the points of the lit layer, because the tag is tested first.
        // Thinning comes before the test against the pane, so the same points are chosen however
        // the view is moved.
        if (point.tag != lit || seen++ % stride != 0)
            continue;
        const PanePoint p = project(point);
        if (InsidePane(p, width, height))
            collected.push_back({p.x, p.y, colour});
    }
    if (selected)
        DrawPointDots(context, collected, halo);
    else
        DrawPointMarkers(context, collected, halo, true);
}

} // namespace TRN
