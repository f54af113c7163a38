#pragma once
// Shared pieces of the triangulation tests: surveys made of points, point sets
// on the millimetre grid and the structural checks every triangulation must
// pass. CGAL's triangulations of the same points, the reference, are in
// tests/terranel-cgal/CgalReference.hpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "terranel/PreparedSurvey.hpp"
#include "terranel/Triangulation.hpp"

namespace TrnTest {

using TRN::MeshPoint;

using TRN::Ix;

inline TRN::PreparedSurvey SurveyOf(const std::vector<MeshPoint>& singles,
                                    const std::vector<std::vector<MeshPoint>>& levelLines = {})
{
    TRN::PreparedSurvey s;
    s.singlePoints = singles;
    s.levelLines = levelLines;
    return s;
}

inline MeshPoint At(double x, double y)
{
    return MeshPoint{x, y, 0.0, -1};
}

// A w x h grid with `step` metres between points, row by row.
inline std::vector<MeshPoint> Grid(int w, int h, double step = 1.0)
{
    std::vector<MeshPoint> pts;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            pts.push_back(At(i * step, j * step));
        }
    }
    return pts;
}

// n distinct points on whole millimetres, uniform in a square of `sizeM` metres.
inline std::vector<MeshPoint> RandomPoints(unsigned seed, int n, double sizeM)
{
    std::mt19937_64 rng(seed);
    const auto range = static_cast<std::int64_t>(sizeM * 1000.0);
    std::uniform_int_distribution<std::int64_t> coord(0, range);
    std::set<std::pair<std::int64_t, std::int64_t>> seen;
    std::vector<MeshPoint> pts;
    while (static_cast<int>(pts.size()) < n) {
        const std::int64_t x = coord(rng);
        const std::int64_t y = coord(rng);
        if (seen.emplace(x, y).second) {
            pts.push_back(At(static_cast<double>(x) / 1000.0, static_cast<double>(y) / 1000.0));
        }
    }
    return pts;
}

using Triple = std::array<std::int32_t, 3>;

// A triangle with its smallest vertex first, its turn kept.
inline Triple Normalised(std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (b < a && b < c) {
        return {b, c, a};
    }
    if (c < a && c < b) {
        return {c, a, b};
    }
    return {a, b, c};
}

