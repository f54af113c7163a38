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
#include "terranel/RadixSort.hpp"

namespace TRN {

namespace {

std::size_t Ix(std::int32_t i) { return static_cast<std::size_t>(i); }

// Gives a list's memory back (clear() keeps it).
template <class T>
void Release(std::vector<T>& list) {
    std::vector<T>().swap(list);
}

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

// The element at position count / 2 (the upper middle one) of `count` values
// offered one by one. Large sets are narrowed by a histogram over the values'
// leading bits as doubles (exponent and a few mantissa bits, which order like
// the values) and a second visit that keeps only the bucket holding the median,
// so the values are never all stored at once.
class UpperMedian {
public:
    explicit UpperMedian(std::size_t count) : rank_(count / 2) {
        if (count <= kStoreAll) {
            values_.reserve(count);
            return;
        }
        // About sqrt(count) buckets per octave's worth of resolution, at most 1024.
        while (mantissaBits_ < 10 && (std::size_t{1} << (2 * mantissaBits_ + 2)) < count) {
            ++mantissaBits_;
        }
        histogram_.assign((std::size_t{62} << mantissaBits_) + 1, 0);
    }

    void Add(std::int64_t v) {
        if (histogram_.empty()) {
            values_.push_back(v);
        } else {
            ++histogram_[BucketOf(v)];
        }
    }

    // `again` offers the same values once more (to its callback) when needed.
    template <class ForEach>
    std::int64_t Result(const ForEach& again) {
        std::size_t rank = rank_;
        if (!histogram_.empty()) {
            std::size_t bucket = 0;
            while (rank >= histogram_[bucket]) {
                rank -= histogram_[bucket];
                ++bucket;
            }
            values_.reserve(histogram_[bucket]);
            again([this, bucket](std::int64_t v) {
                if (BucketOf(v) == bucket) {
                    values_.push_back(v);
                }
            });
        }
        const auto middle = values_.begin() + static_cast<std::ptrdiff_t>(rank);
        std::nth_element(values_.begin(), middle, values_.end());
        return *middle;
    }

private:
    static constexpr std::size_t kStoreAll = 4096;

    // Squared millimetre lengths: 1 to below 2^61, exponents 0 to 60.
    std::size_t BucketOf(std::int64_t v) const {
        if (v <= 0) {
            return 0;
        }
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(static_cast<double>(v)) >> (52 - mantissaBits_);
        return static_cast<std::size_t>(bits - (std::uint64_t{1023} << mantissaBits_)) + 1;
    }

