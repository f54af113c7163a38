// MeshTriangulation: the survey's distinct positions on the millimetre grid, the
// sweep, the ridge constraints, the edge marks and the statistics.
#include "terranel/Triangulation.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "platform/Memory.hpp"
#include "terranel/ConstraintInserter.hpp"
#include "terranel/DelaunaySweepHull.hpp"
#include "terranel/FlatHash.hpp"
#include "terranel/RadixSort.hpp"

namespace TRN {

namespace {

// (value - origin) in whole millimetres, or false when it falls outside the grid.
// Checked in doubles first, so no huge, infinite or NaN value is ever converted.
bool ToGrid(double value, double origin, std::int64_t& mm)
{
    const double d = (value - origin) * 1000.0;
    if (!(std::fabs(d) < static_cast<double>(kGridLimit) + 0.5)) {
        return false;
    }
    // Rounded half away from zero, as llround does: the truncated value t is
    // exact, and so is d - t (|d| < 2^29).
    const auto t = static_cast<std::int64_t>(d);
    const double r = d - static_cast<double>(t);
    mm = t + (r >= 0.5 ? 1 : 0) - (r <= -0.5 ? 1 : 0);
    return mm >= -kGridLimit && mm <= kGridLimit;
}

double LengthMetres(std::int64_t squaredMm)
{
    return std::sqrt(static_cast<double>(squaredMm)) / 1000.0;
}

// The element at position count / 2 (the upper middle one) of `count` values
// offered one by one, without storing them all: a sample of the values gives a
// window that almost surely holds the middle one; the values below it are only
// counted, those inside are kept and selected from. When the middle one falls
// outside after all, a histogram over the values' leading bits as doubles
// (exponent and a few mantissa bits, which order like the values) and a second
// visit that keeps only the bucket holding it find it.
class UpperMedian {
public:
    UpperMedian(std::size_t count, std::vector<std::int64_t> sample) : count_(count), rank_(count / 2)
    {
        if (count <= kStoreAll || sample.empty()) {
            window_.reserve(count);
            return;
        }
        std::sort(sample.begin(), sample.end());
        // The sample's middle is within two square roots of its size of the
        // whole set's middle, but for a chance of about one in 10,000.
        const std::size_t s = sample.size();
        const auto margin = static_cast<std::size_t>(2.0 * std::sqrt(static_cast<double>(s))) + 8;
        lo_ = sample[s / 2 > margin ? s / 2 - margin : 0];
        hi_ = sample[std::min(s - 1, s / 2 + margin)];
        // Committed at once: a million points' window is some thousand pages.
        Platform::ReserveLarge(window_, count / s * (2 * margin + 1) * 2);
    }

    // Offers v when `counted`; written without a branch on which side of the
    // window v falls (that branch would go either way about half the time).
    void AddIf(bool counted, std::int64_t v)
    {
        below_ += static_cast<std::size_t>(counted & (v < lo_));
        if (counted & (v >= lo_) & (v <= hi_)) {
            window_.push_back(v);
        }
    }

    // `again` offers the same values once more (to its callback) when needed.
    template <class ForEach>
    std::int64_t Result(const ForEach& again)
    {
        if (rank_ >= below_ && rank_ - below_ < window_.size()) {
            const auto middle = window_.begin() + static_cast<std::ptrdiff_t>(rank_ - below_);
            std::nth_element(window_.begin(), middle, window_.end());
            return *middle;
        }
        Release(window_);
        int mantissaBits = 0; // about sqrt(count) buckets, at most 62 << 10
        while (mantissaBits < 10 && (std::size_t{1} << (2 * mantissaBits + 2)) < count_) {
            ++mantissaBits;
        }
        std::vector<std::size_t> histogram((std::size_t{62} << mantissaBits) + 1, 0);
        again([&histogram, mantissaBits](std::int64_t v) { ++histogram[BucketOf(v, mantissaBits)]; });
        std::size_t rank = rank_;
        std::size_t bucket = 0;
        while (rank >= histogram[bucket]) {
            rank -= histogram[bucket];
            ++bucket;
        }
        std::vector<std::int64_t> values;
        values.reserve(histogram[bucket]);
        again([&values, bucket, mantissaBits](std::int64_t v) {
            if (BucketOf(v, mantissaBits) == bucket) {
                values.push_back(v);
            }
        });
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(rank);
        std::nth_element(values.begin(), middle, values.end());
        return *middle;
    }

private:
    static constexpr std::size_t kStoreAll = 4096;

