/*
 * Paints the survey from above in one pass, from back to front, so the order of the calls in
 * DrawTopView decides what covers what. FitTopView supplies the transform from survey to pane, and
 * the TopPane built around it carries the shared inputs to the helpers. Two helpers also answer
 * something that later steps need: DrawOrigin tells the legend whether the marker was drawn, and
 * DrawExtentText tells the lit layer's label where to end. The helpers set colour, width and dash
 * on one shared context, so a setting lasts until it is set again.
 */
#include "terranel/TopView.hpp"

#include "shell/kit/Painters.hpp"
#include "terranel/CoordinateText.hpp"
#include "terranel/IntegerText.hpp"
#include "terranel/LayerColours.hpp"
#include "terranel/PanePainters.hpp"
#include "terranel/PreviewModel.hpp"
#include "terranel/PreviewViewState.hpp"
#include "terranel/TopViewFit.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace TRN {

namespace {

// Above this many points, DrawOtherPoints paints small squares instead of markers.
constexpr std::size_t kMarkerLimit = 5000;
// Handed to DrawStride to thin out the points of a large survey; kRemovedCap does the same for the
// removed ones.
constexpr std::size_t kPointCap = 20000;
constexpr std::size_t kRemovedCap = 5000;

// Everything one drawing pass shares.
struct TopPane {
    // The references are borrowed from DrawTopView's arguments, so a TopPane must not outlive that
    // call.
    NewDisplay::NativeContext& context;
    double width;
    double height;
    const PreviewTheme& theme;
    const PreviewModel& model;
    const PreviewViewState& view;
    ViewTransform transform;
    LayerColours colours;

