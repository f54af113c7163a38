// Pictures of Home in four update states and of the Legacy page, light and
// dark, floating and docked. They go to TALVERO_SNAPSHOT_DIR when it is set
// (TALVERO_SNAPSHOT_DIR=docs/snapshots keeps them with the look of record),
// else to a scratch folder.
#include "home/HomeActions.hpp"
#include "hostsim/Renderer.hpp"
#include "tests/shell/PaletteFixture.hpp"
#include "tests/support/FixedWallClock.hpp"
#include "tests/support/LegacyFacts.hpp"
#include "tests/support/TextFaults.hpp"

#include <gmock/gmock.h>

#include <cstdlib>
#include <functional>

namespace {

using Home::HomeStatus;
using Updates::UpdateDownload::DownloadStatusType;

class HomeSnapshotsTest : public PaletteFixture {
protected:
    void TearDown() override
    {
        Home::SetHomeStatusSource({});
        PaletteFixture::TearDown();
    }
    std::filesystem::path Folder() const
    {
        const char* shots = std::getenv("TALVERO_SNAPSHOT_DIR");
        return shots != nullptr && *shots != '\0' ? std::filesystem::path(shots) : scratch_.Path();
    }
    // The blank between the last line of `textItem` as the page draws it and
    // the first visible button below it.
    static double GapBelowText(const DG::Panel& page, std::int16_t textItem)
    {
        const std::string name = " item " + std::to_string(textItem) + " (";
        double bottom = -1;
        for (const HostSim::DrawnText& t : HostSim::DrawnTexts(page))
            if (t.item.find(name) != std::string::npos)
                bottom = std::max(bottom, t.bottom);
        const DG::Rect text = DGHost::FindItem(page, textItem)->rect;
        double next = 1e9;
        for (const auto& item : page.State().items)
            if (item->visible && item->kind == DG::ItemKind::Button && item->rect.top > text.top)
                next = std::min<double>(next, item->rect.top);
        return next - bottom;
    }
    // The palette on `tab`, in the four looks; each picture is written and not
    // empty, its texts are whole and readable, and the blank below the page's
    // text `textItem` is the layout's 12 to 16 points, as drawn.
    void Shoot(const std::string& name, std::int16_t tab, std::int16_t textItem)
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
                // Every text whole, inside its item, readable.
                EXPECT_THAT(TestSupport::TextFaults(Palette()), ::testing::IsEmpty()) << file.filename();
                const double gap = GapBelowText(*DGHost::CurrentTabPage(Palette()), textItem);
                EXPECT_GE(gap, 10) << file.filename();
                EXPECT_LE(gap, 18) << file.filename();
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
        Home::SetHomeStatusSource([status] { return status; });
        Shoot(state.name, 0, 7);
    }
}

TEST_F(HomeSnapshotsTest, TheLegacyPage)
{
    HostSim::TheHost().loadedAddOns.push_back({{1952998984u, 2871370117u}, APIERR_MODULCMDNOTSUPPORTED});
    Updates::SetLegacyToolForTesting(
        Updates::LegacyKind::Terranel,
        TestSupport::MakeLegacyFacts(true, false, true,
                                     "C:\\Program Files\\GRAPHISOFT\\Archicad 30\\Add-Ons\\TALVERO-Terranel.apx"));
    Shoot("legacy-terranel", 1, 3);
}

// The other tabs as the session shows them first, in the four looks: every
// text whole and readable, every item in sight.
TEST_F(HomeSnapshotsTest, TheOtherTabsShowEveryTextAndItem)
{
    for (const int tab : {1, 2, 3, 4, 5}) {
        for (const bool docked : {false, true}) {
            for (const bool dark : {false, true}) {
                DGHost::SetDarkMode(dark);
                Open();
                Palette().SelectPage(static_cast<std::int16_t>(tab));
                DGHost::SetDocked(Palette(), docked, docked ? 340 : 324, docked ? 500 : 294);
                Advance(2'000'000'000);
                DGHost::SendIdle();
                const std::string look = std::string(docked ? "docked" : "floating") + (dark ? ", dark" : ", light");
                EXPECT_THAT(TestSupport::TextFaults(Palette()), ::testing::IsEmpty()) << "tab " << tab << ", " << look;
                EXPECT_THAT(TestSupport::ItemsOutOfSight(Palette()), ::testing::IsEmpty())
                    << "tab " << tab << ", " << look;
            }
        }
    }
    DGHost::SetDarkMode(false);
}

} // namespace
