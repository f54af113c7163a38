// The mesh outline's convex hull and the level lines the Mesh receives.
#include "TriangulationSupport.hpp"

#include "terranel/ConvexHull.hpp"
#include "terranel/LevelLines.hpp"
#include "terranel/Triangulation.hpp"

namespace {

using namespace TrnTest;

// The expected values are indices into the case's points, and inputs without any area give an
// empty hull. In the last case the least point is (-1, 2), index 3; counter-clockwise from there
// come (1, 1), (3, 2) and (1, 3), hence 3, 1, 2, 0.
TEST(ConvexHull, CornersCounterClockwiseFromTheLeastPoint)
{
    const struct {
        const char* name;
        std::vector<MeshPoint> points;
        std::vector<int> hull;
    } cases[] = {
        {"two points", {At(0, 0), At(1, 1)}, {}},
        {"four on a line", {At(0, 0), At(1, 1), At(3, 3), At(2, 2)}, {}},
        {"one position three times", {At(2, 2), At(2, 2), At(2, 2)}, {}},
        {"triangle given clockwise", {At(0, 0), At(0, 5), At(5, 0)}, {0, 2, 1}},
        // Centre, a point on an edge and a repeated corner are no corners.
        {"square with extras", {At(4, 4), At(0, 4), At(2, 2), At(0, 0), At(4, 0), At(2, 0), At(4, 4)}, {3, 4, 0, 1}},
        {"least point by x, then y", {At(1, 3), At(1, 1), At(3, 2), At(-1, 2)}, {3, 1, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> hull = TRN::ConvexHull(c.points);
        // The std::string makes this a comparison of contents; two const char pointers would
        // compare addresses.
        if (c.name == std::string("square with extras")) {
            // Either copy of the repeated corner may stand for it.
            ASSERT_EQ(hull.size(), 4u);
            EXPECT_EQ(hull[0], 3);
            EXPECT_EQ(hull[1], 4);
            // Indices 0 and 6 are both (4, 4). The start is certain all the same: of the two
            // points with x = 0, index 3 has the smaller y.
            EXPECT_TRUE(hull[2] == 0 || hull[2] == 6);
            EXPECT_EQ(hull[3], 1);
        } else {
            EXPECT_EQ(hull, c.hull);
        }
    }
}

// On random points the hull's corners are the triangulation hull's corners.
TEST(ConvexHull, AgreesWithTheTriangulationHull)
{
    for (unsigned seed : {31u, 32u, 33u}) {
        const std::vector<MeshPoint> pts = RandomPoints(seed, 500, 100.0);
        const TRN::Triangulation t = TRN::MeshTriangulation(SurveyOf(pts));
        ASSERT_TRUE(t.ok);
        std::set<std::pair<double, double>> corners;
        const std::size_t h = t.hull.size();
        for (std::size_t j = 0; j < h; ++j) {
            // The triangulation's hull also lists points along a straight edge, so a vertex counts
            // as a corner when it makes a turn with its two neighbours. Adding h before
            // subtracting 1 keeps the unsigned index from wrapping below zero: for h = 4 and j = 0
            // it gives 3.
            if (TRN::Orient(t.x, t.y, t.hull[(j + h - 1) % h], t.hull[j], t.hull[(j + 1) % h]) != 0) {
                // Coordinates are compared, not indices, because t.hull points into t.points and
                // ConvexHull into pts. Sets also make the starting corner irrelevant.
                corners.emplace(t.points[Ix(t.hull[j])].x, t.points[Ix(t.hull[j])].y);
            }
        }
        std::set<std::pair<double, double>> fromHull;
        for (int i : TRN::ConvexHull(pts)) {
            fromHull.emplace(pts[static_cast<std::size_t>(i)].x, pts[static_cast<std::size_t>(i)].y);
        }
        EXPECT_EQ(fromHull, corners);
    }
}

// The two ridges come first as they are, then a line of one point for a single that isn't on the
// outline. (0, 0) and (4, 0) are corners of the outline and drop out; (1, 2) and (1.5, 0.5) stay,
// which makes 2 + 2 = 4 lines.
TEST(LevelLines, RidgesThenSinglePointsOffTheOutline)
{
    TRN::PreparedSurvey prepared;
    prepared.levelLines = {{{1, 1, 5, 0}, {2, 2, 6, 0}}, {{0, 3, 1, 1}, {3, 3, 2, 1}}};
    const std::vector<MeshPoint> singles = {{0, 0, 1, 2}, {1, 2, 3, 2}, {4, 0, 2, 2}, {1.5, 0.5, 4, 3}};
    const std::vector<MeshPoint> outline = {At(0, 0), At(4, 0), At(4, 4), At(0, 4)};
    // Starts at a value no count can have, so the check proves that the call sets it. It counts
    // the ridges, 2, and not the 4 lines.
    int count = -1;
    const auto lines = TRN::LevelLines(prepared, singles, outline, count);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].size(), 2u);
    EXPECT_EQ(lines[1][1].x, 3.0);
    ASSERT_EQ(lines[2].size(), 1u);
    EXPECT_EQ(lines[2][0].y, 2.0);
    EXPECT_EQ(lines[3][0].tag, 3);

    // The count still holds 2 from the call above and must go back to 0 when there is nothing to
    // draw.
    const auto none = TRN::LevelLines(TRN::PreparedSurvey{}, {}, outline, count);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(count, 0);
}

} // namespace
