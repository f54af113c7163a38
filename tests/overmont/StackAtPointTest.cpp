// The stack at a point through the stand-in host: points inside, on the edge
// and outside polygons with holes and arcs, the elements under a point in
// draw order, MEP routes by their width with heights relative to the current
// story, and lengths in the user's working units.
#include "tests/overmont/OvermontFixture.hpp"

#include "overmont/StackAtPoint.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace OVT {
namespace {

using DrawOrderUtils::StackItem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class StackAtPointTest : public OvermontFixture {
protected:
    static const API_ElementPolygon& PolygonOf(std::uint64_t n)
    {
        return HostSim::FindElement(Drawing(), Element(n))->polygon;
    }
    static HostSim::ModelElement& Model(std::uint64_t n) { return *HostSim::FindElement(Drawing(), Element(n)); }
};

TEST_F(StackAtPointTest, PointsAgainstPolygonsWithNotchesHolesAndArcs)
{
    struct Case {
        std::uint64_t element;
        double x;
        double y;
        int expected;
    };
    const Case cases[] = {
        {1, 2.0, 2.0, 1},   // inside the L-shaped slab
        {1, 10.0, 2.0, 1},  // on its edge
        {1, 4.005, 6.0, 1}, // in its notch, 5 mm from the edge
        {1, 4.02, 6.0, 2},  // in its notch, 2 cm from the edge
        {1, 11.0, 11.0, 2}, // outside it
        {2, 3.0, 3.0, 1},   // the fill
        {2, 5.0, 5.0, 2},   // in its hole
        {2, 5.0, 6.005, 1}, // on the hole's edge
        {3, 16.4, 2.0, 1},  // inside the zone's arc, beyond its chord
        {3, 16.6, 2.0, 2},  // beyond the arc
        {3, 14.0, 2.0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyPointInPolygon(PolygonOf(c.element), c.x, c.y), c.expected)
            << "element " << c.element << " at " << c.x << ", " << c.y;
}

TEST_F(StackAtPointTest, UnusablePolygonsAreNeitherInsideNorOutside)
{
    const API_ElementPolygon zone = PolygonOf(3);
    auto broken = [&](auto change) {
        API_ElementPolygon p = zone;
        change(p);
        return ClassifyPointInPolygon(p, 14.0, 2.0);
    };
    EXPECT_EQ(broken([](API_ElementPolygon& p) { p.arcs = {{2, 4, 1.0}}; }), 0); // an arc that skips a point
    EXPECT_EQ(broken([](API_ElementPolygon& p) { p.arcs = {{5, 6, 1.0}}; }), 0); // beyond the last point
    EXPECT_EQ(broken([](API_ElementPolygon& p) { p.pends = {1, 5}; }), 0);       // the first end not 0
    EXPECT_EQ(broken([](API_ElementPolygon& p) { p.pends = {0, 4}; }), 0);       // the last end not the count
    EXPECT_EQ(broken([](API_ElementPolygon& p) { p.pends = {0, 2, 5}; }), 0);    // a contour of two points
    EXPECT_EQ(broken([](API_ElementPolygon& p) { p.coords.resize(3); }), 0);     // two points
    EXPECT_EQ(broken([](API_ElementPolygon& p) { p.pends.clear(); }), 0);

    // The element with the unusable polygon stays under the point when its box holds it.
    Model(3).polygon.arcs = {{2, 4, 1.0}};
    EXPECT_THAT(Numbers(StackAtPoint(16.45, 2.0)), ElementsAre(3));
    EXPECT_THAT(Numbers(StackAtPoint(12.0, -1.0)), IsEmpty()); // outside every box
}

TEST_F(StackAtPointTest, TheElementsUnderAPointInDrawOrderWithMepHeights)
{
    // Over the fill, on the duct's centre line side, inside the fitting's box.
    const std::vector<StackItem> rows = StackAtPoint(5.0, 6.1);
    EXPECT_THAT(Numbers(rows), ElementsAre(9, 8, 2));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].position, 4);
    EXPECT_EQ(rows[1].position, 5);
    EXPECT_EQ(rows[2].position, 10);
    EXPECT_TRUE(rows[0].hasHeight);
    EXPECT_NEAR(rows[0].height, 2.7, 1e-9); // the fitting's anchor
    EXPECT_TRUE(rows[1].hasHeight);
    EXPECT_NEAR(rows[1].height, 2.75, 1e-9); // 2.6 above its story, 0.15 of rise at x = 5
    EXPECT_FALSE(rows[2].hasHeight);

    // Walls and objects by their boxes alone.
    EXPECT_THAT(Numbers(StackAtPoint(1.5, 0.1)), ElementsAre(4, 1));
    EXPECT_THAT(Numbers(StackAtPoint(1.5, 1.2)), ElementsAre(7, 5, 1));
}

