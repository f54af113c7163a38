#pragma once
// The part of the draw-order stack under one plan point (bounding box,
// polygon with arcs, MEP route width), the heights of MEP elements relative
// to the current story, the point pick and lengths in the user's units.
// Lengths in metres, angles in radians. Main thread only.
#include "host/api/ModelTypes.hpp"
#include "overmont/DrawOrderUtils.hpp"

#include <cstdint>
#include <vector>

namespace OVT {

struct StoryLevels {
    bool ok = false;
    std::int16_t first = 0;
    std::int16_t current = 0;
    std::vector<double> levels; // index 0 = story `first`
};

struct RouteAtPoint {
    bool ok = false;
    bool within = false;
    double rise = 0.0;
};

// The story settings ('GSTO'); ok false when they or their story list can't be read.
StoryLevels ReadStoryLevels();

// Asks the host for a plan point; 0 and the point, or the host's code (x and
// y untouched).
GSErrCode PickInspectPoint(double& x, double& y);
bool IsFloorPlanWindow();

std::vector<DrawOrderUtils::StackItem> StackAtPoint(double x, double y);
void ComputeStackHeights(std::vector<DrawOrderUtils::StackItem>& rows);
bool RefreshItemHeightAtPoint(DrawOrderUtils::StackItem& row, bool inspecting, double x, double y);
bool StackItemHeight(const StoryLevels& levels, const DrawOrderUtils::StackItem& row, double rise, double& height);

// 0 for types without a polygon or an unreadable memo, else ClassifyPointInPolygon.
int HitTestElementPolygon(const API_ElementHeader& header, double x, double y);
// 0 unusable, 1 inside or within 0.01 of an edge, 2 outside (even-odd).
int ClassifyPointInPolygon(const API_ElementPolygon& polygon, double x, double y);
RouteAtPoint RouteHeightAtPoint(const GS::Guid& guid, const API_Box3D& box, double x, double y);

bool IsMepElement(const API_ElemType& type);
bool MepAnchorHeight(const GS::Guid& guid, double& z);
bool RouteOffsetFromHomeStory(const GS::Guid& guid, double& offset);

// The length in the user's working units, with " " and the unit's name when
// asked and there is one; empty when the host can't convert it.
GS::UniString FormatLength(double value, bool withUnit);

} // namespace OVT
