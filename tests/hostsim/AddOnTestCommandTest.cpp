// The add-on communication test: each add-on the host has loaded answers as
// the session set it; any other module id is not installed.
#include "host/api/ErrorCodes.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"

#include <gtest/gtest.h>

namespace {

TEST(AddOnTestCommandTest, AnswersPerLoadedAddOnAndRecordsTheCall)
{
    HostSim::ResetHost();
    HostSim::Host& host = HostSim::TheHost();
    host.loadedAddOns = {
        {{7, 1}, NoError}, {{7, 2}, APIERR_MODULCMDNOTSUPPORTED}, {{7, 3}, APIERR_MODULCMDVERSNOTSUPPORTED}};
    const auto test = HostSim::FunctionTable().TestAddOnCommand;
    ASSERT_NE(test, nullptr);
    const std::int32_t probe = 0x54764F6E; // 'TvOn'
    const API_ModulID ids[] = {{7, 1}, {7, 2}, {7, 3}, {7, 4}, {8, 1}};
    const GSErrCode answers[] = {NoError, APIERR_MODULCMDNOTSUPPORTED, APIERR_MODULCMDVERSNOTSUPPORTED,
                                 APIERR_MODULNOTINSTALLED, APIERR_MODULNOTINSTALLED};
    for (std::size_t i = 0; i < std::size(ids); ++i)
        EXPECT_EQ(test(&ids[i], probe, 1), answers[i]) << i;
    EXPECT_EQ(test(nullptr, probe, 1), APIERR_BADPARS);
    EXPECT_EQ(host.record.Signatures().front(), "TestAddOnCommand(7:1, 'TvOn', 1)");

    host.record.FailCall("TestAddOnCommand", APIERR_GENERAL, std::nullopt);
    EXPECT_EQ(test(&ids[0], probe, 1), APIERR_GENERAL);
    HostSim::ResetHost();
}

} // namespace