    std::size_t rank_;
    int mantissaBits_ = 0;
    std::vector<std::int64_t> values_;
    std::vector<std::uint32_t> histogram_;
};

// The distinct positions of `inputs`, first seen first, by exact comparison
// (-0 and +0 are one position).
void CollectDistinct(const std::vector<const MeshPoint*>& inputs, std::vector<MeshPoint>& points) {
    IndexTable seen(inputs.size());
    for (const MeshPoint* p : inputs) {
        const auto index = static_cast<std::int32_t>(points.size());
        const std::int32_t found = seen.FindOrInsert(PositionHash(p->x, p->y), index, [&](std::int32_t s) {
            return points[Ix(s)].x == p->x && points[Ix(s)].y == p->y;
        });
        if (found < 0) {
            points.push_back(*p);
        }
    }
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
    // Each triangle's box is worked out once and met against every segment's.
    struct Box {
        std::int64_t minX, maxX, minY, maxY;
    };
    std::vector<Box> boxes;
    boxes.reserve(failed.size());
    for (const auto& [a, b] : failed) {
        boxes.push_back({std::min(x[Ix(a)], x[Ix(b)]), std::max(x[Ix(a)], x[Ix(b)]), std::min(y[Ix(a)], y[Ix(b)]),
                         std::max(y[Ix(a)], y[Ix(b)])});
    }
    for (std::size_t tri = 0; tri < triangleCount; ++tri) {
        const std::int32_t v[3] = {t.triangles[3 * tri], t.triangles[3 * tri + 1], t.triangles[3 * tri + 2]};
        const Box tb = {std::min({x[Ix(v[0])], x[Ix(v[1])], x[Ix(v[2])]}), std::max({x[Ix(v[0])], x[Ix(v[1])], x[Ix(v[2])]}),
                        std::min({y[Ix(v[0])], y[Ix(v[1])], y[Ix(v[2])]}), std::max({y[Ix(v[0])], y[Ix(v[1])], y[Ix(v[2])]})};
        for (std::size_t f = 0; f < failed.size(); ++f) {
            const Box& sb = boxes[f];
            if (tb.maxX < sb.minX || tb.minX > sb.maxX || tb.maxY < sb.minY || tb.minY > sb.maxY) {
                continue;
            }
            const std::int32_t a = failed[f].first;
            const std::int32_t b = failed[f].second;
            const auto inBox = [&](std::int32_t w) {
                return x[Ix(w)] >= sb.minX && x[Ix(w)] <= sb.maxX && y[Ix(w)] >= sb.minY && y[Ix(w)] <= sb.maxY;
            };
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

    // The offered points: the level lines' in order, then the single points.
    std::vector<const MeshPoint*> inputs;
    std::size_t levelPoints = 0;
    for (const auto& line : prepared.levelLines) {
        levelPoints += line.size();
    }
    inputs.reserve(levelPoints + prepared.singlePoints.size());
    for (const auto& line : prepared.levelLines) {
        for (const MeshPoint& p : line) {
            inputs.push_back(&p);
        }
    }
    for (const MeshPoint& p : prepared.singlePoints) {
        inputs.push_back(&p);
    }
    if (inputs.empty()) {
        return t;
    }
    const std::size_t m = inputs.size();
    const double x0 = inputs[0]->x;
    const double y0 = inputs[0]->y;

    // Grid keys of the offered points, sorted. Equal keys with equal positions
    // are one vertex (the first offered); equal keys with different positions
    // (two positions on one millimetre) end the build, as does a position off
    // the grid.
    std::vector<KeyIndex> byKey(m);
    bool buildable = true;
    for (std::size_t i = 0; i < m && buildable; ++i) {
        std::int64_t gx = 0;
        std::int64_t gy = 0;
        buildable = ToGrid(inputs[i]->x, x0, gx) && ToGrid(inputs[i]->y, y0, gy);
        byKey[i] = {VertexKey(gx, gy), static_cast<std::int32_t>(i)};
    }
    std::vector<std::int32_t> vertexOfInput(buildable ? m : 0);
    if (buildable) {
        RadixSortByKey(byKey);
        // vertexOfInput holds, for now, the first offered point at the same position.
        for (std::size_t a = 0; a < m && buildable; ++a) {
            const std::int32_t first = byKey[a].index;
            vertexOfInput[Ix(first)] = first;
            for (; a + 1 < m && byKey[a + 1].key == byKey[a].key; ++a) {
                const std::int32_t other = byKey[a + 1].index;
                const MeshPoint& p = *inputs[Ix(first)];
                const MeshPoint& q = *inputs[Ix(other)];
                buildable = buildable && p.x == q.x && p.y == q.y;
                vertexOfInput[Ix(other)] = first;
            }
        }
    }
    if (!buildable) {
        CollectDistinct(inputs, t.points);
        return t;
    }
    t.points.reserve(m);
    t.x.reserve(m);
    t.y.reserve(m);
    for (std::size_t i = 0; i < m; ++i) {
        const auto first = Ix(vertexOfInput[i]);
        if (first != i) {
            vertexOfInput[i] = vertexOfInput[first]; // already numbered: it came earlier
            continue;
        }
        vertexOfInput[i] = static_cast<std::int32_t>(t.points.size());
        t.points.push_back(*inputs[i]);
        std::int64_t gx = 0;
        std::int64_t gy = 0;
        ToGrid(inputs[i]->x, x0, gx);
        ToGrid(inputs[i]->y, y0, gy);
        t.x.push_back(gx);
        t.y.push_back(gy);
    }
    Release(inputs);
    const std::size_t n = t.points.size();
    if (n < 3) {
        return t;
    }

    // Ridge segments (forced) and DXF line segments (only marked), as vertex
    // pairs. Level-line points are offered points; line-run points are found
    // by their grid key.
    const auto lookUp = [&byKey, &vertexOfInput, x0, y0](const MeshPoint& p) -> std::int32_t {
        std::int64_t gx = 0;
        std::int64_t gy = 0;
        if (!ToGrid(p.x, x0, gx) || !ToGrid(p.y, y0, gy)) {
            return -1;
        }
        const std::uint64_t key = VertexKey(gx, gy);
        const auto it = std::lower_bound(byKey.begin(), byKey.end(), key,
                                         [](const KeyIndex& k, std::uint64_t v) { return k.key < v; });
        return it != byKey.end() && it->key == key ? vertexOfInput[Ix(it->index)] : -1;
    };
    KeySet segmentKeys;
    std::vector<std::pair<std::int32_t, std::int32_t>> ridges;
    std::vector<std::pair<std::int32_t, std::int32_t>> lineSegments;
    const auto offer = [&segmentKeys](std::int32_t p, std::int32_t q, auto& into) {
        if (p >= 0 && q >= 0 && p != q && segmentKeys.Insert(EdgeKey(p, q))) {
            into.emplace_back(p, q);
        }
    };
    std::size_t offered = 0;
    for (const auto& line : prepared.levelLines) {
        for (std::size_t k = 1; k < line.size(); ++k) {
            offer(vertexOfInput[offered + k - 1], vertexOfInput[offered + k], ridges);
        }
        offered += line.size();
    }
    for (const auto& line : prepared.lineRuns) {
        for (std::size_t k = 1; k < line.size(); ++k) {
            offer(lookUp(line[k - 1]), lookUp(line[k]), lineSegments);
        }
    }
    Release(byKey);
    Release(vertexOfInput);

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
    Release(localOf);

    t.ridgeSegments = static_cast<std::int32_t>(ridges.size());
    std::vector<std::pair<std::int32_t, std::int32_t>> failed;
    KeySet forcedKeys;
    {
        ConstraintInserter inserter(lx, ly, t.triangles, t.halfedges, static_cast<std::int32_t>(n));
        for (const auto& [p, q] : ridges) {
            if (!inserter.InsertConstraint(p, q)) {
                ++t.failedSegments;
                failed.emplace_back(p, q);
            }
        }
        inserter.RestoreDelaunay();
        forcedKeys = inserter.ConstrainedEdges();
    }

    // Edge marks, and the edges' squared lengths for the median. Every inner
    // edge is counted once (from its higher half-edge), every outline edge once.
    const std::size_t halfedgeCount = t.triangles.size();
    t.constrained.assign(halfedgeCount, 0);
    t.onLine.assign(halfedgeCount, 0);
    std::vector<std::uint8_t> used(n, 0);
    const bool anyForced = forcedKeys.Size() != 0;
    const bool anySegment = localSegmentKeys.Size() != 0;
    const auto squaredLength = [&lx, &ly](std::int32_t u, std::int32_t v) {
        const std::int64_t dx = lx[Ix(v)] - lx[Ix(u)];
        const std::int64_t dy = ly[Ix(v)] - ly[Ix(u)];
        return dx * dx + dy * dy;
    };
    const std::size_t edgeCount = (halfedgeCount + t.hull.size()) / 2;
    UpperMedian median(edgeCount);
    for (std::size_t e = 0; e < halfedgeCount; ++e) {
        const auto ei = static_cast<std::int32_t>(e);
        const std::int32_t u = t.triangles[e];
        const std::int32_t v = t.triangles[Ix(NextHalfedge(ei))];
        used[Ix(u)] = 1;
        if (anySegment) {
            const std::uint64_t key = EdgeKey(u, v);
            const bool forced = anyForced && forcedKeys.Contains(key);
            t.constrained[e] = forced ? 1 : 0;
            t.onLine[e] = forced || localSegmentKeys.Contains(key) ? 1 : 0;
        }
        if (t.halfedges[e] < ei) {
            median.Add(squaredLength(u, v));
        }
    }
    if (edgeCount != 0) {
        t.spacing = LengthMetres(median.Result([&t, &squaredLength, halfedgeCount](auto&& visit) {
            for (std::size_t e = 0; e < halfedgeCount; ++e) {
                const auto ei = static_cast<std::int32_t>(e);
                if (t.halfedges[e] < ei) {
                    visit(squaredLength(t.triangles[e], t.triangles[Ix(NextHalfedge(ei))]));
                }
            }
        }));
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
