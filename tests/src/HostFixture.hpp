#pragma once
// The add-on's entry points linked straight into the test, driven by the
// stand-in host with its function table installed, the add-on's resources read
// from resources/, and the event log in a scratch APPDATA.
#include "core/Hub.hpp"
#include "core/Worker.hpp"
#include "host/api/AddOnApi.hpp"
#include "host/api/EntryPoints.hpp"
#include "hostsim/AddOnSession.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"
#include "shell/OnePalette.hpp"
#include "tests/support/EventLogLines.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostSim::ResetHost();
        Core::ResetHubForTesting();
        Core::ResetWorkerForTesting();
        Shell::ResetPaletteRequestCounts();
        std::string error;
        ASSERT_TRUE(Host().resources.AddFolder(TALVERO_SOURCE_DIR + "/resources", &error)) << error;
        HostApi::SetHostTable(&HostSim::FunctionTable());
    }

    void TearDown() override
    {
        session_.reset();
        Core::ResetWorkerForTesting();
        HostApi::SetHostTable(nullptr);
    }

    static HostSim::Host& Host() { return HostSim::TheHost(); }

    static AddOnExportTable Entries()
    {
        AddOnExportTable entries;
        entries.checkEnvironment = &CheckEnvironment;
        entries.registerInterface = &RegisterInterface;
        entries.initialize = &Initialize;
        entries.freeData = &FreeData;
        return entries;
    }

    // A session of the linked entry points; started.
    HostSim::AddOnSession& Start()
    {
        session_ = std::make_unique<HostSim::AddOnSession>(Entries());
        session_->Start();
        return *session_;
    }

    std::vector<std::string> Log() const { return log_.Texts(); }

private:
    TestSupport::ScratchEventLog log_;
    std::unique_ptr<HostSim::AddOnSession> session_;
};
