// The millimetre-grid Delaunay triangulation against CGAL's: the same triangles
// on points in general position, clusters and survey lines, and as many on
// co-circular grids, where the triangulation is not unique.
#include "CgalReference.hpp"

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "terranel/Triangulation.hpp"
#include "tests/terranel/TriangulationSupport.hpp"

namespace {

using namespace TrnTest;
using TRN::MeshTriangulation;

struct RandomCase {
    const char* name;
    unsigned seed;
    int count;
    double sizeM;
};

TEST(Triangulation, MatchesCgalDelaunayOnRandomPoints)
{
    const RandomCase cases[] = {
        {"few points", 1, 5, 10.0},           {"small square", 2, 300, 10.0},      {"one kilometre", 3, 2000, 1000.0},
        {"ten kilometres", 4, 3000, 10000.0}, {"dense millimetres", 5, 2000, 2.0}, {"wide range", 6, 500, 260000.0},
    };
    for (const RandomCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TRN::Triangulation t = MeshTriangulation(SurveyOf(RandomPoints(c.seed, c.count, c.sizeM)));
        ASSERT_TRUE(t.ok);
        EXPECT_TRUE(WellFormed(t));
        EXPECT_TRUE(LocallyDelaunay(t));
        EXPECT_EQ(TrianglesOf(t), CgalDelaunay(t));
    }
}

// Tight clusters far apart and points along survey lines: the hull hash gets few
// distinct buckets and the hull long straight-ish stretches.
TEST(Triangulation, MatchesCgalDelaunayOnClusteredAndLinearSurveys)
{
    std::mt19937_64 rng(11);
    std::uniform_int_distribution<int> jitter(-300, 300);
    std::vector<MeshPoint> clusters;
    for (int c = 0; c < 12; ++c) {
        const double cx = 137.0 * c;
        const double cy = (c % 3) * 911.0;
        for (int k = 0; k < 80; ++k) {
            clusters.push_back(At(cx + jitter(rng) / 1000.0, cy + jitter(rng) / 1000.0));
        }
    }
    std::vector<MeshPoint> lines;
    std::uniform_int_distribution<int> wobble(-20, 20);
    for (int row = 0; row < 15; ++row) {
        for (int k = 0; k < 120; ++k) {
            lines.push_back(At(k * 2.5 + wobble(rng) / 1000.0, row * 20.0 + k * 0.01 + wobble(rng) / 1000.0));
        }
    }
    for (const auto& [name, pts] : {std::pair{"clusters", clusters}, std::pair{"survey lines", lines}}) {
        SCOPED_TRACE(name);
        const TRN::Triangulation t = MeshTriangulation(SurveyOf(pts));
        ASSERT_TRUE(t.ok);
        EXPECT_TRUE(WellFormed(t));
        EXPECT_EQ(TrianglesOf(t), CgalDelaunay(t));
    }
}

// Border points of a w x h grid (row-major indices), counter-clockwise from 0.
std::vector<std::int32_t> GridBorder(int w, int h)
{
    std::vector<std::int32_t> border;
    for (int i = 0; i < w - 1; ++i) {
        border.push_back(i);
    }
    for (int j = 0; j < h - 1; ++j) {
        border.push_back(j * w + w - 1);
    }
    for (int i = w - 1; i > 0; --i) {
        border.push_back((h - 1) * w + i);
    }
    for (int j = h - 1; j > 0; --j) {
        border.push_back(j * w);
    }
    return border;
}

// Grids are co-circular everywhere, so the Delaunay triangulation is not unique:
// compare the invariants instead of the triangles.
TEST(Triangulation, GridsKeepTheInvariants)
{
    const struct {
        int w, h;
        double step;
    } cases[] = {{2, 2, 1.0}, {3, 3, 1.0}, {10, 7, 0.5}, {40, 40, 1.0}, {25, 3, 2.0}, {2, 30, 0.001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const TRN::Triangulation t = MeshTriangulation(SurveyOf(Grid(c.w, c.h, c.step)));
        ASSERT_TRUE(t.ok);
        EXPECT_TRUE(WellFormed(t));
        EXPECT_TRUE(LocallyDelaunay(t));
        EXPECT_EQ(FromZero(t.hull), GridBorder(c.w, c.h));
        EXPECT_EQ(t.triangles.size() / 3, static_cast<std::size_t>(2 * (c.w - 1) * (c.h - 1)));
        EXPECT_EQ(TrianglesOf(t).size(), CgalDelaunay(t).size());
        EXPECT_DOUBLE_EQ(t.longestOutlineEdge, c.step);
    }
}

} // namespace