    // Squared millimetre lengths: 1 to below 2^61, exponents 0 to 60.
    static std::size_t BucketOf(std::int64_t v, int mantissaBits)
    {
        if (v <= 0) {
            return 0;
        }
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(static_cast<double>(v)) >> (52 - mantissaBits);
        return static_cast<std::size_t>(bits - (std::uint64_t{1023} << mantissaBits)) + 1;
    }

    std::size_t count_;
    std::size_t rank_;
    std::int64_t lo_ = std::numeric_limits<std::int64_t>::min();
    std::int64_t hi_ = std::numeric_limits<std::int64_t>::max();
    std::size_t below_ = 0;
    std::vector<std::int64_t> window_;
};

// The distinct positions of the survey's points (level lines, then single
// points), first seen first, by exact comparison (-0 and +0 are one position).
void CollectDistinct(const PreparedSurvey& prepared, std::size_t count, std::vector<MeshPoint>& points)
{
    points.clear();
    points.reserve(count);
    IndexTable seen(count);
    const auto offer = [&](const MeshPoint& p) {
        const auto index = static_cast<std::int32_t>(points.size());
        const std::int32_t found = seen.FindOrInsert(PositionHash(p.x, p.y), index, [&](std::int32_t s) {
            return points[Ix(s)].x == p.x && points[Ix(s)].y == p.y;
        });
        if (found < 0) {
            points.push_back(p);
        }
    };
    for (const auto& line : prepared.levelLines) {
        for (const MeshPoint& p : line) {
            offer(p);
        }
    }
    for (const MeshPoint& p : prepared.singlePoints) {
        offer(p);
    }
}

// The offered points by their number: the level lines' in order, then the
// single points.
class OfferedPoints {
public:
    explicit OfferedPoints(const PreparedSurvey& prepared) : prepared_(prepared)
    {
        starts_.reserve(prepared.levelLines.size() + 1);
        std::size_t count = 0;
        for (const auto& line : prepared.levelLines) {
            starts_.push_back(count);
            count += line.size();
        }
        starts_.push_back(count);
    }

