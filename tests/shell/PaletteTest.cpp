// The palette through the stand-in host: layout floating and docked, resize
// settling, the rail's clicks and marks, the host's palette messages, page
// swaps held back by modal scopes, About and the Korvane page, and the page
// layout rule on every page.
#include "tests/shell/PaletteFixture.hpp"

#include "host/dg/Button.hpp"
#include "platform/ShellOpen.hpp"
#include "shell/AboutDialog.hpp"
#include "shell/RailLayout.hpp"
#include "shell/kit/ModalScope.hpp"
#include "shell/kit/PageLayout.hpp"
#include "tests/support/LegacyFacts.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

class PaletteTest : public PaletteFixture {};

TEST_F(PaletteTest, OpenPaletteBuildsSixTabsAndSizesToTheHomePage)
{
    Open();
    Shell::OnePalette& palette = Palette();
    EXPECT_TRUE(palette.IsVisible());
    EXPECT_EQ(palette.TabControl().GetItemCount(), 6);
    EXPECT_EQ(palette.GetTitle().ToUtf8(), "TALVERO One \xC2\xB7 Home");
    // The palette counts its tabs from 0, the tab control its items from 1, so tab 0 must be item
    // 1.
    for (int tab = 0; tab < 6; ++tab)
        EXPECT_EQ(palette.TabControl().GetTabPage(static_cast<std::int16_t>(tab + 1)), palette.PageAt(tab)) << tab;
    EXPECT_THAT(Log(), Contains("Palette: Layout: rail at 0,0, page area at 44,0"));
    // The page area is first built as high as the Home page's design, not the palette's.
    EXPECT_EQ(palette.TabControl().State()->builtRect, DG::Rect(44, 0, 324, 294));
    EXPECT_THAT(Log(), Contains("Palette: Palette built: SimpleTab had 0 items, now 6"));
    EXPECT_THAT(Log(), Contains("Palette: Tab items: 6, pages in place: yes"));
    EXPECT_THAT(Log(), Contains("Palette: Archicad: OpenPalette (created)"));
    // Pages of tabs that are not showing stay inactive, so they do no work in the background.
    EXPECT_TRUE(palette.PageAt(0)->IsActive());
    EXPECT_FALSE(palette.PageAt(4)->IsActive());

    // a second OpenPalette builds nothing
    Message(APIPalMsg_OpenPalette);
    // The suffix "(created)" is missing this time, which shows that the existing palette was used.
    EXPECT_EQ(Log().back(), "Palette: Archicad: OpenPalette");
}

TEST_F(PaletteTest, FloatingPaletteIs324WideAndAtLeast294High)
{
    Open();
    Shell::OnePalette& palette = Palette();
    // 200 is below the floor of 294, so the palette does not follow the page down.
    palette.PageAt(0)->SetHeight(200, true);
    EXPECT_EQ(palette.GetClientWidth(), 324);
    EXPECT_EQ(palette.GetClientHeight(), 294);
    EXPECT_EQ(palette.GetMinClientWidth(), 324);
    EXPECT_EQ(palette.GetMinClientHeight(), 294);
    EXPECT_EQ(palette.GetGrowType(), DG::VGrow);
    EXPECT_EQ(palette.Rail().GetRect(), (DG::Rect{0, 0, 44, 294}));
    EXPECT_EQ(palette.TabControl().GetRect(), (DG::Rect{44, 0, 324, 294}));

    // 350 is above the floor, so now the page sets the height.
    palette.PageAt(0)->SetHeight(350, true);
    EXPECT_EQ(palette.GetClientHeight(), 350);
    EXPECT_EQ(Log().back(), "Palette: Height: 350 pt");

    // the user can only make it taller
    palette.PageAt(0)->SetHeight(200, true);
    // 250 is under the minimum height and is refused. The next call is accepted for its height of
    // 420, while its width of 400 is dropped because the palette grows vertically.
    EXPECT_FALSE(DGHost::ResizeByUser(palette, 400, 250));
    EXPECT_TRUE(DGHost::ResizeByUser(palette, 400, 420));
    EXPECT_EQ(palette.GetClientWidth(), 324);
    EXPECT_EQ(palette.GetClientHeight(), 420);
    EXPECT_EQ(palette.Rail().GetRect(), (DG::Rect{0, 0, 44, 420}));
}

