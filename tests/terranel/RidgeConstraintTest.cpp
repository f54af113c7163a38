// Ridge lines forced into the triangulation: segments along edges only marked,
// segments through vertices split, segments across forced edges fail and
// protect the triangles they cross, and the crossing marks switch to
// "everything" above their limit. Against CGAL's constrained Delaunay
// triangulation: tests/terranel-cgal/.
#include "RidgeGoldenSurveys.hpp"
#include "TriangulationSupport.hpp"

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "terranel/ConstraintInserter.hpp"
#include "terranel/DelaunaySweepHull.hpp"
#include "terranel/Triangulation.hpp"

namespace {

using namespace TrnTest;
using TRN::MeshTriangulation;

TEST(RidgeConstraints, ASegmentThatIsAnEdgeIsOnlyMarked)
{
    const auto grid = Grid(4, 4);
    for (const auto& line : {std::vector<MeshPoint>{At(0, 0), At(1, 0)}, std::vector<MeshPoint>{At(2, 2), At(1, 2)}}) {
        // The same points in the same order, without the ridge.
        std::vector<MeshPoint> same = line;
        same.insert(same.end(), grid.begin(), grid.end());
        const TRN::Triangulation plain = MeshTriangulation(SurveyOf(same));
        const TRN::Triangulation t = MeshTriangulation(SurveyOf(grid, {line}));
        ASSERT_TRUE(t.ok);
        EXPECT_EQ(t.ridgeSegments, 1);
        EXPECT_EQ(t.failedSegments, 0);
        EXPECT_TRUE(Marked(t, t.constrained, 0, 1));
        EXPECT_EQ(std::count(t.constrained.begin(), t.constrained.end(), 1), line[0].y == 0 ? 1 : 2);
        EXPECT_EQ(t.triangles, plain.triangles);
        EXPECT_EQ(t.halfedges, plain.halfedges);
    }
}

TEST(RidgeConstraints, ASegmentThroughVerticesSplitsThere)
{
    const std::vector<MeshPoint> ridge = {At(0, 0), At(3, 3)};
    const TRN::Triangulation t = MeshTriangulation(SurveyOf(Grid(4, 4), {ridge}));
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.ridgeSegments, 1);
    EXPECT_EQ(t.failedSegments, 0);
    const auto v = VerticesOf(t, {At(0, 0), At(1, 1), At(2, 2), At(3, 3)});
    for (std::size_t k = 1; k < v.size(); ++k) {
        EXPECT_TRUE(Marked(t, t.constrained, v[k - 1], v[k]));
    }
    EXPECT_FALSE(HasEdge(t, v[0], v[3]));
    EXPECT_TRUE(WellFormed(t));
}

