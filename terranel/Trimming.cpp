/*
 * Peels triangles off the outside of a triangulation and measures what is left. TrimEmptyBays
 * takes outline halfedges from a heap, longest first, clears the `kept` flag of triangles that
 * break the length or angle limit, and pushes the halfedges this uncovers. ExtractRing then walks
 * the border of the kept triangles into one ring and DropCollinear thins it; when no single ring
 * comes out, the untrimmed record is returned instead. Coordinates are integers in millimetres,
 * which the length and area helpers turn into metres.
 */
#include "terranel/Trimming.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <queue>
#include <utility>

namespace TRN {

namespace {

__extension__ typedef __int128 Int128;

constexpr double kPi = 3.141592653589793;
constexpr double kAutoEdgeFloor = 25.0; // metres
constexpr double kMaxMinAngle = 30.0;   // degrees

double HalfedgeLength(const Triangulation& t, std::int32_t e)
{
    return EdgeLength(t, t.triangles[Ix(e)], t.triangles[Ix(NextHalfedge(e))]);
}

// The record when nothing is trimmed: the hull as the ring, every triangle kept.
TrimResult Untrimmed(const Triangulation& t)
{
    TrimResult r;
    r.kept.assign(t.triangles.size() / 3, 1);
    r.ring = t.hull;
    r.areaBefore = t.hull.size() >= 3 ? OutlineArea(t, t.hull) : 0.0;
    r.areaAfter = r.areaBefore;
    return r;
}

// Compares the slopes from prev by cross-multiplying integers, so the test is exact and a vertical
// line needs no special case. (0,0), (1,2), (2,4) gives 2 * 2 == 1 * 4.
bool Collinear(const Triangulation& t, std::int32_t prev, std::int32_t cur, std::int32_t next)
{
    return (t.x[Ix(next)] - t.x[Ix(prev)]) * (t.y[Ix(cur)] - t.y[Ix(prev)]) ==
           (t.x[Ix(cur)] - t.x[Ix(prev)]) * (t.y[Ix(next)] - t.y[Ix(prev)]);
}

// The outline of the kept triangles as one ring; false when it is not one.
bool ExtractRing(const Triangulation& t, const std::vector<std::uint8_t>& kept, std::vector<std::int32_t>& ring)
{
    std::vector<std::int32_t> successor(t.points.size(), -1);
    std::size_t edges = 0;
    std::int32_t last = -1;
    for (std::size_t j = 0; j < t.triangles.size(); ++j) {
        if (kept[j / 3] == 0) {
            continue;
        }
        const std::int32_t twin = t.halfedges[j];
        // An edge between two kept triangles is inside; only a hull edge or one facing a removed
        // triangle belongs to the border.
        if (twin >= 0 && kept[Ix(twin) / 3] != 0) {
            continue;
        }
        const std::int32_t start = t.triangles[j];
        // A second border edge leaving the same vertex means the outline touches itself there,
        // which one successor per vertex cannot hold.
        if (successor[Ix(start)] != -1) {
            return false;
        }
        successor[Ix(start)] = t.triangles[Ix(NextHalfedge(static_cast<std::int32_t>(j)))];
        ++edges;
        last = static_cast<std::int32_t>(j);
    }
    if (last < 0) {
        return false;
    }
    ring.clear();
    const std::int32_t start = t.triangles[Ix(last)];
    std::int32_t v = start;
    do {
        ring.push_back(v);
        // Stops a walk caught in a loop that does not come back to start.
        if (ring.size() > edges) {
            return false;
        }
        v = successor[Ix(v)];
        if (v < 0) {
            return false;
        }
    } while (v != start);
    // Fewer vertices than border edges means another loop, such as a hole or a separate part, was
    // left unvisited.
    return ring.size() == edges;
}

// Drops ring vertices that lie on the line through their neighbours, first one
// first, while 4 or more remain.
void DropCollinear(const Triangulation& t, std::vector<std::int32_t>& ring)
{
    std::size_t from = 0;
    while (ring.size() >= 4) {
        const std::size_t k = ring.size();
        std::size_t found = k;
        for (std::size_t i = from; i < k; ++i) {
            if (Collinear(t, ring[(i + k - 1) % k], ring[i], ring[(i + 1) % k])) {
                found = i;
                break;
            }
        }
        if (found == k) {
            return;
        }
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(found));
        // Only the neighbours of the removed vertex can have become collinear;
        // those before them were not and still are not.
        from = (found == 0 || found == k - 1) ? 0 : found - 1;
    }
}

// r must already be known to lie on the line through p and q; only the bounding box is checked
// here.
bool OnSegment(const Triangulation& t, std::int32_t p, std::int32_t q, std::int32_t r)
{
    return std::min(t.x[Ix(p)], t.x[Ix(q)]) <= t.x[Ix(r)] && t.x[Ix(r)] <= std::max(t.x[Ix(p)], t.x[Ix(q)]) &&
           std::min(t.y[Ix(p)], t.y[Ix(q)]) <= t.y[Ix(r)] && t.y[Ix(r)] <= std::max(t.y[Ix(p)], t.y[Ix(q)]);
}

bool Opposite(std::int64_t a, std::int64_t b)
{
    return a != 0 && b != 0 && (a < 0) != (b < 0);
}

// Segments cross when the ends of each lie on different sides of the other. Failing that, they
// still meet if an end has orientation 0 and falls within the other segment, which covers touching
// and overlapping.
bool SegmentsMeet(const Triangulation& t, std::int32_t p, std::int32_t q, std::int32_t r, std::int32_t s)
{
    const std::int64_t o1 = Orient(t.x, t.y, p, q, r);
    const std::int64_t o2 = Orient(t.x, t.y, p, q, s);
    const std::int64_t o3 = Orient(t.x, t.y, r, s, p);
    const std::int64_t o4 = Orient(t.x, t.y, r, s, q);
    if (Opposite(o1, o2) && Opposite(o3, o4)) {
        return true;
    }
    return (o1 == 0 && OnSegment(t, p, q, r)) || (o2 == 0 && OnSegment(t, p, q, s)) ||
           (o3 == 0 && OnSegment(t, r, s, p)) || (o4 == 0 && OnSegment(t, r, s, q));
}

} // namespace

