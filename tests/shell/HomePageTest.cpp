// Home in the palette: its layout, its tool rows and each button's action.
#include "home/HomePage.hpp"
#include "home/HomeActions.hpp"
#include "shell/ModuleTable.hpp"
#include "shell/kit/Painters.hpp"
#include "tests/shell/PaletteFixture.hpp"
#include "tests/support/LegacyFacts.hpp"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using Home::HomeStatus;
using ::testing::ElementsAre;
using Updates::UpdateDownload::DownloadStatusType;

// The page's item numbers, which have to match the order in which it makes its items. The four
// tool rows take 2 to 5, so the next title is 6.
enum Item : std::int16_t {
    kToolsTitle = 1,
    kRow1 = 2,
    kUpdatesTitle = 6,
    kText = 7,
    kRefresh = 8,
    kDownload = 9,
    kInstallChoice = 10,
    kGoBack = 11,
    kInstallOthers = 12,
    kOtherTitle = 13,
    kOtherRow1 = 14,
};

// Puts a status of the test's own in place of the real one and actions that only write their names
// to calls_. A test changes status_, calls Refresh on the page and reads the items; since the
// actions change nothing, it also has to set the status that a click would have led to.
class HomePageTest : public PaletteFixture {
protected:
    void SetUp() override
    {
        PaletteFixture::SetUp();
        status_.runningVersion = "1.2.0.0";
        // Read through `this` at each call, so later changes to status_ reach the page without
        // setting the source again.
        Home::SetHomeStatusSource([this] { return status_; });
        Home::HomeActions actions;
        actions.checkNow = [this](const std::string& reason) { calls_.push_back("checkNow " + reason); };
        actions.refreshInstalledState = [this] { calls_.push_back("refreshInstalledState"); };
        actions.refreshInstallations = [this] { calls_.push_back("refreshInstallations"); };
        actions.reconsiderDownload = [this] { calls_.push_back("reconsiderDownload"); };
        actions.openDownloadPage = [this] { calls_.push_back("openDownloadPage"); };
        actions.installNow = [this] { calls_.push_back("installNow"); };
        actions.setDontInstall = [this](const std::string& v) { calls_.push_back("setDontInstall '" + v + "'"); };
        // The returned sentence is not shown to the test directly; it turns up as a line of its
        // own in the palette's log.
        actions.goBack = [this] {
            calls_.push_back("goBack");
            return std::string("Go Back: 1.1.0.0 comes back when you quit");
        };
        actions.cancelGoBack = [this] {
            calls_.push_back("cancelGoBack");
            return std::string("Go Back cancelled");
        };
        actions.installInOtherArchicads = [this] { calls_.push_back("installInOtherArchicads"); };
        Home::SetHomeActions(std::move(actions));
    }
    void TearDown() override
    {
        // The source and the actions point into this fixture, so both are replaced before it is
        // destroyed.
        Home::SetHomeStatusSource({});
        Home::SetHomeActions(Home::DefaultHomeActions());
        PaletteFixture::TearDown();
    }

    // Opens the palette at the first call and afterwards returns the same page. What the first
    // layout should show must therefore be in status_ before that call.
    Home::HomePage& Home()
    {
        if (Shell::ThePalette() == nullptr)
            Open();
        return *dynamic_cast<Home::HomePage*>(Palette().PageAt(0));
    }
    DGHost::ItemState& ItemOf(std::int16_t index) { return *DGHost::FindItem(Home(), index); }
    // A hidden item gives an empty text, so comparing with a label also proves that the button is
    // visible.
    std::string Shown(std::int16_t index) { return ItemOf(index).visible ? ItemOf(index).text.ToUtf8() : ""; }
    // Leaves out what the rest of the palette logs, so that whole lists can be compared.
    std::vector<std::string> HomeLog()
    {
        std::vector<std::string> lines;
        for (const std::string& line : Log())
            if (line.starts_with("Palette: Home: ") || line.starts_with("Palette: Updater: "))
                lines.push_back(line);
        return lines;
    }
    void Newer(DownloadStatusType type)
    {
        status_.checkState = Updates::UpdateCheck::UpdateCheckState::Checked;
        status_.hasAnswer = status_.newerAvailable = true;
        status_.latest = status_.downloadVersion = "1.3.0.0";
        status_.downloadType = type;
    }