inline std::vector<Triple> TrianglesOf(const TRN::Triangulation& t)
{
    std::vector<Triple> out;
    for (std::size_t k = 0; k + 2 < t.triangles.size(); k += 3) {
        out.push_back(Normalised(t.triangles[k], t.triangles[k + 1], t.triangles[k + 2]));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The vertex of each point of `pts` in t (by exact position), -1 when absent.
inline std::vector<std::int32_t> VerticesOf(const TRN::Triangulation& t, const std::vector<MeshPoint>& pts)
{
    std::map<std::pair<double, double>, std::int32_t> at;
    for (std::size_t i = 0; i < t.points.size(); ++i) {
        at.emplace(std::make_pair(t.points[i].x, t.points[i].y), static_cast<std::int32_t>(i));
    }
    std::vector<std::int32_t> out;
    for (const MeshPoint& p : pts) {
        const auto it = at.find({p.x, p.y});
        out.push_back(it == at.end() ? -1 : it->second);
    }
    return out;
}

// The structure every complete triangulation has: counter-clockwise triangles,
// twins that agree, outline half-edges exactly along the hull, 2n - h - 2
// triangles, every vertex used.
inline testing::AssertionResult WellFormed(const TRN::Triangulation& t)
{
    const std::size_t n = t.points.size();
    const std::size_t m = t.triangles.size();
    if (m % 3 != 0 || t.halfedges.size() != m) {
        return testing::AssertionFailure() << "array sizes " << m << " and " << t.halfedges.size();
    }
    std::vector<bool> used(n, false);
    std::set<std::pair<std::int32_t, std::int32_t>> outline;
    for (std::size_t e = 0; e < m; ++e) {
        const auto ei = static_cast<std::int32_t>(e);
        const std::int32_t u = t.triangles[e];
        const std::int32_t v = t.triangles[Ix(TRN::NextHalfedge(ei))];
        if (u < 0 || Ix(u) >= n) {
            return testing::AssertionFailure() << "vertex " << u << " out of range";
        }
        used[Ix(u)] = true;
        if (e % 3 == 0 && TRN::Orient(t.x, t.y, t.triangles[e], t.triangles[e + 1], t.triangles[e + 2]) <= 0) {
            return testing::AssertionFailure() << "triangle " << e / 3 << " is not counter-clockwise";
        }
        const std::int32_t twin = t.halfedges[e];
        if (twin < 0) {
            outline.emplace(u, v);
            continue;
        }
        if (Ix(twin) >= m || t.halfedges[Ix(twin)] != ei || t.triangles[Ix(twin)] != v ||
            t.triangles[Ix(TRN::NextHalfedge(twin))] != u) {
            return testing::AssertionFailure() << "half-edge " << e << " and its twin " << twin << " disagree";
        }
    }
    if (std::find(used.begin(), used.end(), false) != used.end()) {
        return testing::AssertionFailure() << "a vertex is in no triangle";
    }
    const std::size_t h = t.hull.size();
    std::set<std::pair<std::int32_t, std::int32_t>> hullEdges;
    for (std::size_t j = 0; j < h; ++j) {
        hullEdges.emplace(t.hull[j], t.hull[(j + 1) % h]);
    }
    if (hullEdges != outline) {
        return testing::AssertionFailure() << "the outline half-edges are not the hull's edges";
    }
    if (m / 3 != 2 * n - h - 2) {
        return testing::AssertionFailure() << m / 3 << " triangles, expected 2n - h - 2 = " << 2 * n - h - 2;
    }
    return testing::AssertionSuccess();
}

// No inner edge (other than a constrained one) has its far vertex strictly inside
// the circle of its triangle.
inline testing::AssertionResult LocallyDelaunay(const TRN::Triangulation& t)
{
    for (std::size_t e = 0; e < t.triangles.size(); ++e) {
        const auto ei = static_cast<std::int32_t>(e);
        const std::int32_t twin = t.halfedges[e];
        if (twin < 0 || (!t.constrained.empty() && t.constrained[e] != 0)) {
            continue;
        }
        if (TRN::InCircle(t.x, t.y, t.triangles[e], t.triangles[Ix(TRN::NextHalfedge(ei))],
                          t.triangles[Ix(TRN::PrevHalfedge(ei))], t.triangles[Ix(TRN::PrevHalfedge(twin))]) > 0) {
            return testing::AssertionFailure() << "edge " << e << " is not locally Delaunay";
        }
    }
    return testing::AssertionSuccess();
}

// A cyclic vertex list (hull or ring) turned so that it starts at vertex 0.
inline std::vector<std::int32_t> FromZero(std::vector<std::int32_t> cycle)
{
    std::rotate(cycle.begin(), std::find(cycle.begin(), cycle.end(), 0), cycle.end());
    return cycle;
}

// Whether the undirected edge u-v is an edge of t.
inline bool HasEdge(const TRN::Triangulation& t, std::int32_t u, std::int32_t v)
{
    for (std::size_t e = 0; e < t.triangles.size(); ++e) {
        const std::int32_t a = t.triangles[e];
        const std::int32_t b = t.triangles[Ix(TRN::NextHalfedge(static_cast<std::int32_t>(e)))];
        if ((a == u && b == v) || (a == v && b == u)) {
            return true;
        }
    }
    return false;
}

// Both half-edges of u-v (one on the outline) carry the mark.
inline bool Marked(const TRN::Triangulation& t, const std::vector<std::uint8_t>& marks, std::int32_t u, std::int32_t v)
{
    bool any = false;
    for (std::size_t e = 0; e < t.triangles.size(); ++e) {
        const std::int32_t a = t.triangles[e];
        const std::int32_t b = t.triangles[Ix(TRN::NextHalfedge(static_cast<std::int32_t>(e)))];
        if ((a == u && b == v) || (a == v && b == u)) {
            if (marks[e] == 0) {
                return false;
            }
            any = true;
        }
    }
    return any;
}

} // namespace TrnTest
