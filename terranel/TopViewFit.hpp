#pragma once
// Where the Top view puts the survey: the fit of its bounding box into the
// pane, zoomed and centred as the view state says, and back from a pane
// position to the survey.
#include "terranel/ViewTransform.hpp"

#include <optional>
#include <vector>

namespace TRN {

struct MeshPoint;
struct PreviewModel;
struct PreviewViewState;

struct PlaneBox {
    double minX, maxX, minY, maxY;
};

// The smallest and largest x and y of the points; none for no points.
std::optional<PlaneBox> BoundingBox(const std::vector<MeshPoint>& points);

// The bounding box of the points (of the dropped points when no point is
// left) fitted between 16 pixels left and right, 30 at the top and 28 at the
// bottom, times the zoom, around the clicked centre when there is one; none
// when there is nothing to fit.
std::optional<ViewTransform> FitTopView(const PreviewModel& model, const PreviewViewState& view, double width,
                                        double height);
// The survey position under a pane position; none without data or fit.
std::optional<PlanePosition> TopViewToSurvey(const PreviewModel& model, const PreviewViewState& view, double width,
                                             double height, double px, double py);

} // namespace TRN
