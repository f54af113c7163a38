#include "terranel/ConvexHull.hpp"

#include <algorithm>
#include <cstddef>

namespace TRN {

namespace {

double Cross(const MeshPoint& a, const MeshPoint& b, const MeshPoint& p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

} // namespace

std::vector<int> ConvexHull(const std::vector<MeshPoint>& points)
{
    const std::size_t n = points.size();
    if (n < 3) {
        return {};
    }
    // The points sorted by x, then y, as records that carry their index, so
    // the sort reads no point through an index. std::sort makes the same
    // comparisons and moves whatever it moves, so points at one position keep
    // the order an index sort would give them.
    struct Entry {
        double x;
        double y;
        int index;
    };
    std::vector<Entry> entries(n);
    for (std::size_t i = 0; i < n; ++i) {
        entries[i] = {points[i].x, points[i].y, static_cast<int>(i)};
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& p, const Entry& q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
    std::vector<int> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        order[i] = entries[i].index;
    }
    const auto at = [&points](int i) -> const MeshPoint& { return points[static_cast<std::size_t>(i)]; };

    std::vector<int> chain;
    chain.reserve(2 * n);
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
    for (std::size_t k = n - 1; k-- > 0;) {
        pushTurningLeft(order[k], lower);
    }
    chain.pop_back();
    if (chain.size() < 3) {
        return {};
    }
    return chain;
}

} // namespace TRN