TEST_F(PaletteTest, DockedPaletteKeepsTheHostsSizeAndTheRails44Points)
{
    Open();
    Shell::OnePalette& palette = Palette();
    // Docked, the host's size wins even though 300 is less than the floating width of 324. The
    // rail keeps its 44 and the page area gets 300 - 44 = 256.
    DGHost::SetDocked(palette, true, 300, 500);
    EXPECT_THAT(Log(), Contains("Palette: Docked: 300x500"));
    EXPECT_EQ(palette.GetClientWidth(), 300);
    EXPECT_EQ(palette.GetClientHeight(), 500);
    EXPECT_EQ(palette.Rail().GetRect(), (DG::Rect{0, 0, 44, 500}));
    EXPECT_EQ(palette.TabControl().GetRect(), (DG::Rect{44, 0, 300, 500}));

    // One point more than the rail: the page area shrinks to 45 - 44 = 1 and the rail gives
    // nothing up.
    DGHost::SetDocked(palette, true, 45, 500);
    EXPECT_EQ(palette.Rail().GetRect(), (DG::Rect{0, 0, 44, 500}));
    EXPECT_EQ(palette.TabControl().GetRect().GetWidth(), 1);

    // Floating again, the palette is as high as Home, its current page.
    DGHost::SetDocked(palette, false, 324, 294);
    EXPECT_THAT(Log(), Contains("Palette: Floating: 324x" + std::to_string(palette.PageAt(0)->Height())));
}