    PanePoint At(const MeshPoint& p) const { return ToPane(transform, p.x, p.y); }
    // Fewer than three corners enclose no area. DrawBoundary and DrawLegend both ask here, so the
    // picture and its legend agree.
    bool TrimmedOutlineCounts() const { return model.trimmed && model.outlineRing.size() >= 3; }
};

void DrawExtentFrame(const TopPane& pane, const PlaneBox& box)
{
    // Survey y grows upwards and pane y downwards, so the largest y belongs to the top corner.
    const PanePoint topLeft = ToPane(pane.transform, box.minX, box.maxY);
    const PanePoint bottomRight = ToPane(pane.transform, box.maxX, box.minY);
    pane.context.SetForeColor(pane.theme.extentColour);
    pane.context.SetLineWidth(1);
    StrokeRectangle(pane.context, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void DrawBoundary(const TopPane& pane)
{
    NewDisplay::NativeContext& context = pane.context;
    const bool trimmed = pane.TrimmedOutlineCounts();
    if (pane.model.hullRing.size() >= 3) {
        if (trimmed) {
            // With a trimmed outline to show, the hull steps back to a thin, dashed line in a
            // colour blended with the background. The full boundary colour then goes to the
            // outline.
            context.SetForeColor(BlendColour(pane.theme.boundaryColour, pane.theme.paneBackground, 0.55));
            context.SetLineWidth(1);
            context.SetLineDash({4, 3});
        } else {
            context.SetForeColor(pane.theme.boundaryColour);
            context.SetLineWidth(1.5);
        }
        DrawRing(context, pane.transform, pane.model.points, pane.model.hullRing);
        // Back to a solid line, or the outline, level lines and circles drawn next would be dashed
        // as well.
        context.SetLineDash({});
    }
    if (trimmed) {
        context.SetForeColor(pane.theme.boundaryColour);
        context.SetLineWidth(1.5);
        // This ring refers to meshVertices, while the hull ring above refers to points. The two
        // lists must not be exchanged.
        DrawRing(context, pane.transform, pane.model.meshVertices, pane.model.outlineRing);
    }
}

void DrawLevelLines(const TopPane& pane)
{
    const std::int32_t lit = pane.view.litLayer;
    // Two passes over the same lines: the lit layer's come second, so they lie on top of the
    // others where they cross. A negative litLayer lights nothing.
    for (const bool litPass : {false, true}) {
        for (const std::vector<MeshPoint>& line : pane.model.levelLines) {
            // Also protects the line[0] below, whose tag stands for the layer of the whole line.
            if (line.size() < 2)
                continue;
            const bool isLit = lit >= 0 && line[0].tag == lit;
            if (isLit != litPass)
                continue;
            pane.context.SetForeColor(LayerColourFor(pane.colours, line[0].tag));
            pane.context.SetLineWidth(isLit ? 2 : 1.2);
            const PanePoint first = pane.At(line[0]);
            pane.context.MoveTo(first.x, first.y);
            for (std::size_t j = 1; j < line.size(); ++j) {
                const PanePoint p = pane.At(line[j]);
                pane.context.LineTo(p.x, p.y);
            }
        }
    }
}

void DrawRemovedPoints(const TopPane& pane)
{
    const std::vector<MeshPoint>& removed = pane.model.removedPoints;
    if (removed.empty())
        return;
    pane.context.SetForeColor(pane.theme.removedColour);
    pane.context.SetLineWidth(1);
    const std::size_t stride = DrawStride(removed.size(), kRemovedCap);
    for (std::size_t i = 0; i < removed.size(); i += stride) {
        const PanePoint p = pane.At(removed[i]);
        // Tested after the conversion to pane pixels, since zooming can push much of the survey
        // outside the pane.
        if (InsidePane(p, pane.width, pane.height))
            UiKit::DrawCirclePolygon(pane.context, p.x, p.y, 2.4, 10);
    }
}

void DrawOtherPoints(const TopPane& pane)
{
    const std::vector<MeshPoint>& points = pane.model.points;
    const std::int32_t lit = pane.view.litLayer;
    // Markers need both a small survey and no selected layer. With 5000 points and nothing
    // selected they are drawn; with 5001, or a selected layer, the points become squares 2 pixels
    // wide.
    const bool markers = !pane.view.layerSelected && points.size() <= kMarkerLimit;
    const std::size_t stride = DrawStride(points.size(), kPointCap);
    std::vector<PaneMarker> collected;
    for (std::size_t i = 0; i < points.size(); i += stride) {
        const MeshPoint& point = points[i];
        // Left to DrawLitPoints, which runs afterwards and so puts the lit layer on top.
        if (lit >= 0 && point.tag == lit)
            continue;
        const PanePoint p = pane.At(point);
        if (!InsidePane(p, pane.width, pane.height))
            continue;
        const Rgba colour = LayerColourFor(pane.colours, point.tag);
        if (markers)
            collected.push_back({p.x, p.y, colour});
        else
            UiKit::FillRectangle(pane.context, p.x - 1, p.y - 1, p.x + 1, p.y + 1, colour);
    }
    // Markers are gathered in the loop and drawn together here. The list is empty when squares
    // were painted instead.
    DrawPointMarkers(pane.context, collected, pane.theme.paneBackground, false);
}

void DrawLitPoints(const TopPane& pane)
{
    const std::int32_t lit = pane.view.litLayer;
    DrawLitLayerPoints(pane.context, pane.model.points, lit, LayerColourFor(pane.colours, lit),
                       pane.theme.paneBackground, pane.view.layerSelected, pane.width, pane.height,
                       [&pane](const MeshPoint& p) { return pane.At(p); });
}

// The origin marker when (0, 0) lies within the fit's margins.
bool DrawOrigin(const TopPane& pane)
{
    const PanePoint o = ToPane(pane.transform, 0, 0);
    // The same 16, 30 and 28 pixels that FitTopView keeps free, so the two must change together.
    // The answer goes to DrawLegend, which names the origin when its marker is on show.
    if (o.x < 16 || o.x > pane.width - 16 || o.y < 30 || o.y > pane.height - 28)
        return false;
    DrawOriginMarker(pane.context, pane.theme, o.x, o.y);
    return true;
}

void DrawPickHover(const TopPane& pane)
{
    const std::int32_t hover = pane.view.pickHover;
    // The hover is an index into points. A negative value means none, and one past the end of the
    // list is ignored.
    if (!pane.view.pickOrigin || hover < 0 || static_cast<std::size_t>(hover) >= pane.model.points.size())
        return;
    const PanePoint p = pane.At(pane.model.points[static_cast<std::size_t>(hover)]);
    pane.context.SetForeColor(pane.theme.paneTitle);
    pane.context.SetLineWidth(1.75);
    UiKit::DrawCirclePolygon(pane.context, p.x, p.y, 6, 16);
}

// The extent text at the top right; answers where the lit layer's label must end.
double DrawExtentText(const TopPane& pane, const std::optional<PlaneBox>& box)
{
    // Leaves 44 pixels at the right for the north arrow, which DrawTopView places 18 pixels from
    // the edge.
    const double right = pane.width - 44;
    if (!box)
        return right;
    std::string text =
        FormatFixed(box->maxX - box->minX, 0) + " \xC3\x97 " + FormatFixed(box->maxY - box->minY, 0) + " m";
    // The zoom is put in front when it is above 1: a survey of 120 by 80 metres at zoom 2 reads
    // "×2  120 × 80 m".
    if (pane.view.topZoom > 1)
        text = "\xC3\x97" + FormatFixed(pane.view.topZoom, 0) + "  " + text;
    const TE::Font font = PaneTextFont();
    const double w = UiKit::TextWidth(text, font);
    UiKit::DrawText(pane.context, text, font, right - w, 18, pane.theme.paneText);
    // Twelve pixels of space before the text. In a pane 400 wide, a text of 100 starts at 256 and
    // the label must end at 244.
    return right - w - 12;
}

void DrawLegend(const TopPane& pane, bool originShown)
{
    NewDisplay::NativeContext& context = pane.context;
    const PreviewTheme& theme = pane.theme;
    const PreviewModel& model = pane.model;
    const TE::Font font = PaneTextFont();
    const double h = pane.height;
    const double baseline = h - 11;
    const double symbolY = h - 15;
    const double limit = pane.width - 10;

    const std::string points = IntegerTextUtf8(model.pointCount) + (model.pointCount == 1 ? " point" : " points");
    const double pointsWidth = UiKit::TextWidth(points, font);
    double t = 10;
    // The point count is placed by hand because its square sits differently from the other
    // symbols. The cursor moves on 14 pixels past the text, the same gap as between later items;
    // if the count doesn't fit, the cursor stays at 10.
    if (24 + pointsWidth <= limit) {
        UiKit::FillRectangle(context, 13, h - 16.5, 16, h - 13.5, theme.pointColour);
        UiKit::DrawText(context, points, font, 24, baseline, theme.paneText);
        t = 38 + pointsWidth;
    }
    // Draws the item when it fits and moves the cursor past it.
    const auto item = [&](const std::string& text, const auto& symbol) {
        const double w = UiKit::TextWidth(text, font);
        // An item that doesn't fit is left out without moving the cursor, so a shorter one may
        // still follow. With a limit of 190 and the cursor at 98, a text of 90 would end at 202
        // and is skipped, while one of 30 ends at 142 and is drawn.
        if (t + 14 + w > limit)
            return;
        symbol(t);
        UiKit::DrawText(context, text, font, t + 14, baseline, theme.paneText);
        t += w + 28;
    };
    if (!model.removedPoints.empty())
        item(IntegerTextUtf8(static_cast<std::int64_t>(model.removedPoints.size())) + " removed", [&](double x) {
            context.SetForeColor(theme.removedColour);
            context.SetLineWidth(1);
            UiKit::DrawCirclePolygon(context, x + 4.5, symbolY, 2.6, 10);
        });
    if (model.hullRing.size() >= 3) {
        // The fraction runs from 0 to 1, so 0.12 is shown as "12% trimmed".
        const std::string text = pane.TrimmedOutlineCounts()
                                     ? "boundary, " + FormatFixed(100 * model.trimmedFraction, 0) + "% trimmed"
                                     : "boundary";
        item(text,
             [&](double x) { UiKit::StrokeLine(context, x, symbolY, x + 10, symbolY, theme.boundaryColour, 1.5); });
    }
    if (originShown)
        item("origin", [&](double x) { DrawOriginMarker(context, theme, x + 4.5, symbolY); });
}

void DrawPickHint(const TopPane& pane)
{
    // The literal is split after \xB1 on purpose: a hex escape takes in all the hex digits that
    // follow, so the "0" of "0.00" would become part of it.
    const std::string hint = pane.view.pickHint.empty() ? "Click a survey point to put the origin there (0, 0, \xC2\xB1"
                                                          "0.00)."
                                                        : pane.view.pickHint;
    const TE::Font font = PaneTextFont();
    UiKit::DrawText(pane.context, UiKit::EllipsizeText(hint, font, pane.width - 20), font, 10, pane.height - 11,
                    pane.theme.paneTitle);
}

} // namespace

void DrawTopView(NewDisplay::NativeContext& context, double width, double height, const PreviewTheme& theme,
                 const PreviewModel& model, const PreviewViewState& view)
{
    static const std::string kTitle = "Top view";
    DrawPaneFrame(context, width, height, theme, {});
    if (!model.hasData) {
        DrawPaneTitle(context, theme, kTitle);
        DrawPaneMessage(context, width, height, theme, "Open a DXF file to see the survey from above.");
        return;
    }
    // Gives nothing when there are neither points nor removed points to fit.
    const std::optional<ViewTransform> transform = FitTopView(model, view, width, height);
    if (!transform) {
        DrawPaneTitle(context, theme, kTitle);
        DrawPaneMessage(context, width, height, theme, "Nothing is selected.");
        return;
    }
    const TopPane pane{context, width, height,     theme,
                       model,   view,  *transform, LayerColours(model, theme, view.litLayer)};
    // Taken from the kept points alone, whereas the fit falls back to the removed ones. When the
    // filters drop everything, there is thus no frame and no extent text, but the removed points
    // still show.
    const std::optional<PlaneBox> box = BoundingBox(model.points);
    if (box)
        DrawExtentFrame(pane, *box);
    DrawBoundary(pane);
    DrawLevelLines(pane);
    DrawRemovedPoints(pane);
    DrawOtherPoints(pane);
    DrawLitPoints(pane);
    const bool originShown = DrawOrigin(pane);
    DrawPickHover(pane);
    // The labels over the marks.
    DrawLabelBands(context, width, height, theme);
    DrawPaneTitle(context, theme, kTitle);
    DrawNorthArrow(context, theme, width - 18, 23, model.northX, model.northY);
    // DrawExtentText paints while this argument is worked out, and its result limits the label's
    // width.
    DrawLitLayerLabel(context, theme, model, view.litLayer, kTitle, DrawExtentText(pane, box));
    // Hint and legend share the bottom row, so just one of them is drawn.
    if (view.pickOrigin)
        DrawPickHint(pane);
    else
        DrawLegend(pane, originShown);
    if (model.points.empty())
        DrawPaneMessage(context, width, height, theme, "The Z filters remove every selected point.");
}

} // namespace TRN
