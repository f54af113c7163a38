/*
 * Computes the transform that places the survey in the Top view, and its inverse for pane
 * positions. Drawing and picking both go through FitTopView, so a position maps back correctly
 * when model, view state and size are those of the drawing.
 */
#include "terranel/TopViewFit.hpp"

#include "terranel/PreviewModel.hpp"
#include "terranel/PreviewViewState.hpp"

#include <algorithm>

namespace TRN {

std::optional<PlaneBox> BoundingBox(const std::vector<MeshPoint>& points)
{
    if (points.empty())
        return std::nullopt;
    // Starting from the first point rather than 0 keeps the origin out of the box when the survey
    // lies far from it.
    PlaneBox box{points[0].x, points[0].x, points[0].y, points[0].y};
    for (const MeshPoint& p : points) {
        box.minX = std::min(box.minX, p.x);
        box.maxX = std::max(box.maxX, p.x);
        box.minY = std::min(box.minY, p.y);
        box.maxY = std::max(box.maxY, p.y);
    }
    return box;
}

std::optional<ViewTransform> FitTopView(const PreviewModel& model, const PreviewViewState& view, double width,
                                        double height)
{
    const std::optional<PlaneBox> box = BoundingBox(model.points.empty() ? model.removedPoints : model.points);
    if (!box)
        return std::nullopt;
    ViewTransform t = FitTransform(box->minX, box->maxX, box->minY, box->maxY, 16, 30, width - 16, height - 28);
    // Applied after the fit, so zoom 1 shows the whole box and 2 doubles the scale around the
    // centre.
    t.scale *= view.topZoom;
    if (view.topCentred) {
        t.centreX = view.topCentreX;
        t.centreY = view.topCentreY;
    }
    return t;
}

std::optional<PlanePosition> TopViewToSurvey(const PreviewModel& model, const PreviewViewState& view, double width,
                                             double height, double px, double py)
{
    if (!model.hasData)
        return std::nullopt;
    const std::optional<ViewTransform> t = FitTopView(model, view, width, height);
    if (!t)
        return std::nullopt;
    return FromPane(*t, px, py);
}

} // namespace TRN
