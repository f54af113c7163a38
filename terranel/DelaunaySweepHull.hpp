#pragma once
// The sweep of DelaunaySweepHull in its steps, for a caller that prepares the
// points itself: the seed triangle and the hash centre, the points sorted by
// their distance from the centre, and the sweep over points already arranged in
// insertion order. MeshTriangulation uses the steps to find repeated positions
// in the distance order and to keep working in the sweep's vertex numbering.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "terranel/RadixSort.hpp"
#include "terranel/Triangulation.hpp"

namespace TRN {

// Half-edge numbers (6 per point) stay within 32 bits.
constexpr std::size_t kMaxSweepPoints = 357913941;

// A point on the millimetre grid; every coordinate lies within +-kGridLimit.
struct GridPoint {
    std::int32_t x;
    std::int32_t y;
};

struct SweepSeeds {
    std::int32_t i0 = -1; // nearest to the centre of the bounding box
    std::int32_t i1 = -1; // nearest to i0
    std::int32_t i2 = -1; // smallest circle through i0 and i1; i0, i1, i2 counter-clockwise
    double cx = 0.0;      // centre of the circle through the seeds
    double cy = 0.0;
};

// The seeds of the points (x[i], y[i]); false when all lie on one line, fewer
// than 3 differ, or one lies off the grid. A repeated position never becomes a
// seed in place of its first occurrence.
bool ChooseSweepSeeds(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y, SweepSeeds& seeds);

// The sort key of a point: its squared distance from the centre as a double,
// whose bit pattern orders like the value.
std::uint64_t SweepDistanceKey(std::int64_t x, std::int64_t y, const SweepSeeds& seeds);

// Every point as (SweepDistanceKey, index), ascending by key and then index.
std::vector<KeyIndex> SortBySweepDistance(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y,
                                          const SweepSeeds& seeds);

// The insertion order: the seeds, then the other points of `byDistance` (the
// result of SortBySweepDistance) in their order; entry k is the vertex inserted k-th.
std::vector<std::int32_t> InsertionOrder(const SweepSeeds& seeds, const std::vector<KeyIndex>& byDistance);

// The points (x[order[k]], y[order[k]]) for the sweep, compact, in insertion order.
std::vector<GridPoint> PointsInOrder(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y,
                                     const std::vector<std::int32_t>& order);

// The sweep over `points` in insertion order: the seeds are points 0, 1 and 2
// (counter-clockwise), the rest follow by distance from the centre (cx, cy) of
// `seeds`. The result is numbered like `points`.
void SweepInOrder(const std::vector<GridPoint>& points, const SweepSeeds& seeds, SweepHull& out);

} // namespace TRN
