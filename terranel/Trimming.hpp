#pragma once
// Trimming of empty bays: long, thin triangles across the empty parts of a
// survey are peeled off the outside of a triangulation, longest outline edges
// first, and the remaining outline is returned as one counter-clockwise ring.
// Also the limits the dialog's Max. edge slider shows, and the ring check the
// mesh builder runs before placing a Mesh on the ring.
#include <cstdint>
#include <vector>

#include "terranel/Triangulation.hpp"

namespace TRN {

struct TrimOptions {
    bool trim = false;     // trimming requested
    double maxEdge = 0.0;  // metres; 0 or less means automatic
    double minAngle = 0.0; // degrees; 0 switches the angle rule off
};

struct TrimResult {
    std::vector<std::int32_t> ring; // outline vertices, counter-clockwise
    std::vector<std::uint8_t> kept; // per triangle: 1 when it stays
    bool applied = false;           // triangles were removed and the outline is one ring
    double areaAfter = 0.0;         // m², inside ring
    double areaBefore = 0.0;        // m², inside the convex hull
    double maxEdge = 0.0;           // the edge limit used, metres (0 when trimming did not run)
    double minAngle = 0.0;          // the angle limit used, degrees (0 when trimming did not run)
};

// Trimming can remove something: t is ok, has 2 or more triangles, and its
// longest outline edge is longer than twice its spacing.
bool TrimApplies(const Triangulation& t);
// The lowest Max. edge: twice the spacing.
double MinTrimEdge(const Triangulation& t);
// The highest Max. edge: the longest outline edge.
double MaxTrimEdge(const Triangulation& t);
// The automatic Max. edge: min(L, max(2 s, 6 s, 25 m)).
double AutoTrimEdge(const Triangulation& t);

TrimResult TrimEmptyBays(const Triangulation& t, const TrimOptions& options);

// The ring is a simple counter-clockwise polygon: 3 or more valid, distinct
// vertices, no three consecutive on a line, positive area, no two edges meeting
// except neighbours at their shared vertex.
bool IsSimpleRing(const Triangulation& t, const std::vector<std::int32_t>& ring);

// Signed area inside the ring in m², positive for counter-clockwise.
double OutlineArea(const Triangulation& t, const std::vector<std::int32_t>& ring);

// Distance between vertices a and b in metres.
double EdgeLength(const Triangulation& t, std::int32_t a, std::int32_t b);

// The smallest corner angle of a triangle, in degrees.
double MinTriangleAngle(const Triangulation& t, std::int32_t triangle);

} // namespace TRN
