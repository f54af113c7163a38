#include "terranel/ConstraintInserter.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <deque>
#include <utility>

#include "platform/Memory.hpp"
#include "terranel/Triangulation.hpp"

namespace TRN {

namespace {

constexpr int kMaxPieces = 100000;
constexpr int kRepairPasses = 64;
constexpr int kRestorePasses = 100;

// Calls visit(e) for the half-edges leaving v, first turning one way from
// vertexEdge[v] and, when the outline stops that turn, the other way; stops early
// when visit returns true or after more than `limit` edges. True when stopped by visit.
template <class Visit>
bool VisitEdgesAround(const std::vector<std::int32_t>& halfedges, std::int32_t e0, std::size_t limit, Visit visit)
{
    if (e0 < 0) {
        return false;
    }
    std::size_t seen = 0;
    std::int32_t e = e0;
    for (;;) {
        if (visit(e)) {
            return true;
        }
        if (++seen > limit) {
            return false;
        }
        e = halfedges[Ix(PrevHalfedge(e))];
        if (e == e0) {
            return false;
        }
        if (e < 0) {
            break;
        }
    }
    for (std::int32_t c = halfedges[Ix(e0)]; c >= 0; c = halfedges[Ix(c)]) {
        c = NextHalfedge(c);
        if (visit(c)) {
            return true;
        }
        if (++seen > limit) {
            return false;
        }
    }
    return false;
}

// The half-edges leaving a vertex one at a time, in the order VisitEdgesAround
// gives them; -1 once all are given (or more than there are half-edges).
class FanWalk {
public:
    FanWalk(const std::vector<std::int32_t>& halfedges, std::int32_t e0)
        : halfedges_(halfedges), e0_(e0), next_(e0), limit_(halfedges.size())
    {}

    std::int32_t Step()
    {
        if (next_ < 0 || seen_ > limit_) {
            return -1;
        }
        const std::int32_t e = next_;
        ++seen_;
        if (!back_) {
            // Turning from e0 until it comes round, or the other way from e0
            // when the outline stops the turn.
            const std::int32_t turned = halfedges_[Ix(PrevHalfedge(e))];
            if (turned == e0_) {
                next_ = -1;
            } else if (turned >= 0) {
                next_ = turned;
            } else {
                back_ = true;
                next_ = BackFrom(e0_);
            }
        } else {
            next_ = BackFrom(e);
        }
        return e;
    }

private:
    std::int32_t BackFrom(std::int32_t e) const
    {
        const std::int32_t c = halfedges_[Ix(e)];
        return c < 0 ? -1 : NextHalfedge(c);
    }

    const std::vector<std::int32_t>& halfedges_;
    std::int32_t e0_;
    std::int32_t next_;
    std::size_t limit_;
    std::size_t seen_ = 0;
    bool back_ = false;
};

} // namespace

ConstraintInserter::ConstraintInserter(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y,
                                       std::vector<std::int32_t>& triangles, std::vector<std::int32_t>& halfedges,
                                       std::int32_t vertexCount)
    : triangles_(triangles), halfedges_(halfedges), vertexEdge_(Ix(vertexCount < 0 ? 0 : vertexCount), -1)
{
    ownPoints_.reserve(x.size());
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        ownPoints_.push_back({static_cast<std::int32_t>(x[i]), static_cast<std::int32_t>(y[i])});
    }
    pts_ = ownPoints_;
    for (std::size_t e = 0; e < triangles_.size(); ++e) {
        vertexEdge_[Ix(triangles_[e])] = static_cast<std::int32_t>(e);
    }
}

ConstraintInserter::ConstraintInserter(std::span<const GridPoint> points, std::vector<std::int32_t>& triangles,
                                       std::vector<std::int32_t>& halfedges, bool delaunay)
    : pts_(points), triangles_(triangles), halfedges_(halfedges), trackChanges_(delaunay)
{
    // The per-vertex and per-triangle lists are as long as the survey: their
    // pages are taken at once rather than a fault at each first touch.
    Platform::ReserveLarge(vertexEdge_, points.size());
    vertexEdge_.assign(points.size(), -1);
    for (std::size_t e = 0; e < triangles_.size(); ++e) {
        vertexEdge_[Ix(triangles_[e])] = static_cast<std::int32_t>(e);
    }
}

std::int64_t ConstraintInserter::Orient(std::int32_t a, std::int32_t b, std::int32_t c) const
{
    const GridPoint& p = pts_[Ix(a)];
    const GridPoint& q = pts_[Ix(b)];
    const GridPoint& r = pts_[Ix(c)];
    return TRN::Orient(p.x, p.y, q.x, q.y, r.x, r.y);
}

