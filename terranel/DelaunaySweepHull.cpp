// The sweep-hull Delaunay triangulation: points are added in order of their
// distance from the seed triangle's circumcentre, each joined to the hull edges
// it sees, and every new triangle is legalised by flips. All topological tests
// are exact on integers; only the seed choice, the order and the hull hash use
// doubles.
//
// The sweep works on points renumbered in insertion order and kept as compact
// 32-bit pairs, so it reads its coordinates and hull links from nearby memory;
// DelaunaySweepHull numbers the result back at the end.
#include "terranel/DelaunaySweepHull.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/Memory.hpp"

namespace TRN {

namespace {

// Circumcentre offset of (0, b, e) and its squared length, in doubles.
struct Circle {
    double ox;
    double oy;
    double r2;
};

Circle CircleOf(double bx, double by, double ex, double ey)
{
    const double bl = bx * bx + by * by;
    const double el = ex * ex + ey * ey;
    const double d = 0.5 / (bx * ey - by * ex);
    const double ox = (ey * bl - by * el) * d;
    const double oy = (bx * el - ex * bl) * d;
    return {ox, oy, ox * ox + oy * oy};
}

// One point seen from another: their difference and its squared length (see
// the in-circle test below).
struct Spoke {
    std::int64_t x;
    std::int64_t y;
    std::int64_t l; // x^2 + y^2
};

class Sweep {
public:
    Sweep(std::span<const GridPoint> points, double cx, double cy, WorkingBlock& links)
        : pts_(points.data()), n_(points.size()), cx_(cx), cy_(cy)
    {
        hullPrev_ = links.Place<std::int32_t>(0, n_);
        hullNext_ = links.Place<std::int32_t>(n_ * sizeof(std::int32_t), n_);
        hullTri_ = links.Place<std::int32_t>(2 * n_ * sizeof(std::int32_t), n_);
    }

    void Run(SweepHull& out);

private:
    std::int64_t Orient(std::int32_t a, std::int32_t b, std::int32_t c) const
    {
        const GridPoint& p = pts_[Ix(a)];
        const GridPoint& q = pts_[Ix(b)];
        const GridPoint& r = pts_[Ix(c)];
        return TRN::Orient(p.x, p.y, q.x, q.y, r.x, r.y);
    }

    std::int32_t HullHashKey(std::int32_t i) const
    {
        const double dx = pts_[Ix(i)].x - cx_;
        const double dy = pts_[Ix(i)].y - cy_;
        const double s = std::fabs(dx) + std::fabs(dy);
        if (!(s > 0.0)) {
            return 0;
        }
        const double p = dx / s;
        // The pseudo-angle in [0, 4], 3 - p above the centre and 1 + p below,
        // picked by a mask: a branch on the side would go either way about
        // half the time, as the points come round the centre.
        const auto above = static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(dy > 0.0);
        const std::uint64_t up = std::bit_cast<std::uint64_t>(3.0 - p);
        const std::uint64_t down = std::bit_cast<std::uint64_t>(1.0 + p);
        const double a = std::bit_cast<double>((up & above) | (down & ~above));
        const double scaled = a * 0.25 * static_cast<double>(hashSize_);
        // Truncation is the floor of a value that is not negative.
        const auto k = static_cast<std::int64_t>(scaled >= 0.0 ? scaled : std::floor(scaled));
        if (k >= 0 && k < hashSize_) {
            return static_cast<std::int32_t>(k); // the usual case, without the divisions
        }
        return static_cast<std::int32_t>((hashSize_ + k % hashSize_) % hashSize_);
    }

    int InCircleOf(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) const
    {
        const GridPoint& pa = pts_[Ix(a)];
        const GridPoint& pb = pts_[Ix(b)];
        const GridPoint& pc = pts_[Ix(c)];
        const GridPoint& pd = pts_[Ix(d)];
        return TRN::InCircle(pa.x, pa.y, pb.x, pb.y, pc.x, pc.y, pd.x, pd.y);
    }

    void Link(std::int32_t a, std::int32_t b)
    {
        he_[Ix(a)] = b;
        if (b != -1) {
            he_[Ix(b)] = a;
        }
    }

