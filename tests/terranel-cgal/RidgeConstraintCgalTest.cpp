// Ridge lines forced into the triangulation: on non-crossing ridges the result
// equals CGAL's constrained Delaunay triangulation, every ridge segment marked.
#include "CgalReference.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "terranel/Triangulation.hpp"
#include "tests/terranel/TriangulationSupport.hpp"

namespace {

using namespace TrnTest;
using TRN::MeshTriangulation;
using Segments = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The vertex pairs of consecutive points of every line.
Segments SegmentsOf(const TRN::Triangulation& t, const std::vector<std::vector<MeshPoint>>& lines)
{
    Segments out;
    for (const auto& line : lines) {
        const std::vector<std::int32_t> v = VerticesOf(t, line);
        // Starting at 1 gives n - 1 pairs for n vertices, and none for a line of one vertex or an
        // empty one.
        for (std::size_t k = 1; k < v.size(); ++k) {
            out.emplace_back(v[k - 1], v[k]);
        }
    }
    return out;
}

// Non-crossing ridge polylines, each x-monotone inside its own band of y.
std::vector<std::vector<MeshPoint>> BandRidges(unsigned seed, int bands, int vertices, double sizeM)
{
    std::mt19937_64 rng(seed);
    const double band = sizeM / bands;
    // Steps in whole millimetres, about 1000 * sizeM / vertices on average, so that a line roughly
    // spans the square. For 1000 m and 40 vertices the limit is 50000 mm, the mean some 25 m, and
    // 40 steps come to about 1000 m.
    std::uniform_int_distribution<int> step(1, static_cast<int>(2000.0 * sizeM / vertices));
    // Heights stay between 15 % and 85 % of the band, so lines of neighbouring bands can't meet.
    // With 100 m in 10 bands, the first line keeps to 1.5 to 8.5 m and the second starts at 11.5
    // m.
    std::uniform_int_distribution<int> lift(static_cast<int>(band * 150.0), static_cast<int>(band * 850.0));
    std::vector<std::vector<MeshPoint>> lines;
    for (int b = 0; b < bands; ++b) {
        std::vector<MeshPoint> line;
        int xmm = step(rng);
        // A line ends early once x reaches the side of the square, so it may have fewer points
        // than asked for. As a step is at least 1 mm, x strictly grows and the line can't cross
        // itself.
        for (int k = 0; k < vertices && xmm < sizeM * 1000.0; ++k) {
            // Rounding puts y on whole millimetres even when the band's width isn't: 1 *
            // 166.666... * 1000 + 25000 becomes 191667, that is 191.667 m.
            line.push_back(At(xmm / 1000.0, std::round(b * band * 1000.0 + lift(rng)) / 1000.0));
            xmm += step(rng);
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(RidgeConstraints, MatchCgalConstrainedDelaunay)
{
    const struct {
        const char* name;
        unsigned seed;
        int points, bands, vertices;
        double sizeM;
    } cases[] = {
        {"short ridges", 21, 1500, 6, 40, 1000.0},
        {"long ridges across many triangles", 22, 2500, 4, 4, 500.0},
        {"dense ridges", 23, 400, 10, 30, 100.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ridges = BandRidges(c.seed, c.bands, c.vertices, c.sizeM);
        const TRN::Triangulation t = MeshTriangulation(SurveyOf(RandomPoints(c.seed, c.points, c.sizeM), ridges));
        ASSERT_TRUE(t.ok);
        EXPECT_TRUE(WellFormed(t));
        EXPECT_TRUE(LocallyDelaunay(t));
        // The pairs are in t's own vertex numbers, which lets the same list serve the marks below
        // and CGAL's constraints.
        const Segments segments = SegmentsOf(t, ridges);
        EXPECT_EQ(t.ridgeSegments, static_cast<std::int32_t>(segments.size()));
        EXPECT_EQ(t.failedSegments, 0);
        for (const auto& [a, b] : segments) {
            EXPECT_TRUE(Marked(t, t.constrained, a, b)) << a << "-" << b;
            EXPECT_TRUE(Marked(t, t.onLine, a, b)) << a << "-" << b;
        }
        // Both sides hold the ridges as edges, so the triangles between them must agree too.
        EXPECT_EQ(TrianglesOf(t), CgalConstrained(t, segments));
    }
}

} // namespace