TEST_F(PaletteTest, AResizeSettlesOnlyAfterMoreThanOneQuietSecond)
{
    Open();
    Shell::OnePalette& palette = Palette();
    DGHost::SetDocked(palette, true, 300, 500);
    const std::size_t lines = Log().size();
    // The limit is exclusive: at exactly 1,000,000,000 ns the palette still waits, and the grow
    // type is still the floating one.
    Advance(1'000'000'000); // exactly one second
    DGHost::SendIdle();
    EXPECT_EQ(Log().size(), lines);
    EXPECT_EQ(palette.GetGrowType(), DG::VGrow);

    // One nanosecond more passes the limit, and the next idle settles the size.
    Advance(1);
    DGHost::SendIdle();
    const std::vector<std::string> log = Log();
    // Guards the three indexed lines below. Their order is fixed: the size, the grow type, then
    // the summary of where everything lies.
    ASSERT_GE(log.size(), lines + 3);
    EXPECT_EQ(log[lines], "Palette: Docked size: 300x500");
    EXPECT_EQ(log[lines + 1], "Palette: Grow: both ways (docked)");
    EXPECT_EQ(log[lines + 2], "Palette: Dock settled: docked 300x500; rail 0,0 44x500, page area 44,0 256x500, "
                              "page 44,0 256x500, showing yes");
    EXPECT_EQ(palette.GetGrowType(), DG::HVGrow);
    DGHost::SendIdle();
    // A further idle with no new resize must not settle again, or the log would fill up while the
    // palette stands still.
    EXPECT_EQ(Log().size(), log.size()); // settled once
}

TEST_F(PaletteTest, RailClicksFindTheirBandsAtTheEdges)
{
    Open();
    Shell::OnePalette& palette = Palette();
    struct Case {
        std::int16_t y;
        int tab; // -1: no tile
    };
    // Bands are 40 high from y = 4: 4 to 43 is tab 0, 44 starts tab 1, and (168 - 4) / 40 gives
    // tab 4. The last tile is off this grid: it would start at 4 + 5 * 40 = 204, yet 207 hits
    // nothing and 208 is its first point.
    const Case cases[] = {{3, -1}, {4, 0}, {43, 0}, {44, 1}, {168, 4}, {207, -1}, {208, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        // The click helper returns an empty string when the click was delivered and a reason when
        // it was not.
        ASSERT_THAT(Click(1, c.y), IsEmpty());
        if (c.tab < 0)
            EXPECT_EQ(Log().back(), "Palette: Rail click at 20," + std::to_string(c.y) + ": no tile");
        else
            EXPECT_EQ(palette.CurrentTab(), c.tab);
    }
    EXPECT_THAT(Log(), Contains("Palette: Page: Terranel (328 pt)"));
    EXPECT_THAT(Log(), Contains("Palette: Page: Korvane (176 pt)"));
    EXPECT_EQ(palette.GetTitle().ToUtf8(), "TALVERO One \xC2\xB7 Notifications");

    // the tile of the current tab changes nothing
    const std::size_t lines = Log().size();
    // 220 lies in the band of the last tile, whose tab is already current.
    Click(1, 220);
    EXPECT_EQ(Log().size(), lines);
}

// Every page, floating and docked, keeps the page layout rule: its first item
// is made at the header's place, and every item it shows lies within the
// margins, none above the header's top. The Legacy page as well, in the place
// of a tool whose standalone add-on is still installed.
TEST_F(PaletteTest, EveryPageKeepsTheMarginsAndStartsAtTheHeaderTop)
{
    using namespace UiKit::PageLayout;
    // Checks the page now showing. It reads `builtRect` for where the first item was made and
    // `rect` for where items are now, since the host may have moved them together in the meantime.
    const auto expectRule = [](const std::string& look) {
        const DG::TabPage* page = DGHost::CurrentTabPage(Palette());
        ASSERT_NE(page, nullptr);
        const DGHost::PanelState& p = page->State();
        SCOPED_TRACE(DGHost::Describe(p) + ", " + look);
        const DGHost::ItemState* first = nullptr;
        // The first item is found by its index, so the order in which the panel stores its items
        // does not matter.
        for (const auto& item : p.items)
            if (item->index == 1)
                first = item.get();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->builtRect.left, kMargin);
        EXPECT_EQ(first->builtRect.top, kHeaderTop);
        // where the page's own point (0, 0) lies among its items' rectangles
        const int x0 = first->rect.left - kMargin;
        // If the items were moved up by 30, this is -30, and subtracting it below puts them back
        // in the page's own coordinates.
        const int y0 = first->rect.top - kHeaderTop;
        for (const auto& item : p.items) {
            // Hidden and removed items keep a rectangle but are not on show, so the rule does not
            // bind them.
            if (!item->visible || item->removed)
                continue;
            EXPECT_GE(item->rect.left - x0, kMargin) << "item " << item->index;
            // The right limit is a fixed one, so it holds in the wider docked palette as well.
            // There is no check of the bottom, as pages differ in height.
            EXPECT_LE(item->rect.right - x0, kRight) << "item " << item->index;
            EXPECT_GE(item->rect.top - y0, kHeaderTop) << "item " << item->index;
        }
    };
    Open();
    for (const bool docked : {false, true}) {
        // Docked at 340 the page area is 340 - 44 = 296 wide, against 280 when floating, so both
        // widths are tried on all six pages.
        DGHost::SetDocked(Palette(), docked, docked ? 340 : 324, docked ? 500 : 294);
        for (int tab = 0; tab < 6; ++tab) {
            Palette().SelectPage(static_cast<std::int16_t>(tab));
            expectRule(docked ? "docked" : "floating");
        }
    }
    Updates::SetLegacyToolForTesting(Updates::LegacyKind::Terranel,
                                     TestSupport::MakeLegacyFacts(true, false)); // Terranel's standalone add-on
    // This just asks for the swap; the idle after it carries it out.
    Shell::RefreshAllPages();
    DGHost::SendIdle();
    // Without this stop, the check below could pass on the ordinary page and say nothing about the
    // Legacy page.
    ASSERT_EQ(Palette().KindAt(1), Shell::PageKind::Legacy);
    Palette().SelectPage(1);
    expectRule("the Legacy page, docked");
}

TEST_F(PaletteTest, TheRailsMarksFollowTheStatuses)
{
    Open();
    // The last tile is placed by the rail's height, so its top is computed rather than written as
    // a number.
    const double notificationsTop = Shell::RailTileTop(5, Palette().Rail().GetClientHeight());
    // Each call draws the rail afresh, so it shows the statuses as they are at that moment.
    const auto dots = [&] { return AccentMarks(); };
    EXPECT_THAT(dots(), IsEmpty());

    Updates::UpdateCheck::SetUpdateAvailableForTesting(true);
    EXPECT_THAT(dots(), ElementsAre("dot 9")); // Home's tile at 8, the mark one lower
    Updates::UpdateDownload::SetDownloadStatusForTesting({Updates::UpdateDownload::DownloadStatusType::Downloading});
    // The update is still marked as available, but a running download takes the dot away.
    EXPECT_THAT(dots(), IsEmpty());

    // Three tall unread messages: the page expands the first, the others stay collapsed.
    TestSupport::HoldUnreadMessages(3, TestSupport::LongBody());
    EXPECT_THAT(dots(), ElementsAre("dot " + TestSupport::DrawRecorder::Num(notificationsTop + 1)));
    Click(1, static_cast<std::int16_t>(notificationsTop));
    EXPECT_THAT(dots(), IsEmpty()); // the user is looking at them
    // Back to the first tab: y = 10 lies in its band from 4 to 43. Two messages are still unread,
    // so the dot returns.
    Click(1, 10);
    EXPECT_THAT(dots(), ElementsAre("dot " + TestSupport::DrawRecorder::Num(notificationsTop + 1)));
    EXPECT_EQ(Messages::UnreadMessageCount(), 2); // the one seen expanded was marked read
}

TEST_F(PaletteTest, PausedToolsShowATriangleAndTheLegacyPageAfterTheModalScopeCloses)
{
    Open();
    Shell::OnePalette& palette = Palette();
    EXPECT_EQ(palette.KindAt(2), Shell::PageKind::Tool);
    Updates::SetLegacyToolForTesting(Updates::LegacyKind::Overmont,
                                     TestSupport::MakeLegacyFacts(true, false)); // Overmont's standalone add-on
    // The mark follows the status at once, before the page is swapped. Tiles are 40 apart and the
    // first is at 8, so tab 2 has 8 + 2 * 40 = 88 and its mark lies one lower, at 89.
    EXPECT_THAT(AccentMarks(), ElementsAre("triangle 89"));

    {
        // While this scope lives the idle may not replace the page, as a dialog could still be
        // using it. The request is kept as pending instead of being lost.
        UiKit::ModalScope scope;
        Shell::RefreshAllPages();
        DGHost::SendIdle();
        EXPECT_EQ(palette.KindAt(2), Shell::PageKind::Tool);
        EXPECT_TRUE(palette.RecheckPending());
    }
    // The scope has closed at the brace above, so the pending request is carried out without being
    // asked for again.
    DGHost::SendIdle();
    EXPECT_EQ(palette.KindAt(2), Shell::PageKind::Legacy);
    EXPECT_THAT(Log(), Contains("Palette: Overmont: now shows the still-installed page"));
    // a tool page that stays what it was is left in place
    EXPECT_THAT(Log(), Not(Contains("Palette: Brevane: now shows its own page")));
    ASSERT_NE(palette.PageAt(2), nullptr);
    EXPECT_EQ(palette.TabControl().GetTabPage(3), palette.PageAt(2));
    EXPECT_EQ(palette.TabControl().GetItemCount(), 6);
}

TEST_F(PaletteTest, ARefusedTabItemLeavesTheTabEmptyAndIsTriedAgain)
{
    Open();
    Shell::OnePalette& palette = Palette();
    // Kept to show that the neighbouring page survives the failures as the same object and is not
    // rebuilt.
    UiKit::Page* korvane = palette.PageAt(4);
    Updates::SetLegacyToolForTesting(Updates::LegacyKind::Brevane,
                                     TestSupport::MakeLegacyFacts(true, false)); // Brevane's standalone add-on
    // Brevane's tab turns to the Legacy page on the re-check: its new item is
    // refused.
    DGHost::FailNext("InsertItem", 1);
    palette.AskRecheck();
    DGHost::SendIdle();
    // The old item was deleted before the new one was refused, so five of six remain.
    EXPECT_EQ(Log().back(), "Palette: Tab items: 5, pages in place: NO");
    EXPECT_THAT(Log(), Contains("Palette: Brevane: now shows the still-installed page (InsertItem FAILED)"));
    // The matcher compares whole lines, so this forbids the plain success line while the one with
    // the suffix above is allowed.
    EXPECT_THAT(Log(), Not(Contains("Palette: Brevane: now shows the still-installed page")));
    EXPECT_EQ(palette.PageAt(3), nullptr); // the tab stays empty, not built on a shifted item
    // Its item has moved from fifth to fourth place, but the palette must still list the page
    // under tab 4.
    EXPECT_EQ(palette.PageAt(4), korvane);
    EXPECT_TRUE(palette.RecheckPending());

    // No new request is made here: the failed swap left the re-check pending, and this idle tries
    // it again.
    DGHost::SendIdle();
    EXPECT_EQ(palette.TabControl().GetItemCount(), 6);
    EXPECT_EQ(palette.KindAt(3), Shell::PageKind::Legacy);
    ASSERT_NE(palette.PageAt(3), nullptr);
    EXPECT_EQ(palette.TabControl().GetTabPage(4), palette.PageAt(3));
    // The new item went in at its old place, fourth, which pushes this page back to fifth.
    EXPECT_EQ(palette.TabControl().GetTabPage(5), korvane);
    EXPECT_EQ(Log().back(), "Palette: Tab items: 6, pages in place: yes");
    EXPECT_FALSE(palette.RecheckPending());

    Updates::SetLegacyToolForTesting(Updates::LegacyKind::Brevane, {});
    DGHost::FailNext("DeleteItem", 1);
    palette.AskRecheck();
    DGHost::SendIdle();
    EXPECT_THAT(Log(), Contains("Palette: Brevane: now shows its own page (DeleteItem FAILED)"));
    // A refused delete leaves the old item in place, so the count stays 6 and the neighbour does
    // not shift, although the tab itself has no page until the next idle.
    EXPECT_EQ(palette.TabControl().GetItemCount(), 6);
    EXPECT_EQ(palette.TabControl().GetTabPage(5), korvane);
    EXPECT_EQ(palette.PageAt(3), nullptr);
    DGHost::SendIdle();
    EXPECT_EQ(palette.KindAt(3), Shell::PageKind::Tool);
    EXPECT_EQ(Log().back(), "Palette: Tab items: 6, pages in place: yes");
}

// One sequence of host messages with the state it starts from and the state it must leave. The
// name becomes the name of the test.
struct MessageCase {
    const char* name;
    bool visibleBefore;
    std::vector<API_PaletteMessageID> messages;
    // Whether the window itself is showing, which can differ from the answer below: after
    // HidePalette_Begin it is hidden, yet the host is told it is visible.
    bool visibleAfter;
    bool answer; // IsPaletteVisible afterwards
    // Every line the messages log, in order; an empty list means that nothing may be logged.
    std::vector<std::string> logged;
};

class PaletteMessageTest : public PaletteFixture, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(PaletteMessageTest, AnswersTheHost)
{
    const MessageCase& c = GetParam();
    Open();
    if (!c.visibleBefore)
        Message(APIPalMsg_ClosePalette);
    // Counted after the opening and closing above, so their lines stay out of the comparison.
    const std::size_t lines = Log().size();
    for (const API_PaletteMessageID message : c.messages)
        Message(message);
    EXPECT_EQ(Palette().IsVisible(), c.visibleAfter);
    // Asked before the log is read, so the question must not leave a line either.
    EXPECT_EQ(IsVisible(), c.answer);
    const std::vector<std::string> log = Log();
    EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(lines), log.end()), c.logged);
}

