// Pictures of Home in four update states and of the Legacy page, light and
// dark, floating and docked. They go to TALVERO_SNAPSHOT_DIR when it is set
// (TALVERO_SNAPSHOT_DIR=docs/snapshots keeps them with the look of record),
// else to a scratch folder.
#include "home/HomeActions.hpp"
#include "hostsim/Renderer.hpp"
#include "tests/shell/PaletteFixture.hpp"
#include "tests/support/FixedWallClock.hpp"
#include "tests/support/LegacyFacts.hpp"

#include <gmock/gmock.h>

#include <cstdlib>
#include <functional>

namespace {

using Shell::HomeStatus;
using Updates::UpdateDownload::DownloadStatusType;

class HomeSnapshotsTest : public PaletteFixture {
protected:
    void TearDown() override
    {
        Shell::SetHomeStatusSource({});
        PaletteFixture::TearDown();
    }
    std::filesystem::path Folder() const
    {
        const char* shots = std::getenv("TALVERO_SNAPSHOT_DIR");
        return shots != nullptr && *shots != '\0' ? std::filesystem::path(shots) : scratch_.Path();
    }
    // The palette on `tab`, in the four looks; each picture is written and not empty.
    void Shoot(const std::string& name, std::int16_t tab)
    {
        for (const bool docked : {false, true}) {
            for (const bool dark : {false, true}) {
                Shell::ResetPaletteRequestCounts();
                DGHost::SetDarkMode(dark);
                Open();
                Palette().SelectPage(tab);
                if (docked) {
                    DGHost::SetDocked(Palette(), true, 340, 500);
                    Advance(2'000'000'000);
                    DGHost::SendIdle();
                }
                const std::filesystem::path file =
                    Folder() / (name + (docked ? "-docked" : "-floating") + (dark ? "-dark.png" : "-light.png"));
                std::string error;
                ASSERT_TRUE(HostSim::SnapshotPanel(Palette(), file, 1, &error)) << error;
                EXPECT_GT(std::filesystem::file_size(file), 1000u) << file;
            }
        }
        DGHost::SetDarkMode(false);
    }

    TestSupport::ScratchFolder scratch_;
};

TEST_F(HomeSnapshotsTest, HomeInFourUpdateStates)
{
    struct State {
        const char* name;
        std::function<void(HomeStatus&)> set;
    };
    const State states[] = {
        {"home-up-to-date",
         [](HomeStatus& s) {
             s.checkState = Updates::UpdateCheck::UpdateCheckState::Checked;
             s.hasAnswer = true;
         }},
        {"home-available", [](HomeStatus& s) { s.downloadType = DownloadStatusType::None; }},
        {"home-downloading", [](HomeStatus& s) { s.downloadType = DownloadStatusType::Downloading; }},
        {"home-staged",
         [](HomeStatus& s) {
             s.downloadType = DownloadStatusType::Staged;
             s.updatesBySelf = true;
             s.goBackCandidate = "1.1.0.0";
         }},
    };
    // Checked at 09:05 (UTC) of the day the pictures show.
    TestSupport::ScopedEnv tz("TZ", "UTC");
    tzset();
    TestSupport::FixedWallClock clock(1772528700 + 3600);
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        HomeStatus status;
        status.runningVersion = "1.2.0.0";
        status.checkedAt = 1772528700;
        if (std::string(state.name) != "home-up-to-date") {
            status.checkState = Updates::UpdateCheck::UpdateCheckState::Checked;
            status.hasAnswer = status.newerAvailable = true;
            status.latest = status.downloadVersion = "1.3.0.0";
        }
        state.set(status);
        Shell::SetHomeStatusSource([status] { return status; });
        Shoot(state.name, 0);
    }
}

TEST_F(HomeSnapshotsTest, TheLegacyPage)
{
    HostSim::TheHost().loadedAddOns.push_back({{1952998984u, 2871370117u}, APIERR_MODULCMDNOTSUPPORTED});
    Updates::SetLegacyToolForTesting(
        1, TestSupport::MakeLegacyFacts(true, false, true,
                                        "C:\\Program Files\\GRAPHISOFT\\Archicad 30\\Add-Ons\\TALVERO-Terranel.apx"));
    Shoot("legacy-terranel", 1);
}

} // namespace
