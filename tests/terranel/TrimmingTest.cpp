// Trimming of empty bays: the limits, the peeling of an L-shaped survey's bay,
// the edges and triangles that always stay, and the ring and area checks.
#include "TriangulationSupport.hpp"

#include <cmath>

#include "terranel/Triangulation.hpp"
#include "terranel/Trimming.hpp"

namespace {

using namespace TrnTest;
using TRN::MeshTriangulation;
using TRN::TrimEmptyBays;
using TRN::TrimOptions;

// A 20 x 20 grid of 1 m without its upper right 12 x 12 corner: the hull spans
// a bay of long, thin triangles.
std::vector<MeshPoint> LShape()
{
    std::vector<MeshPoint> pts;
    for (int j = 0; j < 20; ++j) {
        for (int i = 0; i < 20; ++i) {
            // Either condition is enough, so the two arms overlap in the lower left 8 x 8 block.
            // 256 of the 400 grid points remain, and (0, 0) is still the first.
            if (i <= 7 || j <= 7) {
                pts.push_back(At(i, j));
            }
        }
    }
    return pts;
}

// Holds both when the trim never starts and when it runs but finds nothing to cut. A caller that
// must tell the two apart also looks at r.maxEdge, which stays 0 in the first case.
void ExpectUntrimmed(const TRN::Triangulation& t, const TRN::TrimResult& r)
{
    EXPECT_FALSE(r.applied);
    // The comparison includes the starting vertex and the order, so an untrimmed result has to
    // hand back the hull as it is, not a rotated copy.
    EXPECT_EQ(r.ring, t.hull);
    EXPECT_EQ(r.kept.size(), t.triangles.size() / 3);
    EXPECT_EQ(std::count(r.kept.begin(), r.kept.end(), 1), static_cast<std::ptrdiff_t>(r.kept.size()));
    EXPECT_DOUBLE_EQ(r.areaAfter, r.areaBefore);
}

TEST(Trimming, LimitsFollowTheSpacing)
{
    TRN::Triangulation t;
    t.ok = true;
    // Two triangles of dummy vertices. The limits are read from the two lengths set in the loop,
    // so no real mesh is needed.
    t.triangles.assign(6, 0);
    // The automatic values fit the larger of 25 m and six spacings, capped by the longest outline
    // edge: s = 5 gives 30, but L = 20 brings it down to 20. The last two rows pin a strict
    // comparison: with s = 2 an outline edge of exactly 4 m is not enough, 4.001 m is.
    const struct {
        double s, L, autoEdge;
        bool applies;
    } cases[] = {
        {1.0, 40.0, 25.0, true}, {5.0, 20.0, 20.0, true},   {5.0, 100.0, 30.0, true},
        {2.0, 4.0, 4.0, false},  {2.0, 4.001, 4.001, true},
    };
    for (const auto& c : cases) {
        t.spacing = c.s;
        t.longestOutlineEdge = c.L;
        EXPECT_DOUBLE_EQ(TRN::MinTrimEdge(t), 2.0 * c.s);
        EXPECT_DOUBLE_EQ(TRN::MaxTrimEdge(t), c.L);
        EXPECT_DOUBLE_EQ(TRN::AutoTrimEdge(t), c.autoEdge);
        EXPECT_EQ(TRN::TrimApplies(t), c.applies);
    }
    // The lengths left by the last row would still allow a trim. A lone triangle rules it out.
    t.triangles.assign(3, 0);
    EXPECT_FALSE(TRN::TrimApplies(t));
}

TEST(Trimming, LimitsUsedByTheTrim)
{
    const TRN::Triangulation base = MeshTriangulation(SurveyOf(Grid(6, 6)));
    ASSERT_TRUE(base.ok);
    // A maxEdge of 0 asks for the automatic limit. A chosen one is raised to twice the spacing if
    // it is shorter, so 1 m at s = 2 becomes 4 m, and the angle is clamped to 0 to 30 degrees.
    const struct {
        const char* name;
        double s, L, maxEdge, minAngle, edgeUsed, angleUsed;
    } cases[] = {
        {"automatic, s 1 m", 1.0, 40.0, 0.0, 0.0, 25.0, 0.0},
        {"automatic, s 5 m", 5.0, 40.0, 0.0, 0.0, 30.0, 0.0},
        {"automatic, short outline", 5.0, 20.0, 0.0, 0.0, 20.0, 0.0},
        {"below twice the spacing", 2.0, 40.0, 1.0, 0.0, 4.0, 0.0},
        {"chosen", 1.0, 40.0, 12.5, 10.0, 12.5, 10.0},
        {"negative angle", 1.0, 40.0, 12.5, -5.0, 12.5, 0.0},
        {"angle above 30", 1.0, 40.0, 12.5, 45.0, 12.5, 30.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRN::Triangulation t = base;
        // Overwriting the statistics steers the limits while the mesh keeps its 1 m edges. The
        // trim therefore gets past its entry conditions and reports the limits it used, yet cuts
        // nothing.
        t.spacing = c.s;
        t.longestOutlineEdge = c.L;
        const TRN::TrimResult r = TrimEmptyBays(t, {true, c.maxEdge, c.minAngle});
        ExpectUntrimmed(t, r); // no outline edge of the grid is long enough
        EXPECT_DOUBLE_EQ(r.maxEdge, c.edgeUsed);
        EXPECT_DOUBLE_EQ(r.minAngle, c.angleUsed);
    }
}

TEST(Trimming, NothingRunsWithoutReason)
{
    const TRN::Triangulation bay = MeshTriangulation(SurveyOf(LShape()));
    const TRN::Triangulation single = MeshTriangulation(SurveyOf({At(0, 0), At(50, 0), At(0, 50)}));
    TRN::Triangulation broken = bay;
    broken.ok = false;
    // The bay would be peeled at 3 m, as the next test shows, so in the rows that use it the one
    // changed condition is what stops the trim.
    const struct {
        const char* name;
        const TRN::Triangulation* t;
        TrimOptions options;
    } cases[] = {
        {"trim off", &bay, {false, 3.0, 0.0}},
        {"not ok", &broken, {true, 3.0, 0.0}},
        {"one triangle", &single, {true, 3.0, 0.0}},
        {"short outline", &bay, {true, 3.0, 0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRN::Triangulation t = *c.t;
        if (std::string(c.name) == "short outline") {
            // Exactly twice the spacing, the boundary at which trimming does not yet apply.
            t.longestOutlineEdge = 2.0 * t.spacing;
        }
        const TRN::TrimResult r = TrimEmptyBays(t, c.options);
        ExpectUntrimmed(t, r);
        // Zero limits show that the trim returned before working any out, unlike a run that merely
        // found nothing to cut.
        EXPECT_EQ(r.maxEdge, 0.0);
        EXPECT_EQ(r.minAngle, 0.0);
    }
}

TEST(Trimming, PeelsTheBayOfAnLShapedSurvey)
{
    const TRN::Triangulation t = MeshTriangulation(SurveyOf(LShape()));
    ASSERT_TRUE(t.ok);
    EXPECT_DOUBLE_EQ(t.spacing, 1.0);
    EXPECT_NEAR(t.longestOutlineEdge, 12.0 * std::sqrt(2.0), 1e-9);

    const TRN::TrimResult r = TrimEmptyBays(t, {true, 3.0, 0.0});
    ASSERT_TRUE(r.applied);
    EXPECT_DOUBLE_EQ(r.maxEdge, 3.0);
    // The hull cuts the missing corner along (19, 7) to (7, 19), a triangle of 12 x 12 / 2 = 72
    // square metres, which leaves 361 - 72 = 289.
    EXPECT_DOUBLE_EQ(r.areaBefore, 19.0 * 19.0 - 72.0);
    // The L itself covers 361 - 144 = 217 square metres. Going below that would mean the survey's
    // own cells were cut; the upper bound allows less than 4 square metres of bay to remain.
    EXPECT_GE(r.areaAfter, 19.0 * 19.0 - 144.0);
    EXPECT_LT(r.areaAfter, 19.0 * 19.0 - 140.0);
    EXPECT_DOUBLE_EQ(r.areaAfter, TRN::OutlineArea(t, r.ring));
    EXPECT_TRUE(TRN::IsSimpleRing(t, r.ring)); // also: no straight-line vertex left
    // Every outline edge of the kept triangles is within the limit.
    for (std::size_t e = 0; e < t.triangles.size(); ++e) {
        const std::int32_t twin = t.halfedges[e];
        // An edge lies on the new outline if it had no twin to begin with or if the triangle
        // across it was removed. Half-edge e belongs to triangle e / 3.
        if (r.kept[e / 3] == 1 && (twin < 0 || r.kept[Ix(twin) / 3] == 0)) {
            EXPECT_LE(
                TRN::EdgeLength(t, t.triangles[e], t.triangles[Ix(TRN::NextHalfedge(static_cast<std::int32_t>(e)))]),
                3.0);
        }
    }
    // The automatic limit (25 m) leaves this bay alone: its longest edge is 17 m.
    ExpectUntrimmed(t, TrimEmptyBays(t, {true, 0.0, 0.0}));
}

TEST(Trimming, TheAngleRuleGoesOnDownToTwiceTheSpacing)
{
    const TRN::Triangulation t = MeshTriangulation(SurveyOf(LShape()));
    const TRN::TrimResult plain = TrimEmptyBays(t, {true, 10.0, 0.0});
    // Same edge limit, but with the angle rule on, sharp triangles may also go while their outline
    // edge is between 2 m and 10 m long.
    const TRN::TrimResult sharp = TrimEmptyBays(t, {true, 10.0, 30.0});
    ASSERT_TRUE(plain.applied);
    ASSERT_TRUE(sharp.applied);
    EXPECT_LT(sharp.areaAfter, plain.areaAfter);
    EXPECT_TRUE(TRN::IsSimpleRing(t, sharp.ring));
    // Every triangle the angle rule removed beyond the edge rule was sharper than 30°.
    for (std::size_t k = 0; k < sharp.kept.size(); ++k) {
        // Both trims ran on the same triangulation, so index k means the same triangle in both
        // results.
        if (plain.kept[k] == 1 && sharp.kept[k] == 0) {
            EXPECT_LT(TRN::MinTriangleAngle(t, static_cast<std::int32_t>(k)), 30.0);
        }
    }
}

TEST(Trimming, LinesRidgesAndCrossedTrianglesStay)
{
    // The ends of the bay's long hull edge, the one outline edge over 3 m. Peeling has to start
    // there, so holding this edge keeps the whole bay.
    const std::vector<MeshPoint> bayEdge = {At(19, 7), At(7, 19)};
    TRN::PreparedSurvey withLine = SurveyOf(LShape());
    withLine.lineRuns = {bayEdge};
    const TRN::Triangulation lined = MeshTriangulation(withLine);
    // Ridge points are numbered before single points, so the vertices differ from those of the
    // lined mesh. Each result is therefore compared with its own hull.
    const TRN::Triangulation ridged = MeshTriangulation(SurveyOf(LShape(), {bayEdge}));
    for (const TRN::Triangulation* t : {&lined, &ridged}) {
        ASSERT_TRUE(t->ok);
        ExpectUntrimmed(*t, TrimEmptyBays(*t, {true, 3.0, 0.0}));
    }

    TRN::Triangulation crossed = MeshTriangulation(SurveyOf(LShape()));
    for (std::size_t e = 0; e < crossed.halfedges.size(); ++e) {
        // Without a line or ridge, marking the triangle behind the long outline edge as crossed
        // must by itself stop the peeling.
        if (crossed.halfedges[e] < 0 &&
            TRN::EdgeLength(crossed, crossed.triangles[e],
                            crossed.triangles[Ix(TRN::NextHalfedge(static_cast<std::int32_t>(e)))]) > 3.0) {
            crossed.crossesConstraint[e / 3] = 1;
        }
    }
    ExpectUntrimmed(crossed, TrimEmptyBays(crossed, {true, 3.0, 0.0}));
}

TEST(Trimming, AVertexOnTheOutlineIsNeverCutTowards)
{
    // A point inside a triangle: three triangles, all with the inner point
    // opposite their outline edge. Cutting the longest exposes that point, so
    // the other two stay though their outline edges are longer than the limit.
    TRN::Triangulation t = MeshTriangulation(SurveyOf({At(0, 0), At(20, 0), At(10, 10), At(10, 2)}));
    ASSERT_TRUE(t.ok);
    ASSERT_EQ(t.triangles.size(), 9u);
    // The measured spacing is about 14.1 m, and twice that exceeds the 20 m outline edge, so no
    // trim would apply. With 1 m the 2 m limit is used as given.
    t.spacing = 1.0;
    const TRN::TrimResult r = TrimEmptyBays(t, {true, 2.0, 0.0});
    ASSERT_TRUE(r.applied);
    EXPECT_EQ(std::count(r.kept.begin(), r.kept.end(), 1), 2);
    // The cut replaces edge 0-1 by 0-3 and 3-1. It removes 20 x 2 / 2 = 20 of the 100 square
    // metres.
    EXPECT_EQ(FromZero(r.ring), (std::vector<std::int32_t>{0, 3, 1, 2}));
    EXPECT_DOUBLE_EQ(r.areaBefore, 100.0);
    EXPECT_DOUBLE_EQ(r.areaAfter, 80.0);
    EXPECT_TRUE(TRN::IsSimpleRing(t, r.ring));
}

TEST(Trimming, RingChecks)
{
    const TRN::Triangulation t = MeshTriangulation(SurveyOf(Grid(5, 5)));
    ASSERT_TRUE(t.ok);
    // Vertex numbers run row by row, so vertex v is at (v % 5, v / 5): 4 is (4, 0), 24 is (4, 4)
    // and 20 is (0, 4). In the touching case vertex 2, at (2, 0), lies in the middle of edge 0-4.
    const struct {
        const char* name;
        std::vector<std::int32_t> ring;
        bool simple;
    } cases[] = {
        {"square", {0, 4, 24, 20}, true},
        {"pentagon", {0, 4, 24, 22, 10}, true},
        {"two vertices", {0, 4}, false},
        {"repeated vertex", {0, 4, 24, 4}, false},
        {"clockwise", {0, 20, 24, 4}, false},
        {"three in a line", {0, 2, 4, 24, 20}, false},
        {"an edge touching another", {0, 4, 24, 18, 2, 20}, false},
        {"crossing edges", {0, 24, 4, 20}, false},
        {"vertex out of range", {0, 4, 99}, false},
        {"negative vertex", {0, 4, -1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TRN::IsSimpleRing(t, c.ring), c.simple);
    }
    EXPECT_DOUBLE_EQ(TRN::OutlineArea(t, {0, 4, 24, 20}), 16.0);
    // The area is signed: the same square walked clockwise comes out negative.
    EXPECT_DOUBLE_EQ(TRN::OutlineArea(t, {0, 20, 24, 4}), -16.0);
    EXPECT_DOUBLE_EQ(TRN::OutlineArea(t, {}), 0.0);
    EXPECT_DOUBLE_EQ(TRN::EdgeLength(t, 0, 24), std::sqrt(32.0));
    for (std::size_t k = 0; k < t.triangles.size() / 3; ++k) {
        // Each unit cell is split along a diagonal into two right triangles with angles of 45, 45
        // and 90 degrees, whichever diagonal was chosen.
        EXPECT_NEAR(TRN::MinTriangleAngle(t, static_cast<std::int32_t>(k)), 45.0, 1e-9);
    }
}

} // namespace