    // Writes the next triangle (the arrays hold every triangle there can be
    // from the start, and are cut to the used length at the end) and links
    // its twins back.
    std::int32_t AddTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2, std::int32_t a, std::int32_t b,
                             std::int32_t c)
    {
        const std::int32_t t = used_;
        std::int32_t* const tri = tri_.data() + t;
        std::int32_t* const he = he_.data() + t;
        tri[0] = i0;
        tri[1] = i1;
        tri[2] = i2;
        he[0] = a;
        he[1] = b;
        he[2] = c;
        if (a != -1) {
            he_[Ix(a)] = t;
        }
        if (b != -1) {
            he_[Ix(b)] = t + 1;
        }
        if (c != -1) {
            he_[Ix(c)] = t + 2;
        }
        used_ += 3;
        return t;
    }

    std::int32_t Legalize(std::int32_t a);
    [[gnu::noinline]] void RelinkHull(std::int32_t bl, std::int32_t a);

    const GridPoint* pts_; // in insertion order
    std::size_t n_;
    std::vector<std::int32_t> tri_;
    std::vector<std::int32_t> he_;
    // Per point, written before it is read, so left uninitialised.
    std::int32_t* hullPrev_ = nullptr;
    std::int32_t* hullNext_ = nullptr;
    std::int32_t* hullTri_ = nullptr;
    std::vector<std::int32_t> hullHash_;
    std::int64_t hashSize_ = 1;
    std::int32_t hullStart_ = 0;
    double cx_ = 0.0;
    double cy_ = 0.0;
    std::int32_t used_ = 0;
    // An edge left to test, with the spokes of its ends and their cross
    // product, which its test takes from here rather than from the lists.
    struct Pending {
        Spoke u;
        Spoke v;
        std::int64_t uv;
        std::int32_t edge;
        std::int32_t before; // the half-edge before it in its triangle
    };
    std::vector<Pending> stack_;
    SweepCounts counts_;
};

// The position of half-edge e >= 0 in its triangle, by an unsigned division
// (which the compiler turns into a multiplication).
inline std::int32_t Corner(std::int32_t e)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(e) % 3u);
}
inline std::int32_t Next(std::int32_t e, std::int32_t corner)
{
    return corner == 2 ? e - 2 : e + 1;
}
inline std::int32_t Prev(std::int32_t e, std::int32_t corner)
{
    return corner == 0 ? e + 2 : e - 1;
}

// next(e) for e >= 0 without its corner: e is a triangle's last half-edge
// exactly when e + 1 is a first one (see PrevOf below). Worked out rather
// than chosen, which the compiler may make a branch: after a flip the corner
// is as likely to be any of the three, and such a branch would go wrong a
// third of the time.
inline std::int32_t NextOf(std::int32_t e)
{
    const auto last = static_cast<std::int32_t>(static_cast<std::uint32_t>(e + 1) * 0xAAAAAAABu <= 0x55555555u);
    return e + 1 - 3 * last;
}

// prev(e) for e >= 0 without its corner: e is a triangle's first half-edge
// exactly when e times the inverse of 3 modulo 2^32 stays within 2^32 / 3,
// one multiplication where the corner takes a division. Each flip's next
// test waits for it.
inline std::int32_t PrevOf(std::int32_t e)
{
    return static_cast<std::uint32_t>(e) * 0xAAAAAAABu <= 0x55555555u ? e + 2 : e - 1;
}

// The in-circle test of Legalize, taken about the new point c (which every
// triangle Legalize looks at shares) rather than about d: the lifted
// determinant does not change when the points move together, so its sign is
// the same exactly. With u = a - c, v = b - c and w = d - c, d lies inside the
// circle through the counter-clockwise a, b, c when
// |u|^2 (v x w) - |v|^2 (u x w) + |w|^2 (u x v) < 0. Every square and cross
// product fits in 64 bits (differences within +-2^29); the three products and
// their sum are exact in 128 bits.
inline Spoke SpokeOf(const GridPoint& p, const GridPoint& c)
{
    const std::int64_t x = std::int64_t{p.x} - c.x;
    const std::int64_t y = std::int64_t{p.y} - c.y;
    return {x, y, x * x + y * y};
}

