#pragma once
// Forcing ridge segments into a triangulation as edges, by flips only: a segment
// through a vertex is split there, the edges it ends as are remembered as
// constrained, and the Delaunay condition is restored everywhere else. No
// vertex is ever added. Works on the arrays of a Triangulation in place.
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "terranel/DelaunaySweepHull.hpp"
#include "terranel/FlatHash.hpp"

namespace TRN {

class ConstraintInserter {
public:
    // `vertexCount` vertices with the millimetre coordinates x and y (copied).
    ConstraintInserter(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y,
                       std::vector<std::int32_t>& triangles, std::vector<std::int32_t>& halfedges,
                       std::int32_t vertexCount);
    // The vertices `points`, read in place for the inserter's life. When the
    // triangulation is `delaunay` as given, RestoreDelaunay needs to look only
    // at the edges of the triangles the inserter has changed.
    ConstraintInserter(std::span<const GridPoint> points, std::vector<std::int32_t>& triangles,
                       std::vector<std::int32_t>& halfedges, bool delaunay);
    ConstraintInserter(const ConstraintInserter&) = delete;
    ConstraintInserter& operator=(const ConstraintInserter&) = delete;

    // Forces the segment a-b; true when every piece of it ended as a constrained edge.
    bool InsertConstraint(std::int32_t a, std::int32_t b);

    // Results of ConstraintStep.
    enum class StepResult : std::int32_t {
        Done = 0,
        Failed = 1,
        Split = 2, // `split` is a vertex inside the piece
    };

    StepResult ConstraintStep(std::int32_t a, std::int32_t b, std::int32_t& split);

    // Flip passes over all unconstrained inner edges until none flips (at most
    // 100 flipping passes). With tracked changes the passes visit, in the same
    // order, only the edges whose test can have changed; the flips are the same.
    void RestoreDelaunay();

    // The half-edges leaving v.
    void EdgesAroundVertex(std::int32_t v, std::vector<std::int32_t>& list) const;

    // The half-edge running from a to b, or -1.
    std::int32_t FindEdge(std::int32_t a, std::int32_t b) const;

    // The half-edge from a to b, else the one from b to a, else -1.
    std::int32_t FindEitherWay(std::int32_t a, std::int32_t b) const;

    // Replaces the diagonal shared by e's triangle and its twin's (the twin must exist).
    void FlipEdge(std::int32_t e);

    bool IsConstrainedEdge(std::int32_t a, std::int32_t b) const;

    // p lies strictly between a and b on the segment a-b.
    bool PointInsideSegment(std::int32_t a, std::int32_t b, std::int32_t p) const;

    // The edge keys of the forced edges.
    const KeySet& ConstrainedEdges() const { return constrainedEdges_; }

private:
    // An edge from v to w, seen last at half-edge `at` (where a search for it starts).
    struct Crossed {
        std::int32_t v;
        std::int32_t w;
        std::int32_t at;
    };
    // The steps of ConstraintStep, in turn; Done from the first two means go on.
    StepResult LeaveStart(std::int32_t a, std::int32_t b, std::int32_t& split, Crossed& first);
    StepResult CollectCrossings(std::int32_t a, std::int32_t b, const Crossed& first, std::int32_t& split,
                                std::deque<Crossed>& crossing) const;
    bool FlipCrossings(std::int32_t a, std::int32_t b, std::deque<Crossed>& crossing, std::vector<Crossed>& fresh);
    void RepairNewEdges(std::vector<Crossed>& fresh);

    std::int64_t Orient(std::int32_t a, std::int32_t b, std::int32_t c) const;
    int InCircleAt(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) const;
    // The half-edge from a to b, else the one from b to a (`reversed`), else -1;
    // `hint` is where the edge was seen last, checked first.
    std::int32_t FindEdgeNear(std::int32_t a, std::int32_t b, std::int32_t hint, bool& reversed) const;

    std::vector<GridPoint> ownPoints_; // the copy of the first constructor
    std::span<const GridPoint> pts_;
    std::vector<std::int32_t>& triangles_;
    std::vector<std::int32_t>& halfedges_;
    std::vector<std::int32_t> vertexEdge_;
    KeySet constrainedEdges_;
    std::vector<std::int32_t> scratch_;
    bool trackChanges_ = false;          // the triangulation was Delaunay at the start
    std::vector<std::int32_t> changed_;  // triangles flips have changed since, when tracked
    std::vector<std::uint32_t> touched_; // per triangle, the clock of the last flip that changed it
    std::uint32_t clock_ = 1;            // counts flips once touched_ is kept
    std::uint32_t epoch_ = 0;            // counts restarts of the clock
};

} // namespace TRN