    const MeshPoint& At(std::size_t i) const
    {
        if (i >= starts_.back()) {
            return prepared_.singlePoints[i - starts_.back()];
        }
        const auto line =
            static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin()) - 1;
        return prepared_.levelLines[line][i - starts_[line]];
    }

private:
    const PreparedSurvey& prepared_;
    std::vector<std::size_t> starts_; // the first number of each level line, then the count of their points
};

// Points at one grid position lie at one distance from the sweep's centre, so
// they are neighbours in the distance order. Finds them there: a position
// offered again with the same coordinates is merged into its first occurrence
// (x and y are compacted, `vertexOf` maps every offered point to its vertex,
// and `byDistance` keeps the first occurrences, by vertex); two different
// positions on one millimetre give false. With nothing repeated, every list
// stays as it is and `vertexOf` stays empty.
bool MergeRepeats(const PreparedSurvey& prepared, Triangulation& t, std::span<KeyIndex>& byDistance, SweepSeeds& seeds,
                  std::vector<std::int32_t>& vertexOf)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> repeats; // (offered point, its first occurrence)
    std::vector<std::int32_t> group;
    std::optional<OfferedPoints> offered;
    const std::size_t m = byDistance.size();
    for (std::size_t a = 0; a < m;) {
        std::size_t b = a + 1;
        while (b < m && byDistance[b].key == byDistance[a].key) {
            ++b;
        }
        if (b - a > 1) {
            // Indices ascend within a run of equal keys; order them by position.
            group.clear();
            for (std::size_t k = a; k < b; ++k) {
                group.push_back(byDistance[k].index);
            }
            std::stable_sort(group.begin(), group.end(), [&t](std::int32_t u, std::int32_t v) {
                return t.x[Ix(u)] != t.x[Ix(v)] ? t.x[Ix(u)] < t.x[Ix(v)] : t.y[Ix(u)] < t.y[Ix(v)];
            });
            for (std::size_t k = 0; k < group.size();) {
                const std::int32_t first = group[k];
                std::size_t l = k + 1;
                for (; l < group.size() && t.x[Ix(group[l])] == t.x[Ix(first)] && t.y[Ix(group[l])] == t.y[Ix(first)];
                     ++l) {
                    if (!offered) {
                        offered.emplace(prepared); // seldom needed: made when it is
                    }
                    const MeshPoint& p = offered->At(Ix(first));
                    const MeshPoint& q = offered->At(Ix(group[l]));
                    if (p.x != q.x || p.y != q.y) {
                        return false;
                    }
                    repeats.emplace_back(group[l], first);
                }
                k = l;
            }
        }
        a = b;
    }
    if (repeats.empty()) {
        return true;
    }
    std::vector<std::uint8_t> repeated(m, 0);
    vertexOf.assign(m, -1);
    for (const auto& [other, first] : repeats) {
        repeated[Ix(other)] = 1;
        vertexOf[Ix(other)] = first;
    }
    std::size_t n = 0;
    for (std::size_t i = 0; i < m; ++i) {
        if (repeated[i] != 0) {
            vertexOf[i] = vertexOf[Ix(vertexOf[i])]; // the first occurrence came earlier
            continue;
        }
        vertexOf[i] = static_cast<std::int32_t>(n);
        t.x[n] = t.x[i];
        t.y[n] = t.y[i];
        ++n;
    }
    t.x.resize(n);
    t.y.resize(n);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < m; ++k) {
        const std::int32_t i = byDistance[k].index;
        if (repeated[Ix(i)] == 0) {
            byDistance[kept++] = {byDistance[k].key, vertexOf[Ix(i)]};
        }
    }
    byDistance = byDistance.first(kept);
    // A seed is never a repeat: it would tie with its first occurrence, and ties keep the lower index.
    seeds.i0 = vertexOf[Ix(seeds.i0)];
    seeds.i1 = vertexOf[Ix(seeds.i1)];
    seeds.i2 = vertexOf[Ix(seeds.i2)];
    return true;
}

