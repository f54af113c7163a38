// The Legacy page on the tabs of the tools left to their former add-ons.
#include "home/LegacyPage.hpp"
#include "platform/ShellOpen.hpp"
#include "shell/ModuleTable.hpp"
#include "shell/kit/Painters.hpp"
#include "tests/shell/PaletteFixture.hpp"
#include "tests/support/LegacyFacts.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// Opens the palette with made-up facts about the former add-ons and checks which kind of page a
// tab gets, what the Legacy page says, where its items lie and what its button does. The facts go
// in through Updates::SetLegacyToolForTesting before Open; later changes are followed by the
// page's Refresh. One number from 1 to 3 serves as the legacy kind, the tab and the mark in the
// file path, so a mix-up between tools shows as a wrong text.
const std::string kSteps =
    "It keeps working from its own menu, and this page waits until it\xE2\x80\x99s gone. To remove it:\n"
    "1. Click Show in Explorer below: its folder opens.\n"
    "2. Quit Archicad.\n"
    "3. Delete the file. Windows asks for administrator permission.\n"
    "4. Start Archicad again.\n"
    "Or only switch it off in Options > Add-On Manager: it stays installed, and that is enough. Then quit "
    "Archicad and start it again; reopening the project is not enough.";
const std::string kSwitchedOff =
    "You switched it off in the Add-On Manager (it stays installed). Quit Archicad and start it again, and this "
    "page works. Reopening the project is not enough.";

class LegacyPageTest : public PaletteFixture {
protected:
    // GoogleTest does not call the base SetUp of an override, so the palette fixture's own has to
    // be called here.
    void SetUp() override
    {
        PaletteFixture::SetUp();
        // The host has the three former add-ons loaded: the palette's recheck asks it.
        for (std::uint32_t localId : {2871370117u, 1652430866u, 3310675021u})
            HostSim::TheHost().loadedAddOns.push_back({{1952998984u, localId}, APIERR_MODULCMDNOTSUPPORTED});
    }
    // The path differs per kind, "Former 1.apx" for kind 1, so a page that shows or opens another
    // tool's file fails.
    static std::string Path(int kind) { return "C:\\Add-Ons\\Former " + std::to_string(kind) + ".apx"; }
    static std::string ItemText(UiKit::Page& page, std::int16_t index)
    {
        // The found item is used unchecked, so the index must exist on the page; ItemRect below
        // has the same condition.
        return DGHost::FindItem(page, index)->text.ToUtf8();
    }
    static DG::Rect ItemRect(UiKit::Page& page, std::int16_t index) { return DGHost::FindItem(page, index)->rect; }
};

TEST_F(LegacyPageTest, EachPausedToolsTabSaysWhatToDoAndShowsTheFileInExplorer)
{
    for (int kind = 1; kind <= 3; ++kind)
        Updates::SetLegacyToolForTesting(static_cast<Updates::LegacyKind>(kind),
                                         TestSupport::MakeLegacyFacts(true, false, true, Path(kind)));
    Open();
    // Clears what opening the palette may have requested, so the requests read below come from the
    // clicks.
    Platform::ClearShellOpenRequests();
    const char* const codes[] = {"TRN", "OVT", "BRV"};
    const char* const names[] = {"Terranel", "Overmont", "Brevane"};
    for (int kind = 1; kind <= 3; ++kind) {
        SCOPED_TRACE(kind);
        const auto legacy = static_cast<Updates::LegacyKind>(kind);
        Palette().SelectPage(static_cast<std::int16_t>(kind));
        auto* page = dynamic_cast<Home::LegacyPage*>(Palette().PageAt(kind));
        // Stops the test before the pointer is used if the tab holds another kind of page.
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Kind(), legacy);
        const std::string title = std::string("The standalone ") + names[kind - 1] + " is still installed";
        EXPECT_EQ(Home::LegacyTitle(legacy), title);
        EXPECT_EQ(ItemText(*page, 2), Path(kind));
        EXPECT_EQ(ItemText(*page, 3), kSteps);
        EXPECT_EQ(ItemText(*page, 4), "Show in Explorer");

        // The notice is the wrapped title's height plus 4, at least 30; all
        // below follows it.
        const double lines = UiKit::WrappedTextHeight(title, true, false, 226) / 16;
        // One line gives 30. Two lines give 16 * 2 + 4 = 36, so the notice runs from 12 to 48 and
        // the steps start at 36 + 20 = 56, 8 below it.
        const std::int16_t n = lines <= 1 ? 30 : static_cast<std::int16_t>(16 * lines + 4);
        EXPECT_EQ(ItemRect(*page, 1), (DG::Rect{10, 12, 270, static_cast<std::int16_t>(12 + n)}));
        // Measured at 260, the item's width from 10 to 270, with 6 points to spare. The height
        // follows the text, so longer steps push down everything below them.
        const auto m = static_cast<std::int16_t>(std::floor(UiKit::StaticTextHeight(kSteps, true, 260) + 6));
        EXPECT_EQ(ItemRect(*page, 3).top, n + 20);
        EXPECT_EQ(ItemRect(*page, 3).GetHeight(), m);
        // The steps end at n + 20 + m and the button starts 10 below. It is 28 high, the path
        // follows 12 further down and is 44 high, and the page ends 8 below the path.
        const auto y = static_cast<std::int16_t>(n + 20 + m + 10);
        EXPECT_EQ(ItemRect(*page, 4), (DG::Rect{10, y, 270, static_cast<std::int16_t>(y + 28)}));
        EXPECT_EQ(ItemRect(*page, 2),
                  (DG::Rect{10, static_cast<std::int16_t>(y + 40), 270, static_cast<std::int16_t>(y + 84)}));
        EXPECT_EQ(page->Height(), y + 92);

        EXPECT_EQ(DGHost::Click(*page, 4), "");
        // The path is quoted because it contains a space. The list grows with each pass, so the
        // last entry is the one from this click.
        EXPECT_EQ(Platform::ShellOpenRequests().back(), "explorer.exe /select,\"" + Path(kind) + "\"");
        EXPECT_EQ(Log().back(), std::string("Palette: ") + codes[kind - 1] + ": Show in Explorer");
    }
    EXPECT_EQ(Palette().KindAt(4), Shell::PageKind::Tool) << "Korvane never shipped alone";

    // The warning sign and the title.
    TestSupport::DrawRecorder recorder;
    DGHost::DrawUserItem(*DGHost::FindItem(*Palette().PageAt(1), 1), recorder);
    const std::string accent = TestSupport::DrawRecorder::Hex(UiKit::ThemePalette()[UiKit::accent]);
    // Exactly one polygon may start at 12,2, and it must carry the theme's accent colour.
    EXPECT_THAT(recorder.Starting("polygon 12,2 "), ElementsAre(::testing::HasSubstr(accent)));
    EXPECT_THAT(recorder.Starting("text '"),
                ElementsAre("text 'The standalone Terranel is still' 34,14 12 bold", "text 'installed' 34,30 12 bold"));
}