int ConstraintInserter::InCircleAt(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) const
{
    const GridPoint& p = pts_[Ix(a)];
    const GridPoint& q = pts_[Ix(b)];
    const GridPoint& r = pts_[Ix(c)];
    const GridPoint& s = pts_[Ix(d)];
    return InCircle(p.x, p.y, q.x, q.y, r.x, r.y, s.x, s.y);
}

bool ConstraintInserter::PointInsideSegment(std::int32_t a, std::int32_t b, std::int32_t p) const
{
    const GridPoint& pa = pts_[Ix(a)];
    const std::int64_t bx = std::int64_t{pts_[Ix(b)].x} - pa.x;
    const std::int64_t by = std::int64_t{pts_[Ix(b)].y} - pa.y;
    const std::int64_t px = std::int64_t{pts_[Ix(p)].x} - pa.x;
    const std::int64_t py = std::int64_t{pts_[Ix(p)].y} - pa.y;
    return bx * py == px * by && bx * px + by * py > 0 && px * px + py * py < bx * bx + by * by;
}

void ConstraintInserter::EdgesAroundVertex(std::int32_t v, std::vector<std::int32_t>& list) const
{
    list.clear();
    VisitEdgesAround(halfedges_, vertexEdge_[Ix(v)], halfedges_.size(), [&list](std::int32_t e) {
        list.push_back(e);
        return false;
    });
}

std::int32_t ConstraintInserter::FindEdge(std::int32_t a, std::int32_t b) const
{
    // In a triangulation the half-edge from a to b is unique, and both the
    // half-edges leaving a and those leaving b reach it: it leaves a, and the
    // half-edge after it leaves b. The two fans are walked in turns, so the
    // cost is set by the vertex with fewer edges; either fan seen whole
    // without it means there is none.
    FanWalk around(halfedges_, vertexEdge_[Ix(a)]);
    FanWalk far(halfedges_, vertexEdge_[Ix(b)]);
    for (;;) {
        const std::int32_t e = around.Step();
        if (e < 0) {
            return -1;
        }
        if (triangles_[Ix(NextHalfedge(e))] == b) {
            return e;
        }
        const std::int32_t f = far.Step();
        if (f < 0) {
            return -1;
        }
        const std::int32_t g = PrevHalfedge(f);
        if (triangles_[Ix(g)] == a) {
            return g;
        }
    }
}

std::int32_t ConstraintInserter::FindEitherWay(std::int32_t a, std::int32_t b) const
{
    bool reversed = false;
    return FindEdgeNear(a, b, -1, reversed);
}

std::int32_t ConstraintInserter::FindEdgeNear(std::int32_t a, std::int32_t b, std::int32_t hint, bool& reversed) const
{
    // A half-edge that joins the two vertices is the one a search around them
    // would find: in a triangulation there is one half-edge from a to b. The
    // edge is looked for where it was last seen, then in the triangles next to
    // that one (a flip of a neighbouring quadrilateral moves its sides there),
    // and only then around its vertices.
    reversed = false;
    const auto at = [this, a, b, &reversed](std::int32_t h, std::int32_t& found) {
        const std::int32_t from = triangles_[Ix(h)];
        const std::int32_t to = triangles_[Ix(NextHalfedge(h))];
        if (from == a && to == b) {
            found = h;
            return true;
        }
        if (from == b && to == a) {
            const std::int32_t twin = halfedges_[Ix(h)];
            reversed = twin < 0;
            found = twin < 0 ? h : twin;
            return true;
        }
        return false;
    };
    if (hint >= 0 && Ix(hint) < triangles_.size()) {
        std::int32_t found = -1;
        const std::int32_t first = hint - hint % 3;
        for (std::int32_t k = 0; k < 3; ++k) {
            if (at(first + k, found)) {
                return found;
            }
        }
        for (std::int32_t k = 0; k < 3; ++k) {
            const std::int32_t twin = halfedges_[Ix(first + k)];
            if (twin < 0) {
                continue;
            }
            const std::int32_t near = twin - twin % 3;
            for (std::int32_t j = 0; j < 3; ++j) {
                if (near + j != twin && at(near + j, found)) {
                    return found;
                }
            }
        }
    }
    std::int32_t e = FindEdge(a, b);
    if (e < 0) {
        e = FindEdge(b, a);
        reversed = e >= 0;
    }
    return e;
}

bool ConstraintInserter::IsConstrainedEdge(std::int32_t a, std::int32_t b) const
{
    return constrainedEdges_.Contains(EdgeKey(a, b));
}

