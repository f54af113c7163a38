// MeshTriangulation: the survey's distinct positions on the millimetre grid, the
// sweep, the ridge constraints, the edge marks and the statistics.
#include "terranel/Triangulation.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <utility>

#include "terranel/ConstraintInserter.hpp"
#include "terranel/FlatHash.hpp"

namespace TRN {

namespace {

std::size_t Ix(std::int32_t i) { return static_cast<std::size_t>(i); }

// (value - origin) in whole millimetres, or false when it falls outside the grid.
// Checked in doubles first, so no huge, infinite or NaN value is ever converted.
bool ToGrid(double value, double origin, std::int64_t& mm) {
    const double d = (value - origin) * 1000.0;
    if (!(std::fabs(d) < static_cast<double>(kGridLimit) + 0.5)) {
        return false;
    }
    mm = std::llround(d);
    return mm >= -kGridLimit && mm <= kGridLimit;
}

constexpr std::int64_t kKeyBias = std::int64_t{1} << 29;

std::uint64_t VertexKey(std::int64_t x, std::int64_t y) {
    return (static_cast<std::uint64_t>(x + kKeyBias) << 32) | static_cast<std::uint64_t>(y + kKeyBias);
}

std::uint64_t PositionHash(double x, double y) {
    // -0 and +0 are the same position.
    const std::uint64_t hx = std::bit_cast<std::uint64_t>(x == 0.0 ? 0.0 : x);
    const std::uint64_t hy = std::bit_cast<std::uint64_t>(y == 0.0 ? 0.0 : y);
    return hx ^ (hy * 0x9e3779b97f4a7c15ull);
}

double LengthMetres(std::int64_t squaredMm) {
    return std::sqrt(static_cast<double>(squaredMm)) / 1000.0;
}

// The element at position count / 2 (the upper middle one) of the `count`
// values that `forEach` visits. Large sets are narrowed by a histogram over the
// values' leading bits as doubles (exponent and a few mantissa bits, which order
// like the values) and a second visit that keeps only the bucket holding the
// median, so the values are never all stored at once.
template <class ForEach>
std::int64_t UpperMedian(std::size_t count, const ForEach& forEach) {
    std::size_t rank = count / 2;
    std::vector<std::int64_t> values;
    if (count <= (std::size_t{1} << 16)) {
        values.reserve(count);
        forEach([&values](std::int64_t v) { values.push_back(v); });
    } else {
        constexpr int kMantissaBits = 10;
        // Values are squared millimetre lengths: 1 to below 2^61.
        const auto bucketOf = [](std::int64_t v) -> std::size_t {
            if (v <= 0) {
                return 0;
            }
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(static_cast<double>(v)) >> (52 - kMantissaBits);
            return static_cast<std::size_t>(bits - (std::uint64_t{1023} << kMantissaBits)) + 1;
        };
        std::vector<std::uint32_t> histogram((std::size_t{62} << kMantissaBits) + 1, 0);
        forEach([&](std::int64_t v) { ++histogram[bucketOf(v)]; });
        std::size_t bucket = 0;
        while (rank >= histogram[bucket]) {
            rank -= histogram[bucket];
            ++bucket;
        }
        values.reserve(histogram[bucket]);
        forEach([&](std::int64_t v) {
            if (bucketOf(v) == bucket) {
                values.push_back(v);
            }
        });
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(rank);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The marks of step "crossing": triangles a failed ridge segment passes through,
// and edges lying along one.
void MarkFailedSegments(Triangulation& t, const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y,
                        const std::vector<std::pair<std::int32_t, std::int32_t>>& failed) {
    const std::size_t triangleCount = t.triangles.size() / 3;
    t.crossesConstraint.assign(triangleCount, 0);
    if (failed.empty()) {
        return;
    }
    if (static_cast<std::int64_t>(failed.size()) * static_cast<std::int64_t>(triangleCount) >
        kCrossingTestLimit) {
        std::fill(t.crossesConstraint.begin(), t.crossesConstraint.end(), std::uint8_t{1});
        return;
    }
    for (const auto& [a, b] : failed) {
        const std::int64_t minX = std::min(x[Ix(a)], x[Ix(b)]);
        const std::int64_t maxX = std::max(x[Ix(a)], x[Ix(b)]);
        const std::int64_t minY = std::min(y[Ix(a)], y[Ix(b)]);
        const std::int64_t maxY = std::max(y[Ix(a)], y[Ix(b)]);
        const auto inBox = [&](std::int32_t v) {
            return x[Ix(v)] >= minX && x[Ix(v)] <= maxX && y[Ix(v)] >= minY && y[Ix(v)] <= maxY;
        };
        for (std::size_t tri = 0; tri < triangleCount; ++tri) {
            const std::int32_t v[3] = {t.triangles[3 * tri], t.triangles[3 * tri + 1],
                                       t.triangles[3 * tri + 2]};
            const std::int64_t tMinX = std::min({x[Ix(v[0])], x[Ix(v[1])], x[Ix(v[2])]});
            const std::int64_t tMaxX = std::max({x[Ix(v[0])], x[Ix(v[1])], x[Ix(v[2])]});
            const std::int64_t tMinY = std::min({y[Ix(v[0])], y[Ix(v[1])], y[Ix(v[2])]});
            const std::int64_t tMaxY = std::max({y[Ix(v[0])], y[Ix(v[1])], y[Ix(v[2])]});
            if (tMaxX < minX || tMinX > maxX || tMaxY < minY || tMinY > maxY) {
                continue;
            }
            bool separated = false;
            for (int k = 0; k < 3 && !separated; ++k) {
                const std::int32_t p = v[k];
                const std::int32_t q = v[(k + 1) % 3];
                separated = Orient(x, y, p, q, a) <= 0 && Orient(x, y, p, q, b) <= 0;
            }
            if (!separated) {
                bool negative = false;
                bool positive = false;
                for (std::int32_t w : v) {
                    const std::int64_t o = Orient(x, y, a, b, w);
                    negative = negative || o < 0;
                    positive = positive || o > 0;
                }
                if (negative && positive) {
                    t.crossesConstraint[tri] = 1;
                }
            }
            for (int k = 0; k < 3; ++k) {
                const std::int32_t p = v[k];
                const std::int32_t q = v[(k + 1) % 3];
                if (Orient(x, y, a, b, p) == 0 && Orient(x, y, a, b, q) == 0 && inBox(p) && inBox(q)) {
                    const std::size_t w = 3 * tri + static_cast<std::size_t>(k);
                    t.onLine[w] = 1;
                    const std::int32_t twin = t.halfedges[w];
                    if (twin >= 0) {
                        t.onLine[Ix(twin)] = 1;
                    }
                }
            }
        }
    }
}

} // namespace

Triangulation MeshTriangulation(const PreparedSurvey& prepared) {
    Triangulation t;

    // Distinct positions, first seen first.
    std::size_t offered = prepared.singlePoints.size();
    for (const auto& line : prepared.levelLines) {
        offered += line.size();
    }
    {
        IndexTable seen(offered);
        const auto add = [&t, &seen](const MeshPoint& p) {
            const auto index = static_cast<std::int32_t>(t.points.size());
            const std::int32_t found = seen.FindOrInsert(PositionHash(p.x, p.y), index, [&](std::int32_t s) {
                return t.points[Ix(s)].x == p.x && t.points[Ix(s)].y == p.y;
            });
            if (found < 0) {
                t.points.push_back(p);
            }
        };
        const auto addAll = [&seen, &add](const std::vector<MeshPoint>& pts) {
            constexpr std::size_t kAhead = 16; // slots loaded ahead of their use
            for (std::size_t i = 0; i < pts.size(); ++i) {
                if (i + kAhead < pts.size()) {
                    seen.Prefetch(PositionHash(pts[i + kAhead].x, pts[i + kAhead].y));
                }
                add(pts[i]);
            }
        };
        t.points.reserve(offered);
        for (const auto& line : prepared.levelLines) {
            addAll(line);
        }
        addAll(prepared.singlePoints);
    }
    const std::size_t n = t.points.size();
    if (n < 3) {
        return t;
    }

    // The millimetre grid, one vertex per grid position.
    const double x0 = t.points[0].x;
    const double y0 = t.points[0].y;
    t.x.resize(n);
    t.y.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!ToGrid(t.points[i].x, x0, t.x[i]) || !ToGrid(t.points[i].y, y0, t.y[i])) {
            return t;
        }
    }
    IndexTable vertexOf(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 16 < n) {
            vertexOf.Prefetch(VertexKey(t.x[i + 16], t.y[i + 16]));
        }
        const std::uint64_t key = VertexKey(t.x[i], t.y[i]);
        const auto same = [&t, key](std::int32_t s) { return VertexKey(t.x[Ix(s)], t.y[Ix(s)]) == key; };
        if (vertexOf.FindOrInsert(key, static_cast<std::int32_t>(i), same) >= 0) {
            return t; // two positions on the same millimetre
        }
    }
    const auto lookUp = [&t, &vertexOf, x0, y0](const MeshPoint& p) -> std::int32_t {
        std::int64_t gx = 0;
        std::int64_t gy = 0;
        if (!ToGrid(p.x, x0, gx) || !ToGrid(p.y, y0, gy)) {
            return -1;
        }
        const std::uint64_t key = VertexKey(gx, gy);
        return vertexOf.Find(key, [&t, key](std::int32_t s) { return VertexKey(t.x[Ix(s)], t.y[Ix(s)]) == key; });
    };

