// The survey preparation with the stand-in host's geolocation: the Survey Point
// transformation the host derives agrees with Project North and the Survey Point,
// so Survey Point placement uses it without a note and lands where the plain
// placement does.
#include "host/api/AddOnApi.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"
#include "terranel/ReportOnce.hpp"
#include "terranel/SurveyPreparation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(SurveyPointInStandInHost, PlacementByTheHostsTransformation)
{
    HostSim::ResetHost();
    HostApi::SetHostTable(&HostSim::FunctionTable());
    HostSim::ProjectGeolocation& geo = HostSim::TheHost().project.geolocation;
    geo.projectNorth = std::numbers::pi / 2 + 0.4;
    // The Survey Point shifts the turned survey: this one takes the turned
    // (672000, 241000) to the origin.
    const double c = std::cos(0.4), sn = std::sin(0.4);
    const double e = -(672000 * c - 241000 * sn), n = -(672000 * sn + 241000 * c);
    geo.surveyPoint = {e, n, -500};

    TRN::MeshOptions options;
    options.placement = TRN::PlacementMode::SurveyPoint;
    const std::vector<TRN::DxfEntity> survey = {
        {TRN::kDxfPoint, "P", {{672010.5, 241020.25, 530, "P"}}, 0},
        {TRN::kDxfPoint, "P", {{672100, 241000, 531, "P"}}, 0},
        {TRN::kDxfPoint, "P", {{672000, 241100, 532, "P"}}, 0},
    };
    TRN::ReportOnce("-");
    const std::string before = HostSim::TheHost().ReportText();
    const TRN::PreparedSurvey s = TRN::PreparePoints(survey, options);
    HostApi::SetHostTable(nullptr);

    ASSERT_EQ(s.error, 0) << s.message;
    EXPECT_TRUE(s.surveyPoint.isPureTurn);
    EXPECT_TRUE(s.usesTransformation);
    EXPECT_EQ(HostSim::TheHost().ReportText(), before); // no note: the two agree
    EXPECT_NEAR(s.turn, 0.4, 1e-12);
    EXPECT_NEAR(s.turnedOrigin[0], e, 1e-6);
    EXPECT_NEAR(s.turnedOrigin[1], n, 1e-6);
    // (10.5, 20.25) from (672000, 241000), turned by 0.4 rad.
    EXPECT_NEAR(s.singlePoints[0].x, 10.5 * c - 20.25 * sn, 0.0005);
    EXPECT_NEAR(s.singlePoints[0].y, 10.5 * sn + 20.25 * c, 0.0005);
    EXPECT_EQ(s.singlePoints[0].z, 30);
    EXPECT_FALSE(TRN::WouldMoveSurveyPoint(s));
}

} // namespace