void ConstraintInserter::FlipEdge(std::int32_t e)
{
    const std::int32_t f = halfedges_[Ix(e)];
    const std::int32_t en = NextHalfedge(e);
    const std::int32_t ep = PrevHalfedge(e);
    const std::int32_t fn = NextHalfedge(f);
    const std::int32_t fp = PrevHalfedge(f);
    const std::int32_t p = triangles_[Ix(e)];
    const std::int32_t q = triangles_[Ix(en)];
    const std::int32_t r = triangles_[Ix(ep)];
    const std::int32_t s = triangles_[Ix(fp)];
    const std::int32_t twinEp = halfedges_[Ix(ep)];
    const std::int32_t twinEn = halfedges_[Ix(en)];
    const std::int32_t twinFp = halfedges_[Ix(fp)];
    const std::int32_t twinFn = halfedges_[Ix(fn)];

    triangles_[Ix(e)] = s;
    triangles_[Ix(en)] = r;
    triangles_[Ix(ep)] = p;
    triangles_[Ix(f)] = r;
    triangles_[Ix(fn)] = s;
    triangles_[Ix(fp)] = q;

    const auto link = [this](std::int32_t a, std::int32_t b) {
        halfedges_[Ix(a)] = b;
        if (b >= 0) {
            halfedges_[Ix(b)] = a;
        }
    };
    link(en, twinEp);
    link(ep, twinFn);
    link(fn, twinFp);
    link(fp, twinEn);

    vertexEdge_[Ix(p)] = ep;
    vertexEdge_[Ix(q)] = fp;
    vertexEdge_[Ix(r)] = en;
    vertexEdge_[Ix(s)] = fn;
    if (!touched_.empty()) {
        if (clock_ == 0xfffffffeu) {
            // The clock would reach the forced mark: stamps restart, and
            // marks from before no longer count.
            std::fill(touched_.begin(), touched_.end(), 0u);
            clock_ = 1;
            ++epoch_;
        }
        ++clock_;
        touched_[Ix(e) / 3] = clock_;
        touched_[Ix(f) / 3] = clock_;
    }
    if (trackChanges_) {
        changed_.push_back(e / 3);
        changed_.push_back(f / 3);
    }
}

bool ConstraintInserter::InsertConstraint(std::int32_t a, std::int32_t b)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> stack{{a, b}};
    bool ok = true;
    int steps = 0;
    while (!stack.empty()) {
        if (++steps >= kMaxPieces) {
            break;
        }
        const auto [s, t] = stack.back();
        stack.pop_back();
        if (s == t) {
            continue;
        }
        std::int32_t split = -1;
        const StepResult step = ConstraintStep(s, t, split);
        if (step == StepResult::Failed) {
            ok = false;
        } else if (step == StepResult::Split) {
            stack.emplace_back(split, t);
            stack.emplace_back(s, split);
        }
    }
    return ok && stack.empty();
}

ConstraintInserter::StepResult ConstraintInserter::ConstraintStep(std::int32_t a, std::int32_t b, std::int32_t& split)
{
    if (FindEitherWay(a, b) >= 0) {
        constrainedEdges_.Insert(EdgeKey(a, b));
        return StepResult::Done;
    }
    Crossed first{};
    StepResult step = LeaveStart(a, b, split, first);
    if (step != StepResult::Done) {
        return step;
    }
    std::deque<Crossed> crossing;
    step = CollectCrossings(a, b, first, split, crossing);
    if (step != StepResult::Done) {
        return step;
    }
    std::vector<Crossed> fresh;
    if (!FlipCrossings(a, b, crossing, fresh)) {
        return StepResult::Failed;
    }
    constrainedEdges_.Insert(EdgeKey(a, b));
    RepairNewEdges(fresh);
    return StepResult::Done;
}

ConstraintInserter::StepResult ConstraintInserter::LeaveStart(std::int32_t a, std::int32_t b, std::int32_t& split,
                                                              Crossed& first)
{
    // The triangle around a through which the segment leaves it, or a vertex
    // of a triangle around a that lies inside the segment.
    EdgesAroundVertex(a, scratch_);
    for (std::int32_t e : scratch_) {
        const std::int32_t r = triangles_[Ix(NextHalfedge(e))];
        const std::int32_t l = triangles_[Ix(PrevHalfedge(e))];
        if (PointInsideSegment(a, b, r)) {
            split = r;
            return StepResult::Split;
        }
        if (PointInsideSegment(a, b, l)) {
            split = l;
            return StepResult::Split;
        }
        if (Orient(a, b, r) < 0 && Orient(a, b, l) > 0) {
            first = {r, l, NextHalfedge(e)};
            return StepResult::Done;
        }
    }
    return StepResult::Failed;
}

