#pragma once
// Which point, level-line segment or dropped point of a preview lies under the
// mouse: the nearest within a radius in pixels, at the pane positions the
// preview draws.
#include "terranel/ViewTransform.hpp"

#include <cstdint>
#include <functional>

namespace TRN {

struct MeshPoint;
struct PreviewModel;
struct PreviewViewState;

enum class PickKind : std::int32_t { None = 0, Point = 1, Segment = 2, RemovedPoint = 3 };

struct PickOptions {
    double pointRadius = 6.0;   // pixels
    double segmentRadius = 4.0; // pixels
    bool includeSegments = true;
    bool includeRemoved = true;
    // A point passes when this is below -1 or equals its layer (so -1 admits
    // only the points without a layer).
    std::int32_t layerFilter = -2;
};

struct PickResult {
    PickKind kind = PickKind::None;
    std::int32_t layer = -1; // of the point hit; of a segment's second point
    std::int32_t index = -1; // into points, levelLines or removedPoints by kind
};

// The squared distance from P to the segment A–B.
double SegmentDistance2(double px, double py, double ax, double ay, double bx, double by);

// Where a preview draws a survey point.
using PaneProjection = std::function<PanePoint(const MeshPoint&)>;

// The nearest point that passes the layer filter within pointRadius; else,
// with segments, the nearest level-line segment within segmentRadius; else,
// with dropped points, the nearest of them within pointRadius. Ties keep the
// earlier candidate.
PickResult PickInPane(const PreviewModel& model, double mouseX, double mouseY, const PickOptions& options,
                      const PaneProjection& project);
// The same with the Top view's transform.
PickResult PickTopView(const PreviewModel& model, double mouseX, double mouseY, const PickOptions& options,
                       const ViewTransform& transform);
// The pick of a mouse position over the Top view of that size: 6 and 4 pixels
// at zoom 1 or for Pick origin, else 3 and 2; Pick origin hits points only.
PickResult PickTopViewAt(const PreviewModel& model, const PreviewViewState& view, double width, double height,
                         double mouseX, double mouseY, bool forPickOrigin);

} // namespace TRN
