// The survey preparation: placement (Swap X/Y, Project North, Automatic, Offset
// and Survey Point), millimetre rounding, the Z filters, ridge lines and line
// runs, the far rule and the swap test, the way back from a placed point, and
// the host's Survey Point.
#include "terranel/SurveyPreparation.hpp"
#include "FakeGeoHost.hpp"
#include "terranel/PointFilters.hpp"
#include "terranel/ReportOnce.hpp"
#include "terranel/SurveyPoint.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace TRN;
using TerranelTest::FakeGeoHost;

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;

struct Xyz {
    double x, y, z;
};

DxfEntity Entity(int kind, const std::string& layer, int layerIndex, const std::vector<Xyz>& points)
{
    DxfEntity e;
    e.kind = kind;
    e.layer = layer;
    e.layerIndex = layerIndex;
    for (const Xyz& p : points)
        e.vertices.push_back({p.x, p.y, p.z, layer});
    return e;
}

DxfEntity Point(double x, double y, double z, int layerIndex = 0)
{
    return Entity(kDxfPoint, "P", layerIndex, {{x, y, z}});
}

void ExpectPoint(const MeshPoint& p, double x, double y, double z)
{
    EXPECT_DOUBLE_EQ(p.x, x);
    EXPECT_DOUBLE_EQ(p.y, y);
    EXPECT_DOUBLE_EQ(p.z, z);
}

