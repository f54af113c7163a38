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
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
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
    std::vector<MeshPoint> points; // distinct positions, first seen first (level lines, then single points)
    std::vector<std::int64_t> x;   // millimetres east of points[0]
    std::vector<std::int64_t> y;   // millimetres north of points[0]
    std::vector<std::int32_t> triangles;
    std::vector<std::int32_t> halfedges;
    std::vector<std::int32_t> hull;              // counter-clockwise, straight stretches included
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
// What one sweep did, for the benchmark's account of where its time goes.
struct SweepCounts {
    std::int64_t inCircleTests = 0;
    std::int64_t flips = 0;
    std::int64_t hullWalkSteps = 0; // hull vertices passed to relink a flipped hull edge
    std::int64_t hashProbes = 0;    // hull hash buckets read to find a start
    std::int64_t hullSteps = 0;     // orientation tests walking the hull at insertion
};

struct SweepHull {
    std::vector<std::int32_t> triangles;
    std::vector<std::int32_t> halfedges;
    std::vector<std::int32_t> hull;
    std::int32_t skipped = 0; // points no hull edge was visible from
    SweepCounts counts;
};

inline std::int32_t NextHalfedge(std::int32_t e)
{
    return e % 3 == 2 ? e - 2 : e + 1;
}
inline std::int32_t PrevHalfedge(std::int32_t e)
{
    return e % 3 == 0 ? e + 2 : e - 1;
}

// The list index of a vertex, triangle or half-edge number that is not -1.
inline std::size_t Ix(std::int32_t i)
{
    return static_cast<std::size_t>(i);
}

// Gives a list's memory back (clear() keeps it).
template <class T>
void Release(std::vector<T>& list)
{
    std::vector<T>().swap(list);
}

// The key of the undirected edge u-v: the smaller index in the upper 32 bits.
inline std::uint64_t EdgeKey(std::int32_t u, std::int32_t v)
{
    const std::int32_t lo = u < v ? u : v;
    const std::int32_t hi = u < v ? v : u;
    return (std::uint64_t{static_cast<std::uint32_t>(lo)} << 32) | static_cast<std::uint32_t>(hi);
}

// Twice the signed area of (a, b, c): positive when c lies left of a->b.
// Exact for coordinates within +-2^29 of each other.
inline std::int64_t Orient(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx,
                           std::int64_t cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// InCircle below, always in exact integer arithmetic (kept out of line: the
// callers' loops need it rarely).
[[gnu::noinline]] inline int InCircleExact(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by,
                                           std::int64_t cx, std::int64_t cy, std::int64_t dx, std::int64_t dy)
{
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
    const Wide det =
        Wide{la} * (bdx * cdy - cdx * bdy) + Wide{lb} * (cdx * ady - adx * cdy) + Wide{lc} * (adx * bdy - bdx * ady);
    return (det > 0) - (det < 0);
}

// +1 when d lies strictly inside the circle through the counter-clockwise
// a, b, c; 0 on it; -1 outside. Exact for coordinates within +-2^29 of each
// other: the determinant is first worked out in doubles, and its sign taken
// from there only when it is farther from zero than the rounding error can
// reach (the coordinate differences are exact as doubles, so the classic
// bound of (10 + 96u)u times the permanent holds, u = 2^-53); otherwise, and
// for points on or very near the circle, the 128-bit integer determinant decides.
inline int InCircle(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx,
                    std::int64_t cy, std::int64_t dx, std::int64_t dy)
{
    const auto adx = static_cast<double>(ax - dx);
    const auto ady = static_cast<double>(ay - dy);
    const auto bdx = static_cast<double>(bx - dx);
    const auto bdy = static_cast<double>(by - dy);
    const auto cdx = static_cast<double>(cx - dx);
    const auto cdy = static_cast<double>(cy - dy);
    const double bc = bdx * cdy;
    const double cb = cdx * bdy;
    const double ca = cdx * ady;
    const double ac = adx * cdy;
    const double ab = adx * bdy;
    const double ba = bdx * ady;
    const double la = adx * adx + ady * ady;
    const double lb = bdx * bdx + bdy * bdy;
    const double lc = cdx * cdx + cdy * cdy;
    const double det = la * (bc - cb) + lb * (ca - ac) + lc * (ab - ba);
    const double permanent = (std::fabs(bc) + std::fabs(cb)) * la + (std::fabs(ca) + std::fabs(ac)) * lb +
                             (std::fabs(ab) + std::fabs(ba)) * lc;
    constexpr double kUnit = 1.1102230246251565e-16; // 2^-53
    constexpr double kBound = (10.0 + 96.0 * kUnit) * kUnit;
    const double error = kBound * permanent;
    if (det > error) {
        return 1;
    }
    if (-det > error) {
        return -1;
    }
    return InCircleExact(ax, ay, bx, by, cx, cy, dx, dy);
}

// Orient and InCircle on the vertices of coordinate arrays.
inline std::int64_t Orient(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y, std::int32_t a,
                           std::int32_t b, std::int32_t c)
{
    const auto i = [](std::int32_t v) { return static_cast<std::size_t>(v); };
    return Orient(x[i(a)], y[i(a)], x[i(b)], y[i(b)], x[i(c)], y[i(c)]);
}
inline int InCircle(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y, std::int32_t a,
                    std::int32_t b, std::int32_t c, std::int32_t d)
{
    const auto i = [](std::int32_t v) { return static_cast<std::size_t>(v); };
    return InCircle(x[i(a)], y[i(a)], x[i(b)], y[i(b)], x[i(c)], y[i(c)], x[i(d)], y[i(d)]);
}

// Delaunay triangulation of the integer points (x[i], y[i]), all within
// +-kGridLimit and pairwise distinct. False when there is no seed triangle
// (fewer than 3 points, or all on one line) or a point lies off the grid; `out`
// is then empty. A repeated point is skipped and counted in `out.skipped`.
bool DelaunaySweepHull(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y, SweepHull& out);

// Replaces every vertex v by order[v].
void RenumberVertices(std::vector<std::int32_t>& vertices, std::span<const std::int32_t> order);

// The survey's triangulation with its ridge lines forced in.
Triangulation MeshTriangulation(const PreparedSurvey& prepared);

} // namespace TRN
