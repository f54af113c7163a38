// The millimetre-grid Delaunay triangulation: grids and squares, the rules on
// distinct positions, the grid range, collinear input, the sweep, the sort of
// its order, the in-circle test and the statistics. Against CGAL's
// triangulation: tests/terranel-cgal/.
#include "TriangulationSupport.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "terranel/RadixSort.hpp"
#include "terranel/Triangulation.hpp"

namespace {

using namespace TrnTest;
using TRN::MeshTriangulation;

TEST(Triangulation, ThreeByThreeGridAndSquare)
{
    const TRN::Triangulation grid = MeshTriangulation(SurveyOf(Grid(3, 3)));
    ASSERT_TRUE(grid.ok);
    EXPECT_EQ(grid.hull.size(), 8u);
    EXPECT_EQ(grid.triangles.size(), 3u * 8u);
    EXPECT_DOUBLE_EQ(grid.longestOutlineEdge, 1.0);
    EXPECT_DOUBLE_EQ(grid.spacing, 1.0);

    // Four co-circular corners: the sweep's diagonal stays.
    const TRN::Triangulation square = MeshTriangulation(SurveyOf(Grid(2, 2, 3.0)));
    ASSERT_TRUE(square.ok);
    ASSERT_EQ(square.triangles.size(), 6u);
    std::int32_t inner = -1;
    for (std::size_t e = 0; e < 6; ++e) {
        if (square.halfedges[e] >= 0) {
            inner = static_cast<std::int32_t>(e);
        }
    }
    ASSERT_GE(inner, 0);
    EXPECT_EQ(TRN::InCircle(square.x, square.y, square.triangles[Ix(inner)],
                            square.triangles[Ix(TRN::NextHalfedge(inner))],
                            square.triangles[Ix(TRN::PrevHalfedge(inner))],
                            square.triangles[Ix(TRN::PrevHalfedge(square.halfedges[Ix(inner)]))]),
              0);
}

TEST(Triangulation, SpacingIsTheUpperMiddleEdgeLength)
{
    // A triangle with one point inside: six edges.
    const TRN::Triangulation t = MeshTriangulation(SurveyOf({At(0, 0), At(10, 0), At(3, 8), At(4, 3)}));
    ASSERT_TRUE(t.ok);
    ASSERT_EQ(t.triangles.size(), 9u);
    std::vector<double> lengths = {10.0, std::hypot(3.0, 8.0), std::hypot(7.0, 8.0),
                                   5.0,  std::hypot(6.0, 3.0), std::hypot(1.0, 5.0)};
    std::sort(lengths.begin(), lengths.end());
    EXPECT_DOUBLE_EQ(t.spacing, lengths[3]);
    EXPECT_DOUBLE_EQ(t.longestOutlineEdge, std::hypot(7.0, 8.0));
}

// Large enough that the median is found through its histogram.
TEST(Triangulation, SpacingOfALargeSurveyIsTheExactMedian)
{
    const TRN::Triangulation t = MeshTriangulation(SurveyOf(RandomPoints(41, 30000, 1000.0)));
    ASSERT_TRUE(t.ok);
    std::vector<double> lengths;
    for (std::size_t e = 0; e < t.triangles.size(); ++e) {
        if (t.halfedges[e] < static_cast<std::int32_t>(e)) {
            const std::int32_t u = t.triangles[e];
            const std::int32_t v = t.triangles[Ix(TRN::NextHalfedge(static_cast<std::int32_t>(e)))];
            lengths.push_back(
                std::hypot(static_cast<double>(t.x[Ix(v)] - t.x[Ix(u)]), static_cast<double>(t.y[Ix(v)] - t.y[Ix(u)])) /
                1000.0);
        }
    }
    ASSERT_GT(lengths.size(), 4096u);
    std::sort(lengths.begin(), lengths.end());
    EXPECT_DOUBLE_EQ(t.spacing, lengths[lengths.size() / 2]);
}

TEST(Triangulation, DistinctPositionsKeepTheFirstOccurrence)
{
    // The second ridge line starts where the first ends.
    const std::vector<std::vector<MeshPoint>> ridge = {{{5, 5, 7.5, 2}, {5, 5, 9.0, 4}, {6, 0, 1.0, 2}},
                                                       {{6, 0, 5.0, 3}, {7, 1, 0.5, 3}}};
    const TRN::Triangulation t =
        MeshTriangulation(SurveyOf({{0, 0, 1.0, 0}, {5, 5, 3.0, 1}, {-0.0, 0.0, 2.0, 1}, {0, 4, 0.0, 0}}, ridge));
    ASSERT_TRUE(t.ok);
    ASSERT_EQ(t.points.size(), 5u);
    EXPECT_DOUBLE_EQ(t.points[0].z, 7.5);
    EXPECT_EQ(t.points[0].tag, 2);
    EXPECT_EQ(t.points[1].x, 6.0);
    EXPECT_DOUBLE_EQ(t.points[1].z, 1.0);
    EXPECT_EQ(t.points[2].x, 7.0);
    EXPECT_EQ(t.points[2].tag, 3);
    EXPECT_EQ(t.points[3].x, 0.0);
    EXPECT_EQ(t.points[4].y, 4.0);
    EXPECT_EQ(t.x[1], 1000);
    EXPECT_EQ(t.y[1], -5000);
    EXPECT_EQ(t.x.size(), 5u);
    EXPECT_EQ(t.ridgeSegments, 2); // the repeated point joins the two lines
}

struct RefusedCase {
    const char* name;
    std::vector<MeshPoint> points;
    bool ok;
};

TEST(Triangulation, RefusesWhatCannotBeTriangulated)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<MeshPoint> diagonal;
    for (int k = 0; k < 50; ++k) {
        diagonal.push_back(At(k * 0.7, k * 0.3));
    }
    const RefusedCase cases[] = {
        {"two points", {At(0, 0), At(1, 0)}, false},
        {"three points on a line", {At(0, 0), At(1, 1), At(2, 2)}, false},
        {"fifty points on a line", diagonal, false},
        {"one position twice only", {At(0, 0), At(1, 0), At(1, 0)}, false},
        {"0.4 mm from the first point", {At(0, 0), At(0.0004, 0), At(0, 1)}, false},
        {"0.6 mm from the first point", {At(0, 0), At(0.0006, 0), At(0, 1)}, true},
        {"268.436 km east", {At(0, 0), At(268436.0, 0), At(0, 1)}, false},
        {"268.435 km east", {At(0, 0), At(268435.0, 0), At(0, 1)}, true},
        {"268.435 km west", {At(0, 0), At(-268435.0, 0), At(0, 1)}, true},
        {"268.436 km south", {At(0, 0), At(0, -268436.0), At(1, 0)}, false},
        {"huge finite coordinate", {At(0, 0), At(1e300, 0), At(0, 1)}, false},
        {"huge negative coordinate", {At(0, 0), At(0, -9.3e18), At(1, 0)}, false},
        {"infinite coordinate", {At(0, 0), At(inf, 0), At(0, 1)}, false},
        {"NaN coordinate", {At(0, 0), At(1, nan), At(0, 1)}, false},
        {"huge first point", {At(1e300, 0), At(0, 0), At(0, 1)}, false},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TRN::Triangulation t = MeshTriangulation(SurveyOf(c.points));
        EXPECT_EQ(t.ok, c.ok);
        if (!c.ok) {
            EXPECT_TRUE(t.triangles.empty());
        } else {
            EXPECT_TRUE(WellFormed(t));
        }
    }
}

