#pragma once
// The sweep of DelaunaySweepHull in its steps, for a caller that prepares the
// points itself: the seed triangle and the hash centre, the points sorted by
// their distance from the centre, and the sweep over points already arranged in
// insertion order. MeshTriangulation uses the steps to find repeated positions
// in the distance order and to keep working in the sweep's vertex numbering.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "terranel/RadixSort.hpp"
#include "terranel/Triangulation.hpp"
#include "terranel/WorkingBlock.hpp"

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

// The working memory of the stages below, two blocks of 12 bytes a point used
// in turn, so that the stages touch few fresh pages: the distance order lies
// in `first` while `second` serves its sort; the insertion order and the
// compact points then take `second`, and the sweep's hull links take `first`
// once the distance order is done with.
struct SweepMemory {
    explicit SweepMemory(std::size_t points);
    // The two blocks in `lent`, which holds at least BytesFor(points).
    SweepMemory(std::size_t points, std::span<std::byte> lent);
    static std::size_t BytesFor(std::size_t points);
    WorkingBlock first;
    WorkingBlock second;
};

// Every point as (SweepDistanceKey, index), ascending by key and then index;
// in `memory.first`.
std::span<KeyIndex> SortBySweepDistance(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y,
                                        const SweepSeeds& seeds, SweepMemory& memory);

// The insertion order: the seeds, then the other points of `byDistance` (the
// result of SortBySweepDistance) in their order; entry k is the vertex
// inserted k-th. In `memory.second`.
std::span<std::int32_t> InsertionOrder(const SweepSeeds& seeds, std::span<const KeyIndex> byDistance,
                                       SweepMemory& memory);

// The points (x[order[k]], y[order[k]]) for the sweep, compact, in insertion
// order; in `memory.second`, beside the order.
std::span<GridPoint> PointsInOrder(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y,
                                   std::span<const std::int32_t> order, SweepMemory& memory);

// The sweep over `points` in insertion order: the seeds are points 0, 1 and 2
// (counter-clockwise), the rest follow by distance from the centre (cx, cy) of
// `seeds`. The result is numbered like `points`. The hull links take
// `memory.first`.
void SweepInOrder(std::span<const GridPoint> points, const SweepSeeds& seeds, SweepMemory& memory, SweepHull& out);

} // namespace TRN
