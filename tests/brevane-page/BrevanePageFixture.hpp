/*
 * Gives each page test a running Brevane module in a known state, and the helpers to steer and
 * inspect it. SetUp builds the palette, fixes the time, clears the two shared records and only
 * then installs the hub and starts the module; TearDown undoes this in reverse. The setters change
 * the project or the settings directly, so a page already open needs a reload or a host event to
 * take them up; answers to dialogs are queued before the click that needs them.
 */
#pragma once
// Brevane's page in the stand-in host: the palette wired as the add-on wires
// it, the hub installed and the Brevane module started, a fresh settings
// record and tool state, the wall clock fixed in UTC, and the bundled page
// workbook (data/page.xlsx): columns North (P-100), South and South B (both
// P-200) and East (P-300), six rows.
#include "brevane/BrevaneModule.hpp"
#include "brevane/BrevanePage.hpp"
#include "brevane/Settings.hpp"
#include "brevane/ToolState.hpp"
#include "core/Hub.hpp"
#include "core/ToolTable.hpp"
#include "hostsim/dg/State.hpp"
#include "platform/FileAttributes.hpp"
#include "tests/shell/PaletteFixture.hpp"
#include "tests/support/FixedWallClock.hpp"
#include "tests/support/ScratchFolder.hpp"

#include <cstdlib>
#include <ctime>
#include <fstream>

class BrevanePageFixture : public PaletteFixture {
protected:
    // 2026-12-16 14:05:00 UTC.
    static constexpr std::time_t kNow = 1797429900;

    void SetUp() override
    {
        PaletteFixture::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
        clock_.Set(kNow);
        // Settings and tool state are shared by the whole process, so what an earlier test left
        // there must go before the module starts.
        BRV::BRVSettings::Instance() = BRV::BRVSettings{};
        BRV::ToolState() = BRV::BRVToolState{};
        Core::InstallHub();
        BRV::BrevaneModuleInstance().Start();
        SetNumber("P-100");
        Project().filePath = "/projects/North Hall.pln";
    }
    void TearDown() override
    {
        // The module stops while the hub is still installed.
        BRV::BrevaneModuleInstance().Stop();
        Core::UninstallHub();
        BRV::BRVSettings::Instance() = BRV::BRVSettings{};
        BRV::ToolState() = BRV::BRVToolState{};
        unsetenv("TZ");
        tzset();
        PaletteFixture::TearDown();
    }

    static HostSim::ProjectModel& Project() { return HostSim::TheHost().project; }
    static std::string Workbook() { return TALVERO_SOURCE_DIR + "/tests/brevane-page/data/page.xlsx"; }
    static void LinkWorkbook(const std::string& path) { BRV::BRVSettings::Instance().workbooks = {path}; }

    // The result refers into the host's project, which lets SetNumber and SetName write through
    // it. An unknown name fails the test, but the reference still needs an object that outlives
    // the call.
    static HostSim::InfoField& StandardField(const std::string& name)
    {
        for (HostSim::InfoGroup& group : Project().info.groups)
            for (HostSim::InfoField& field : group.fields)
                if (field.name == name)
                    return field;
        ADD_FAILURE() << "no field " << name;
        static HostSim::InfoField none;
        return none;
    }
    static void SetNumber(const std::string& number) { StandardField("Project Number").value = number; }
    static void SetName(const std::string& name) { StandardField("Project Name").value = name; }
    // A Teamwork project whose Project Info another member (id 2, Ana) holds.
    static void ReservedByAna(bool named = true)
    {
        HostSim::ProjectTeamwork& tw = Project().teamwork;
        tw.shared = true;
        tw.status = APILockableStatus_Locked;
        tw.holders = {2};
        // Without the name the holder's id 2 has no entry in users, which is the case of an
        // unnamed team member.
        if (named)
            tw.users[2] = "Ana";
    }

    // The palette open on the Brevane tab.
    static BRV::BRVPage& ShowPage()
    {
        Open();
        Palette().ShowToolPage(Core::Brevane);
        // The tests need BRVPage's own methods, and index 3 is its place in the palette.
        auto* page = dynamic_cast<BRV::BRVPage*>(Palette().PageAt(3));
        EXPECT_NE(page, nullptr);
        return *page;
    }
    // The index must be that of an existing item.
    static DGHost::ItemState& ItemOf(BRV::BRVPage& page, std::int16_t index) { return *DGHost::FindItem(page, index); }
    static bool Enabled(BRV::BRVPage& page, std::int16_t index) { return ItemOf(page, index).enabled; }
    static std::vector<std::string> Entries(BRV::BRVPage& page, std::int16_t index)
    {
        std::vector<std::string> out;
        for (const GS::UniString& e : ItemOf(page, index).entries)
            out.push_back(e.ToUtf8());
        return out;
    }
    static std::string Message(BRV::BRVPage& page)
    {
        std::string text;
        page.MessageLine(text);
        return text;
    }
    // The texts a user item paints, in order.
    static std::vector<std::string> DrawnTexts(BRV::BRVPage& page, std::int16_t index)
    {
        TestSupport::DrawRecorder recorder;
        DGHost::DrawUserItem(ItemOf(page, index), recorder);
        std::vector<std::string> texts;
        for (const std::string& call : recorder.Starting("text '")) {
            // The six characters of "text '" are skipped and the last "' " ends the text, so an
            // apostrophe inside, as in isn't, does not cut it short.
            const std::size_t end = call.rfind("' ");
            texts.push_back(call.substr(6, end - 6));
        }
        return texts;
    }
    std::vector<std::string> BrvLog() const
    {
        std::vector<std::string> lines;
        // rfind from position 0 tests for the prefix, which leaves out the hub's own lines.
        for (const std::string& line : Log())
            if (line.rfind("BRV: ", 0) == 0)
                lines.push_back(line);
        return lines;
    }
    static void Answer(const std::string& kind, const std::string& value)
    {
        HostSim::TheHost().QueueAnswer(kind, value);
    }
    static std::string Report() { return HostSim::TheHost().ReportText(); }

    TestSupport::ScratchFolder scratch_;

private:
    TestSupport::FixedWallClock clock_{kNow};
};