inline std::int64_t Cross(const Spoke& p, const Spoke& q)
{
    return p.x * q.y - p.y * q.x;
}

// True when d (the end of w) lies strictly inside the circle through a, b, c.
inline bool InsideCircle(const Spoke& u, const Spoke& v, const Spoke& w, std::int64_t uv)
{
    __extension__ typedef __int128 Wide;
    const Wide det = Wide{u.l} * Cross(v, w) - Wide{v.l} * Cross(u, w) + Wide{w.l} * uv;
    return det < 0;
}

// bl was a hull edge and a takes its place: the hull's link to it moves to a.
void Sweep::RelinkHull(std::int32_t bl, std::int32_t a)
{
    std::int32_t e = hullStart_;
    do {
        ++counts_.hullWalkSteps;
        if (hullTri_[Ix(e)] == bl) {
            hullTri_[Ix(e)] = a;
            break;
        }
        e = hullPrev_[Ix(e)];
    } while (e != hullStart_);
}

std::int32_t Sweep::Legalize(std::int32_t a)
{
    std::int32_t* const tri = tri_.data();
    std::int32_t* const he = he_.data();
    const GridPoint* const pts = pts_;
    Pending* stack = stack_.data();
    std::size_t room = stack_.size(); // kept here: the stack's own size would be worked out at every flip
    std::size_t depth = 0;
    std::int64_t flips = 0; // every flip leaves one edge on the stack
    std::int64_t kept = 0;  // tests that found the edge legal
    const std::int32_t ca = Corner(a);
    std::int32_t ar = Prev(a, ca);
    // Every triangle looked at here has the new point p0 at the corner before
    // the edge being tested: the flips all turn about it.
    const std::int32_t p0 = tri[Ix(ar)];
    const GridPoint c = pts[Ix(p0)];
    // The edge a, from pr to pl, in the triangle (pr, pl, p0), and the
    // spokes of its ends.
    Spoke u = SpokeOf(pts[Ix(tri[Ix(a)])], c);
    Spoke v = SpokeOf(pts[Ix(tri[Ix(Next(a, ca))])], c);
    std::int64_t uv = Cross(u, v);
    for (;;) {
        std::int32_t b = he[Ix(a)];
        // The twin of ar, which each flip makes the last bl.
        std::int32_t har = he[Ix(ar)];
        while (b != -1) {
            const std::int32_t bl = PrevOf(b);
            const std::int32_t p1 = tri[Ix(bl)];
            const std::int32_t hbl = he[Ix(bl)];
            const Spoke w = SpokeOf(pts[Ix(p1)], c);
            const std::int64_t uw = Cross(u, w);
            if (!InsideCircle(u, v, w, uv)) {
                ++kept;
                break;
            }
            tri[Ix(a)] = p1;
            tri[Ix(b)] = p0;
            if (hbl == -1) {
                RelinkHull(bl, a);
            } else {
                he[Ix(hbl)] = a;
            }
            he[Ix(a)] = hbl;
            he[Ix(b)] = har;
            if (har != -1) {
                he[Ix(har)] = b;
            }
            he[Ix(ar)] = bl;
            he[Ix(bl)] = ar;
            if (depth == room) {
                stack_.resize(2 * depth + 64);
                stack = stack_.data();
                room = stack_.size();
            }
            // Left to test: the edge from pr to p1 in (p0, pr, p1), whose
            // ends have the spokes u and w; b now runs from p0 to pr.
            stack[depth++] = {u, w, uw, NextOf(b), b};
            // a now runs from p1 to pl: u becomes w.
            uv = Cross(w, v);
            u = w;
            har = bl;
            b = hbl;
        }
        if (depth == 0) {
            break;
        }
        ++flips;
        --depth;
        const Pending& next = stack[depth];
        a = next.edge;
        ar = next.before;
        u = next.u;
        v = next.v;
        uv = next.uv;
    }
    counts_.inCircleTests += flips + kept;
    counts_.flips += flips;
    return ar;
}