double EdgeLength(const Triangulation& t, std::int32_t a, std::int32_t b)
{
    const double dx = static_cast<double>(t.x[Ix(b)] - t.x[Ix(a)]);
    const double dy = static_cast<double>(t.y[Ix(b)] - t.y[Ix(a)]);
    return std::sqrt(dx * dx + dy * dy) / 1000.0;
}

// Shoelace sum, halved, then mm² to m². A counter-clockwise square of 1000 by 1000 sums to
// 2,000,000 and gives 1; an empty ring gives 0.
double OutlineArea(const Triangulation& t, const std::vector<std::int32_t>& ring)
{
    const std::size_t k = ring.size();
    double sum = 0.0;
    for (std::size_t i = 0; i < k; ++i) {
        const std::size_t a = Ix(ring[i]);
        const std::size_t b = Ix(ring[(i + 1) % k]);
        sum += static_cast<double>(t.x[a]) * static_cast<double>(t.y[b]) -
               static_cast<double>(t.y[a]) * static_cast<double>(t.x[b]);
    }
    return 0.5 * sum / 1000000.0;
}

double MinTriangleAngle(const Triangulation& t, std::int32_t triangle)
{
    double smallest = 180.0;
    for (std::int32_t k = 0; k < 3; ++k) {
        const std::size_t c = Ix(t.triangles[Ix(3 * triangle + k)]);
        const std::size_t p = Ix(t.triangles[Ix(3 * triangle + (k + 1) % 3)]);
        const std::size_t q = Ix(t.triangles[Ix(3 * triangle + (k + 2) % 3)]);
        const double ux = static_cast<double>(t.x[p] - t.x[c]);
        const double uy = static_cast<double>(t.y[p] - t.y[c]);
        const double wx = static_cast<double>(t.x[q] - t.x[c]);
        const double wy = static_cast<double>(t.y[q] - t.y[c]);
        // atan2 of cross and dot product needs no normalising and stays precise for very thin
        // corners. Legs of 10 and 100 at a right angle give a smallest angle of about 5.7 degrees.
        const double angle = std::atan2(std::fabs(ux * wy - uy * wx), ux * wx + uy * wy) * 180.0 / kPi;
        smallest = std::min(smallest, angle);
    }
    return smallest;
}

bool TrimApplies(const Triangulation& t)
{
    return t.ok && t.triangles.size() / 3 >= 2 && t.longestOutlineEdge > 2.0 * t.spacing;
}

double MinTrimEdge(const Triangulation& t)
{
    return 2.0 * t.spacing;
}

double MaxTrimEdge(const Triangulation& t)
{
    return t.longestOutlineEdge;
}

double AutoTrimEdge(const Triangulation& t)
{
    const double s = t.spacing;
    // Has to stay equal to the limit TrimEmptyBays works out for maxEdge 0. Spacing 3 gives max(6,
    // 18, 25) = 25; spacing 10 gives 60, cut to 40 if the longest outline edge is 40.
    return std::min(t.longestOutlineEdge, std::max(2.0 * s, std::max(6.0 * s, kAutoEdgeFloor)));
}

