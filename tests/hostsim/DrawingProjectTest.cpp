// Projects of elements as the stand-in host loads them: the bounds of
// polygons with arcs, stories in any order, and the draw order kept level by
// level.
#include "hostsim/Host.hpp"
#include "hostsim/ModelElements.hpp"
#include "hostsim/ProjectModel.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class DrawingProjectTest : public ::testing::Test {
protected:
    void SetUp() override { HostSim::ResetHost(); }
    static HostSim::ProjectModel& Project() { return HostSim::TheHost().project; }
    static bool Load(const std::string& json, std::string* why = nullptr)
    {
        std::string ignored;
        return HostSim::LoadDrawingProject(Project(), json, why != nullptr ? why : &ignored);
    }
};

std::string Point(double x, double y)
{
    char text[64];
    std::snprintf(text, sizeof text, "[%.17g, %.17g]", x, y);
    return text;
}

TEST_F(DrawingProjectTest, ArcsBoundTheirPolygonExactly)
{
    // Arcs of radius 10 about the origin from angle `from` to `to` (a
    // negative sweep runs clockwise), closed through the origin.
    struct Case {
        const char* what;
        double from, sweep;
        double xMin, yMin, xMax, yMax;
    };
    const double r = 10.0;
    const Case cases[] = {
        {"over the top", 0.3, 2.0, r * std::cos(2.3), 0.0, r * std::cos(0.3), r},
        {"over the top, clockwise", 2.3, -2.0, r * std::cos(2.3), 0.0, r * std::cos(0.3), r},
        {"a quarter, no extreme inside", 0.0, M_PI / 2, 0.0, 0.0, r, r},
        {"most of a circle", 0.3, 5.0, -r, -r, r * std::cos(0.3), r},
        {"below, clockwise", -0.2, -2.5, r * std::cos(-2.7), -r, r * std::cos(-0.2), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double to = c.from + c.sweep;
        const std::string json = R"({"elements": [{"type": 18, "polygon": {"coords": [)" +
                                 Point(r * std::cos(c.from), r * std::sin(c.from)) + ", " +
                                 Point(r * std::cos(to), r * std::sin(to)) + ", [0, 0], " +
                                 Point(r * std::cos(c.from), r * std::sin(c.from)) +
                                 R"(], "pends": [0, 4], "arcs": [[1, 2, )" + std::to_string(c.sweep) + "]]}}]}";
        std::string why;
        ASSERT_TRUE(Load(json, &why)) << why;
        const API_Box3D& box = Project().drawing.elements.at(0).box;
        const double sweepError = 1e-5 * r; // the sweep above is written with six decimals
        EXPECT_NEAR(box.xMin, c.xMin, sweepError);
        EXPECT_NEAR(box.yMin, c.yMin, sweepError);
        EXPECT_NEAR(box.xMax, c.xMax, sweepError);
        EXPECT_NEAR(box.yMax, c.yMax, sweepError);
    }
}

TEST_F(DrawingProjectTest, StoriesInAnyOrderButEachIndexOnce)
{
    std::string why;
    ASSERT_TRUE(Load(R"({"stories": [{"index": 2, "level": 7.0}, {"index": -1, "level": -3.0},
                                     {"index": 0, "level": 0.0}]})",
                     &why))
        << why;
    std::vector<std::int16_t> indices;
    for (const HostSim::ProjectStory& story : Project().stories)
        indices.push_back(story.index);
    EXPECT_THAT(indices, ElementsAre(-1, 0, 2));
    EXPECT_FALSE(Load(R"({"stories": [{"index": 1, "level": 3.0}, {"index": 1, "level": 4.0}]})", &why));
    EXPECT_THAT(why, HasSubstr("the story index 1 is used twice"));
    EXPECT_EQ(Project().stories.size(), 3u); // the project as it was
}

TEST_F(DrawingProjectTest, TheDrawOrderGoesLevelByLevel)
{
    // Made bottom first, but a higher level is always drawn above a lower
    // one; within a level the order made stays.
    std::string why;
    ASSERT_TRUE(Load(R"({"elements": [{"type": 1, "drawIndex": 3}, {"type": 2, "drawIndex": 8},
        {"type": 3, "drawIndex": 3}, {"type": 4, "drawIndex": 12}, {"type": 5, "drawIndex": 8}]})",
                     &why))
        << why;
    std::vector<std::int32_t> types;
    for (const HostSim::ModelElement& e : Project().drawing.elements)
        types.push_back(e.type.typeID);
    EXPECT_THAT(types, ElementsAre(4, 2, 5, 1, 3));

    HostSim::BuildDrawingProject(Project(), 200);
    const auto& elements = Project().drawing.elements;
    for (std::size_t i = 1; i < elements.size(); ++i)
        ASSERT_LE(HostSim::DrawLevel(elements[i - 1].drawIndex), HostSim::DrawLevel(elements[i].drawIndex)) << i;
}

} // namespace