void Sweep::Run(SweepHull& out)
{
    out = SweepHull{};
    const std::size_t n = n_;
    const std::size_t maxTriangles = 2 * n - 5;
    // Filled from start to end once, as the lists' first values say (no
    // vertex, no twin): their pages are first touched in one sequential pass
    // each, and each triangle is then written without a check for room.
    Platform::ReserveLarge(tri_, 3 * maxTriangles);
    Platform::ReserveLarge(he_, tri_.capacity());
    tri_.assign(3 * maxTriangles, 0);
    he_.assign(3 * maxTriangles, -1);
    hashSize_ = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(n)))));
    hullHash_.assign(static_cast<std::size_t>(hashSize_), -1);

    // The seed triangle is 0, 1, 2 in insertion order.
    hullStart_ = 0;
    hullNext_[0] = 1;
    hullNext_[1] = 2;
    hullNext_[2] = 0;
    hullPrev_[0] = 2;
    hullPrev_[1] = 0;
    hullPrev_[2] = 1;
    hullTri_[0] = 0;
    hullTri_[1] = 1;
    hullTri_[2] = 2;
    for (std::int32_t s = 0; s < 3; ++s) {
        hullHash_[Ix(HullHashKey(s))] = s;
    }
    AddTriangle(0, 1, 2, -1, -1, -1);
    std::int32_t hullSize = 3;
    std::int32_t skipped = 0;

    const auto count = static_cast<std::int32_t>(n);
    // The next point's bucket is worked out one point early, and the hull
    // links of the entry there are fetched while this point goes in: the
    // points come round the centre in no order, so that entry's links lie
    // anywhere in the lists, and the search would wait for them.
    std::int32_t nextKey = count > 3 ? HullHashKey(3) : 0;
    for (std::int32_t i = 3; i < count; ++i) {
        const std::int32_t key = nextKey;
        if (i + 1 < count) {
            nextKey = HullHashKey(i + 1);
            const std::int32_t guess = hullHash_[Ix(nextKey)];
            if (guess >= 0) {
                __builtin_prefetch(&hullNext_[Ix(guess)]);
                __builtin_prefetch(&hullPrev_[Ix(guess)]);
            }
        }
        std::int32_t start = -1;
        for (std::int64_t j = 0, bucket = key; j < hashSize_; ++j, ++bucket) {
            bucket = bucket == hashSize_ ? 0 : bucket; // (key + j) mod hashSize
            const std::int32_t s = hullHash_[static_cast<std::size_t>(bucket)];
            ++counts_.hashProbes;
            if (s != -1 && s != hullNext_[Ix(s)]) {
                start = s;
                break;
            }
        }
        if (start < 0) {
            start = hullStart_;
        }
        start = hullPrev_[Ix(start)];

        std::int32_t e = start;
        bool seen = true;
        while (Orient(e, hullNext_[Ix(e)], i) >= 0) {
            ++counts_.hullSteps;
            e = hullNext_[Ix(e)];
            if (e == start) {
                seen = false;
                break;
            }
        }
        if (!seen) {
            ++skipped;
            continue;
        }

        std::int32_t t = AddTriangle(e, i, hullNext_[Ix(e)], -1, -1, hullTri_[Ix(e)]);
        hullTri_[Ix(i)] = Legalize(t + 2);
        hullTri_[Ix(e)] = t;
        ++hullSize;

        std::int32_t next = hullNext_[Ix(e)];
        while (Orient(next, hullNext_[Ix(next)], i) < 0) {
            const std::int32_t q = hullNext_[Ix(next)];
            t = AddTriangle(next, i, q, hullTri_[Ix(i)], -1, hullTri_[Ix(next)]);
            hullTri_[Ix(i)] = Legalize(t + 2);
            hullNext_[Ix(next)] = next;
            --hullSize;
            next = q;
        }
        if (e == start) {
            std::int32_t q = hullPrev_[Ix(e)];
            while (Orient(q, e, i) < 0) {
                t = AddTriangle(q, i, e, -1, hullTri_[Ix(e)], hullTri_[Ix(q)]);
                Legalize(t + 2);
                hullTri_[Ix(q)] = t;
                hullNext_[Ix(e)] = e;
                --hullSize;
                e = q;
                q = hullPrev_[Ix(e)];
            }
        }
        hullStart_ = e;
        hullPrev_[Ix(i)] = e;
        hullNext_[Ix(e)] = i;
        hullPrev_[Ix(next)] = i;
        hullNext_[Ix(i)] = next;
        hullHash_[Ix(key)] = i; // the key the search began with
        hullHash_[Ix(HullHashKey(e))] = e;
    }

    out.hull.reserve(Ix(hullSize));
    std::int32_t e = hullStart_;
    for (std::int32_t k = 0; k < hullSize; ++k) {
        out.hull.push_back(e);
        e = hullNext_[Ix(e)];
    }
    tri_.resize(Ix(used_));
    he_.resize(Ix(used_));
    out.triangles = std::move(tri_);
    out.halfedges = std::move(he_);
    out.skipped = skipped;
    out.counts = counts_;
}

} // namespace