ConstraintInserter::StepResult ConstraintInserter::CollectCrossings(std::int32_t a, std::int32_t b,
                                                                    const Crossed& first, std::int32_t& split,
                                                                    std::deque<Crossed>& crossing) const
{
    // Walk from a towards b, collecting the edges the segment crosses, each
    // from its vertex right of a->b to the one left of it, with the half-edge
    // it was last seen at.
    std::int32_t right = first.v;
    std::int32_t left = first.w;
    std::int32_t f = first.at;
    const std::size_t halfedgeCount = halfedges_.size();
    for (;;) {
        if (IsConstrainedEdge(right, left)) {
            return StepResult::Failed;
        }
        crossing.push_back({right, left, f});
        const std::int32_t t = halfedges_[Ix(f)];
        if (t < 0 || crossing.size() > halfedgeCount) {
            return StepResult::Failed;
        }
        const std::int32_t h = triangles_[Ix(PrevHalfedge(t))];
        if (h == b) {
            return StepResult::Done;
        }
        if (PointInsideSegment(a, b, h)) {
            split = h;
            return StepResult::Split;
        }
        if (Orient(a, b, h) <= 0) {
            right = h;
            f = PrevHalfedge(t);
        } else {
            left = h;
            f = NextHalfedge(t);
        }
    }
}

bool ConstraintInserter::FlipCrossings(std::int32_t a, std::int32_t b, std::deque<Crossed>& crossing,
                                       std::vector<Crossed>& fresh)
{
    // Flip the crossed edges away; the new diagonals that no longer cross
    // the segment go to `fresh`.
    const auto count = static_cast<std::int64_t>(crossing.size());
    const std::int64_t limit = 16 * (count * count + 4);
    std::int64_t iterations = 0;
    while (!crossing.empty()) {
        if (++iterations > limit) {
            return false;
        }
        auto [v, w, at] = crossing.front();
        crossing.pop_front();
        bool reversed = false;
        const std::int32_t c = FindEdgeNear(v, w, at, reversed);
        if (c < 0) {
            return false;
        }
        if (reversed) {
            std::swap(v, w);
        }
        const std::int32_t d = halfedges_[Ix(c)];
        if (d < 0) {
            return false;
        }
        const std::int32_t p = triangles_[Ix(PrevHalfedge(c))];
        const std::int32_t q = triangles_[Ix(PrevHalfedge(d))];
        if (Orient(p, v, q) <= 0 || Orient(q, w, p) <= 0) {
            crossing.push_back({v, w, c}); // not strictly convex yet
            continue;
        }
        FlipEdge(c); // the new diagonal runs from p to q at d
        if (p == a || p == b || q == a || q == b) {
            fresh.push_back({p, q, d});
            continue;
        }
        const std::int64_t op = Orient(a, b, p);
        const std::int64_t oq = Orient(a, b, q);
        if (op != 0 && oq != 0 && (op < 0) != (oq < 0)) {
            crossing.push_back({p, q, d});
        } else {
            fresh.push_back({p, q, d});
        }
    }
    return true;
}

void ConstraintInserter::RepairNewEdges(std::vector<Crossed>& fresh)
{
    // Local repair of the new edges. An edge's test reads only its two
    // triangles, so an entry that passed stays passed until a flip changes one
    // of them (flips stamp the triangles they change), and a forced one stays
    // forced. Such entries are not tested again: the flips are the same as
    // when every entry is tested in every pass.
    if (touched_.empty()) {
        Platform::ReserveLarge(touched_, triangles_.size() / 3);
        touched_.assign(triangles_.size() / 3, 0);
    }
    constexpr std::uint32_t kUnsettled = 0;
    constexpr std::uint32_t kForced = 0xffffffffu;
    struct Settled {
        std::uint32_t clock;
        std::uint32_t epoch;
    };
    std::vector<Settled> settled(fresh.size(), Settled{kUnsettled, 0});
    const auto unchangedSince = [this](std::int32_t e, const Settled& mark) {
        if (mark.clock == kForced) {
            return true;
        }
        if (mark.clock == kUnsettled || mark.epoch != epoch_ || touched_[Ix(e) / 3] > mark.clock) {
            return false;
        }
        const std::int32_t twin = halfedges_[Ix(e)];
        return twin < 0 || touched_[Ix(twin) / 3] <= mark.clock;
    };
    for (int pass = 0; pass < kRepairPasses; ++pass) {
        bool flipped = false;
        for (std::size_t k = 0; k < fresh.size(); ++k) {
            Crossed& entry = fresh[k];
            if (unchangedSince(entry.at, settled[k])) {
                continue;
            }
            if (IsConstrainedEdge(entry.v, entry.w)) {
                settled[k] = {kForced, epoch_}; // nothing is forced during the repair
                continue;
            }
            bool reversed = false;
            const std::int32_t u = FindEdgeNear(entry.v, entry.w, entry.at, reversed);
            if (u < 0) {
                settled[k] = {kUnsettled, 0};
                continue;
            }
            entry.at = u;
            settled[k] = {clock_, epoch_};
            const std::int32_t twin = halfedges_[Ix(u)];
            if (twin < 0) {
                continue;
            }
            const std::int32_t far1 = triangles_[Ix(PrevHalfedge(u))];
            const std::int32_t far2 = triangles_[Ix(PrevHalfedge(twin))];
            if (InCircleAt(triangles_[Ix(u)], triangles_[Ix(NextHalfedge(u))], far1, far2) > 0) {
                FlipEdge(u); // the new diagonal runs from far2 to far1 at u
                entry = {far1, far2, u};
                settled[k] = {kUnsettled, 0};
                flipped = true;
            }
        }
        if (!flipped) {
            break;
        }
    }
}

