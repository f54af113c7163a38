#pragma once
// The 3D view's camera: a parallel view from 30 degrees above the horizon, the
// viewer at a compass bearing that turns in 30-degree steps, heights
// stretched for legibility; its fit into the pane; and the height range,
// height bands, light and Z scale label the 3D view draws with.
#include "terranel/PreviewTheme.hpp"
#include "terranel/ViewTransform.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TRN {

struct MeshPoint;
struct PreviewModel;
struct PreviewViewState;

// Survey x to the east, y to the north; the azimuth is the viewer's bearing,
// clockwise from north.
struct Camera3D {
    double centreX = 0.0;
    double centreY = 0.0;
    double centreZ = 0.0;
    double zExaggeration = 1.0;
    double sinAzimuth = 0.0;
    double cosAzimuth = -1.0;
};

// The projected plane: u to the right, v upwards on the screen.
PlanePosition ProjectToPlane(const Camera3D& camera, double x, double y, double z);
// How near the viewer a survey point is: larger is nearer.
double Nearness(const Camera3D& camera, double x, double y, double z);

// The viewer's bearing in degrees for a turn of `step` × 30 degrees; step 0
// looks from the south, so north is up as in the Top view.
int AzimuthDegrees(std::int32_t step);

struct View3DFit {
    Camera3D camera;
    ViewTransform transform; // maps (u, v) to the pane
};

// The camera around the points' bounding box and the fit of their projection
// between 16 pixels left and right, 30 at the top and 26 at the bottom, times
// the zoom, around the clicked centre when there is one. None for fewer than
// three points.
std::optional<View3DFit> FitView3D(const PreviewModel& model, const PreviewViewState& view, double width,
                                   double height);
// Where the fit draws a survey point.
PanePoint ToPane3D(const View3DFit& fit, const MeshPoint& p);
// The projected-plane position under a pane position; none without data or fit.
std::optional<PlanePosition> View3DToPlane(const PreviewModel& model, const PreviewViewState& view, double width,
                                           double height, double px, double py);

// The heights the bands span: the 1 % lowest and highest points left out.
struct HeightRange {
    double low = 0.0;
    double high = 1.0;
};
HeightRange RobustHeightRange(const std::vector<MeshPoint>& points);
// 0 to 6 from low to high; 3 for a range without extent.
int HeightBand(const HeightRange& range, double z);

// The grey of a shaded triangle A, B, C (counter-clockwise seen from above
// faces up) lit from the north-west, its height differences stretched by
// `zExaggeration`.
Rgba ShadedGrey(const MeshPoint& a, const MeshPoint& b, const MeshPoint& c, double zExaggeration, bool dark);

// After `current`: 1, 2, 3, 5, then 0 (automatic).
double NextZScale(double current);
// The bottom-right corner of 150 × 26 pixels that shows the Z scale label.
bool InZScaleLabel(double width, double height, double x, double y);
// "Z × 40.0 (auto)", "Z × 2", "Z true scale".
std::string ZScaleLabel(double zExaggeration, double zScale);

} // namespace TRN
