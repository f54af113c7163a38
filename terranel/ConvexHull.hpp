#pragma once
// The convex hull of survey points, by the monotone chain over x then y.
#include <vector>

#include "terranel/MeshPoint.hpp"

namespace TRN {

// Indices of the hull's corners, counter-clockwise (x to the right, y up),
// starting at the least point by x then y. Points on hull edges and repeated
// points are not corners. Empty with fewer than 3 points or when all points lie
// on one line.
std::vector<int> ConvexHull(const std::vector<MeshPoint>& points);

} // namespace TRN
