#pragma once
// The fit of a plane (the survey seen from above, or the 3D view's projected
// plane) into a preview pane: x to the right, y upwards in the plane, y
// downwards in the pane. Pane positions are single precision, as drawn; every
// hit test uses the same rounded positions.
#include <optional>

namespace TRN {

struct ViewTransform {
    double centreX = 0.0; // the plane position drawn at (paneX, paneY)
    double centreY = 0.0;
    double paneX = 0.0;
    double paneY = 0.0;
    double scale = 1.0; // pixels per plane unit
};

struct PanePoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct PlanePosition {
    double x = 0.0;
    double y = 0.0;
};

// (x − centreX) × scale + paneX and paneY − (y − centreY) × scale, each
// rounded to single precision.
PanePoint ToPane(const ViewTransform& transform, double x, double y);
// The plane position drawn at (px, py); none for a transform without a
// positive, finite scale.
std::optional<PlanePosition> FromPane(const ViewTransform& transform, double px, double py);

// The box's middle at the rectangle's middle, at the larger scale that fits
// both extents; an extent of 0 counts as 1e-6.
ViewTransform FitTransform(double minX, double maxX, double minY, double maxY, double left, double top, double right,
                           double bottom);

} // namespace TRN