TEST(RidgeConstraints, SegmentsOfferedTwiceOrOnOnePositionCountOnce)
{
    const MeshPoint a = At(0, 0);
    const MeshPoint b = At(3, 2);
    const struct {
        const char* name;
        std::vector<std::vector<MeshPoint>> lines;
        std::int32_t segments;
    } cases[] = {
        {"twice", {{a, b}, {a, b}}, 1},
        {"reversed", {{a, b}, {b, a}}, 1},
        {"back and forth in one line", {{a, b, a}}, 1},
        {"one position", {{b, b}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TRN::Triangulation t = MeshTriangulation(SurveyOf(Grid(4, 4), c.lines));
        ASSERT_TRUE(t.ok);
        EXPECT_EQ(t.ridgeSegments, c.segments);
        EXPECT_EQ(t.failedSegments, 0);
    }
}

TEST(RidgeConstraints, ACrossingSegmentFailsAndTheEarlierOneStays)
{
    const MeshPoint p = At(1.5, 0.2);
    const MeshPoint q = At(1.5, 3.8);
    const MeshPoint r = At(1, 1);
    const MeshPoint s = At(2, 2);
    const TRN::Triangulation t = MeshTriangulation(SurveyOf(Grid(4, 5), {{p, q}, {r, s}}));
    ASSERT_TRUE(t.ok);
    EXPECT_TRUE(WellFormed(t));
    EXPECT_EQ(t.ridgeSegments, 2);
    EXPECT_EQ(t.failedSegments, 1);
    const auto v = VerticesOf(t, {p, q, r, s});
    EXPECT_TRUE(Marked(t, t.constrained, v[0], v[1]));
    EXPECT_FALSE(HasEdge(t, v[2], v[3]));
    // The triangles r-s passes through are marked, and only those.
    std::size_t marked = 0;
    for (std::size_t k = 0; k < t.crossesConstraint.size(); ++k) {
        if (t.crossesConstraint[k] == 0) {
            continue;
        }
        ++marked;
        std::int32_t left = 0;
        std::int32_t right = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            const std::int64_t o = TRN::Orient(t.x, t.y, v[2], v[3], t.triangles[3 * k + j]);
            left += o > 0 ? 1 : 0;
            right += o < 0 ? 1 : 0;
        }
        EXPECT_TRUE(left > 0 && right > 0) << "triangle " << k;
    }
    EXPECT_GE(marked, 2u);
    EXPECT_LT(marked, t.crossesConstraint.size());
}

// A failed segment along a grid row: the pieces before the blocking ridge stay
// forced, the row's edges get the line mark on both halves, and only the two
// triangles at the blocking ridge count as crossed.
TEST(RidgeConstraints, AFailedSegmentAlongEdgesMarksThemAsLines)
{
    const MeshPoint p = At(10.5, 29.5);
    const MeshPoint q = At(10.5, 30.5);
    const TRN::Triangulation t = MeshTriangulation(SurveyOf(Grid(16, 40), {{p, q}, {At(8, 30), At(13, 30)}}));
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.failedSegments, 1);
    const auto v = VerticesOf(t, {p, q, At(8, 30), At(9, 30), At(10, 30), At(11, 30), At(12, 30), At(13, 30)});
    EXPECT_TRUE(Marked(t, t.constrained, v[0], v[1]));
    EXPECT_TRUE(Marked(t, t.constrained, v[2], v[3]));
    EXPECT_TRUE(Marked(t, t.constrained, v[3], v[4]));
    EXPECT_FALSE(Marked(t, t.constrained, v[5], v[6]));
    for (std::size_t k : {2u, 3u, 5u, 6u}) {
        EXPECT_TRUE(Marked(t, t.onLine, v[k], v[k + 1])) << k;
    }
    std::size_t marked = 0;
    for (std::size_t k = 0; k < t.crossesConstraint.size(); ++k) {
        if (t.crossesConstraint[k] != 0) {
            ++marked;
            const std::set<std::int32_t> corners(t.triangles.begin() + static_cast<std::ptrdiff_t>(3 * k),
                                                 t.triangles.begin() + static_cast<std::ptrdiff_t>(3 * k + 3));
            EXPECT_TRUE(corners.count(v[0]) == 1 && corners.count(v[1]) == 1);
        }
    }
    EXPECT_EQ(marked, 2u);
}

TEST(RidgeConstraints, LineRunsAreMarkedButNeverForced)
{
    TRN::PreparedSurvey survey = SurveyOf(Grid(5, 5));
    survey.lineRuns = {{At(0, 0), At(1, 0), At(2, 0)}, {At(0, 4), At(4, 0)}};
    const TRN::Triangulation t = MeshTriangulation(survey);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.ridgeSegments, 0);
    const auto v = VerticesOf(t, {At(0, 0), At(1, 0), At(2, 0), At(0, 4), At(4, 0)});
    EXPECT_TRUE(Marked(t, t.onLine, v[0], v[1]));
    EXPECT_TRUE(Marked(t, t.onLine, v[1], v[2]));
    EXPECT_FALSE(Marked(t, t.constrained, v[0], v[1]));
    EXPECT_FALSE(HasEdge(t, v[3], v[4]));
    EXPECT_EQ(std::count(t.constrained.begin(), t.constrained.end(), 1), 0);
}

