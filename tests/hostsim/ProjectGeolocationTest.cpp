// The project's geolocation in the stand-in host: what the two reads answer, the
// Survey Point transformation that follows from Project North and the Survey
// Point, one set by a test, and failures asked for.
#include "host/api/ErrorCodes.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

class ProjectGeolocationTest : public ::testing::Test {
protected:
    void SetUp() override { HostSim::ResetHost(); }
    static HostSim::ProjectGeolocation& Geolocation() { return HostSim::TheHost().project.geolocation; }
    static const HostFunctionTable& Table() { return HostSim::FunctionTable(); }
};

TEST_F(ProjectGeolocationTest, ReadsProjectNorthAndTheSurveyPoint)
{
    API_GeoLocation geo;
    ASSERT_EQ(Table().GetGeoLocation(&geo), NoError);
    EXPECT_EQ(geo.projectNorth, kPi / 2); // a new project: north up, the Survey Point at 0
    EXPECT_EQ(geo.surveyPointPosition.eastings, 0.0);

    Geolocation().projectNorth = 2.0;
    Geolocation().surveyPoint = {672500, 242000, 540};
    ASSERT_EQ(Table().GetGeoLocation(&geo), NoError);
    EXPECT_EQ(geo.projectNorth, 2.0);
    EXPECT_EQ(geo.surveyPointPosition.eastings, 672500);
    EXPECT_EQ(geo.surveyPointPosition.northings, 242000);
    EXPECT_EQ(geo.surveyPointPosition.elevation, 540);
    EXPECT_THAT(HostSim::TheHost().record.Signatures(), ::testing::ElementsAre("GetGeoLocation()", "GetGeoLocation()"));
}

// The transformation takes project coordinates to survey coordinates: a turn
// about Z by the angle of Project North from north up, and the Survey Point's
// shift; the project point that is the Survey Point's shift turned goes to 0.
TEST_F(ProjectGeolocationTest, TheTransformationFollowsFromNorthAndTheSurveyPoint)
{
    for (const double north : {kPi / 2, kPi, 0.3, -2.0}) {
        SCOPED_TRACE(north);
        Geolocation().projectNorth = north;
        Geolocation().surveyPoint = {1000, 2000, 50};
        API_Tranmat t;
        ASSERT_EQ(Table().GetSurveyPointTransformation(&t), NoError);
        const double* m = t.tmx;
        const double turn = std::remainder(north - kPi / 2, 2 * kPi);
        EXPECT_NEAR(std::atan2(m[1], m[0]), turn, 1e-12);
        EXPECT_NEAR(m[0] * m[0] + m[1] * m[1], 1.0, 1e-12);
        EXPECT_EQ(m[0], m[5]);
        EXPECT_EQ(m[1], -m[4]);
        EXPECT_EQ(m[2], 0.0);
        EXPECT_EQ(m[10], 1.0);
        EXPECT_EQ(m[11], -50.0);
        // A survey point s is placed at R(turn) s + (1000, 2000): the
        // transformation brings it back.
        const double sx = 12.5, sy = -7.25;
        const double px = std::cos(turn) * sx - std::sin(turn) * sy + 1000;
        const double py = std::sin(turn) * sx + std::cos(turn) * sy + 2000;
        EXPECT_NEAR(m[0] * px + m[1] * py + m[3], sx, 1e-9);
        EXPECT_NEAR(m[4] * px + m[5] * py + m[7], sy, 1e-9);
    }

    API_Tranmat own;
    own.tmx[10] = 3;
    Geolocation().transformation = own;
    API_Tranmat t;
    ASSERT_EQ(Table().GetSurveyPointTransformation(&t), NoError);
    EXPECT_EQ(t.tmx[10], 3);
}

TEST_F(ProjectGeolocationTest, FailuresAskedFor)
{
    HostSim::TheHost().record.FailCall("GetGeoLocation", APIERR_GENERAL);
    HostSim::TheHost().record.FailCall("GetSurveyPointTransformation", APIERR_NOTSUPPORTED);
    API_GeoLocation geo;
    geo.projectNorth = 9;
    EXPECT_EQ(Table().GetGeoLocation(&geo), APIERR_GENERAL);
    EXPECT_EQ(geo.projectNorth, 9); // untouched
    API_Tranmat t;
    EXPECT_EQ(Table().GetSurveyPointTransformation(&t), APIERR_NOTSUPPORTED);
    EXPECT_EQ(Table().GetGeoLocation(nullptr), APIERR_GENERAL); // the failure comes first
    HostSim::TheHost().record.ClearFailures();
    EXPECT_EQ(Table().GetSurveyPointTransformation(nullptr), APIERR_BADPARS);
}

} // namespace