// Positions up to the grid's limits on either side of the first point: the
// sweep's own in-circle test stays exact there, so every edge passes the
// general test, on a grid whose cells are all co-circular and on a random
// cloud alike.
TEST(Triangulation, SurveysAsWideAsTheGridStayDelaunay)
{
    std::vector<MeshPoint> grid = {At(0, 0)};
    for (int j = -8; j <= 8; ++j) {
        for (int i = -8; i <= 8; ++i) {
            if (i != 0 || j != 0) {
                grid.push_back(At(i * 33554.0, j * 33554.0));
            }
        }
    }
    std::vector<MeshPoint> cloud = {At(0, 0)};
    for (const MeshPoint& p : RandomPoints(5, 3000, 536870.0)) {
        cloud.push_back(At(p.x - 268435.0, p.y - 268435.0));
    }
    for (const auto& [name, points] : {std::pair{"grid", grid}, std::pair{"cloud", cloud}}) {
        SCOPED_TRACE(name);
        const TRN::Triangulation t = MeshTriangulation(SurveyOf(points));
        ASSERT_TRUE(t.ok);
        EXPECT_TRUE(WellFormed(t));
        EXPECT_TRUE(LocallyDelaunay(t));
    }
}

TEST(Triangulation, SweepOnItsOwn)
{
    TRN::SweepHull out;
    EXPECT_FALSE(TRN::DelaunaySweepHull({0, 5}, {0, 5}, out));
    EXPECT_FALSE(TRN::DelaunaySweepHull({0, 1, 2, 3}, {0, 2, 4, 6}, out));
    EXPECT_TRUE(out.triangles.empty());
    const std::int64_t far = TRN::kGridLimit + 1;
    EXPECT_FALSE(TRN::DelaunaySweepHull({0, far, 0}, {0, 0, 5}, out));
    EXPECT_FALSE(TRN::DelaunaySweepHull({0, 5, 0}, {0, 0, -far}, out));
    EXPECT_TRUE(TRN::DelaunaySweepHull({0, far - 1, 0}, {0, 0, -(far - 1)}, out));

    // A repeated position finds no visible hull edge and is skipped, not joined.
    ASSERT_TRUE(TRN::DelaunaySweepHull({0, 10, 0, 10, 10}, {0, 0, 10, 10, 0}, out));
    EXPECT_EQ(out.skipped, 1);
    EXPECT_EQ(out.triangles.size(), 6u);

    // Points on the seed circle's far side and inside: the hull stays exact.
    ASSERT_TRUE(TRN::DelaunaySweepHull({0, 4, 4, 0, 2, 2}, {0, 0, 4, 4, 2, 0}, out));
    EXPECT_EQ(out.skipped, 0);
    EXPECT_EQ(FromZero(out.hull), (std::vector<std::int32_t>{0, 5, 1, 2, 3}));
}