TEST(RidgeConstraints, InserterEdgeCases)
{
    TRN::Triangulation t = MeshTriangulation(SurveyOf(Grid(3, 3)));
    ASSERT_TRUE(t.ok);
    const auto triangles = t.triangles;
    const auto n = static_cast<std::int32_t>(t.points.size());
    // One vertex more than the triangles use: it has no triangle.
    t.x.push_back(500);
    t.y.push_back(500);
    TRN::ConstraintInserter inserter(t.x, t.y, t.triangles, t.halfedges, n + 1);
    EXPECT_TRUE(inserter.InsertConstraint(4, 4));
    EXPECT_EQ(t.triangles, triangles);
    EXPECT_FALSE(inserter.InsertConstraint(n, 0));
    EXPECT_FALSE(inserter.InsertConstraint(0, n));
    EXPECT_EQ(t.triangles, triangles);

    std::vector<std::int32_t> around;
    inserter.EdgesAroundVertex(4, around); // the centre: 6 or 8 edges, a closed fan
    EXPECT_GE(around.size(), 4u);
    inserter.EdgesAroundVertex(n, around);
    EXPECT_TRUE(around.empty());
    EXPECT_TRUE(inserter.PointInsideSegment(0, 8, 4));
    EXPECT_FALSE(inserter.PointInsideSegment(0, 4, 8));
    EXPECT_FALSE(inserter.PointInsideSegment(0, 8, 8));
    EXPECT_FALSE(inserter.PointInsideSegment(0, 8, 1));
}

// Failed segments times triangles above 50,000,000 marks the whole surface;
// exactly 50,000,000 still tests each triangle.
TEST(RidgeConstraints, CrossingMarksSwitchToEverythingAboveTheLimit)
{
    std::vector<std::vector<MeshPoint>> ridges = {{At(0, 50), At(50, 50)}};
    for (int i = 0; i < 50; ++i) {
        for (int a = 1; a <= 10; ++a) {
            for (int b = 1; b <= 10; ++b) {
                ridges.push_back({At(i, 50 - a), At(i + 1, 50 + b)});
            }
        }
    }
    for (const bool extra : {false, true}) {
        SCOPED_TRACE(extra ? "10,001 triangles" : "10,000 triangles");
        std::vector<MeshPoint> pts = Grid(51, 101);
        if (extra) {
            pts.push_back(At(0.5, 0)); // on the outline: one triangle more
        }
        const TRN::Triangulation t = MeshTriangulation(SurveyOf(pts, ridges));
        ASSERT_TRUE(t.ok);
        ASSERT_EQ(t.triangles.size() / 3, extra ? 10001u : 10000u);
        EXPECT_EQ(t.ridgeSegments, 5001);
        EXPECT_EQ(t.failedSegments, 5000);
        const auto marked = std::count(t.crossesConstraint.begin(), t.crossesConstraint.end(), 1);
        if (extra) {
            EXPECT_EQ(marked, 10001);
        } else {
            EXPECT_GT(marked, 0);
            EXPECT_LT(marked, 5000);
        }
    }
}

