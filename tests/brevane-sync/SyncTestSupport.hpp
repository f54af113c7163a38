#pragma once
// The sync tests' fixture: a fresh stand-in host with its table installed, a
// data folder of its own, the committed workbooks of data/ (made by openpyxl and
// xlsxwriter), Project Info set up by name, and the report window's text.
#include "brevane/SyncCommand.hpp"
#include "brevane/ToolState.hpp"
#include "host/api/AddOnApi.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/dg/DGHost.hpp"
#include "tests/support/ExternalTools.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace SyncTests {

class SyncFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("LC_ALL", "en_US.UTF-8", 1);
        HostSim::ResetHost();
        HostApi::SetHostTable(&HostSim::FunctionTable());
    }
    void TearDown() override
    {
        HostApi::SetHostTable(nullptr);
        unsetenv("LC_ALL");
    }

    // A workbook of data/, made by data/make_sync_workbooks.py.
    static std::string Book(const std::string& name) { return TALVERO_TEST_DATA + "/" + name; }
    static HostSim::ProjectModel& Project() { return HostSim::TheHost().project; }

    // Sets a field, making a custom group and field when missing.
    static void Set(const std::string& group, const std::string& field, const std::string& value)
    {
        HostSim::ProjectInfoModel& info = Project().info;
        HostSim::InfoGroup* g = info.FindGroupNamed(group);
        if (g == nullptr) {
            info.groups.push_back({info.NewGuid(), group, {}});
            g = &info.groups.back();
        }
        for (HostSim::InfoField& f : g->fields)
            if (f.name == field) {
                f.value = value;
                return;
            }
        g->fields.push_back({info.NewGuid(), field, value, "", false, false});
    }
    // The field's value, or "<none>" when Project Info has no such field.
    static std::string Value(const std::string& group, const std::string& field)
    {
        HostSim::InfoGroup* g = Project().info.FindGroupNamed(group);
        if (g != nullptr)
            for (const HostSim::InfoField& f : g->fields)
                if (f.name == field)
                    return f.value;
        return "<none>";
    }
    static void Answer(const std::string& button) { HostSim::TheHost().QueueAnswer("alert", button); }
    static std::string Report() { return HostSim::TheHost().ReportText(); }
    // The Session Report: the report window's text from its first rule on.
    static std::string SessionReport()
    {
        const std::string text = Report();
        const std::size_t at = text.find("===============================================");
        return at == std::string::npos ? std::string() : text.substr(at);
    }
    static const std::vector<DGHost::AlertRecord>& Alerts() { return DGHost::Alerts(); }

    TestSupport::ScratchFolder appData;
    TestSupport::ScopedEnv appDataVar{"APPDATA", appData.Path().string()};

private:
};

} // namespace SyncTests
