#pragma once
// The survey's triangulated surface: the distinct XY positions on an integer
// millimetre grid, Delaunay triangles by the sweep-hull method with exact integer
// predicates, the ridge lines forced in as edges, and the marks and statistics
// that trimming and the previews read.
//
// A triangulation is a set of flat arrays. Triangle t owns the half-edges 3t,
// 3t+1 and 3t+2; half-edge e runs from triangles[e] to triangles[NextHalfedge(e)],
// and halfedges[e] is its twin in the neighbouring triangle, or -1 on the
// outline. Triangles and the hull run counter-clockwise (x east, y north).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "terranel/MeshPoint.hpp"
#include "terranel/PreparedSurvey.hpp"

namespace TRN {

// Grid coordinates lie within +-kGridLimit millimetres of the first point.
constexpr std::int64_t kGridLimit = std::int64_t{1} << 28;

// Above this many (failed segments x triangles) every triangle is marked as
// crossed instead of testing each.
constexpr std::int64_t kCrossingTestLimit = 50000000;

struct Triangulation {
    std::vector<MeshPoint> points;    // distinct positions, first seen first (level lines, then single points)
    std::vector<std::int64_t> x;      // millimetres east of points[0]
    std::vector<std::int64_t> y;      // millimetres north of points[0]
    std::vector<std::int32_t> triangles;
    std::vector<std::int32_t> halfedges;
    std::vector<std::int32_t> hull;   // counter-clockwise, straight stretches included
    std::vector<std::uint8_t> constrained;       // per half-edge: a forced ridge edge
    std::vector<std::uint8_t> onLine;            // per half-edge: follows a DXF line or a ridge
    std::vector<std::uint8_t> crossesConstraint; // per triangle: a ridge that was not forced passes through
    bool ok = false;
    std::int32_t ridgeSegments = 0;  // distinct ridge segments offered
    std::int32_t failedSegments = 0; // of these, the ones that could not be forced
    double spacing = 0.0;            // median edge length, metres
    double longestOutlineEdge = 0.0; // longest hull edge, metres
};

// What the sweep produces over integer points.
struct SweepHull {
    std::vector<std::int32_t> triangles;
    std::vector<std::int32_t> halfedges;
    std::vector<std::int32_t> hull;
    std::int32_t skipped = 0; // points no hull edge was visible from
};

inline std::int32_t NextHalfedge(std::int32_t e) { return e % 3 == 2 ? e - 2 : e + 1; }
inline std::int32_t PrevHalfedge(std::int32_t e) { return e % 3 == 0 ? e + 2 : e - 1; }

// The key of the undirected edge u-v: the smaller index in the upper 32 bits.
inline std::uint64_t EdgeKey(std::int32_t u, std::int32_t v) {
    const std::int32_t lo = u < v ? u : v;
    const std::int32_t hi = u < v ? v : u;
    return (std::uint64_t{static_cast<std::uint32_t>(lo)} << 32) | static_cast<std::uint32_t>(hi);
}

// Twice the signed area of (a, b, c): positive when c lies left of a->b.
// Exact for coordinates within +-2^29 of each other.
inline std::int64_t Orient(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by,
                           std::int64_t cx, std::int64_t cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// +1 when d lies strictly inside the circle through the counter-clockwise
// a, b, c; 0 on it; -1 outside. Exact for coordinates within +-2^29 of each
// other: every square and bracket fits in 64 bits, the products are 128-bit.
inline int InCircle(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx,
                    std::int64_t cy, std::int64_t dx, std::int64_t dy) {
    __extension__ typedef __int128 Wide;
    const std::int64_t adx = ax - dx;
    const std::int64_t ady = ay - dy;
    const std::int64_t bdx = bx - dx;
    const std::int64_t bdy = by - dy;
    const std::int64_t cdx = cx - dx;
    const std::int64_t cdy = cy - dy;
    const std::int64_t la = adx * adx + ady * ady;
    const std::int64_t lb = bdx * bdx + bdy * bdy;
    const std::int64_t lc = cdx * cdx + cdy * cdy;
    const Wide det = Wide{la} * (bdx * cdy - cdx * bdy) + Wide{lb} * (cdx * ady - adx * cdy) +
                     Wide{lc} * (adx * bdy - bdx * ady);
    return (det > 0) - (det < 0);
}

// Orient and InCircle on the vertices of coordinate arrays.
inline std::int64_t Orient(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y,
                           std::int32_t a, std::int32_t b, std::int32_t c) {
    const auto i = [](std::int32_t v) { return static_cast<std::size_t>(v); };
    return Orient(x[i(a)], y[i(a)], x[i(b)], y[i(b)], x[i(c)], y[i(c)]);
}
inline int InCircle(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y,
                    std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    const auto i = [](std::int32_t v) { return static_cast<std::size_t>(v); };
    return InCircle(x[i(a)], y[i(a)], x[i(b)], y[i(b)], x[i(c)], y[i(c)], x[i(d)], y[i(d)]);
}

// Delaunay triangulation of the integer points (x[i], y[i]), all within
// +-kGridLimit and pairwise distinct. False when there is no seed triangle
// (fewer than 3 points, or all on one line) or a point lies off the grid; `out`
// is then empty. A repeated point is skipped and counted in `out.skipped`.
bool DelaunaySweepHull(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y,
                       SweepHull& out);

// Replaces every vertex v by order[v].
void RenumberVertices(std::vector<std::int32_t>& vertices, const std::vector<std::int32_t>& order);

// The survey's triangulation with its ridge lines forced in.
Triangulation MeshTriangulation(const PreparedSurvey& prepared);

} // namespace TRN