// HideBeginEnd and HideEndOnAHiddenPalette send the same two messages. The end shows the palette
// again if it was open before, and leaves it closed if the host had closed it.
INSTANTIATE_TEST_SUITE_P(
    Messages, PaletteMessageTest,
    ::testing::Values(
        MessageCase{"Close", true, {APIPalMsg_ClosePalette}, false, false, {"Palette: Archicad: ClosePalette"}},
        MessageCase{
            "HideBegin", true, {APIPalMsg_HidePalette_Begin}, false, true, {"Palette: Archicad: HidePalette_Begin"}},
        MessageCase{"HideBeginEnd",
                    true,
                    {APIPalMsg_HidePalette_Begin, APIPalMsg_HidePalette_End},
                    true,
                    true,
                    {"Palette: Archicad: HidePalette_Begin", "Palette: Archicad: HidePalette_End"}},
        MessageCase{"HideEndOnAHiddenPalette",
                    false,
                    {APIPalMsg_HidePalette_Begin, APIPalMsg_HidePalette_End},
                    false,
                    false,
                    {"Palette: Archicad: HidePalette_Begin", "Palette: Archicad: HidePalette_End"}},
        MessageCase{"DisableItemsAreNotLogged",
                    true,
                    {APIPalMsg_DisableItems_Begin, APIPalMsg_DisableItems_End},
                    true,
                    true,
                    {}},
        MessageCase{"OpenAfterClose", false, {APIPalMsg_OpenPalette}, true, true, {"Palette: Archicad: OpenPalette"}},
        MessageCase{
            "Unknown", true, {static_cast<API_PaletteMessageID>(99)}, true, true, {"Palette: Archicad: other"}}),
    [](const auto& param) { return std::string(param.param.name); });