bool AllFinite(const PreparedSurvey& s)
{
    auto finite = [](const std::vector<MeshPoint>& points) {
        for (const MeshPoint& p : points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return false;
        return true;
    };
    bool ok = finite(s.singlePoints) && finite(s.droppedPoints);
    for (const auto& line : s.levelLines)
        ok = ok && finite(line);
    for (const auto& run : s.lineRuns)
        ok = ok && finite(run);
    return ok;
}

class SurveyPreparation : public ::testing::Test {
protected:
    void SetNorthDegrees(double degrees) { host_->geo.projectNorth = degrees * kDegree; }

    FakeGeoHost host_;
};

TEST_F(SurveyPreparation, NorthTurnAndTheTurnsTooSmallToCount)
{
    struct Case {
        double northDegrees;
        bool turned;
        double turn;
    };
    const Case cases[] = {
        {90.0, false, 0.0},
        {90.00005, false, 0.0}, // about 8.7e-7 radians
        {90.0001, true, 0.0001 * kDegree},
        {0.0, true, -kPi / 2},
        {180.0, true, kPi / 2},
        {450.0, false, 0.0},
        {-90.0, true, kPi}, // remainder(-pi, 2 pi) is -pi; no matter: cos and sin are the same
    };
    for (const Case& c : cases) {
        SetNorthDegrees(c.northDegrees);
        const PreparedSurvey s = PreparePoints({Point(1, 0, 0), Point(0, 1, 0), Point(1, 1, 0)}, MeshOptions{});
        EXPECT_EQ(s.turned, c.turned) << c.northDegrees;
        EXPECT_NEAR(std::fabs(s.turn), std::fabs(c.turn), 1e-12) << c.northDegrees;
        if (!c.turned) {
            EXPECT_EQ(s.cosTurn, 1.0);
            EXPECT_EQ(s.sinTurn, 0.0);
        }
    }
    EXPECT_NEAR(NorthTurn(0.0), -kPi / 2, 1e-15);
    EXPECT_NEAR(NorthTurn(kPi / 2 + 4 * kPi), 0.0, 1e-12);
}

TEST_F(SurveyPreparation, PlacementRoundsToTheMillimetreHalvesAwayFromZero)
{
    struct Case {
        const char* what;
        MeshOptions options;
        double northDegrees;
        Xyz file;
        Xyz placed;
    };
    MeshOptions swap;
    swap.swapXY = true;
    MeshOptions offset;
    offset.placement = PlacementMode::Offset;
    offset.offsetX = 10;
    offset.offsetY = 20;
    offset.offsetZ = -5;
    const Case cases[] = {
        {"swap X/Y", swap, 90, {100, 200, 0}, {200, 100, 0}},
        {"10.0004", {}, 90, {10.0004, 0, 0}, {10.000, 0, 0}},
        {"10.0005", {}, 90, {10.0005, 0, 0}, {10.001, 0, 0}},
        {"-10.0005", {}, 90, {-10.0005, 0, 0}, {-10.001, 0, 0}},
        {"z rounds too", {}, 90, {0, 0, 1.23456}, {0, 0, 1.235}},
        {"offset", offset, 90, {-9.5, -19.25, 7.123}, {0.5, 0.75, 2.123}},
        // North at 0 turns the survey by -90 degrees: (x, y) goes to (y, -x),
        // the offset is added before the turn.
        {"offset, then the turn", offset, 0, {-9.5, -19.25, 7.123}, {0.75, -0.5, 2.123}},
        {"the turn", {}, 180, {1, 2, 3}, {-2, 1, 3}},
    };
    for (const Case& c : cases) {
        SetNorthDegrees(c.northDegrees);
        const PreparedSurvey s =
            PreparePoints({Point(c.file.x, c.file.y, c.file.z), Point(0, 0, 0), Point(0, 0, 0)}, c.options);
        ASSERT_EQ(s.error, 0) << c.what;
        ASSERT_EQ(s.singlePoints.size(), 3u);
        SCOPED_TRACE(c.what);
        ExpectPoint(s.singlePoints[0], c.placed.x, c.placed.y, c.placed.z);
        EXPECT_EQ(s.singlePoints[0].tag, 0);
    }
}

TEST_F(SurveyPreparation, ZFilters)
{
    MeshOptions options;
    options.ignoreZeroZ = true;
    options.ignoreFarZ = true;
    options.zMin = -10;
    options.zMax = 10;
    const PreparedSurvey s = PreparePoints(
        {Point(0, 0, 0), Point(1, 0, 1e-9), Point(2, 0, 10), Point(3, 0, -10), Point(4, 0, 10.5), Point(5, 0, -11)},
        options);
    EXPECT_EQ(s.zeroZDropped, 1);
    EXPECT_EQ(s.bandDropped, 2);
    EXPECT_EQ(s.pointCount, 3);
    ASSERT_EQ(s.droppedPoints.size(), 3u);
    ExpectPoint(s.droppedPoints[0], 0, 0, 0);
    ExpectPoint(s.droppedPoints[2], 5, 0, -11);
    EXPECT_EQ(s.singlePoints[0].z, 0.0); // 1e-9 is kept (and rounds to 0)
    // The samples are the first and the last kept vertex, in survey coordinates
    // (tag -1) and as placed.
    ASSERT_EQ(s.samples.size(), 2u);
    ExpectPoint(s.samples[0].first, 1, 0, 1e-9);
    EXPECT_EQ(s.samples[0].first.tag, -1);
    ExpectPoint(s.samples[1].second, 3, 0, -10);

    struct Case {
        double z;
        bool zero, far, passes;
    };
    const Case cases[] = {{0, true, false, false},   {0, false, false, true},  {-0.0, true, false, false},
                          {1e-9, true, false, true}, {10, false, true, true},  {10.0001, false, true, false},
                          {-10, false, true, true},  {-11, true, true, false}, {-11, true, false, true}};
    for (const Case& c : cases) {
        MeshOptions o = options;
        o.ignoreZeroZ = c.zero;
        o.ignoreFarZ = c.far;
        EXPECT_EQ(PassesZFilters(c.z, o), c.passes) << c.z << " " << c.zero << c.far;
    }
}

TEST_F(SurveyPreparation, RidgeLinesLineRunsAndSinglePoints)
{
    MeshOptions options;
    options.ridgeLayers = {"Ridge"};
    options.ignoreZeroZ = true;
    const std::vector<DxfEntity> entities = {
        // A ridge polyline whose middle vertex is dropped stays one level line.
        Entity(kDxfPolyline, "Ridge", 1, {{0, 0, 1}, {1, 0, 0}, {2, 0, 1}}),
        // A non-ridge polyline cut there breaks into runs; a piece of one point gives none.
        Entity(kDxfPolyline, "Edge", 2, {{0, 5, 1}, {1, 5, 1}, {2, 5, 0}, {3, 5, 1}, {4, 5, 0}, {5, 5, 1}, {6, 5, 1}}),
        // A ridge line whose two vertices coincide in X and Y: one single point.
        Entity(kDxfLine, "Ridge", 1, {{7, 7, 1}, {7, 7, 2}}),
        // A ridge polyline whose second vertex repeats the first in X and Y: 2 points.
        Entity(kDxfPolyline, "Ridge", 1, {{9, 0, 1}, {9, 0, 3}, {9, 4, 1}}),
        // Points on a ridge layer stay points.
        Entity(kDxfPoint, "Ridge", 1, {{20, 20, 5}}),
        Entity(kDxfSymbol, "Trees", 3, {{30, 30, 6}}),
    };
    const PreparedSurvey s = PreparePoints(entities, options);
    ASSERT_EQ(s.error, 0) << s.message;
    ASSERT_EQ(s.levelLines.size(), 2u);
    ASSERT_EQ(s.levelLines[0].size(), 2u);
    ExpectPoint(s.levelLines[0][1], 2, 0, 1);
    EXPECT_EQ(s.levelLines[0][0].tag, 1);
    ASSERT_EQ(s.levelLines[1].size(), 2u);
    ExpectPoint(s.levelLines[1][0], 9, 0, 1);
    ExpectPoint(s.levelLines[1][1], 9, 4, 1);

    ASSERT_EQ(s.lineRuns.size(), 2u);
    EXPECT_EQ(s.lineRuns[0].size(), 2u);
    EXPECT_EQ(s.lineRuns[1].size(), 2u);
    ExpectPoint(s.lineRuns[1][0], 5, 5, 1);

    // Points and symbols, then the kept points of other lines, then the lone ridge point.
    const std::vector<Xyz> single = {{20, 20, 5}, {30, 30, 6}, {0, 5, 1}, {1, 5, 1},
                                     {3, 5, 1},   {5, 5, 1},   {6, 5, 1}, {7, 7, 1}};
    ASSERT_EQ(s.singlePoints.size(), single.size());
    for (std::size_t i = 0; i < single.size(); ++i)
        ExpectPoint(s.singlePoints[i], single[i].x, single[i].y, single[i].z);
    EXPECT_EQ(s.pointCount, 4 + static_cast<int>(single.size()));
    EXPECT_EQ(s.zeroZDropped, 3);
}

TEST_F(SurveyPreparation, FewerThanThreePoints)
{
    MeshOptions options;
    options.ignoreZeroZ = true;
    const PreparedSurvey s = PreparePoints({Point(0, 0, 1), Point(1, 0, 1), Point(2, 0, 0)}, options);
    EXPECT_EQ(s.error, APIERR_BADPOLY);
    EXPECT_EQ(s.message, "Not enough points after filtering (need at least 3).");
    EXPECT_EQ(s.singlePoints.size(), 2u); // the lists stay for the previews
    EXPECT_EQ(s.droppedPoints.size(), 1u);
    EXPECT_FALSE(s.farError);
}

std::vector<DxfEntity> SurveyAt(double x, double y)
{
    return {Point(x, y, 10), Point(x + 300, y, 11), Point(x, y + 300, 12), Point(x + 300, y + 300, 13)};
}

TEST_F(SurveyPreparation, FarRuleByPlacement)
{
    // 150.2 km east: Automatic moves the mean to the origin, without rounding again.
    const PreparedSurvey automatic = PreparePoints(SurveyAt(150000.0004, 2000), MeshOptions{});
    ASSERT_EQ(automatic.error, 0);
    EXPECT_TRUE(automatic.meanSubtracted);
    EXPECT_DOUBLE_EQ(automatic.meanX, 150150.0);
    EXPECT_DOUBLE_EQ(automatic.meanY, 2150.0);
    EXPECT_DOUBLE_EQ(automatic.meanZ, 11.5);
    EXPECT_DOUBLE_EQ(automatic.maxAbsX, 150300.0);
    ExpectPoint(automatic.singlePoints[0], 150000.0 - 150150.0, -150.0, -1.5);
    ExpectPoint(automatic.samples[1].second, 150.0, 150.0, 1.5);
    EXPECT_FALSE(automatic.swapSuspected); // no swap test with Automatic

    MeshOptions offset;
    offset.placement = PlacementMode::Offset;
    const PreparedSurvey far = PreparePoints(SurveyAt(149900, 0), offset);
    EXPECT_TRUE(far.farError);
    EXPECT_EQ(far.error, APIERR_BADPOLY);
    EXPECT_EQ(far.message,
              "After the offset the survey is still about 150 km from the origin. Check the X and Y values.");
    EXPECT_EQ(far.singlePoints.size(), 4u);
    EXPECT_FALSE(far.meanSubtracted);

    // Survey Point placement with the Survey Point at 0: the message gives the
    // Easting and Northing that would bring the survey home.
    MeshOptions sp;
    sp.placement = PlacementMode::SurveyPoint;
    const PreparedSurvey spFar = PreparePoints(SurveyAt(672349.5, 241849.5), sp);
    EXPECT_TRUE(spFar.farError);
    EXPECT_EQ(spFar.message, "With the project's Survey Point the survey stays about 672 km from the origin. "
                             "Set the Survey Point's Easting and Northing to about -672500 and -242000 "
                             "(Location Settings), or use Automatic or Offset placement.");

    // Within 100 km nothing happens.
    const PreparedSurvey near = PreparePoints(SurveyAt(99000, -99000), offset);
    EXPECT_EQ(near.error, 0);
    EXPECT_FALSE(near.farError);
}

TEST_F(SurveyPreparation, SwapTest)
{
    // A survey 300 m across, 5 km east and 100 m north of the origin in the file;
    // offsets made for X and Y exchanged land it 6.9 km out, while with X and Y
    // exchanged its mean would lie at the origin.
    MeshOptions offset;
    offset.placement = PlacementMode::Offset;
    offset.offsetX = -250;
    offset.offsetY = -5150;
    const PreparedSurvey s = PreparePoints(SurveyAt(5000, 100), offset);
    ASSERT_EQ(s.error, 0);
    EXPECT_TRUE(s.swapSuspected);
    EXPECT_NEAR(s.meanDistance, std::hypot(4900.0, -4900.0), 1e-9);
    EXPECT_NEAR(s.swappedMeanDistance, 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(s.surveyMeanX, 5150.0);
    EXPECT_DOUBLE_EQ(s.surveyMeanY, 250.0);

    EXPECT_FALSE(PreparePoints(SurveyAt(5000, 100), MeshOptions{}).swapSuspected);
    offset.offsetX = offset.offsetY = 0; // far, but far both ways
    EXPECT_FALSE(PreparePoints(SurveyAt(5000, 100), offset).swapSuspected);
}

// One stray vertex too far to be represented, among a survey that is fine: it
// alone is left out (and ends the line it lies on), and the rest is placed.
TEST_F(SurveyPreparation, AStrayFarVertexIsLeftOutOnItsOwn)
{
    std::vector<DxfEntity> entities;
    for (int i = 0; i < 300; ++i)
        entities.push_back(Point(1000 + i % 20, 2000 + i / 20, 10 + 0.01 * i));
    entities.push_back(Point(1e13, 2005, 11));
    entities.push_back(Entity(kDxfLine, "L", 1, {{1000, 2020, 12}, {1e13, 2021, 12}}));
    entities.push_back(Point(2e13, 2006, 11));

    for (const PlacementMode mode : {PlacementMode::Automatic, PlacementMode::Offset}) {
        MeshOptions options;
        options.placement = mode;
        const PreparedSurvey s = PreparePoints(entities, options);
        EXPECT_EQ(s.error, 0) << s.message;
        EXPECT_FALSE(s.farError);
        EXPECT_EQ(s.pointCount, 301); // the line's near end stays a single point
        EXPECT_TRUE(s.lineRuns.empty());
        EXPECT_EQ(s.farLeftOut, 3);
        ExpectPoint(s.firstFarLeftOut, 1e13, 2005, 11);
        EXPECT_TRUE(AllFinite(s));
        EXPECT_LT(std::max(s.maxAbsX, s.maxAbsY), 1e4);
        EXPECT_EQ(FarLeftOutText(s), "3 points lie too far from the origin to be used and are left out: the first "
                                     "is at X 10000000000000.000, Y 2005.000, Z 11.000 in the file.");
    }
    const PreparedSurvey one =
        PreparePoints({Point(0, 0, 1), Point(10, 0, 1), Point(0, 10, 1), Point(-1e13, 0, 1)}, MeshOptions{});
    EXPECT_EQ(one.error, 0);
    EXPECT_EQ(FarLeftOutText(one), "1 point lies too far from the origin to be used and is left out: it is at "
                                   "X \xE2\x88\x92"
                                   "10000000000000.000, Y 0.000, Z 1.000 in the file.");
    EXPECT_EQ(FarLeftOutText(PreparePoints({Point(0, 0, 1)}, MeshOptions{})), "");
    // Two good points and a far one: too few, by the usual rule.
    const PreparedSurvey few = PreparePoints({Point(0, 0, 1), Point(10, 0, 1), Point(1e13, 0, 1)}, MeshOptions{});
    EXPECT_FALSE(few.farError);
    EXPECT_EQ(few.message, "Not enough points after filtering (need at least 3).");
}

// Coordinates no survey has (a DXF may hold any finite number): the survey is
// refused in every placement, nothing non-finite is placed, and the message's
// numbers are plain whole numbers.
TEST_F(SurveyPreparation, CoordinatesBeyondAnySurvey)
{
    const double huge = std::numeric_limits<double>::max();
    const std::vector<DxfEntity> entities = {Point(1e300, 0, 1), Point(1e300, 10, 1), Point(1e300, 20, 1)};

    const PreparedSurvey automatic = PreparePoints(entities, MeshOptions{});
    EXPECT_EQ(automatic.error, APIERR_BADPOLY);
    EXPECT_TRUE(automatic.farError);
    const std::string prefix = "The survey lies about ";
    const std::string suffix =
        " km from the origin, too far to be moved next to it. Check the coordinates in the file.";
    ASSERT_EQ(automatic.message.rfind(prefix, 0), 0u) << automatic.message;
    ASSERT_GT(automatic.message.size(), prefix.size() + suffix.size());
    EXPECT_EQ(automatic.message.substr(automatic.message.size() - suffix.size()), suffix);
    const std::string km =
        automatic.message.substr(prefix.size(), automatic.message.size() - prefix.size() - suffix.size());
    EXPECT_EQ(km.size(), 298u) << km; // 1e297 in plain decimal
    EXPECT_EQ(km.find_first_not_of("0123456789"), std::string::npos) << km;
    EXPECT_TRUE(automatic.singlePoints.empty());
    EXPECT_FALSE(automatic.meanSubtracted);

    MeshOptions offset;
    offset.placement = PlacementMode::Offset;
    offset.offsetX = huge; // a sum beyond the largest double
    const PreparedSurvey sum = PreparePoints(entities, offset);
    EXPECT_TRUE(sum.farError);
    EXPECT_TRUE(AllFinite(sum));
    EXPECT_EQ(sum.message.rfind("After the offset the survey is still about ", 0), 0u);

    MeshOptions sp;
    sp.placement = PlacementMode::SurveyPoint;
    const PreparedSurvey spFar =
        PreparePoints({Point(2e12, 3e12, 1), Point(2e12, 3e12 + 2, 1), Point(2e12 + 4, 3e12, 1)}, sp);
    EXPECT_TRUE(spFar.farError);
    EXPECT_NE(spFar.message.find("to about -2000000000001 and -3000000000001 (Location Settings)"), std::string::npos)
        << spFar.message;

    // Far, but still a number with millimetres: the usual rule and its message.
    offset.offsetX = 0;
    const PreparedSurvey billion = PreparePoints({Point(5e11, 0, 1), Point(5e11, 10, 1), Point(5e11, 20, 1)}, offset);
    EXPECT_EQ(billion.message,
              "After the offset the survey is still about 500000000 km from the origin. Check the X and Y values.");
    EXPECT_EQ(billion.singlePoints.size(), 3u);

    // A Project North that is not a number places nothing either.
    host_->geo.projectNorth = std::numeric_limits<double>::quiet_NaN();
    const PreparedSurvey nan = PreparePoints({Point(0, 0, 1), Point(1, 0, 1), Point(0, 1, 1)}, MeshOptions{});
    EXPECT_TRUE(nan.farError);
    EXPECT_TRUE(AllFinite(nan));
}

TEST_F(SurveyPreparation, SurveyPointPlacement)
{
    host_->geo.projectNorth = kPi; // north to the left: a turn of 90 degrees
    host_->geo.surveyPointPosition = {1000, 2000, 50};
    MeshOptions sp;
    sp.placement = PlacementMode::SurveyPoint;
    const std::vector<DxfEntity> survey = {Point(1001, 2000, 51), Point(1000, 2002, 52), Point(1003, 2003, 53)};

    PreparedSurvey s = PreparePoints(survey, sp);
    ASSERT_EQ(s.error, 0) << s.message;
    EXPECT_TRUE(s.surveyPointRead);
    EXPECT_FALSE(s.usesTransformation);
    // The Survey Point is the shift from survey to project coordinates: a file
    // point is turned, then moved by it. `origin` is that shift turned back.
    EXPECT_NEAR(s.origin[0], 2000, 1e-9);
    EXPECT_NEAR(s.origin[1], -1000, 1e-9);
    EXPECT_EQ(s.turnedOrigin[0], 1000);
    ExpectPoint(s.singlePoints[0], -2000 + 1000, 1001 + 2000, 101); // turned (x, y) -> (-y, x), then moved
    EXPECT_FALSE(WouldMoveSurveyPoint(s));

    // A transformation that is a pure turn and agrees: placed by it, silently.
    // It turns by the same 90 degrees; its translation is the one that makes
    // the origin after the turn the Survey Point (1000, 2000, 50).
    API_Tranmat& m = host_->transform;
    host_->transformResult = NoError;
    const double c = std::cos(kPi / 2), sn = std::sin(kPi / 2);
    m = API_Tranmat{};
    m.tmx[0] = c;
    m.tmx[1] = sn;
    m.tmx[4] = -sn;
    m.tmx[5] = c;
    m.tmx[3] = -(c * 1000 + sn * 2000);
    m.tmx[7] = sn * 1000 - c * 2000;
    m.tmx[11] = -50;
    ReportOnce("-");
    host_->reports.clear();
    s = PreparePoints(survey, sp);
    EXPECT_TRUE(s.usesTransformation);
    EXPECT_NEAR(s.turnedOrigin[0], 1000, 1e-9);
    EXPECT_NEAR(s.turnedOrigin[1], 2000, 1e-9);
    EXPECT_NEAR(s.turn, kPi / 2, 1e-12);
    EXPECT_TRUE(host_->reports.empty()) << host_->reports.front();

    // One that differs from Project North: a note, then the transformation wins in plan.
    m.tmx[3] += 5;
    s = PreparePoints(survey, sp);
    s = PreparePoints(survey, sp);
    ASSERT_EQ(host_->reports.size(), 1u); // once, however often the dialog recomputes
    EXPECT_EQ(host_->reports[0].rfind("MeshBuilder: Survey Point transformation (turn 1.570796327, origin ", 0), 0u)
        << host_->reports[0];
    EXPECT_NE(host_->reports[0].find(") differs from Project North and the Survey Point (turn 1.570796327, origin "
                                     "1000.000 2000.000 50.000) - placing with the transformation in plan"),
              std::string::npos)
        << host_->reports[0];
    EXPECT_EQ(host_->reportDialogs, 0);
    EXPECT_TRUE(s.usesTransformation);
    EXPECT_EQ(s.turnedOrigin[2], 50); // the elevation stays the Survey Point's

    // Without a geolocation: no turn, the Survey Point at 0.
    host_->geoResult = APIERR_GENERAL;
    s = PreparePoints(survey, sp);
    EXPECT_FALSE(s.surveyPointRead);
    EXPECT_FALSE(s.turned);
    ExpectPoint(s.singlePoints[0], 1001, 2000, 51);
}

TEST_F(SurveyPreparation, ReadSurveyPointFromTheHost)
{
    SurveyPointInfo info;
    host_->geoResult = APIERR_GENERAL;
    info.north = 3;
    EXPECT_FALSE(ReadSurveyPoint(info));
    EXPECT_EQ(info.north, kPi / 2);
    EXPECT_EQ(info.surveyPoint.tag, -1);

    host_->geoResult = NoError;
    host_->geo.projectNorth = kPi; // a turn of 90 degrees
    host_->geo.surveyPointPosition = {100, 200, 7};
    ASSERT_TRUE(ReadSurveyPoint(info)); // no transformation: silently without it
    EXPECT_FALSE(info.isPureTurn);
    ExpectPoint(info.surveyPoint, 100, 200, 7);
    EXPECT_NEAR(info.surveyPointTurned.x, 200, 1e-12);
    EXPECT_NEAR(info.surveyPointTurned.y, -100, 1e-12);
    EXPECT_EQ(info.surveyPointTurned.z, 7);
    EXPECT_EQ(info.transform[0], 0.0);

    host_->transformResult = NoError;
    host_->transform = API_Tranmat{};
    host_->transform.tmx[3] = 12;
    ASSERT_TRUE(ReadSurveyPoint(info));
    EXPECT_TRUE(info.isPureTurn);
    EXPECT_EQ(info.transform[3], 12);

    ReportOnce("-");
    host_->reports.clear();
    host_->transform.tmx[10] = 2; // scales Z: not a turn about Z
    ASSERT_TRUE(ReadSurveyPoint(info));
    ASSERT_TRUE(ReadSurveyPoint(info));
    EXPECT_FALSE(info.isPureTurn);
    EXPECT_EQ(info.transform[3], 0.0);
    EXPECT_EQ(host_->reports, (std::vector<std::string>{"MeshBuilder: the Survey Point transformation is not a turn "
                                                        "about Z - placing with Project North"}));
}

TEST_F(SurveyPreparation, ReportOnceWritesATextOnceInARow)
{
    host_->reports.clear();
    for (const char* text : {"a note", "a note", "another", "a note", "a note", "a notes"})
        ReportOnce(text);
    EXPECT_EQ(host_->reports, (std::vector<std::string>{"a note", "another", "a note", "a notes"}));
}

TEST_F(SurveyPreparation, WouldMoveSurveyPoint)
{
    PreparedSurvey s;
    s.surveyPointRead = true;
    s.turnedOrigin = {10, 20, 0};
    EXPECT_FALSE(WouldMoveSurveyPoint(s)); // a Survey Point at 0 moves nothing
    s.surveyPoint.surveyPoint = {10.0005, 20, 0, -1};
    EXPECT_FALSE(WouldMoveSurveyPoint(s)); // within 1 mm
    s.surveyPoint.surveyPoint = {10.002, 20, 0, -1};
    EXPECT_TRUE(WouldMoveSurveyPoint(s));
    s.surveyPoint.surveyPoint = {10, 20, 0.0015, -1};
    EXPECT_TRUE(WouldMoveSurveyPoint(s));
    s.surveyPointRead = false;
    EXPECT_FALSE(WouldMoveSurveyPoint(s));

    s.surveyPointRead = true;
    s.meanSubtracted = true; // the target is then the mean, negated
    s.meanX = -10;
    s.meanY = -20;
    s.surveyPoint.surveyPoint = {10, 20, 0.0004, -1};
    EXPECT_FALSE(WouldMoveSurveyPoint(s));
    s.meanZ = 1;
    EXPECT_TRUE(WouldMoveSurveyPoint(s));
}

TEST_F(SurveyPreparation, PlacedToSurveyXYGoesBackToTheFileVertex)
{
    SetNorthDegrees(120);
    const std::vector<DxfEntity> entities = {
        Entity(kDxfPoint, "A", 0, {{150000.1234, 2000.5678, 12.3456}}),
        Entity(kDxfPolyline, "B", 1, {{150010.0004, 2001.0006, 1.0}, {150020.0, 2010.0, 2.0}, {150030.0, 2000.0, 3.0}}),
        Entity(kDxfPoint, "A", 0, {{150005.0, 2005.0, 4.0}}),
    };
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swap" : "no swap");
        MeshOptions options;
        options.swapXY = swap;
        const PreparedSurvey s = PreparePoints(entities, options);
        ASSERT_EQ(s.error, 0);
        ASSERT_TRUE(s.meanSubtracted && s.turned);
        // The points come back exactly, the millimetre rounding undone.
        const MeshPoint first = PlacedToSurveyXY(entities, swap, s, s.singlePoints[0]);
        EXPECT_EQ(first.x, swap ? 2000.5678 : 150000.1234);
        EXPECT_EQ(first.y, swap ? 150000.1234 : 2000.5678);
        EXPECT_EQ(first.z, 12.3456);
        EXPECT_EQ(first.tag, 0);
        const MeshPoint vertex = PlacedToSurveyXY(entities, swap, s, s.singlePoints[2]);
        EXPECT_EQ(vertex.x, swap ? 2001.0006 : 150010.0004);
        EXPECT_EQ(vertex.tag, 1);

        // Further than 1 cm from every vertex of its layer: the computed point.
        MeshPoint away = s.singlePoints[0];
        away.x += 0.02;
        const MeshPoint computed = PlacedToSurveyXY(entities, swap, s, away);
        EXPECT_GT(std::hypot(computed.x - first.x, computed.y - first.y), 0.019);
        EXPECT_LT(std::hypot(computed.x - first.x, computed.y - first.y), 0.021);
        // A vertex of another layer is never taken.
        MeshPoint otherLayer = s.singlePoints[0];
        otherLayer.tag = 1;
        EXPECT_NE(PlacedToSurveyXY(entities, swap, s, otherLayer).x, first.x);
    }
}

TEST(ZOutlierBand, QuartilesOfTheFilesZ)
{
    struct Case {
        std::vector<double> z;
        bool ignoreZero;
        double lo, hi;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {{1, 2, 3, 4}, false, -8, 14},      // Q1 = 2, Q3 = 4
        {{4, 3, 2, 1}, false, -8, 14},      // sorted first
        {{1, 1, 1, 1}, false, -inf, inf},   // no spread
        {{1, 2, 3}, false, -inf, inf},      // too few
        {{0, 0, 1, 2, 3, 4}, true, -8, 14}, // zeros left out
        {{0, 1, 0, 1}, true, -inf, inf},    // two values left
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        DxfData data;
        for (double z : c.z)
            data.entities.push_back(Point(0, 0, z));
        double lo = 0, hi = 0;
        data.ZOutlierBand(c.ignoreZero, lo, hi);
        EXPECT_EQ(lo, c.lo) << i;
        EXPECT_EQ(hi, c.hi) << i;
    }
    // Six values 0 0 1 2 3 4: Q1 = value[1] = 0, Q3 = value[4] = 3, band [-15, 18];
    // the vertices of every entity count, lines and polylines too.
    DxfData data;
    data.entities.push_back(Entity(kDxfLine, "L", 0, {{0, 0, 0}, {0, 0, 0}}));
    data.entities.push_back(Entity(kDxfPolyline, "L", 0, {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}}));
    double lo = 0, hi = 0;
    data.ZOutlierBand(false, lo, hi);
    EXPECT_EQ(lo, -15);
    EXPECT_EQ(hi, 18);
}

} // namespace