// The restoring passes that look only at changed triangles (on a triangulation
// that was Delaunay) flip exactly as the passes over every edge: the same
// flips and constraints made through both inserters leave the same result.
TEST(RidgeConstraints, RestoringChangedTrianglesOnlyFlipsAsPassesOverAllEdges)
{
    std::mt19937_64 rng(17);
    int restoredDifferently = 0;
    for (int round = 0; round < 40; ++round) {
        const std::vector<MeshPoint> pts = RandomPoints(static_cast<unsigned>(round), 50 + 60 * round, 30.0);
        const TRN::Triangulation t = MeshTriangulation(SurveyOf(pts));
        ASSERT_TRUE(t.ok);
        std::vector<TRN::GridPoint> grid;
        for (std::size_t i = 0; i < t.x.size(); ++i) {
            grid.push_back({static_cast<std::int32_t>(t.x[i]), static_cast<std::int32_t>(t.y[i])});
        }
        std::vector<std::int32_t> trackedTriangles = t.triangles;
        std::vector<std::int32_t> trackedTwins = t.halfedges;
        std::vector<std::int32_t> triangles = t.triangles;
        std::vector<std::int32_t> twins = t.halfedges;
        const auto n = static_cast<std::int32_t>(t.points.size());
        TRN::ConstraintInserter tracked(grid, trackedTriangles, trackedTwins, true);
        TRN::ConstraintInserter everyEdge(t.x, t.y, triangles, twins, n);
        // Flips of convex quadrilaterals spoil the Delaunay condition here and
        // there; some of the new diagonals are then forced.
        for (int k = 0; k < 3 * round + 5; ++k) {
            const auto e = static_cast<std::int32_t>(rng() % triangles.size());
            const std::int32_t f = twins[Ix(e)];
            if (f < 0) {
                continue;
            }
            const std::int32_t p = triangles[Ix(e)];
            const std::int32_t q = triangles[Ix(TRN::NextHalfedge(e))];
            const std::int32_t r = triangles[Ix(TRN::PrevHalfedge(e))];
            const std::int32_t s = triangles[Ix(TRN::PrevHalfedge(f))];
            if (TRN::Orient(t.x, t.y, r, p, s) <= 0 || TRN::Orient(t.x, t.y, s, q, r) <= 0) {
                continue;
            }
            tracked.FlipEdge(e);
            everyEdge.FlipEdge(e);
            if (k % 4 == 0) {
                EXPECT_EQ(tracked.InsertConstraint(r, s), everyEdge.InsertConstraint(r, s));
            }
        }
        ASSERT_EQ(trackedTriangles, triangles);
        const std::vector<std::int32_t> before = triangles;
        tracked.RestoreDelaunay();
        everyEdge.RestoreDelaunay();
        EXPECT_EQ(trackedTriangles, triangles) << "round " << round;
        EXPECT_EQ(trackedTwins, twins) << "round " << round;
        restoredDifferently += triangles != before ? 1 : 0;
    }
    EXPECT_GT(restoredDifferently, 0); // the passes had flips to make
}

// Where the triangulation is not unique, the result depends on every flip: the
// lookups and the local repair that skip what has not changed must make the
// same flips as the plain steps, on grids, survey lines and staggered rows
// with ridges that split at vertices, cross each other and fail.
TEST(RidgeConstraints, DegenerateSurveysGiveTheStepByStepResult)
{
    std::ifstream in(TALVERO_TEST_DATA + "/ridge_golden.txt");
    ASSERT_TRUE(in) << "missing ridge_golden.txt";
    std::map<std::string, std::map<std::string, std::vector<int>>> expected;
    std::string current;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.rfind("survey ", 0) == 0) {
            current = line.substr(7);
            continue;
        }
        std::istringstream fields(line);
        std::string field;
        fields >> field;
        std::vector<int> values;
        if (field == "counts") {
            for (int v = 0; fields >> v;) {
                values.push_back(v);
            }
        } else {
            std::size_t count = 0;
            fields >> count;
            values.resize(count);
            for (int& v : values) {
                fields >> v;
            }
        }
        expected[current][field] = values;
    }
    const auto ints = [](const auto& list) { return std::vector<int>(list.begin(), list.end()); };
    int failures = 0;
    for (const TrnTest::GoldenSurvey& g : TrnTest::RidgeGoldenSurveys()) {
        SCOPED_TRACE(g.name);
        ASSERT_EQ(expected.count(g.name), 1u);
        auto& want = expected[g.name];
        const TRN::Triangulation t = MeshTriangulation(g.survey);
        EXPECT_EQ((std::vector<int>{t.ok ? 1 : 0, t.ridgeSegments, t.failedSegments}), want["counts"]);
        EXPECT_EQ(ints(t.triangles), want["triangles"]);
        EXPECT_EQ(ints(t.halfedges), want["halfedges"]);
        EXPECT_EQ(ints(t.hull), want["hull"]);
        EXPECT_EQ(ints(t.constrained), want["constrained"]);
        EXPECT_EQ(ints(t.onLine), want["onLine"]);
        EXPECT_EQ(ints(t.crossesConstraint), want["crossesConstraint"]);
        failures += t.failedSegments;
    }
    EXPECT_GT(failures, 0); // crossing ridges are among them
}

} // namespace
