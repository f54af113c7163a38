/*
 * Turns simple shapes into polygons of the drawing context. Each fill opens a polygon with a
 * one-colour gradient, adds its path and closes it again. The path functions only add points, so
 * their caller opens the polygon, or sets colour and line width for an outline. Circles and
 * rounded corners are approximated by short straight lines.
 */
#include "shell/kit/Painters.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace UiKit {

namespace {

// The gradient runs straight down at x from top to bottom; with one colour at both ends, the fill
// is even.
NewDisplay::LinearGradientFillEffect Solid(double x, double top, double bottom, const Rgba& color)
{
    return {x, top, x, bottom, color, color};
}

void FillCirclePolygon(NewDisplay::NativeContext& context, double x, double y, double radius, int segments,
                       const Rgba& color)
{
    context.BeginPolygon(Solid(x, y - radius, y + radius, color));
    DrawCirclePolygon(context, x, y, radius, segments);
    context.EndPolygon();
}

} // namespace

void DrawCirclePolygon(NewDisplay::NativeContext& context, double x, double y, double radius, int segments)
{
    context.MoveTo(x + radius, y);
    // The last step, i = segments, is the full turn, so the path returns to its starting point
    // apart from rounding.
    for (int i = 1; i <= segments; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / segments;
        context.LineTo(x + radius * std::cos(angle), y + radius * std::sin(angle));
    }
}

void FillCircle(NewDisplay::NativeContext& context, double x, double y, double radius, const Rgba& color)
{
    FillCirclePolygon(context, x, y, radius, 20, color);
}

void FillDot(NewDisplay::NativeContext& context, double x, double y, double radius, const Rgba& color)
{
    FillCirclePolygon(context, x, y, radius, 24, color);
}

void RoundRectPath(NewDisplay::NativeContext& context, double left, double top, double right, double bottom,
                   double radius)
{
    struct Corner {
        double x, y, fromDegrees;
    };
    // With y downwards, −90 degrees is the top of a circle and 0 its right side, so the angles run
    // clockwise on screen. The corners follow in the same direction, from top right round to top
    // left.
    const Corner corners[] = {{right - radius, top + radius, -90.0},
                              {right - radius, bottom - radius, 0.0},
                              {left + radius, bottom - radius, 90.0},
                              {left + radius, top + radius, 180.0}};
    context.MoveTo(left + radius, top);
    for (const Corner& corner : corners)
        for (int step = 0; step <= 6; ++step) {
            // Seven points per corner, 15 degrees apart: the top right one runs from −90 to 0. The
            // line to the next corner's first point forms the straight edge between them.
            const double angle = (corner.fromDegrees + 15.0 * step) * std::numbers::pi / 180.0;
            context.LineTo(corner.x + radius * std::cos(angle), corner.y + radius * std::sin(angle));
        }
    // The last arc ends at 270 degrees, which is this point apart from rounding; naming it again
    // closes the path exactly.
    context.LineTo(left + radius, top);
}

void FillRoundRectShape(NewDisplay::NativeContext& context, double left, double top, double right, double bottom,
                        double radius, const Rgba& color)
{
    context.BeginPolygon(Solid(left, top, bottom, color));
    RoundRectPath(context, left, top, right, bottom, radius);
    context.EndPolygon();
}

void FillRoundRect(NewDisplay::NativeContext& context, double left, double top, double right, double bottom,
                   double radius, const Rgba& color)
{
    FillRoundRectShape(context, left, top, right, bottom, radius, color);
}

void FillPolygon(NewDisplay::NativeContext& context, const std::vector<Point>& points, const Rgba& color)
{
    // This also keeps the front() calls below away from an empty list.
    if (points.size() < 3)
        return;
    const auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                                 [](const Point& a, const Point& b) { return a.second < b.second; });
    // The added 1.0 keeps the gradient's two ends apart even when all points lie at one height.
    context.BeginPolygon(Solid(points.front().first, low->second, high->second + 1.0, color));
    context.MoveTo(points.front().first, points.front().second);
    for (std::size_t i = 1; i < points.size(); ++i)
        context.LineTo(points[i].first, points[i].second);
    context.LineTo(points.front().first, points.front().second);
    context.EndPolygon();
}

void FillRectangle(NewDisplay::NativeContext& context, double left, double top, double right, double bottom,
                   const Rgba& color)
{
    FillPolygon(context, {{left, top}, {right, top}, {right, bottom}, {left, bottom}}, color);
}

void StrokeLine(NewDisplay::NativeContext& context, double x0, double y0, double x1, double y1, const Rgba& color,
                double lineWidth)
{
    // Colour and line width stay set on the context after the call, as nothing here restores them.
    context.SetForeColor(color);
    context.SetLineWidth(lineWidth);
    context.MoveTo(x0, y0);
    context.LineTo(x1, y1);
}

} // namespace UiKit