    HomeStatus status_;
    std::vector<std::string> calls_;
};

TEST_F(HomePageTest, LaysOutItsSectionsAndEndsThirtySixPointsBelowRefresh)
{
    Home::HomePage& home = Home();
    EXPECT_EQ(ItemOf(kToolsTitle).rect, (DG::Rect{10, 12, 270, 36}));
    // Rows follow each other every 42 points: 38, 80, 122 and 164.
    for (std::int16_t row = 0; row < 4; ++row)
        EXPECT_EQ(ItemOf(static_cast<std::int16_t>(kRow1 + row)).rect.top, 38 + 42 * row);
    EXPECT_EQ(ItemOf(kOtherTitle).rect.top, 218);
    EXPECT_FALSE(ItemOf(kOtherRow1).visible) << "no More Add-Ons entries";
    EXPECT_EQ(ItemOf(kUpdatesTitle).rect.top, 256);
    const std::string text = "TALVERO One 1.2.0.0 \xC2\xB7 Archicad 30\nNot checked for updates yet.";
    EXPECT_EQ(ItemOf(kText).text.ToUtf8(), text);
    // The height depends on the font, so it is measured as the page does it: at a width of 260
    // (270 - 10), plus 4, rounded down.
    const auto h = static_cast<std::int16_t>(std::floor(UiKit::StaticTextHeight(text, true, 260) + 4));
    EXPECT_EQ(ItemOf(kText).rect, (DG::Rect{10, 284, 270, static_cast<std::int16_t>(284 + h)}));
    // The text starts at 284 and ends at 284 + h; with a gap of 8 Refresh comes to 292 + h, which
    // is 256 + 36 + h.
    const auto refresh = static_cast<std::int16_t>(256 + 36 + h);
    EXPECT_EQ(ItemOf(kRefresh).rect, (DG::Rect{10, refresh, 134, static_cast<std::int16_t>(refresh + 24)}));
    // 24 for the button and 12 of margin below it.
    EXPECT_EQ(home.Height(), refresh + 36);
    for (std::int16_t button : {kDownload, kInstallChoice, kGoBack, kInstallOthers})
        EXPECT_FALSE(ItemOf(button).visible);

    // Every shown button pushes Refresh down by 32.
    status_.goBackCandidate = "1.1.0.0";
    status_.archicadsWithoutAddOn = {29};
    home.Refresh();
    // The first button takes the place Refresh had, 8 below the text. Download and Install stay
    // hidden and leave no gap, so two buttons move Refresh by 64, and its 36 more make the height
    // of 100.
    const auto below = static_cast<std::int16_t>(ItemOf(kText).rect.bottom + 8);
    EXPECT_EQ(ItemOf(kGoBack).rect.top, below);
    EXPECT_EQ(ItemOf(kInstallOthers).rect.top, below + 32);
    EXPECT_EQ(ItemOf(kRefresh).rect.top, below + 64);
    EXPECT_EQ(home.Height(), below + 100);
}