// A code the palette does not act on is logged, and leaves the pages' activation
// and the menu as they were.
TEST_F(PaletteTest, AnUnknownMessageChangesNothing)
{
    Open();
    Shell::OnePalette& palette = Palette();
    const auto tab = static_cast<std::size_t>(palette.CurrentTab());
    ASSERT_TRUE(palette.PageAt(static_cast<int>(tab))->IsActive());
    // The page is switched off and the menu text replaced by hand, so any refresh triggered by the
    // unknown code would show.
    palette.PageAt(static_cast<int>(tab))->SetActive(false);
    auto& menus = HostSim::TheHost().registrations;
    ASSERT_EQ(menus.RegisterMenu(HostSim::TheHost().resources, 32500, 0, 0, 0), NoError);
    ASSERT_EQ(menus.SetMenuItemText(32500, 1, "as it was"), NoError);
    Message(static_cast<API_PaletteMessageID>(99));
    EXPECT_EQ(Log().back(), "Palette: Archicad: other");
    EXPECT_FALSE(palette.PageAt(static_cast<int>(tab))->IsActive());
    EXPECT_EQ(menus.MenuItemText(32500, 1), "as it was");
    // A code it acts on brings both up to date.
    Message(APIPalMsg_HidePalette_Begin);
    Message(APIPalMsg_HidePalette_End);
    // The same two traces now change: the page is active again and the menu names the action that
    // fits a visible palette.
    EXPECT_TRUE(palette.PageAt(static_cast<int>(tab))->IsActive());
    EXPECT_EQ(menus.MenuItemText(32500, 1), "Hide TALVERO One");
}