    // Ridge segments (forced) and DXF line segments (only marked), as vertex pairs.
    KeySet segmentKeys;
    std::vector<std::pair<std::int32_t, std::int32_t>> ridges;
    std::vector<std::pair<std::int32_t, std::int32_t>> lineSegments;
    const auto collect = [&](const std::vector<std::vector<MeshPoint>>& lines, bool forced) {
        for (const auto& line : lines) {
            for (std::size_t k = 1; k < line.size(); ++k) {
                const std::int32_t p = lookUp(line[k - 1]);
                const std::int32_t q = lookUp(line[k]);
                if (p < 0 || q < 0 || p == q) {
                    continue;
                }
                if (segmentKeys.Insert(EdgeKey(p, q))) {
                    (forced ? ridges : lineSegments).emplace_back(p, q);
                }
            }
        }
    };
    collect(prepared.levelLines, true);
    collect(prepared.lineRuns, false);
    vertexOf = IndexTable(0);

    // The rest works in the sweep's own vertex numbering, whose neighbours lie
    // close together in memory, and numbers the result back at the end.
    SweepHull sweep;
    std::vector<std::int32_t> order;
    if (!DelaunaySweepHullInOrder(t.x, t.y, sweep, order)) {
        return t;
    }
    std::vector<std::int32_t> localOf(n);
    std::vector<std::int64_t> lx(n);
    std::vector<std::int64_t> ly(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = Ix(order[k]);
        localOf[i] = static_cast<std::int32_t>(k);
        lx[k] = t.x[i];
        ly[k] = t.y[i];
    }
    t.triangles = std::move(sweep.triangles);
    t.halfedges = std::move(sweep.halfedges);
    t.hull = std::move(sweep.hull);
    KeySet localSegmentKeys;
    for (auto* list : {&ridges, &lineSegments}) {
        for (auto& [p, q] : *list) {
            p = localOf[Ix(p)];
            q = localOf[Ix(q)];
            localSegmentKeys.Insert(EdgeKey(p, q));
        }
    }
    localOf = {};