// One long run through the buttons. calls_ is emptied after most steps, while the log is left to
// grow and is compared as a whole at the end.
TEST_F(HomePageTest, EachButtonIsLoggedAndHandedToItsComponent)
{
    Newer(DownloadStatusType::None);
    Home::HomePage& home = Home();
    EXPECT_EQ(Shown(kDownload), "Download TALVERO One 1.3.0.0\xE2\x80\xA6");
    EXPECT_EQ(DGHost::Click(home, kDownload), "");
    EXPECT_EQ(DGHost::Click(home, kRefresh), "");
    // Download only opens the page. Refresh looks at the installed state and the installations
    // first and then starts the check, giving its own name as the reason.
    EXPECT_THAT(calls_,
                ElementsAre("openDownloadPage", "refreshInstalledState", "refreshInstallations", "checkNow Refresh"));
    calls_.clear();

    // Staged, the Add-Ons folder writable: Don't Install, then Install When I Quit.
    Newer(DownloadStatusType::Staged);
    status_.updatesBySelf = true;
    home.Refresh();
    EXPECT_EQ(Shown(kInstallChoice), "Don\xE2\x80\x99t Install");
    EXPECT_EQ(DGHost::Click(home, kInstallChoice), "");
    // Set by hand, because the recording setDontInstall leaves the status as it was.
    status_.downloadType = DownloadStatusType::Declined;
    home.Refresh();
    EXPECT_EQ(Shown(kInstallChoice), "Install When I Quit");
    EXPECT_EQ(DGHost::Click(home, kInstallChoice), "");
    // Declining hands over the version, and taking it back hands over an empty one. Both then have
    // the download reconsidered and run a full refresh.
    EXPECT_THAT(calls_,
                ElementsAre("setDontInstall '1.3.0.0'", "reconsiderDownload", "refreshInstalledState",
                            "refreshInstallations", "checkNow Refresh", "setDontInstall ''", "reconsiderDownload",
                            "refreshInstalledState", "refreshInstallations", "checkNow Refresh"));
    calls_.clear();

    // For an administrator: Install Now.
    status_.updatesBySelf = false;
    // The same staged version, but not installable by the user alone: the choice becomes Install
    // Now, which makes one call and no refresh.
    status_.downloadType = DownloadStatusType::Staged;
    home.Refresh();
    EXPECT_EQ(Shown(kInstallChoice), "Install Now");
    EXPECT_EQ(DGHost::Click(home, kInstallChoice), "");
    EXPECT_THAT(calls_, ElementsAre("installNow"));
    calls_.clear();

    // Go Back, Cancel Go Back, Install in the other Archicads.
    status_ = HomeStatus{};
    // The status was just reset to drop the newer version and its download, so the running version
    // has to be given again.
    status_.runningVersion = "1.2.0.0";
    status_.goBackCandidate = "1.1.0.0";
    status_.archicadsWithoutAddOn = {28, 29};
    home.Refresh();
    EXPECT_EQ(Shown(kGoBack), "Go Back to 1.1.0.0");
    EXPECT_EQ(DGHost::Click(home, kGoBack), "");
    // A chosen go-back version turns the same button into its own cancel.
    status_.goBackVersion = "1.1.0.0";
    home.Refresh();
    EXPECT_EQ(Shown(kGoBack), "Cancel Go Back");
    EXPECT_EQ(DGHost::Click(home, kGoBack), "");
    EXPECT_EQ(Shown(kInstallOthers), "Install in Archicad 28 and 29");
    EXPECT_EQ(DGHost::Click(home, kInstallOthers), "");
    // Going back and cancelling it both end in a full refresh; installing in the other Archicads
    // doesn't.
    EXPECT_THAT(calls_, ElementsAre("goBack", "reconsiderDownload", "refreshInstalledState", "refreshInstallations",
                                    "checkNow Refresh", "cancelGoBack", "reconsiderDownload", "refreshInstalledState",
                                    "refreshInstallations", "checkNow Refresh", "installInOtherArchicads"));

    // The extra Refresh lines come from the choices that end in a refresh, not from clicks. The
    // sentences returned by goBack and cancelGoBack follow the lines of their buttons.
    EXPECT_THAT(HomeLog(),
                ElementsAre("Palette: Home: Download", "Palette: Home: Refresh", "Palette: Home: Don't Install 1.3.0.0",
                            "Palette: Home: Refresh", "Palette: Home: Install 1.3.0.0 When I Quit",
                            "Palette: Home: Refresh", "Palette: Home: Install Now (1.3.0.0)",
                            "Palette: Home: Go Back to 1.1.0.0",
                            "Palette: Home: Go Back: 1.1.0.0 comes back when you quit", "Palette: Home: Refresh",
                            "Palette: Home: Cancel Go Back", "Palette: Home: Go Back cancelled",
                            "Palette: Home: Refresh", "Palette: Home: Install in Archicad 28 and 29"));
}