TEST_F(PaletteTest, BeforeThePaletteExistsOnlyOpenPaletteActs)
{
    // None of these codes may create the palette, and none may leave a line in the log.
    for (const int code : {1, 2, 3, 4, 5, 99})
        Message(static_cast<API_PaletteMessageID>(code));
    EXPECT_EQ(Shell::ThePalette(), nullptr);
    EXPECT_FALSE(IsVisible());
    EXPECT_THAT(Log(), IsEmpty());
}

TEST_F(PaletteTest, DisabledItemsStopThePagesIdleAndReenablingDisablesKorvanesPaletteButtonAgain)
{
    Open();
    Click(1, 170); // Korvane
    Shell::OnePalette& palette = Palette();
    // Wraps the page's existing item 3 and makes no new one, so it reads the live state of the
    // page's button.
    DG::Button paletteButton(*palette.PageAt(4), 3);
    DG::Button courseButton(*palette.PageAt(4), 4);
    EXPECT_FALSE(paletteButton.IsEnabled());
    EXPECT_TRUE(courseButton.IsEnabled());
    Message(APIPalMsg_DisableItems_Begin);
    EXPECT_FALSE(courseButton.IsEnabled());
    Message(APIPalMsg_DisableItems_End);
    // The host's end message enables the items again, including those that were disabled for the
    // page's own reasons. The page must then disable item 3 once more, which the next check
    // covers.
    EXPECT_TRUE(courseButton.IsEnabled());
    EXPECT_FALSE(paletteButton.IsEnabled());

    // Empties the list of recorded requests so that just the click below is compared.
    Platform::ClearShellOpenRequests();
    EXPECT_THAT(DGHost::Click(*palette.PageAt(4), 4), IsEmpty());
    EXPECT_EQ(Log().back(), "Palette: Korvane: course opened");
    EXPECT_THAT(Platform::ShellOpenRequests(), ElementsAre("https://www.talvero.example/courses/korvane/"));
    // A click on a disabled item is refused, and the helper returns the reason as a text that is
    // not empty.
    EXPECT_THAT(DGHost::Click(*palette.PageAt(4), 3), Not(IsEmpty())); // disabled
}