    ConstraintInserter inserter(lx, ly, t.triangles, t.halfedges, static_cast<std::int32_t>(n));
    t.ridgeSegments = static_cast<std::int32_t>(ridges.size());
    std::vector<std::pair<std::int32_t, std::int32_t>> failed;
    for (const auto& [p, q] : ridges) {
        if (!inserter.InsertConstraint(p, q)) {
            ++t.failedSegments;
            failed.emplace_back(p, q);
        }
    }
    inserter.RestoreDelaunay();
    const KeySet& forcedKeys = inserter.ConstrainedEdges();

    // Edge marks, and the edges' squared lengths for the median.
    const std::size_t halfedgeCount = t.triangles.size();
    t.constrained.assign(halfedgeCount, 0);
    t.onLine.assign(halfedgeCount, 0);
    std::vector<std::uint8_t> used(n, 0);
    const bool anyForced = forcedKeys.Size() != 0;
    const bool anySegment = localSegmentKeys.Size() != 0;
    std::size_t edgeCount = 0;
    for (std::size_t e = 0; e < halfedgeCount; ++e) {
        const std::int32_t u = t.triangles[e];
        used[Ix(u)] = 1;
        edgeCount += t.halfedges[e] < static_cast<std::int32_t>(e) ? std::size_t{1} : std::size_t{0};
        if (anySegment) {
            const std::uint64_t key = EdgeKey(u, t.triangles[Ix(NextHalfedge(static_cast<std::int32_t>(e)))]);
            const bool forced = anyForced && forcedKeys.Contains(key);
            t.constrained[e] = forced ? 1 : 0;
            t.onLine[e] = forced || localSegmentKeys.Contains(key) ? 1 : 0;
        }
    }
    const auto forEachEdgeLength = [&t, &lx, &ly, halfedgeCount](auto&& visit) {
        for (std::size_t e = 0; e < halfedgeCount; ++e) {
            if (t.halfedges[e] < static_cast<std::int32_t>(e)) {
                const std::int32_t u = t.triangles[e];
                const std::int32_t v = t.triangles[Ix(NextHalfedge(static_cast<std::int32_t>(e)))];
                const std::int64_t dx = lx[Ix(v)] - lx[Ix(u)];
                const std::int64_t dy = ly[Ix(v)] - ly[Ix(u)];
                visit(dx * dx + dy * dy);
            }
        }
    };
    if (edgeCount != 0) {
        t.spacing = LengthMetres(UpperMedian(edgeCount, forEachEdgeLength));
    }
    const std::size_t h = t.hull.size();
    for (std::size_t j = 0; j < h; ++j) {
        const std::int32_t u = t.hull[j];
        const std::int32_t v = t.hull[(j + 1) % h];
        const std::int64_t dx = lx[Ix(v)] - lx[Ix(u)];
        const std::int64_t dy = ly[Ix(v)] - ly[Ix(u)];
        t.longestOutlineEdge = std::max(t.longestOutlineEdge, LengthMetres(dx * dx + dy * dy));
    }

    MarkFailedSegments(t, lx, ly, failed);

    RenumberVertices(t.triangles, order);
    RenumberVertices(t.hull, order);
    t.ok = sweep.skipped == 0 && std::all_of(used.begin(), used.end(), [](std::uint8_t u) { return u != 0; });
    return t;
}

} // namespace TRN