TrimResult TrimEmptyBays(const Triangulation& t, const TrimOptions& options)
{
    TrimResult result = Untrimmed(t);
    if (!options.trim || !TrimApplies(t)) {
        return result;
    }
    const double s = t.spacing;
    double u = options.maxEdge > 0.0 ? options.maxEdge : std::max(6.0 * s, kAutoEdgeFloor);
    u = std::max(u, 2.0 * s);
    const double f = std::min(t.longestOutlineEdge, u);
    const double v = std::min(std::max(options.minAngle, 0.0), kMaxMinAngle);
    // The angle rule also reaches edges shorter than f, so with it on the heap is worked down to 2
    // s. With s = 3, f = 25 and v = 10, edges between 25 and 6 are still tested for thin
    // triangles.
    const double stopAt = v > 0.0 ? std::min(2.0 * s, f) : f;

    std::vector<std::uint8_t> onOutline(t.points.size(), 0);
    for (std::int32_t h : t.hull) {
        onOutline[Ix(h)] = 1;
    }
    std::priority_queue<std::pair<double, std::int32_t>> heap;
    for (std::size_t e = 0; e < t.halfedges.size(); ++e) {
        if (t.halfedges[e] == -1) {
            const auto ei = static_cast<std::int32_t>(e);
            heap.emplace(HalfedgeLength(t, ei), ei);
        }
    }
    bool changed = false;
    while (!heap.empty()) {
        const auto [len, e] = heap.top();
        heap.pop();
        if (len <= stopAt) {
            break;
        }
        const std::int32_t te = e / 3;
        const std::int32_t opposite = t.triangles[Ix(PrevHalfedge(e))];
        // A triangle goes only if its third vertex is still inside; otherwise its removal would
        // pinch the outline at that vertex or cut a corner off. onOutline flags are not cleared
        // again and the other conditions do not ease, so a skipped edge needs no second try.
        if (result.kept[Ix(te)] == 0 || t.onLine[Ix(e)] != 0 || t.crossesConstraint[Ix(te)] != 0 ||
            onOutline[Ix(opposite)] != 0) {
            continue;
        }
        if (!(len > f || (v > 0.0 && len > 2.0 * s && MinTriangleAngle(t, te) < v))) {
            continue;
        }
        result.kept[Ix(te)] = 0;
        onOutline[Ix(opposite)] = 1;
        changed = true;
        for (const std::int32_t side : {NextHalfedge(e), PrevHalfedge(e)}) {
            // The twin belongs to the neighbour across this side and is now on the outline. It may
            // be longer than the edge just taken; the heap puts it in order.
            const std::int32_t h = t.halfedges[Ix(side)];
            if (h >= 0) {
                heap.emplace(HalfedgeLength(t, h), h);
            }
        }
    }
    // Set even when no triangle went, so the caller sees the limits used while applied stays
    // false.
    result.maxEdge = f;
    result.minAngle = v;
    if (!changed) {
        return result;
    }
    std::vector<std::int32_t> ring;
    if (!ExtractRing(t, result.kept, ring)) {
        return Untrimmed(t);
    }
    DropCollinear(t, ring);
    result.ring = std::move(ring);
    result.applied = true;
    result.areaAfter = OutlineArea(t, result.ring);
    return result;
}

bool IsSimpleRing(const Triangulation& t, const std::vector<std::int32_t>& ring)
{
    const std::size_t k = ring.size();
    if (k < 3) {
        return false;
    }
    const std::size_t n = std::min(t.points.size(), std::min(t.x.size(), t.y.size()));
    std::vector<std::uint8_t> seen(n, 0);
    for (std::int32_t v : ring) {
        if (v < 0 || Ix(v) >= n || seen[Ix(v)] != 0) {
            return false;
        }
        seen[Ix(v)] = 1;
    }
    // Summed exactly in 128 bits, so rounding cannot flip the sign for a thin ring.
    Int128 twiceArea = 0;
    for (std::size_t i = 0; i < k; ++i) {
        const std::int32_t a = ring[i];
        const std::int32_t b = ring[(i + 1) % k];
        if (Orient(t.x, t.y, a, b, ring[(i + 2) % k]) == 0) {
            return false;
        }
        twiceArea += Int128{t.x[Ix(a)]} * t.y[Ix(b)] - Int128{t.x[Ix(b)]} * t.y[Ix(a)];
    }
    if (twiceArea <= 0) {
        return false;
    }
    for (std::size_t j = 0; j < k; ++j) {
        // Starts at j + 2 because adjacent edges share a vertex; the first and last edge are
        // adjacent too and are skipped below. As m < k, ring[j + 1] needs no wrap.
        for (std::size_t m = j + 2; m < k; ++m) {
            if (j == 0 && m == k - 1) {
                continue;
            }
            if (SegmentsMeet(t, ring[j], ring[j + 1], ring[m], ring[(m + 1) % k])) {
                return false;
            }
        }
    }
    return true;
}

} // namespace TRN
