// The project's autotexts in the stand-in host: what the read answers, a kind it
// does not have, and a failure asked for.
#include "hostsim/ProjectIdentity.hpp"
#include "host/api/ErrorCodes.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

TEST(ProjectAutoTexts, ReadByKindWithFailures)
{
    HostSim::ResetHost();
    const auto saved = HostSim::ProjectAutoTexts();
    HostSim::ProjectAutoTexts()[1] = {{"Project Number", "PROJECTNUMBER", " P-100 "}, {"Only two", "X", "y"}};
    std::vector<std::vector<GS::UniString>> texts;
    ASSERT_EQ(HostSim::FunctionTable().GetAutoTexts(&texts, 1), NoError);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0][0].ToUtf8(), "Project Number");
    EXPECT_EQ(texts[0][2].ToUtf8(), " P-100 ");
    EXPECT_EQ(HostSim::FunctionTable().GetAutoTexts(&texts, 7), APIERR_BADPARS);
    HostSim::TheHost().record.FailCall("GetAutoTexts", APIERR_GENERAL);
    EXPECT_EQ(HostSim::FunctionTable().GetAutoTexts(&texts, 1), APIERR_GENERAL);
    EXPECT_THAT(HostSim::TheHost().record.Signatures(),
                ::testing::ElementsAre("GetAutoTexts(1)", "GetAutoTexts(7)", "GetAutoTexts(1)"));
    HostSim::ProjectAutoTexts() = saved;
}

} // namespace