// Order matters here: the first facts have to be in place before the palette opens, and Overmont's
// are replaced only afterwards, so that the change counts as made since start-up.
TEST_F(HomePageTest, ToolRowsShowAPauseAndASwitchSinceStartAndOpenTheirTab)
{
    for (std::uint32_t localId : {2871370117u, 1652430866u})
        HostSim::TheHost().loadedAddOns.push_back({{1952998984u, localId}, APIERR_MODULCMDNOTSUPPORTED});
    Updates::SetLegacyToolForTesting(Updates::LegacyKind::Terranel,
                                     TestSupport::MakeLegacyFacts(true, false, true, "/a/talvero-terranel.apx"));
    Updates::SetLegacyToolForTesting(Updates::LegacyKind::Overmont,
                                     TestSupport::MakeLegacyFacts(true, false, true, "/a/overmont.apx"));
    Home();
    // After the palette's own recheck: Overmont's add-on switched off since start-up.
    Updates::SetLegacyToolForTesting(Updates::LegacyKind::Overmont,
                                     TestSupport::MakeLegacyFacts(true, false, true, "/a/overmont.apx", true));
    struct Expected {
        std::string status, detail;
        Home::DotKind colorKind;
        bool warning;
    };
    // In the order of the tool rows. Only the first two have facts of a standalone add-on; the
    // others show that a row without one stays green.
    const Expected expected[] = {{"Standalone installed", "paused", Home::DotKind::Orange, true},
                                 {"Standalone off", "restart Archicad", Home::DotKind::Orange, true},
                                 {"Ready", "", Home::DotKind::Green, false},
                                 {"Ready", "", Home::DotKind::Green, false}};
    for (std::int32_t tool = 0; tool < 4; ++tool) {
        SCOPED_TRACE(tool);
        const Home::ToolRowStatus row = Home::ToolRowStatusOf(tool);
        EXPECT_EQ(row.status, expected[tool].status);
        EXPECT_EQ(row.detail, expected[tool].detail);
        EXPECT_EQ(row.colorKind, expected[tool].colorKind);
        EXPECT_EQ(row.warning, expected[tool].warning);
    }
    TestSupport::DrawRecorder recorder;
    // The second row is Overmont, painted as three texts. The beginnings fix the x of the name and
    // of the status, and leave the baselines open.
    DGHost::DrawUserItem(ItemOf(kRow1 + 1), recorder);
    EXPECT_THAT(recorder.Starting("text '"), ElementsAre(::testing::StartsWith("text 'Overmont' 38,"),
                                                         ::testing::StartsWith("text 'Standalone off' 48,"),
                                                         ::testing::StartsWith("text ' \xC2\xB7 restart Archicad'")));

    // The third row opens tab 3 and not 2, because Home itself is page 0.
    EXPECT_EQ(DGHost::MouseDown(Home(), kRow1 + 2, {100, 20}), "");
    EXPECT_EQ(Palette().CurrentTab(), 3);
}

// Words end at spaces, hyphens and underscores, and each gives its first character in upper case.
TEST(BadgeInitialsTest, TakesUpToThreeWordInitials)
{
    EXPECT_EQ(Home::BadgeInitials("site survey-tools"), "SST");
    // The fourth word is dropped.
    EXPECT_EQ(Home::BadgeInitials("one two three four"), "OTT");
    // A digit counts as an initial.
    EXPECT_EQ(Home::BadgeInitials("3d_view"), "3V");
    // "(x)" begins with a bracket and "étude" with a letter beyond ASCII, so both words are passed
    // over and only y is left.
    EXPECT_EQ(Home::BadgeInitials("(x) \xC3\xA9tude y"), "Y");
    EXPECT_EQ(Home::BadgeInitials(""), "?");
    // Separators alone make no word, so the badge falls back to the question mark as it does for
    // an empty name.
    EXPECT_EQ(Home::BadgeInitials(" -_"), "?");
}

} // namespace