TEST_F(PaletteTest, MenuToggleAndToolOpenAskForThePaletteOnlyWhenNeeded)
{
    // There is no palette yet, so the first toggle has to create it as well as show it.
    Shell::TogglePalette();
    EXPECT_TRUE(Palette().IsVisible());
    Shell::ShowPaletteOnTool(3);
    // Tools are counted from 0 and the first tab is Home, so tool 3 is tab 4.
    EXPECT_EQ(Palette().CurrentTab(), 4);
    const std::size_t lines = Log().size();
    Shell::ShowPaletteOnTool(3);
    Palette().ShowToolPage(3);
    EXPECT_EQ(Log().size(), lines); // the current tab: no "Page: " line
    Shell::TogglePalette();
    EXPECT_FALSE(Palette().IsVisible());
    // Hiding also switches the current page off, though it stays the selected tab.
    EXPECT_FALSE(Palette().PageAt(4)->IsActive());
    EXPECT_EQ(Log().back(), "Palette: Menu: hidden");
}

TEST_F(PaletteTest, AppearanceChangesReachThePaletteUntilItIsDestroyed)
{
    Open();
    DGHost::SetDarkMode(true);
    EXPECT_EQ(Log().back(), "Palette: Archicad: appearance changed");
    EXPECT_TRUE(DG::AppearanceManager::onAppearanceChanged.IsSubscribed(Shell::ThePalette()));
    // Kept as a bare address to look up the subscription after the palette is gone; it must not be
    // dereferenced.
    const void* gone = Shell::ThePalette();
    Shell::DestroyPalette();
    // A subscription left behind would have the next appearance change call into a destroyed
    // object.
    EXPECT_FALSE(DG::AppearanceManager::onAppearanceChanged.IsSubscribed(gone));
    const std::size_t lines = Log().size();
    DGHost::SetDarkMode(false);
    EXPECT_EQ(Log().size(), lines);
}