TEST_F(StackAtPointTest, ARouteCountsOnlyWithinItsWidth)
{
    // The duct is 0.40 wide along y = 6.
    EXPECT_THAT(Numbers(StackAtPoint(5.0, 6.2)), ::testing::Contains(8));
    const RouteAtPoint at20 = RouteHeightAtPoint(Element(8), Model(8).box, 5.0, 6.2);
    EXPECT_TRUE(at20.ok);
    EXPECT_TRUE(at20.within);
    const RouteAtPoint at25 = RouteHeightAtPoint(Element(8), Model(8).box, 5.0, 6.25);
    EXPECT_TRUE(at25.ok);
    EXPECT_FALSE(at25.within); // clearance 0.05

    // More edges than widths: the largest width for every edge.
    Model(8).route = {{0, 6, 2.6}, {4, 6, 2.6}, {8, 6, 2.6}, {10, 6, 2.6}};
    Model(8).segments = {Model(8).segments[0], *GS::Guid::FromString("5E000000-0000-4000-8000-0000000000AA")};
    Model(8).widths = {0.1, 0.6};
    Model(8).box = API_Box3D{0, 5.7, 2.3, 10, 6.3, 2.9};
    EXPECT_TRUE(RouteHeightAtPoint(Element(8), Model(8).box, 5.0, 6.28).within);

    // A polyline that leaves its own box: not readable, kept with no rise.
    Model(8).box = API_Box3D{0, 5.7, 2.3, 9.0, 6.3, 2.9};
    EXPECT_FALSE(RouteHeightAtPoint(Element(8), Model(8).box, 5.0, 6.28).ok);
    const std::vector<StackItem> rows = StackAtPoint(5.0, 6.29);
    ASSERT_THAT(Numbers(rows), ElementsAre(8, 2));
    EXPECT_NEAR(rows[0].height, 2.6, 1e-9);

    // A segment that can't be read.
    Model(8).box = API_Box3D{0, 5.7, 2.3, 10, 6.3, 2.9};
    HostSim::TheHost().record.FailCall("MepGetRoutingSegment", APIERR_BADID);
    EXPECT_FALSE(RouteHeightAtPoint(Element(8), Model(8).box, 5.0, 6.28).ok);
}

TEST_F(StackAtPointTest, OutsideAFloorPlanNoHeightsAndNoWidthTest)
{
    Drawing().windowType = APIWind_SectionID;
    const std::vector<StackItem> rows = StackAtPoint(5.0, 6.19);
    EXPECT_THAT(Numbers(rows), ElementsAre(9, 8, 2));
    for (const StackItem& row : rows)
        EXPECT_FALSE(row.hasHeight);
    EXPECT_THAT(Numbers(StackAtPoint(5.0, 0.1)), ::testing::Contains(11)); // every story in a section
}

TEST_F(StackAtPointTest, HeightsAreRelativeToTheCurrentStory)
{
    StoryLevels levels;
    levels.ok = true;
    levels.first = 0;
    levels.current = 2;
    levels.levels = {0.0, 3.0, 6.0};
    StackItem fitting;
    fitting.guid = Element(9);
    fitting.type = Model(9).type;
    Model(9).anchor.z = 5.8;
    double h = 0;
    ASSERT_TRUE(StackItemHeight(levels, fitting, 0.0, h));
    EXPECT_NEAR(h, -0.2, 1e-9);

    StackItem duct;
    duct.guid = Element(8);
    duct.type = Model(8).type;
    ASSERT_TRUE(StackItemHeight(levels, duct, 0.1, h));
    EXPECT_NEAR(h, 0.0 + 2.6 + 0.1 - 6.0, 1e-9);

    levels.current = 3; // not a usable story
    EXPECT_FALSE(StackItemHeight(levels, duct, 0.0, h));
    levels.current = 2;
    StackItem slab;
    slab.guid = Element(1);
    slab.type = Model(1).type;
    EXPECT_FALSE(StackItemHeight(levels, slab, 0.0, h));
    HostSim::TheHost().record.FailCall("MepGetElement", APIERR_BADID);
    EXPECT_FALSE(StackItemHeight(levels, fitting, 0.0, h));

    // The story settings as the host gives them.
    const StoryLevels read = ReadStoryLevels();
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.current, 0);
    EXPECT_EQ(read.levels, (std::vector<double>{0.0, 3.0, 6.0}));
}

TEST_F(StackAtPointTest, LengthsInTheWorkingUnits)
{
    struct Case {
        std::int32_t unit;
        std::int16_t decimals;
        const char* withUnit;
        const char* without;
    };
    const Case cases[] = {
        {API_Meter, 2, "0.25 m", "0.25"},
        {API_Centimeter, 1, "25.0 cm", "25.0"},
        {API_Millimeter, 0, "250 mm", "250"},
        {API_FootDecInch, 2, "0'-9.84\"", "0'-9.84\""},
    };
    for (const Case& c : cases) {
        Project().workingUnits.lengthUnit = c.unit;
        Project().workingUnits.lengthDecimals = c.decimals;
        EXPECT_EQ(FormatLength(0.25, true).ToUtf8(), c.withUnit);
        EXPECT_EQ(FormatLength(0.25, false).ToUtf8(), c.without);
    }
    HostSim::TheHost().record.FailCall("ConvertLength", APIERR_GENERAL);
    EXPECT_EQ(FormatLength(0.25, true).ToUtf8(), "");
}

TEST_F(StackAtPointTest, ThePointComesFromTheUser)
{
    double x = -1, y = -1;
    HostSim::TheHost().QueueAnswer("point", "5 6.1");
    EXPECT_EQ(PickInspectPoint(x, y), NoError);
    EXPECT_EQ(x, 5.0);
    EXPECT_EQ(y, 6.1);
    HostSim::TheHost().QueueAnswer("point", "cancel");
    EXPECT_EQ(PickInspectPoint(x, y), APIERR_CANCEL);
    EXPECT_EQ(x, 5.0); // untouched
    EXPECT_THAT(HostSim::TheHost().record.Signatures(),
                ::testing::Contains("GetPoint(\"OVT: click a point to inspect the stack\")"));
}

} // namespace
} // namespace OVT
