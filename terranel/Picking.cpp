/*
 * Finds what lies under the mouse by projecting candidates to pane pixels and keeping the one with
 * the smallest squared distance, so no square root is taken. PickTopViewAt fits the transform and
 * sets the radii, PickTopView wraps that transform as a projection, and PickInPane searches. The
 * search goes by priority, not distance alone: points first, then level-line segments, then
 * dropped points, and a hit in one pass shuts out the later ones.
 */
#include "terranel/Picking.hpp"

#include "terranel/PreviewModel.hpp"
#include "terranel/PreviewViewState.hpp"
#include "terranel/TopViewFit.hpp"

#include <optional>

namespace TRN {

namespace {

double Distance2(double mouseX, double mouseY, const PanePoint& p)
{
    const double dx = p.x - mouseX;
    const double dy = p.y - mouseY;
    return dx * dx + dy * dy;
}

} // namespace

double SegmentDistance2(double px, double py, double ax, double ay, double bx, double by)
{
    const double ex = bx - ax;
    const double ey = by - ay;
    const double length2 = ex * ex + ey * ey;
    double t = 0.0;
    // A segment whose ends coincide keeps t at 0, which avoids dividing by zero and measures the
    // distance to A.
    if (length2 > 0.0) {
        t = ((px - ax) * ex + (py - ay) * ey) / length2;
        // Clamping holds the foot of the perpendicular on the segment. With A (0, 0), B (10, 0)
        // and P (13, 4), t is 1.3 and becomes 1, so the result is 9 + 16 = 25.
        t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
    }
    const double dx = ax + t * ex - px;
    const double dy = ay + t * ey - py;
    return dx * dx + dy * dy;
}

PickResult PickInPane(const PreviewModel& model, double mouseX, double mouseY, const PickOptions& options,
                      const PaneProjection& project)
{
    PickResult result;
    // Starting at the squared radius makes one test do for both reach and nearest: radius 6 gives
    // 36, and a point at exactly 6 pixels misses.
    double best = options.pointRadius * options.pointRadius;
    for (std::size_t i = 0; i < model.points.size(); ++i) {
        const MeshPoint& p = model.points[i];
        if (options.layerFilter >= -1 && p.tag != options.layerFilter)
            continue;
        const double d = Distance2(mouseX, mouseY, project(p));
        if (d < best) {
            best = d;
            result = {PickKind::Point, p.tag, static_cast<std::int32_t>(i)};
        }
    }
    if (result.kind != PickKind::None)
        return result;

    if (options.includeSegments) {
        best = options.segmentRadius * options.segmentRadius;
        for (std::size_t i = 0; i < model.levelLines.size(); ++i) {
            const std::vector<MeshPoint>& line = model.levelLines[i];
            if (line.empty())
                continue;
            PanePoint a = project(line[0]);
            for (std::size_t j = 1; j < line.size(); ++j) {
                const PanePoint b = project(line[j]);
                const double d = SegmentDistance2(mouseX, mouseY, a.x, a.y, b.x, b.y);
                if (d < best) {
                    best = d;
                    result = {PickKind::Segment, line[j].tag, static_cast<std::int32_t>(i)};
                }
                // The end becomes the next start, so each vertex is projected once.
                a = b;
            }
        }
    }

    // The layer filter is not applied to dropped points, nor to the segments above.
    if (result.kind == PickKind::None && options.includeRemoved) {
        best = options.pointRadius * options.pointRadius;
        for (std::size_t j = 0; j < model.removedPoints.size(); ++j) {
            const MeshPoint& p = model.removedPoints[j];
            const double d = Distance2(mouseX, mouseY, project(p));
            if (d < best) {
                best = d;
                result = {PickKind::RemovedPoint, p.tag, static_cast<std::int32_t>(j)};
            }
        }
    }
    return result;
}

PickResult PickTopView(const PreviewModel& model, double mouseX, double mouseY, const PickOptions& options,
                       const ViewTransform& transform)
{
    return PickInPane(model, mouseX, mouseY, options,
                      [&transform](const MeshPoint& p) { return ToPane(transform, p.x, p.y); });
}

PickResult PickTopViewAt(const PreviewModel& model, const PreviewViewState& view, double width, double height,
                         double mouseX, double mouseY, bool forPickOrigin)
{
    if (!model.hasData)
        return {};
    const std::optional<ViewTransform> transform = FitTopView(model, view, width, height);
    if (!transform)
        return {};
    PickOptions options;
    options.includeSegments = !forPickOrigin;
    options.includeRemoved = !forPickOrigin;
    options.layerFilter = -2;
    // Picking an origin keeps the wide radii at any zoom.
    const bool wide = forPickOrigin || view.topZoom <= 1.0;
    options.pointRadius = wide ? 6.0 : 3.0;
    options.segmentRadius = wide ? 4.0 : 2.0;
    return PickTopView(model, mouseX, mouseY, options, *transform);
}

} // namespace TRN