TEST_F(PaletteTest, HubEventsRefreshAndLogProjectEvents)
{
    Open();
    Core::HubEvent event;
    event.kind = Core::HubEventKind::Project;
    event.projectEvent = APINotify_Quit;
    Shell::OnHubEvent(event);
    EXPECT_EQ(Log().back(), "Palette: Archicad: project event Quit");
    // The same event object is sent again with another kind. A selection change may refresh the
    // pages but must not be logged.
    event.kind = Core::HubEventKind::Selection;
    const std::size_t lines = Log().size();
    Shell::OnHubEvent(event);
    EXPECT_EQ(Log().size(), lines);
}

// One way to close the dialog and the result it must give: Esc ends it without Accept, the Close
// button with it.
struct AboutClose {
    const char* name;
    bool byEsc;
    bool accepted;
};

class AboutDialogTest : public PaletteFixture, public ::testing::WithParamInterface<AboutClose> {};

TEST_P(AboutDialogTest, ShowsItsTextsAndClosesByEscOrClose)
{
    std::vector<std::string> texts;
    bool result = false;
    bool modal = false;
    // Sets up the scripted user, which runs later, inside RunAboutDialog. What it sees is copied
    // into the variables above, because the dialog no longer exists when the checks run.
    RunModal(
        [&](DG::ModalDialog& dialog) {
            // Read while the dialog is open; after the call returns, the modal state must be over
            // again.
            modal = UiKit::InModal();
            for (const std::int16_t item : {std::int16_t{3}, std::int16_t{4}, std::int16_t{5}})
                texts.push_back(DG::StaticText(dialog, item).GetText().ToUtf8());
            bool processed = false;
            EXPECT_THAT(DGHost::MouseDown(dialog, 2, {10, 10}, &processed), IsEmpty());
            // The click reaches the logo but is not consumed, unlike a click on one of the links.
            EXPECT_FALSE(processed); // the logo
            if (GetParam().byEsc)
                EXPECT_TRUE(DGHost::PressKey(dialog, DG::Key::Esc));
            else
                EXPECT_THAT(DGHost::Click(dialog, 1), IsEmpty());
        },
        &result);
    Shell::RunAboutDialog();
    EXPECT_TRUE(modal);
    EXPECT_FALSE(UiKit::InModal());
    EXPECT_EQ(result, GetParam().accepted);
    // Stops here if the script did not run, since the lines below index into the texts.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "TALVERO One");
    EXPECT_EQ(texts[1], "Version 1.2.0.0 for Archicad 30");
    EXPECT_THAT(texts[2], ::testing::MatchesRegex("Build [0-9a-f]{7}"));
}

INSTANTIATE_TEST_SUITE_P(Closes, AboutDialogTest,
                         ::testing::Values(AboutClose{"Esc", true, false}, AboutClose{"Close", false, true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PaletteTest, AboutsLinksOpenTheHomePageAndMail)
{
    Platform::ClearShellOpenRequests();
    // Items 10 and 11 act on the mouse press itself and report it as processed. The script must
    // still close the dialog through item 1.
    RunModal([&](DG::ModalDialog& dialog) {
        bool processed = false;
        EXPECT_THAT(DGHost::MouseDown(dialog, 10, {5, 5}, &processed), IsEmpty());
        EXPECT_TRUE(processed);
        EXPECT_THAT(DGHost::MouseDown(dialog, 11, {5, 5}, &processed), IsEmpty());
        DGHost::Click(dialog, 1);
    });
    Shell::RunAboutDialog();
    // The requests are compared in the order of the clicks: the home page first, then mail.
    EXPECT_THAT(Platform::ShellOpenRequests(),
                ElementsAre("https://www.talvero.example", "mailto:support@talvero.example"));
}

} // namespace