void ConstraintInserter::RestoreDelaunay()
{
    Release(touched_); // only the local repair reads the stamps
    const auto count = static_cast<std::int32_t>(halfedges_.size());
    // One edge of a pass: flips it when it is an unconstrained inner edge
    // (seen from its lower half-edge) that fails the in-circle test.
    const auto visit = [this](std::int32_t e) {
        const std::int32_t twin = halfedges_[Ix(e)];
        if (twin < e) {
            return false;
        }
        const std::int32_t u = triangles_[Ix(e)];
        const std::int32_t v = triangles_[Ix(NextHalfedge(e))];
        if (InCircleAt(u, v, triangles_[Ix(PrevHalfedge(e))], triangles_[Ix(PrevHalfedge(twin))]) > 0 &&
            !IsConstrainedEdge(u, v)) {
            FlipEdge(e);
            return true;
        }
        return false;
    };
    if (!trackChanges_) {
        for (int pass = 0; pass < kRestorePasses; ++pass) {
            bool flipped = false;
            for (std::int32_t e = 0; e < count; ++e) {
                flipped = visit(e) || flipped;
            }
            if (!flipped) {
                break;
            }
        }
        return;
    }

    // An edge's test reads only its two triangles, and every edge of a
    // triangle no flip has changed passes it (the triangulation was Delaunay).
    // So a pass needs only the edges of the triangles changed since their last
    // test: changed before this pass's position, they wait for the next pass;
    // changed behind it, they come up later in this one. The edges due are
    // bits, by lower half-edge, read in ascending order.
    trackChanges_ = false;
    const std::size_t words = (Ix(count) + 63) / 64;
    std::vector<std::uint64_t> now(words, 0);
    std::vector<std::uint64_t> next(words, 0);
    const auto mark = [](std::vector<std::uint64_t>& bits, std::int32_t e) {
        bits[Ix(e) / 64] |= std::uint64_t{1} << (Ix(e) % 64);
    };
    const auto edgesOf = [this](std::int32_t tri, auto&& add) {
        for (std::int32_t h = 3 * tri; h < 3 * tri + 3; ++h) {
            const std::int32_t twin = halfedges_[Ix(h)];
            if (twin >= 0) {
                add(h < twin ? h : twin);
            }
        }
    };
    bool due = false;
    for (const std::int32_t tri : changed_) {
        edgesOf(tri, [&](std::int32_t e) { mark(next, e); });
        due = true;
    }
    Release(changed_);
    for (int pass = 0; pass < kRestorePasses && due; ++pass) {
        now.swap(next);
        std::fill(next.begin(), next.end(), std::uint64_t{0});
        bool flipped = false;
        for (std::size_t w = 0; w < words; ++w) {
            while (now[w] != 0) {
                const auto e = static_cast<std::int32_t>(64 * w + static_cast<std::size_t>(std::countr_zero(now[w])));
                now[w] &= now[w] - 1;
                if (!visit(e)) {
                    continue;
                }
                flipped = true;
                const auto add = [&](std::int32_t c) { mark(c > e ? now : next, c); };
                edgesOf(e / 3, add);
                edgesOf(halfedges_[Ix(e)] / 3, add);
            }
        }
        due = flipped;
    }
}

} // namespace TRN