bool ChooseSweepSeeds(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y, SweepSeeds& seeds)
{
    seeds = SweepSeeds{};
    const std::size_t n = x.size();
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (std::size_t i = 0; i < n; ++i) {
        if (x[i] < -kGridLimit || x[i] > kGridLimit || y[i] < -kGridLimit || y[i] > kGridLimit) {
            return false; // off the grid: the exact tests would overflow
        }
        const auto px = static_cast<double>(x[i]);
        const auto py = static_cast<double>(y[i]);
        minX = std::min(minX, px);
        minY = std::min(minY, py);
        maxX = std::max(maxX, px);
        maxY = std::max(maxY, py);
    }
    const double cx = (minX + maxX) / 2.0;
    const double cy = (minY + maxY) / 2.0;
    const auto dx = [&x](std::size_t i, double ox) { return static_cast<double>(x[i]) - ox; };
    const auto dy = [&y](std::size_t i, double oy) { return static_cast<double>(y[i]) - oy; };

    double best = std::numeric_limits<double>::infinity();
    std::int32_t i0 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = dx(i, cx) * dx(i, cx) + dy(i, cy) * dy(i, cy);
        if (d < best) {
            best = d;
            i0 = static_cast<std::int32_t>(i);
        }
    }
    const auto x0 = static_cast<double>(x[Ix(i0)]);
    const auto y0 = static_cast<double>(y[Ix(i0)]);

    best = std::numeric_limits<double>::infinity();
    std::int32_t i1 = -1;
    for (std::size_t i = 0; i < n; ++i) {
        if (static_cast<std::int32_t>(i) == i0) {
            continue;
        }
        const double d = dx(i, x0) * dx(i, x0) + dy(i, y0) * dy(i, y0);
        if (d > 0.0 && d < best) {
            best = d;
            i1 = static_cast<std::int32_t>(i);
        }
    }
    if (i1 < 0) {
        return false;
    }

    const std::int64_t ux = x[Ix(i1)] - x[Ix(i0)];
    const std::int64_t uy = y[Ix(i1)] - y[Ix(i0)];
    best = std::numeric_limits<double>::infinity();
    std::int32_t i2 = -1;
    for (std::size_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::int32_t>(i);
        if (k == i0 || k == i1) {
            continue;
        }
        const std::int64_t wx = x[i] - x[Ix(i0)];
        const std::int64_t wy = y[i] - y[Ix(i0)];
        if (ux * wy == uy * wx) {
            continue;
        }
        const Circle c = CircleOf(static_cast<double>(ux), static_cast<double>(uy), static_cast<double>(wx),
                                  static_cast<double>(wy));
        if (c.r2 < best) {
            best = c.r2;
            i2 = k;
        }
    }
    if (i2 < 0) {
        return false;
    }
    if (TRN::Orient(x[Ix(i0)], y[Ix(i0)], x[Ix(i1)], y[Ix(i1)], x[Ix(i2)], y[Ix(i2)]) < 0) {
        std::swap(i1, i2);
    }
    const Circle c = CircleOf(static_cast<double>(x[Ix(i1)] - x[Ix(i0)]), static_cast<double>(y[Ix(i1)] - y[Ix(i0)]),
                              static_cast<double>(x[Ix(i2)] - x[Ix(i0)]), static_cast<double>(y[Ix(i2)] - y[Ix(i0)]));
    seeds = {i0, i1, i2, static_cast<double>(x[Ix(i0)]) + c.ox, static_cast<double>(y[Ix(i0)]) + c.oy};
    return true;
}