TEST_F(LegacyPageTest, ARefreshAfterTheSwitchOffExplainsWhatIsLeftAndSwitchingOnBringsTheStepsBack)
{
    Updates::SetLegacyToolForTesting(Updates::LegacyKind::Terranel,
                                     TestSupport::MakeLegacyFacts(true, false, true, Path(1)));
    Open();
    Palette().SelectPage(1);
    // The reference is kept across the refreshes below, so the page has to stay the same object
    // while the facts change.
    UiKit::Page& page = *Palette().PageAt(1);
    Updates::SetLegacyToolForTesting(Updates::LegacyKind::Terranel,
                                     TestSupport::MakeLegacyFacts(true, false, true, Path(1), true));
    // The facts now say it was switched off during the session. The add-on still counts as loaded,
    // so the page stays and only its text changes.
    page.Refresh();
    EXPECT_EQ(ItemText(page, 3), kSwitchedOff);
    // loaded at start-up, unloaded since
    Updates::SetLegacyToolForTesting(Updates::LegacyKind::Terranel,
                                     TestSupport::MakeLegacyFacts(true, false, true, Path(1), std::nullopt, false));
    page.Refresh();
    EXPECT_EQ(ItemText(page, 3), kSwitchedOff);
    Updates::SetLegacyToolForTesting(Updates::LegacyKind::Terranel,
                                     TestSupport::MakeLegacyFacts(true, false, true, Path(1)));
    page.Refresh();
    EXPECT_EQ(ItemText(page, 3), kSteps);
    // Switching off during the session does not free the tab; it is still the Legacy page at the
    // end.
    EXPECT_EQ(Palette().KindAt(1), Shell::PageKind::Legacy);
}

TEST_F(LegacyPageTest, AFormerAddOnTheHostNeverLoadedOrThatWasSwitchedOffLeavesTheToolOn)
{
    // installed, not loaded
    Updates::SetLegacyToolForTesting(Updates::LegacyKind::Terranel,
                                     TestSupport::MakeLegacyFacts(true, false, false, Path(1)));
    // switched off at start-up
    Updates::SetLegacyToolForTesting(Updates::LegacyKind::Brevane,
                                     TestSupport::MakeLegacyFacts(true, true, true, Path(3)));
    // Both facts are in place before the palette opens, so the tabs start as tools. A former
    // add-on takes the tab only if it was loaded and not switched off at start-up.
    Open();
    EXPECT_EQ(Palette().KindAt(1), Shell::PageKind::Tool);
    EXPECT_EQ(Palette().KindAt(3), Shell::PageKind::Tool);
    EXPECT_FALSE(Shell::ModuleAt(0).IsPausedForStandalone());
}

} // namespace