// The marks of step "crossing": triangles a failed ridge segment passes through,
// and edges lying along one.
void MarkFailedSegments(Triangulation& t, const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y,
                        const std::vector<std::pair<std::int32_t, std::int32_t>>& failed)
{
    const std::size_t triangleCount = t.triangles.size() / 3;
    Platform::ReserveLarge(t.crossesConstraint, triangleCount);
    t.crossesConstraint.assign(triangleCount, 0);
    if (failed.empty()) {
        return;
    }
    if (static_cast<std::int64_t>(failed.size()) * static_cast<std::int64_t>(triangleCount) > kCrossingTestLimit) {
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
        const Box tb = {
            std::min({x[Ix(v[0])], x[Ix(v[1])], x[Ix(v[2])]}), std::max({x[Ix(v[0])], x[Ix(v[1])], x[Ix(v[2])]}),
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

// What the stages of one MeshTriangulation hand on to each other.
struct MeshBuild {
    std::size_t offered = 0; // points offered: the level lines', then the single points
    double x0 = 0.0;         // the grid's origin, the first offered point
    double y0 = 0.0;
    bool onGrid = true; // every offered point lies on the grid
    SweepSeeds seeds;
    std::optional<SweepMemory> memory;  // the working lists below that have no std::vector
    std::span<KeyIndex> byDistance;     // the vertices by distance from the sweep's centre
    std::vector<std::int32_t> vertexOf; // offered point -> vertex, when some position repeats
    std::vector<std::pair<std::int32_t, std::int32_t>> ridgePairs; // ridge segments, as vertex pairs
    std::vector<std::pair<std::int32_t, std::int32_t>> linePairs;  // DXF line segments, as vertex pairs
    std::span<std::int32_t> order;                                 // insertion order -> vertex
    std::span<GridPoint> pts;                                      // the vertices in insertion order
    std::int32_t skipped = 0;                                      // points the sweep skipped
    KeySet segmentKeys;                                            // every segment once, in the sweep's numbering
    std::vector<std::pair<std::int32_t, std::int32_t>> ridges; // the ridge segments to force, in the sweep's numbering
    std::vector<std::pair<std::int32_t, std::int32_t>> failed; // the ridge segments that could not be forced
    std::optional<ConstraintInserter> inserter;                // forces the ridges, then finds the segments' edges
};

// The grid positions of the offered points, the level lines' in order, then
// the single points. Repeated positions are merged further down. The point
// list gets room for the points and lends it to the sort and the sweep as
// their working memory; the points themselves are written once those are
// done (WritePoints), so no other fresh memory is touched for them. False
// when no point is offered.
bool PlaceOnGrid(const PreparedSurvey& prepared, Triangulation& t, MeshBuild& b)
{
    std::size_t levelPoints = 0;
    const MeshPoint* first = nullptr;
    for (const auto& line : prepared.levelLines) {
        levelPoints += line.size();
        first = first == nullptr && !line.empty() ? &line.front() : first;
    }
    const std::size_t m = levelPoints + prepared.singlePoints.size();
    b.offered = m;
    if (m == 0) {
        return false;
    }
    first = first != nullptr ? first : &prepared.singlePoints.front();
    const double x0 = first->x;
    const double y0 = first->y;
    b.x0 = x0;
    b.y0 = y0;
    Platform::ReserveLarge(t.points,
                           std::max(m, (SweepMemory::BytesFor(m) + sizeof(MeshPoint) - 1) / sizeof(MeshPoint)));
    Platform::ReserveLarge(t.x, m);
    Platform::ReserveLarge(t.y, m);
    bool onGrid = true;
    // Always inlined: it is the whole body of the loops over every point.
    const auto offer = [&t, &onGrid, x0, y0 ](const MeshPoint& p) __attribute__((always_inline))
    {
        std::int64_t gx = 0;
        std::int64_t gy = 0;
        onGrid = ToGrid(p.x, x0, gx) && ToGrid(p.y, y0, gy) && onGrid;
        t.x.push_back(gx);
        t.y.push_back(gy);
    };
    for (const auto& line : prepared.levelLines) {
        for (const MeshPoint& p : line) {
            offer(p);
        }
    }
    for (const MeshPoint& p : prepared.singlePoints) {
        offer(p);
    }
    b.onGrid = onGrid;
    return true;
}

// The storage of the point list, not yet filled, as the sweep's working memory.
std::span<std::byte> LentByPoints(std::vector<MeshPoint>& points)
{
    return {reinterpret_cast<std::byte*>(points.data()), points.capacity() * sizeof(MeshPoint)};
}

// The distinct positions, first seen first: every offered point whose
// vertex is a new one (all of them when nothing repeats).
void WritePoints(const PreparedSurvey& prepared, const std::vector<std::int32_t>& vertexOf,
                 std::vector<MeshPoint>& points)
{
    points.clear();
    if (vertexOf.empty()) {
        for (const auto& line : prepared.levelLines) {
            points.insert(points.end(), line.begin(), line.end());
        }
        points.insert(points.end(), prepared.singlePoints.begin(), prepared.singlePoints.end());
        return;
    }
    std::size_t i = 0;
    const auto offer = [&](const MeshPoint& p) {
        if (Ix(vertexOf[i++]) == points.size()) {
            points.push_back(p);
        }
    };
    for (const auto& line : prepared.levelLines) {
        std::for_each(line.begin(), line.end(), offer);
    }
    std::for_each(prepared.singlePoints.begin(), prepared.singlePoints.end(), offer);
}

// The sweep's seeds and order over every offered point; a repeated position
// never changes them. False when anything ends the build: a position off the
// grid, fewer than 3 positions, all on one line, two positions on one
// millimetre.
bool OrderForSweep(const PreparedSurvey& prepared, Triangulation& t, MeshBuild& b)
{
    bool buildable = b.onGrid && b.offered >= 3 && ChooseSweepSeeds(t.x, t.y, b.seeds);
    if (buildable) {
        b.memory.emplace(b.offered, LentByPoints(t.points));
        b.byDistance = SortBySweepDistance(t.x, t.y, b.seeds, *b.memory);
        buildable = MergeRepeats(prepared, t, b.byDistance, b.seeds, b.vertexOf) && t.x.size() <= kMaxSweepPoints;
    }
    return buildable;
}

// A build that ends before the sweep leaves only the distinct positions.
void KeepOnlyDistinctPositions(const PreparedSurvey& prepared, Triangulation& t, MeshBuild& b)
{
    b.byDistance = {};
    b.memory.reset();
    Release(t.x);
    Release(t.y);
    Release(b.vertexOf);
    CollectDistinct(prepared, b.offered, t.points);
}

// Ridge segments (forced) and DXF line segments (only marked), as vertex
// pairs. Line-run points are found by their grid position, through their
// distance from the centre.
void CollectSegments(const PreparedSurvey& prepared, const Triangulation& t, MeshBuild& b)
{
    const std::span<const KeyIndex> byDistance = b.byDistance;
    const std::vector<std::int32_t>& vertexOf = b.vertexOf;
    const SweepSeeds& seeds = b.seeds;
    const double x0 = b.x0;
    const double y0 = b.y0;
    const auto lookUp = [&t, &byDistance, &seeds, x0, y0](const MeshPoint& p) -> std::int32_t {
        std::int64_t gx = 0;
        std::int64_t gy = 0;
        if (!ToGrid(p.x, x0, gx) || !ToGrid(p.y, y0, gy)) {
            return -1;
        }
        const std::uint64_t key = SweepDistanceKey(gx, gy, seeds);
        auto it = std::lower_bound(byDistance.begin(), byDistance.end(), key,
                                   [](const KeyIndex& k, std::uint64_t v) { return k.key < v; });
        for (; it != byDistance.end() && it->key == key; ++it) {
            if (t.x[Ix(it->index)] == gx && t.y[Ix(it->index)] == gy) {
                return it->index;
            }
        }
        return -1;
    };
    std::vector<std::pair<std::int32_t, std::int32_t>>& ridgePairs = b.ridgePairs;
    std::vector<std::pair<std::int32_t, std::int32_t>>& linePairs = b.linePairs;
    std::size_t offered = 0;
    for (const auto& line : prepared.levelLines) {
        for (std::size_t k = 1; k < line.size(); ++k) {
            const std::size_t p = offered + k - 1;
            const std::size_t q = offered + k;
            ridgePairs.emplace_back(vertexOf.empty() ? static_cast<std::int32_t>(p) : vertexOf[p],
                                    vertexOf.empty() ? static_cast<std::int32_t>(q) : vertexOf[q]);
        }
        offered += line.size();
    }
    for (const auto& line : prepared.lineRuns) {
        for (std::size_t k = 1; k < line.size(); ++k) {
            linePairs.emplace_back(lookUp(line[k - 1]), lookUp(line[k]));
        }
    }
}

// The sweep, in its own vertex numbering (insertion order), whose
// neighbours lie close together in memory. Everything up to the crossing
// marks works in it; the result is numbered back at the end.
void SweepInInsertionOrder(Triangulation& t, MeshBuild& b)
{
    b.order = InsertionOrder(b.seeds, b.byDistance, *b.memory);
    b.byDistance = {};
    b.pts = PointsInOrder(t.x, t.y, b.order, *b.memory);
    SweepHull sweep;
    SweepInOrder(b.pts, b.seeds, *b.memory, sweep);
    t.triangles = std::move(sweep.triangles);
    t.halfedges = std::move(sweep.halfedges);
    t.hull = std::move(sweep.hull);
    b.skipped = sweep.skipped;
}

// The segments in the sweep's numbering, each offered once.
void NumberSegmentsForSweep(const Triangulation& t, MeshBuild& b)
{
    KeySet& segmentKeys = b.segmentKeys;
    if (!b.ridgePairs.empty() || !b.linePairs.empty()) {
        const std::size_t n = t.x.size();
        std::int32_t* const localOf = b.memory->first.Place<std::int32_t>(0, n); // the sweep's hull links are done with
        for (std::size_t k = 0; k < n; ++k) {
            localOf[Ix(b.order[k])] = static_cast<std::int32_t>(k);
        }
        const auto offerSegment = [&segmentKeys, &localOf](std::int32_t p, std::int32_t q) {
            if (p < 0 || q < 0 || p == q) {
                return false;
            }
            return segmentKeys.Insert(EdgeKey(localOf[Ix(p)], localOf[Ix(q)]));
        };
        for (const auto& [p, q] : b.ridgePairs) {
            if (offerSegment(p, q)) {
                b.ridges.emplace_back(localOf[Ix(p)], localOf[Ix(q)]);
            }
        }
        for (const auto& [p, q] : b.linePairs) {
            offerSegment(p, q);
        }
    }
    Release(b.ridgePairs);
    Release(b.linePairs);
    b.memory->first = WorkingBlock{};
}

// Ridges forced in. The sweep's triangulation is Delaunay, so without a
// ridge there is nothing to restore. The inserter stays for the edge marks
// whenever there is a segment to mark.
void ForceRidges(Triangulation& t, MeshBuild& b)
{
    t.ridgeSegments = static_cast<std::int32_t>(b.ridges.size());
    if (!b.ridges.empty() || b.segmentKeys.Size() != 0) {
        b.inserter.emplace(b.pts, t.triangles, t.halfedges, true);
    }
    if (!b.ridges.empty()) {
        for (const auto& [p, q] : b.ridges) {
            if (!b.inserter->InsertConstraint(p, q)) {
                ++t.failedSegments;
                b.failed.emplace_back(p, q);
            }
        }
        b.inserter->RestoreDelaunay();
    }
}

// Edge marks: both halves of every forced edge are constrained and on a
// line, both halves of every other segment that is an edge are on a line.
// The segments are few, so each is looked up around its vertices rather
// than every half-edge in the sets; the inserter is gone before the marks
// are laid out.
void MarkSegmentEdges(Triangulation& t, MeshBuild& b)
{
    std::vector<std::pair<std::int32_t, bool>> marked; // (half-edge, forced)
    std::optional<ConstraintInserter>& inserter = b.inserter;
    if (inserter) {
        const auto find = [&marked, &inserter](std::uint64_t key, bool forced) {
            const auto u = static_cast<std::int32_t>(key >> 32);
            const auto v = static_cast<std::int32_t>(key & 0xffffffffu);
            const std::int32_t found = inserter->FindEitherWay(u, v);
            if (found >= 0) {
                marked.emplace_back(found, forced);
            }
        };
        inserter->ConstrainedEdges().ForEach([&find](std::uint64_t key) { find(key, true); });
        b.segmentKeys.ForEach([&find](std::uint64_t key) { find(key, false); });
        inserter.reset();
    }
    const std::size_t halfedgeCount = t.triangles.size();
    Platform::ReserveLarge(t.constrained, halfedgeCount);
    Platform::ReserveLarge(t.onLine, halfedgeCount);
    t.constrained.assign(halfedgeCount, 0);
    t.onLine.assign(halfedgeCount, 0);
    for (const auto& [e, forced] : marked) {
        for (const std::int32_t h : {e, t.halfedges[Ix(e)]}) {
            if (h >= 0) {
                t.constrained[Ix(h)] = forced ? 1 : t.constrained[Ix(h)];
                t.onLine[Ix(h)] = 1;
            }
        }
    }
}

// The edges' squared lengths for the median, and the vertices numbered
// back, in one pass over the triangles. Every inner edge is counted once
// (from its higher half-edge), every outline edge once. Gives the spacing
// and the longest outline edge; the failed ridge segments are numbered back
// too.
void MeasureEdgesAndNumberBack(Triangulation& t, MeshBuild& b)
{
    const std::span<const GridPoint> pts = b.pts;
    const std::span<const std::int32_t> order = b.order;
    const std::size_t halfedgeCount = t.triangles.size();
    const auto squared = [](const GridPoint& p, const GridPoint& q) {
        const std::int64_t dx = std::int64_t{q.x} - p.x;
        const std::int64_t dy = std::int64_t{q.y} - p.y;
        return dx * dx + dy * dy;
    };
    const auto squaredLength = [&pts, &squared](std::int32_t u, std::int32_t v) {
        return squared(pts[Ix(u)], pts[Ix(v)]);
    };
    const std::size_t edgeCount = (halfedgeCount + t.hull.size()) / 2;
    std::vector<std::int64_t> sample;
    {
        constexpr std::size_t kSample = 4096;
        const std::size_t step = std::max<std::size_t>(1, halfedgeCount / (2 * kSample));
        for (std::size_t e = 0; e < halfedgeCount; e += step) {
            const auto ei = static_cast<std::int32_t>(e);
            if (t.halfedges[e] < ei) {
                sample.push_back(squaredLength(t.triangles[e], t.triangles[Ix(NextHalfedge(ei))]));
            }
        }
    }
    UpperMedian median(edgeCount, std::move(sample));
    // The points of a triangle some way ahead are fetched while this one is
    // measured: the triangles' corners lie anywhere in the lists.
    constexpr std::size_t kAhead = 16 * 3;
    const std::size_t prefetchEnd = halfedgeCount > kAhead ? halfedgeCount - kAhead : 0;
    for (std::size_t tri = 0; tri < halfedgeCount; tri += 3) {
        if (tri < prefetchEnd) {
            for (std::size_t k = tri + kAhead; k < tri + kAhead + 3; ++k) {
                __builtin_prefetch(&pts[Ix(t.triangles[k])]);
                __builtin_prefetch(&order[Ix(t.triangles[k])]);
            }
        }
        // Each corner's point and new number read once, before the triangle is written.
        const std::int32_t v[3] = {t.triangles[tri], t.triangles[tri + 1], t.triangles[tri + 2]};
        const GridPoint p[3] = {pts[Ix(v[0])], pts[Ix(v[1])], pts[Ix(v[2])]};
        const std::int32_t back[3] = {order[Ix(v[0])], order[Ix(v[1])], order[Ix(v[2])]};
        const auto e = static_cast<std::int32_t>(tri);
        median.AddIf(t.halfedges[tri] < e, squared(p[0], p[1]));
        median.AddIf(t.halfedges[tri + 1] < e + 1, squared(p[1], p[2]));
        median.AddIf(t.halfedges[tri + 2] < e + 2, squared(p[2], p[0]));
        t.triangles[tri] = back[0];
        t.triangles[tri + 1] = back[1];
        t.triangles[tri + 2] = back[2];
    }
    const std::size_t h = t.hull.size();
    for (std::size_t j = 0; j < h; ++j) {
        t.longestOutlineEdge =
            std::max(t.longestOutlineEdge, LengthMetres(squaredLength(t.hull[j], t.hull[(j + 1) % h])));
    }
    RenumberVertices(t.hull, order);
    for (auto& [p, q] : b.failed) {
        p = order[Ix(p)];
        q = order[Ix(q)];
    }
    if (edgeCount != 0) {
        // Should the middle length fall outside the sampled window, it is found
        // again over the triangles as they are now numbered.
        t.spacing = LengthMetres(median.Result([&t, halfedgeCount](auto&& visit) {
            for (std::size_t e = 0; e < halfedgeCount; ++e) {
                const auto ei = static_cast<std::int32_t>(e);
                if (t.halfedges[e] < ei) {
                    const std::size_t u = Ix(t.triangles[e]);
                    const std::size_t v = Ix(t.triangles[Ix(NextHalfedge(ei))]);
                    const std::int64_t dx = t.x[v] - t.x[u];
                    const std::int64_t dy = t.y[v] - t.y[u];
                    visit(dx * dx + dy * dy);
                }
            }
        }));
    }
}

} // namespace

Triangulation MeshTriangulation(const PreparedSurvey& prepared)
{
    Triangulation t;
    MeshBuild b;
    if (!PlaceOnGrid(prepared, t, b)) {
        return t;
    }
    if (!OrderForSweep(prepared, t, b)) {
        KeepOnlyDistinctPositions(prepared, t, b);
        return t;
    }
    CollectSegments(prepared, t, b);
    SweepInInsertionOrder(t, b);
    NumberSegmentsForSweep(t, b);
    ForceRidges(t, b);
    MarkSegmentEdges(t, b);
    MeasureEdgesAndNumberBack(t, b);
    b.order = {};
    b.pts = {};
    b.memory.reset();
    WritePoints(prepared, b.vertexOf, t.points);
    Release(b.vertexOf);
    MarkFailedSegments(t, t.x, t.y, b.failed);
    // Every point that was not skipped has a triangle (a flip never takes a vertex's last one).
    t.ok = b.skipped == 0;
    return t;
}

} // namespace TRN
