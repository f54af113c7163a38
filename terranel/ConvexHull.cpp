#include "terranel/ConvexHull.hpp"

#include <algorithm>
#include <cstddef>

namespace TRN {

namespace {

double Cross(const MeshPoint& a, const MeshPoint& b, const MeshPoint& p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// The points that may lie on the hull: all but those well inside the octagon
// of the eight extreme points (least and greatest x, y, x + y and x - y, in
// turn around it), which no hull can reach. "Well inside": by more than a
// margin far above the rounding of the cross products, so that a point the
// chain's own tests could keep is never left out. On a large survey the sort
// that follows then sees a small share of the points.
std::vector<int> HullCandidates(const std::vector<MeshPoint>& points)
{
    const std::size_t n = points.size();
    // Counter-clockwise: least x, least x - y... as directions d; each the
    // point with the greatest d.x * x + d.y * y.
    constexpr double kDirections[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    std::size_t ext[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    double best[8];
    for (int k = 0; k < 8; ++k) {
        best[k] = kDirections[k][0] * points[0].x + kDirections[k][1] * points[0].y;
    }
    for (std::size_t i = 1; i < n; ++i) {
        for (int k = 0; k < 8; ++k) {
            const double v = kDirections[k][0] * points[i].x + kDirections[k][1] * points[i].y;
            if (v > best[k]) {
                best[k] = v;
                ext[k] = i;
            }
        }
    }
    const double span = std::max(points[ext[4]].x - points[ext[0]].x, points[ext[6]].y - points[ext[2]].y);
    const double margin = span * span * 1e-7;
    std::vector<int> kept;
    kept.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const MeshPoint& p = points[i];
        bool inside = margin > 0.0;
        for (int k = 0; k < 8 && inside; ++k) {
            inside = Cross(points[ext[k]], points[ext[(k + 1) % 8]], p) > margin;
        }
        if (!inside) {
            kept.push_back(static_cast<int>(i));
        }
    }
    return kept;
}

} // namespace

std::vector<int> ConvexHull(const std::vector<MeshPoint>& points)
{
    const std::size_t n = points.size();
    if (n < 3) {
        return {};
    }
    // The candidates sorted by x, then y, then index, as records that carry
    // their index, so the sort reads no point through an index; points at one
    // position keep the order of their indices.
    struct Entry {
        double x;
        double y;
        int index;
    };
    const std::vector<int> candidates = HullCandidates(points);
    const std::size_t m = candidates.size();
    std::vector<Entry> entries(m);
    for (std::size_t i = 0; i < m; ++i) {
        const MeshPoint& p = points[static_cast<std::size_t>(candidates[i])];
        entries[i] = {p.x, p.y, candidates[i]};
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& p, const Entry& q) {
        return p.x < q.x || (p.x == q.x && (p.y < q.y || (p.y == q.y && p.index < q.index)));
    });
    std::vector<int> order(m);
    for (std::size_t i = 0; i < m; ++i) {
        order[i] = entries[i].index;
    }
    const auto at = [&points](int i) -> const MeshPoint& { return points[static_cast<std::size_t>(i)]; };

    std::vector<int> chain;
    chain.reserve(2 * m);
    const auto pushTurningLeft = [&chain, &at](int p, std::size_t floor) {
        while (chain.size() >= floor + 2 && Cross(at(chain[chain.size() - 2]), at(chain.back()), at(p)) <= 0.0) {
            chain.pop_back();
        }
        chain.push_back(p);
    };
    for (int p : order) {
        pushTurningLeft(p, 0);
    }
    // The upper chain may pop back to the lower chain's last entry, never below it.
    const std::size_t lower = chain.size() - 1;
    for (std::size_t k = m - 1; k-- > 0;) {
        pushTurningLeft(order[k], lower);
    }
    chain.pop_back();
    if (chain.size() < 3) {
        return {};
    }
    return chain;
}

} // namespace TRN