std::uint64_t SweepDistanceKey(std::int64_t x, std::int64_t y, const SweepSeeds& seeds)
{
    const double dx = static_cast<double>(x) - seeds.cx;
    const double dy = static_cast<double>(y) - seeds.cy;
    return std::bit_cast<std::uint64_t>(dx * dx + dy * dy);
}

namespace {
std::size_t BlockBytes(std::size_t points)
{
    return 12 * points + 16; // a multiple of 4, so the second block stays aligned in lent storage
}
} // namespace

SweepMemory::SweepMemory(std::size_t points) : first(BlockBytes(points)), second(BlockBytes(points)) {}

SweepMemory::SweepMemory(std::size_t points, std::span<std::byte> lent)
    : first(lent.data(), BlockBytes(points)), second(lent.data() + BlockBytes(points), BlockBytes(points))
{
    if (lent.size() < BytesFor(points)) {
        throw std::length_error("working memory too small");
    }
}

std::size_t SweepMemory::BytesFor(std::size_t points)
{
    return 2 * BlockBytes(points);
}

std::span<KeyIndex> SortBySweepDistance(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y,
                                        const SweepSeeds& seeds, SweepMemory& memory)
{
    const std::size_t n = x.size();
    KeyIndex* const items = memory.first.Place<KeyIndex>(0, n);
    KeyIndex* const spare = memory.second.Place<KeyIndex>(0, n);
    for (std::size_t i = 0; i < n; ++i) {
        items[i] = {SweepDistanceKey(x[i], y[i], seeds), static_cast<std::int32_t>(i)};
    }
    KeyIndex* const sorted = RadixSortByKey(items, spare, n);
    if (sorted != items) {
        swap(memory.first, memory.second);
    }
    return {sorted, n};
}

void SweepInOrder(std::span<const GridPoint> points, const SweepSeeds& seeds, SweepMemory& memory, SweepHull& out)
{
    Sweep sweep(points, seeds.cx, seeds.cy, memory.first);
    sweep.Run(out);
}

std::span<std::int32_t> InsertionOrder(const SweepSeeds& seeds, std::span<const KeyIndex> byDistance,
                                       SweepMemory& memory)
{
    std::int32_t* const order = memory.second.Place<std::int32_t>(0, byDistance.size());
    std::size_t k = 0;
    order[k++] = seeds.i0;
    order[k++] = seeds.i1;
    order[k++] = seeds.i2;
    for (const KeyIndex& item : byDistance) {
        const std::int32_t i = item.index;
        if (i != seeds.i0 && i != seeds.i1 && i != seeds.i2) {
            order[k++] = i;
        }
    }
    return {order, k};
}

std::span<GridPoint> PointsInOrder(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y,
                                   std::span<const std::int32_t> order, SweepMemory& memory)
{
    // After the order, at the next multiple of 8 bytes.
    const std::size_t offset = (order.size() * sizeof(std::int32_t) + 7) / 8 * 8;
    GridPoint* const points = memory.second.Place<GridPoint>(offset, order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t v = Ix(order[k]);
        points[k] = {static_cast<std::int32_t>(x[v]), static_cast<std::int32_t>(y[v])};
    }
    return {points, order.size()};
}

bool DelaunaySweepHull(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y, SweepHull& out)
{
    out = SweepHull{};
    const std::size_t n = x.size();
    SweepSeeds seeds;
    if (n < 3 || n > kMaxSweepPoints || !ChooseSweepSeeds(x, y, seeds)) {
        return false;
    }
    SweepMemory memory(n);
    const std::span<const std::int32_t> order = InsertionOrder(seeds, SortBySweepDistance(x, y, seeds, memory), memory);
    SweepInOrder(PointsInOrder(x, y, order, memory), seeds, memory, out);
    RenumberVertices(out.triangles, order);
    RenumberVertices(out.hull, order);
    return true;
}

void RenumberVertices(std::vector<std::int32_t>& vertices, std::span<const std::int32_t> order)
{
    for (std::int32_t& v : vertices) {
        v = order[Ix(v)];
    }
}

} // namespace TRN