// The quick answer in doubles is taken only where rounding can't change the
// sign: on points exactly on a circle, or one millimetre off it, anywhere up to
// the grid limits, it agrees with the integer determinant.
// The sweep's order: by key, equal keys by index, the same as a stable sort of
// items given in index order, for keys spread over binades, keys that share
// their upper bits or all of them, many repeats, and lengths on either side of
// where the radix passes start.
TEST(Triangulation, SweepOrderSortAgreesWithAStableSort)
{
    std::mt19937_64 rng(11);
    const struct {
        const char* name;
        std::size_t n;
        std::uint64_t (*key)(std::mt19937_64&);
    } cases[] = {
        {"empty", 0, [](std::mt19937_64& r) { return r(); }},
        {"one", 1, [](std::mt19937_64& r) { return r(); }},
        {"just short", 2047, [](std::mt19937_64& r) { return r(); }},
        {"just long", 2048, [](std::mt19937_64& r) { return r(); }},
        {"squared distances", 200000,
         [](std::mt19937_64& r) {
             const double d = static_cast<double>(r() % 20000000) - 1e7;
             return std::bit_cast<std::uint64_t>(d * d + 0.25);
         }},
        {"few distinct keys", 50000, [](std::mt19937_64& r) { return (r() % 7) << 40; }},
        {"shared upper half", 30000, [](std::mt19937_64& r) { return (std::uint64_t{0x4123} << 48) | (r() % 5000); }},
        {"low bits only", 3000, [](std::mt19937_64& r) { return r() % 3; }},
        {"one key", 5000, [](std::mt19937_64&) { return std::uint64_t{42}; }},
        {"top bit", 20000, [](std::mt19937_64& r) { return r() | (std::uint64_t{1} << 63); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TRN::KeyIndex> items(c.n);
        for (std::size_t i = 0; i < c.n; ++i) {
            items[i] = {c.key(rng), static_cast<std::int32_t>(i)};
        }
        std::vector<TRN::KeyIndex> expected = items;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const TRN::KeyIndex& a, const TRN::KeyIndex& b) { return a.key < b.key; });
        TRN::RadixSortByKey(items);
        ASSERT_EQ(items.size(), expected.size());
        for (std::size_t i = 0; i < c.n; ++i) {
            ASSERT_EQ(items[i].key, expected[i].key) << i;
            ASSERT_EQ(items[i].index, expected[i].index) << i;
        }
    }
}

TEST(Triangulation, InCircleAgreesWithTheIntegerDeterminantNearTheCircle)
{
    std::mt19937_64 rng(5);
    const std::int64_t l = TRN::kGridLimit;
    const auto in = [&rng](std::int64_t lo, std::int64_t hi) {
        return lo + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(hi - lo + 1));
    };
    int onCircle = 0;
    for (int k = 0; k < 200000; ++k) {
        // Four corners of a turned square: a, b, c counter-clockwise and d on
        // their circle, then d moved by up to a millimetre.
        const std::int64_t reach = k % 3 == 0 ? l / 2 : k % 3 == 1 ? 5000 : 40;
        const std::int64_t ox = in(-l / 2, l / 2);
        const std::int64_t oy = in(-l / 2, l / 2);
        const std::int64_t u = in(0, reach);
        const std::int64_t v = in(0, reach);
        const std::int64_t ax = ox + u, ay = oy + v;
        const std::int64_t bx = ox - v, by = oy + u;
        const std::int64_t cx = ox - u, cy = oy - v;
        const std::int64_t dx = ox + v + in(-1, 1), dy = oy - u + in(-1, 1);
        const int exact = TRN::InCircleExact(ax, ay, bx, by, cx, cy, dx, dy);
        ASSERT_EQ(TRN::InCircle(ax, ay, bx, by, cx, cy, dx, dy), exact)
            << ax << "," << ay << " " << bx << "," << by << " " << cx << "," << cy << " " << dx << "," << dy;
        onCircle += exact == 0 ? 1 : 0;
    }
    EXPECT_GT(onCircle, 1000); // the ties were among them
}

TEST(Triangulation, InCircleIsExactAtTheGridLimits)
{
    const std::int64_t l = TRN::kGridLimit;
    // Corners of a square at the limit and a fourth corner exactly on their circle.
    EXPECT_EQ(TRN::InCircle(-l, -l, l, -l, l, l, -l, l), 0);
    EXPECT_EQ(TRN::InCircle(-l, -l, l, -l, l, l, -l + 1, l - 1), 1);
    EXPECT_EQ(TRN::InCircle(-l, -l, l, -l, l, l, -l - 1, l), -1);
    EXPECT_EQ(TRN::Orient(-l, -l, l, l, l - 1, l), 2 * l);
}

} // namespace
