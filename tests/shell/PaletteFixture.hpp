#pragma once
// The palette in the stand-in host: its function table and the add-on's
// resources installed, the event log in a scratch APPDATA, a steady clock the
// test moves, and the statuses the rail reads back at their defaults.
#include "Src/Wiring.hpp"
#include "core/Worker.hpp"
#include "host/api/AddOnApi.hpp"
#include "host/dg/Appearance.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/dg/DGHost.hpp"
#include "messages/Messages.hpp"
#include "shell/OnePalette.hpp"
#include "shell/kit/Page.hpp"
#include "shell/kit/ThemeColors.hpp"
#include "tests/shell/DrawRecorder.hpp"
#include "tests/support/EventLogLines.hpp"
#include "tests/support/HeldFeed.hpp"
#include "tests/support/TestSteadyClock.hpp"
#include "updates/LegacyScan.hpp"
#include "updates/UpdateCheck.hpp"
#include "updates/UpdateDownload.hpp"
#include "updates/Updater.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class PaletteFixture : public ::testing::Test {
public:
    // The statuses the rail reads, back at their defaults.
    static void ResetStatuses()
    {
        Updates::UpdateCheck::SetUpdateAvailableForTesting(false);
        Updates::UpdateDownload::SetDownloadStatusForTesting({});
        Updates::SetLastSwapForTesting({});
        // No feed, and no automatic check of it (the wall clock may move).
        Messages::ResetMessagesForTesting();
        Messages::SuspendDailyCheckForTesting(true);
        TestSupport::HoldUnreadMessages(0);
        for (int row = 0; row < 4; ++row)
            Updates::SetLegacyToolForTesting(static_cast<Updates::LegacyKind>(row), {});
    }

protected:
    void SetUp() override
    {
        Src::WireComponents();
        HostSim::ResetHost();
        std::string error;
        ASSERT_TRUE(HostSim::TheHost().resources.AddFolder(TALVERO_SOURCE_DIR + "/resources", &error)) << error;
        HostApi::SetHostTable(&HostSim::FunctionTable());
        Shell::ResetPaletteRequestCounts();
        UiKit::ResetLoggedLayoutOffsetForTesting();
        ResetStatuses();
    }

    void TearDown() override
    {
        Shell::ResetPaletteRequestCounts();
        HostSim::TheHost().modalUser = {};
        DGHost::SetDarkMode(false);
        ResetStatuses();
        Core::ResetWorkerForTesting(); // a check still running is dropped with the host
        HostApi::SetHostTable(nullptr);
    }

    std::vector<std::string> Log() const { return log_.Texts(); }
    void Advance(std::int64_t ns) { steadyClock_.Advance(ns); }

    static void Message(API_PaletteMessageID code)
    {
        bool flag = false;
        Shell::PaletteControl(Shell::PaletteReferenceId(), code, reinterpret_cast<std::intptr_t>(&flag));
    }
    static bool IsVisible()
    {
        bool flag = false;
        Shell::PaletteControl(Shell::PaletteReferenceId(), APIPalMsg_IsPaletteVisible,
                              reinterpret_cast<std::intptr_t>(&flag));
        return flag;
    }
    static void Open() { Message(APIPalMsg_OpenPalette); }
    static Shell::OnePalette& Palette() { return *Shell::ThePalette(); }

    // A click on the palette's item at (20, y).
    static std::string Click(std::int16_t item, std::int16_t y) { return DGHost::MouseDown(Palette(), item, {20, y}); }

    // The rail's marks in the accent colour, top to bottom: "dot y" or
    // "triangle y" with the mark's centre y.
    static std::vector<std::string> AccentMarks()
    {
        TestSupport::DrawRecorder recorder;
        DGHost::DrawUserItem(*DGHost::FindItem(Palette(), 1), recorder);
        const std::string accent = TestSupport::DrawRecorder::Hex(UiKit::ThemePalette()[UiKit::accent]);
        std::vector<std::string> marks;
        for (const std::string& call : recorder.Starting("polygon 37,")) {
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            char from[8] = {};
            if (std::sscanf(call.c_str(), "polygon %lf,%lf %lf,%lf #%6s", &x0, &y0, &x1, &y1, from) != 5 ||
                "#" + std::string(from) != accent)
                continue;
            // a dot runs from y − 4.5 to y + 4.5, the triangle from y − 4.5 to y + 3.8 + 1
            const bool dot = y1 - y0 < 9.1;
            marks.push_back(std::string(dot ? "dot " : "triangle ") + TestSupport::DrawRecorder::Num(y0 + 4.5));
        }
        return marks;
    }

    // What the scripted user does in the next modal dialogs; `result` gets
    // each dialog's Accept.
    static void RunModal(std::function<void(DG::ModalDialog&)> user, bool* result = nullptr)
    {
        HostSim::TheHost().modalUser = [user, result] {
            DG::ModalDialog* dialog = DGHost::TopModal();
            if (dialog == nullptr)
                return false;
            user(*dialog);
            if (result != nullptr)
                *result = dialog->GetResult() == DG::ModalResponse::Accept;
            return true;
        };
    }

private:
    TestSupport::TestSteadyClock steadyClock_;
    TestSupport::ScratchEventLog log_;
};
