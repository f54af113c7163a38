// Overmont's page in the stand-in host: the stack list and the selection
// card, the order buttons on the model, Inspect Point, the hub's events and
// the idle re-reads, the sections' layout, and the View State controls with
// each host call failing.
#include "tests/overmont/OvermontFixture.hpp"

#include "core/Hub.hpp"
#include "hostsim/dg/DGHost.hpp"
#include "hostsim/dg/State.hpp"
#include "overmont/OvermontModule.hpp"
#include "shell/kit/Painters.hpp"
#include "tests/support/TextFaults.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace OVT {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the palette's Overmont page as a user would and checks both what it shows and what it
// does to the model. A test opens the page, selects in the plan or clicks an item by the numbers
// below, then looks at the items, the selection card, the log and the undo steps. The model and
// its notifications are separate: a change made directly in the model reaches the page only with a
// notification, an idle pass or a refresh. Answers to alerts and point picks are queued before the
// action that asks for them. The view-state tests reuse the same fixture with the three sections
// open.
enum Item : std::int16_t {
    kOrderBar = 1,
    kCard = 2,
    kBringToFront = 3,
    kSendToBack = 4,
    kSelectAbove = 9,
    kSelectBelow = 10,
    kInspectPoint = 11,
    kStackBar = 12,
    kStackList = 13,
    kViewBar = 14,
    kCutPlane = 17,
    kStructure = 20,
    kRenovation = 23,
    kLayerComb = 26,
    kMoveLayer = 29,
};

// Adds the hub and the module to the loaded project, so that host notifications reach the page.
// They are taken down in reverse order: the module stops while the hub is still there, and both
// are gone before the palette closes.
class OvermontPageTest : public OvermontFixture {
protected:
    void SetUp() override
    {
        OvermontFixture::SetUp();
        Core::InstallHub();
        OvermontModuleInstance().Start();
    }
    void TearDown() override
    {
        OvermontModuleInstance().Stop();
        Core::UninstallHub();
        OvermontFixture::TearDown();
    }
    static DGHost::ItemState& ItemOf(OVTPage& page, std::int16_t index) { return *DGHost::FindItem(page, index); }
    // Row and field count from 1, as in the list itself. A row that doesn't exist throws and fails
    // the test; a field with no text gives "".
    static std::string Cell(OVTPage& page, std::int16_t row, std::int16_t field)
    {
        const auto& rows = ItemOf(page, kStackList).rows;
        const auto& texts = rows.at(static_cast<std::size_t>(row) - 1).texts;
        return static_cast<std::size_t>(field) <= texts.size() ? texts[static_cast<std::size_t>(field) - 1].ToUtf8()
                                                               : "";
    }
    static std::vector<std::string> Entries(OVTPage& page, std::int16_t index)
    {
        std::vector<std::string> out;
        for (const GS::UniString& e : ItemOf(page, index).entries)
            out.push_back(e.ToUtf8());
        return out;
    }
    // The user selects in the plan: the host's selection and its notification.
    static void UserSelects(std::initializer_list<std::uint64_t> numbers)
    {
        // Setting the selection tells nobody, so the notification has to follow. It carries the
        // first selected element, or null when the selection was cleared.
        Select(numbers);
        const auto& selection = Drawing().selection;
        HostSim::TheHost().notifications.SendSelectionChange(selection.empty() ? nullptr : &selection.front());
    }
    // The list row that shows stack position `position`, 0 when none.
    static std::int16_t ListRowShowing(OVTPage& page, std::size_t position)
    {
        // Looks for the position's text in the first column, because in a long list the row number
        // and the position differ.
        const auto& rows = ItemOf(page, kStackList).rows;
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (!rows[r].texts.empty() && rows[r].texts[0].ToUtf8() == std::to_string(position))
                return static_cast<std::int16_t>(r + 1);
        return 0;
    }
    static std::string LastAlert() { return DGHost::Alerts().empty() ? "" : DGHost::Alerts().back().smallText; }
};

TEST_F(OvermontPageTest, TheListShowsTheStackAndTheEmptyCard)
{
    OVTPage& page = ShowPage();
    // Eleven rows, as many as the stack has; the filtered, hidden and other-story elements are
    // left out.
    EXPECT_EQ(ItemOf(page, kStackList).rows.size(), 11u);
    EXPECT_EQ(Cell(page, 1, 1), "1");
    EXPECT_EQ(Cell(page, 1, 3), "Cable Carrier");
    EXPECT_EQ(Cell(page, 11, 3), "Slab");
    // MEP rows have heights in a floor plan: the Height column, no unit.
    EXPECT_TRUE(page.HasHeightColumn());
    EXPECT_EQ(Cell(page, 5, 3), "Duct");
    // The fourth field is the height, with two decimals. The slab in the last row has none and
    // leaves the cell empty.
    EXPECT_EQ(Cell(page, 5, 4), "2.60");
    EXPECT_EQ(Cell(page, 4, 4), "2.70");
    EXPECT_EQ(Cell(page, 11, 4), "");
    EXPECT_EQ(ItemOf(page, kStackList).rows[0].icons.at(1).GetId(), 30142); // cable carrier, class 22

    EXPECT_FALSE(page.Card().hasSelection);
    EXPECT_EQ(page.Card().title.ToUtf8(), "No element selected");
    EXPECT_EQ(page.Card().subtitle.ToUtf8(), "Select in the plan or click a row below");
    // With nothing selected there is nothing to move, to compare with or to put on another layer,
    // so these are off.
    for (std::int16_t item : {kBringToFront, kSendToBack, kSelectAbove, kSelectBelow, kMoveLayer})
        EXPECT_FALSE(ItemOf(page, item).enabled) << item;
    EXPECT_THAT(OvtLog(), Contains(::testing::StartsWith("OVT: layout offset ")));
}

TEST_F(OvermontPageTest, TheCardDescribesTheSelection)
{
    OVTPage& page = ShowPage();
    UserSelects({3});
    EXPECT_EQ(page.Card().title.ToUtf8(), "Zone \xC2\xB7 Level 5");
    EXPECT_EQ(page.Card().subtitle.ToUtf8(), "Position 9 of 11");
    EXPECT_EQ(page.Card().iconId, 30162);
    EXPECT_TRUE(ItemOf(page, kSelectAbove).enabled);
    EXPECT_TRUE(ItemOf(page, kSelectBelow).enabled);
    const OvtColors colors = MakeOvtColors(UiKit::ThemePalette());
    // Position 9 is row index 8. It takes the highlight's background and text colours, while the
    // row before it has no background of its own.
    EXPECT_EQ(ItemOf(page, kStackList).rows[8].background, colors.c[9]);
    EXPECT_EQ(ItemOf(page, kStackList).rows[8].textColor, colors.c[10]);
    EXPECT_EQ(ItemOf(page, kStackList).rows[7].background, std::nullopt);

    // The elements are selected out of stack order on purpose. The card gives the lowest and
    // highest level, the names and the first and last position, whatever order they were picked
    // in.
    UserSelects({9, 13, 3}); // positions 4, 2 and 9
    EXPECT_EQ(page.Card().title.ToUtf8(), "3 elements \xC2\xB7 Levels 5\xE2\x80\x93"
                                          "10: MEP Element, Pipe Fitting, Zone");
    EXPECT_EQ(page.Card().subtitle.ToUtf8(), "Positions 2\xE2\x80\x93"
                                             "9 of 11");
    EXPECT_EQ(page.Card().iconId, 30175);
    // The strip spreads the stack over its cells: positions 2, 4 and 9 of 11 fall on cells 3, 9
    // and 26.
    EXPECT_THAT(PositionStripCells(page.Card().positions, 11), ElementsAre(3, 9, 26));

    UserSelects({6}); // the object outside the filter
    EXPECT_EQ(page.Card().title.ToUtf8(), "Object");
    EXPECT_EQ(page.Card().subtitle.ToUtf8(), "Not in this view's stack");
    EXPECT_EQ(page.Card().iconId, 30160);
    // Above and Below need a position in the stack, which this element lacks. The order buttons
    // need only a selection, so Send to Back stays on.
    EXPECT_FALSE(ItemOf(page, kSelectAbove).enabled);
    EXPECT_FALSE(ItemOf(page, kSelectBelow).enabled);
    EXPECT_TRUE(ItemOf(page, kSendToBack).enabled);

    // The smallest stack, with its one element in first and last place at once, uses the first
    // cell.
    EXPECT_THAT(PositionStripCells({1}, 1), ElementsAre(0));
}

TEST_F(OvermontPageTest, OrderButtonsReorderTheModelAndTheList)
{
    OVTPage& page = ShowPage();
    UserSelects({3});
    // Click returns an empty text when the item could be clicked. The button acts on the model at
    // once, and the list and the card follow without a separate refresh.
    EXPECT_EQ(DGHost::Click(page, kSendToBack), "");
    EXPECT_THAT(UndoNames(), ElementsAre("Send to Back"));
    EXPECT_EQ(ModelOrder().back(), 3u);
    EXPECT_EQ(Cell(page, 11, 3), "Zone");
    EXPECT_EQ(page.Card().subtitle.ToUtf8(), "Position 11 of 11");
    // The zone is now the lowest element, so there is nothing below it to select, while the ten
    // others are above.
    EXPECT_FALSE(ItemOf(page, kSelectBelow).enabled);

    EXPECT_EQ(DGHost::Click(page, kSelectAbove), "");
    RunLoop(); // the host's selection notification
    EXPECT_EQ(Drawing().selection.size(), 10u);
    EXPECT_EQ(page.Card().subtitle.ToUtf8(), "Positions 1\xE2\x80\x93"
                                             "10 of 11");

    // A click on a row selects its element.
    EXPECT_EQ(DGHost::ClickRowField(page, kStackList, 2, 3), "");
    RunLoop();
    // Row 2 is still element 13, as sending the zone to the back moved only the rows under its old
    // place.
    EXPECT_EQ(Drawing().selection, Elements({13}));
    EXPECT_EQ(ItemOf(page, kStackList).selectedRow, 0); // the list never shows its own selection
}

TEST_F(OvermontPageTest, InspectPointShowsTheStackUnderThePoint)
{
    OVTPage& page = ShowPage();
    // The click asks for a point and waits for it, so the answer has to be queued first.
    HostSim::TheHost().QueueAnswer("point", "5 6.1");
    EXPECT_EQ(DGHost::Click(page, kInspectPoint), "");
    EXPECT_TRUE(UiState().inspecting);
    EXPECT_TRUE(ItemOf(page, kInspectPoint).checked);
    ASSERT_EQ(ItemOf(page, kStackList).rows.size(), 3u);
    // The rows keep their numbers in the whole stack: the topmost of the three under the point is
    // number 4, not 1.
    EXPECT_EQ(Cell(page, 1, 1), "4");
    EXPECT_EQ(Cell(page, 1, 3), "Pipe Fitting");
    EXPECT_EQ(Cell(page, 2, 4), "2.75");
    // Inspecting narrows what the list shows, not the stack that the page holds.
    EXPECT_EQ(page.Stack().size(), 11u);

    // Unticked: the whole stack again; a cancelled pick leaves it off.
    EXPECT_EQ(DGHost::Click(page, kInspectPoint), "");
    EXPECT_FALSE(UiState().inspecting);
    EXPECT_EQ(ItemOf(page, kStackList).rows.size(), 11u);
    // Cancelling must take back the tick that the click itself put on the button.
    HostSim::TheHost().QueueAnswer("point", "cancel");
    EXPECT_EQ(DGHost::Click(page, kInspectPoint), "");
    EXPECT_FALSE(ItemOf(page, kInspectPoint).checked);
    EXPECT_FALSE(UiState().inspecting);
}

TEST_F(OvermontPageTest, HostEventsRereadNowOrAtTheNextIdle)
{
    OVTPage& page = ShowPage();
    HostSim::TheHost().notifications.SendNewElement(Element(1), 0, 1);
    // Pending is 1 when the stack has to be read again, 2 when everything has and 0 when nothing
    // is waiting. A new element just marks the stack, so that a burst of them costs one reading,
    // done when the closing notification arrives.
    EXPECT_EQ(page.Pending(), 1);
    HostSim::TheHost().notifications.SendNewElement(Element(1), 0, -2);
    EXPECT_EQ(page.Pending(), 0); // the burst's re-read is done
    EXPECT_EQ(OvtLog().back(), "OVT: stack read after a drawing action (11 in the stack)");

    Project().currentStory = 1;
    // A switch of story waits for the idle pass instead of reading inside the notification. The
    // new story holds one element, hence the count in the log.
    HostSim::TheHost().notifications.SendProjectEvent(APINotify_ChangeFloor, 0);
    EXPECT_EQ(page.Pending(), 1);
    page.OnIdle();
    EXPECT_EQ(OvtLog().back(), "OVT: stack read after a switch (1 in the stack)");
    EXPECT_EQ(page.Pending(), 0);

    // A point picked in one project means nothing in the next, so opening a project ends
    // inspecting and asks for a full reading. The story is still 1, so the count stays at 1.
    UiState().inspecting = true;
    HostSim::TheHost().notifications.SendProjectEvent(APINotify_Open, 0);
    EXPECT_FALSE(UiState().inspecting);
    EXPECT_EQ(page.Pending(), 2);
    page.OnIdle();
    EXPECT_EQ(OvtLog().back(), "OVT: everything read after a switch (1 in the stack)");
}

TEST_F(OvermontPageTest, ClosedSectionsMoveTheBarsUp)
{
    OVTPage& page = ShowPage();
    // Places are compared with the order bar's, so where the palette puts the page does not
    // matter. The bar itself starts 12 below the page's top, which is the 12 taken off below.
    const DG::Rect anchor = ItemOf(page, kOrderBar).rect;
    DGHost::MouseDown(page, kOrderBar, {20, 10});
    DGHost::MouseDown(page, kStackBar, {20, 10});
    // With two sections closed and View State not open, the bars start at 12, 46 and 80, which is
    // 34 apart, and the page ends at 116.
    EXPECT_EQ(page.Height(), 116);
    EXPECT_EQ(ItemOf(page, kStackBar).rect.top - anchor.top, 46 - 12);
    EXPECT_EQ(ItemOf(page, kViewBar).rect.top - anchor.top, 80 - 12);
    EXPECT_FALSE(ItemOf(page, kCard).visible);
    EXPECT_FALSE(ItemOf(page, kStackList).visible);
    DGHost::MouseDown(page, kViewBar, {20, 10});
    EXPECT_TRUE(ItemOf(page, kCutPlane).visible);
    // The section's first field lies at 584 - 451 = 133 on the page, which is 121 below the order
    // bar.
    EXPECT_EQ(ItemOf(page, kCutPlane).rect.top - anchor.top, 584 - 451 - 12);
    EXPECT_EQ(UiState().sectionOpen, (std::array<bool, 3>{false, false, true}));
}

// Docked in less room than the open sections take, the list gives up rows
// and opening a section closes the others that no longer fit: every item of
// an open section lies inside the page area.
TEST_F(OvermontPageTest, DockedEveryOpenSectionFitsTheRoom)
{
    struct Case {
        std::int16_t height;
        std::array<bool, 3> afterViewState; // the sections once View State is opened
        int listHeight;                     // with Draw Order and the stack open
    };
    // The open sections need 567 for the full list of 222. At 500 the list gives up 67 and is 155
    // high; at 420 it gives up 147 and is 75; at 900 it gives up nothing. Opening View State then
    // closes Draw Order at 500 and the stack as well at 420.
    for (const Case& c : {Case{500, {false, true, true}, 222 - 67}, Case{900, {true, true, true}, 222},
                          Case{420, {false, false, true}, 222 - 147}}) {
        // Each round starts with the sections as they are by default, not as the last round left
        // them.
        UiState() = {};
        OVTPage& page = ShowPage();
        DGHost::SetDocked(Palette(), true, 340, c.height);
        const DG::Rect anchor = ItemOf(page, kOrderBar).rect;
        // Turns a place measured from the order bar into one measured from the page's top, which
        // can be compared with the docked height.
        const auto bottomInPage = [&](std::int16_t item) { return ItemOf(page, item).rect.bottom - anchor.top + 12; };
        EXPECT_EQ(ItemOf(page, kStackList).rect.GetHeight(), c.listHeight) << c.height;
        // The bar of the third section must be within reach before it is opened, or the user could
        // not open it.
        EXPECT_LE(bottomInPage(kViewBar), c.height) << c.height;

        DGHost::MouseDown(page, kViewBar, {20, 10});
        EXPECT_EQ(UiState().sectionOpen, c.afterViewState) << c.height;
        // Goes through the page's item numbers up to the layer pop-up, 29. Items of closed
        // sections are hidden and don't count.
        for (std::int16_t item = 1; item <= 29; ++item) {
            if (ItemOf(page, item).visible) {
                EXPECT_LE(bottomInPage(item), c.height) << c.height << " item " << item;
            }
        }
        EXPECT_LE(page.Height(), c.height);
        EXPECT_THAT(TestSupport::ItemsOutOfSight(Palette()), IsEmpty()) << c.height;
        EXPECT_THAT(TestSupport::TextFaults(Palette()), IsEmpty()) << c.height;
        // Back to a floating palette, so that the next height is docked from the same state.
        DGHost::SetDocked(Palette(), false, 324, 294);
    }
}

// A card text wider than the card wraps, the card grows by its lines and the
// items below move down with it; the lines hold the whole text.
TEST_F(OvermontPageTest, TheCardWrapsWhatItsWidthDoesNotHold)
{
    OVTPage& page = ShowPage();
    // The distance is taken while the card shows its short text for no selection. It has to stay
    // the same later, which proves that the buttons move down by as much as the card grows.
    const int buttonsBelowCard = ItemOf(page, kBringToFront).rect.top - ItemOf(page, kCard).rect.bottom;
    const TE::Font titleFont = UiKit::UiFont(0, 0, 12);
    const TE::Font subtitleFont = UiKit::UiFont(0, 16, 17);
    // Wrapping drops the space at a break, so joining the lines with one space must give back the
    // full text.
    const auto joined = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines)
            text += (text.empty() ? "" : " ") + line;
        return text;
    };
    for (const auto& selection :
         {std::vector<std::uint64_t>{3}, std::vector<std::uint64_t>{6}, std::vector<std::uint64_t>{9, 13, 3}}) {
        Select({});
        Drawing().selection = Elements({});
        // The numbers are in a vector here, which Select can't take, so the selection is filled
        // one by one and announced below.
        for (const std::uint64_t n : selection)
            Drawing().selection.push_back(Element(n));
        HostSim::TheHost().notifications.SendSelectionChange(&Drawing().selection.front());
        const SelectionCard& card = page.Card();
        EXPECT_EQ(joined(card.titleLines), card.title.ToUtf8());
        EXPECT_EQ(joined(card.subtitleLines), card.subtitle.ToUtf8());
        // 82 of the card's width is not there for text, and no line may be wider than what is
        // left.
        const double room = ItemOf(page, kCard).rect.GetWidth() - 82;
        for (const std::string& line : card.titleLines)
            EXPECT_LE(UiKit::TextWidth(line, titleFont), room) << line;
        for (const std::string& line : card.subtitleLines)
            EXPECT_LE(UiKit::TextWidth(line, subtitleFont), room) << line;
        EXPECT_EQ(ItemOf(page, kCard).rect.GetHeight(), SelectionCardHeight(card));
        EXPECT_EQ(ItemOf(page, kBringToFront).rect.top - ItemOf(page, kCard).rect.bottom, buttonsBelowCard);
        // Both themes are checked with each selection, since the text check looks at the palette
        // as it is drawn at that moment. Light mode is set again for the next round.
        for (const bool dark : {false, true}) {
            DGHost::SetDarkMode(dark);
            EXPECT_THAT(TestSupport::TextFaults(Palette()), IsEmpty()) << (dark ? "dark" : "light");
        }
        DGHost::SetDarkMode(false);
    }
    // The loop ended with the three elements, whose subtitle is the widest of the ones tried; its
    // second line is what makes the card taller than 56.
    EXPECT_EQ(page.Card().subtitleLines.size(), 2u); // "Positions 2–9 of 11" in 17 pt bold
    EXPECT_GT(ItemOf(page, kCard).rect.GetHeight(), 56);
}

// A stack of more rows than a list can count: the list holds a window of
// them around the selection, every position in full, the selected row and no
// other highlighted, and a click selects the element its row shows; the rows
// that count what the window leaves out move it.
TEST_F(OvermontPageTest, AStackOfEightyThousandShowsAWindowAroundTheSelection)
{
    HostSim::BuildDrawingProject(Project(), 100000); // 80,000 of them on the plan's story
    OVTPage& page = ShowPage();
    const std::size_t count = page.Stack().size();
    ASSERT_EQ(count, 80000u);
    const auto& list = ItemOf(page, kStackList);
    // Takes a position counted from 1, as the list shows it, and gives that stack item.
    const auto at = [&](std::size_t position) { return page.Stack().at(position - 1); };
    // Position 79996, close enough to the end for the window to stop at the last element and need
    // no row below.
    const std::size_t selected = count - 4;
    UserSelects({SerialOf(at(selected).guid)});

    // Two rows more than the window: one at each end can count what is left out.
    ASSERT_LE(list.rows.size(), OVTPage::kListWindow + 2);
    std::vector<std::string> highlighted;
    for (std::int16_t r = 1; r <= static_cast<std::int16_t>(list.rows.size()); ++r)
        if (list.rows[static_cast<std::size_t>(r) - 1].background)
            highlighted.push_back(Cell(page, r, 1));
    // One highlighted row, and the right one. A row number mistaken for a position would colour
    // another.
    EXPECT_THAT(highlighted, ElementsAre(std::to_string(selected)));
    EXPECT_EQ(Cell(page, static_cast<std::int16_t>(list.rows.size()), 1), std::to_string(count));
    // Row 1 is not an element here but the count of those before the window, so the elements start
    // at row 2.
    EXPECT_EQ(Cell(page, 1, 3), "\xE2\x86\x91 " + std::to_string(count - OVTPage::kListWindow) + " more rows above");
    const TE::Font listFont = DG::GetFont(DG::Font::Small, DG::Font::Plain);
    // The longest number, with 8 to spare, must fit the first column, so that it is never cut
    // short.
    EXPECT_LE(TE::textEngine.GetTextWidth(std::to_string(count).c_str(), listFont) + 8,
              list.fields.at(0).end - list.fields.at(0).begin);

    // Each row selects what it shows.
    for (const std::int16_t r : {std::int16_t{2}, std::int16_t{1000}, static_cast<std::int16_t>(list.rows.size())}) {
        ASSERT_EQ(DGHost::ClickRowField(page, kStackList, r, 3), "");
        ASSERT_EQ(Drawing().selection.size(), 1u);
        EXPECT_EQ(Cell(page, r, 1), std::to_string(at(std::stoul(Cell(page, r, 1))).position));
        EXPECT_EQ(Drawing().selection.front(), at(std::stoul(Cell(page, r, 1))).guid) << r;
    }
    // The row above brings the rows before the window, and one of those
    // selects its own element.
    ASSERT_EQ(DGHost::ClickRowField(page, kStackList, 1, 3), "");
    // A click on the counting row moves the window up by its whole length, so it now begins two
    // lengths before the end. Row 1 still counts what is above, which makes row 2 position start +
    // 1.
    const std::size_t start = count - 2 * OVTPage::kListWindow;
    EXPECT_EQ(Cell(page, 2, 1), std::to_string(start + 1));
    EXPECT_EQ(Cell(page, static_cast<std::int16_t>(list.rows.size()), 3),
              "\xE2\x86\x93 " + std::to_string(OVTPage::kListWindow) + " more rows below");
    ASSERT_EQ(DGHost::ClickRowField(page, kStackList, 2, 3), "");
    EXPECT_EQ(Drawing().selection.front(), at(start + 1).guid);
    // Selecting in the plan far from the window brings the window to it.
    UserSelects({SerialOf(at(32767).guid)});
    // The window's start is not part of it and its end is: it shows the positions from start + 1
    // to end.
    EXPECT_LT(page.WindowStart(), 32767u);
    EXPECT_GE(page.WindowEnd(), 32767u);
    EXPECT_EQ(Cell(page, ListRowShowing(page, 32767), 1), "32767");
}

class ViewStateTest : public OvermontPageTest {
protected:
    // The sections are opened after the base set-up, which clears the page's state, and before the
    // page is shown, so it is laid out with its View State items in place.
    void SetUp() override
    {
        OvermontPageTest::SetUp();
        UiState().sectionOpen = {true, true, true};
    }
    // Counts the calls the host has recorded under one name, which shows whether the page wrote
    // anything even when the value would have stayed the same.
    static std::size_t CallsOf(const std::string& name)
    {
        std::size_t n = 0;
        for (const HostSim::HostCall& call : HostSim::TheHost().record.Calls())
            n += call.name == name ? 1u : 0u;
        return n;
    }
};

TEST_F(ViewStateTest, TheCutPlaneFieldWritesOnlyWhatTheHostKeeps)
{
    OVTPage& page = ShowPage();
    EXPECT_EQ(ItemOf(page, kCutPlane).value, 1.1);
    EXPECT_EQ(page.CutPlane().text.ToUtf8(), "1.10 m");

    EXPECT_EQ(DGHost::TypeText(page, kCutPlane, "1.1"), "");
    EXPECT_EQ(CallsOf("SetPreferences"), 0u); // the value the host has: nothing written

    EXPECT_EQ(DGHost::TypeText(page, kCutPlane, "2.5"), "");
    EXPECT_EQ(Drawing().cutPlane.currCutLevel, 2.5);
    // One accepted change gives one rebuild, so that the plan is drawn with the new cut.
    EXPECT_EQ(Drawing().rebuilds, 1);
    EXPECT_EQ(page.CutPlane().text.ToUtf8(), "2.50 m");
    EXPECT_TRUE(DGHost::Alerts().empty());

    // The host keeps heights up to 20 m: it clamps, the field shows its value.
    HostSim::TheHost().QueueAnswer("alert", "OK");
    // The host takes the write without an error but keeps 20 instead of 25. The page finds this by
    // reading the value back, tells the user and shows what is really set; no rebuild follows.
    EXPECT_EQ(DGHost::TypeText(page, kCutPlane, "25"), "");
    EXPECT_EQ(DGHost::Alerts().back().largeText, "Floor Plan Cut Plane");
    EXPECT_EQ(LastAlert(), "Archicad did not accept this cut plane height (error -2130312311). The field shows the "
                           "current value again.");
    EXPECT_EQ(ItemOf(page, kCutPlane).value, 20.0);
    EXPECT_EQ(Drawing().rebuilds, 1);

    // In a section no rebuild; a refused write is reported with its code.
    Drawing().windowType = APIWind_SectionID;
    // The value is still written from a section, but the rebuild count stays at 1.
    EXPECT_EQ(DGHost::TypeText(page, kCutPlane, "3"), "");
    EXPECT_EQ(Drawing().cutPlane.currCutLevel, 3.0);
    EXPECT_EQ(Drawing().rebuilds, 1);
    HostSim::TheHost().record.FailCall("SetPreferences", APIERR_NOTEDITABLE);
    HostSim::TheHost().QueueAnswer("alert", "OK");
    EXPECT_EQ(DGHost::TypeText(page, kCutPlane, "4"), "");
    EXPECT_THAT(LastAlert(), ::testing::HasSubstr("(error -2130313009)"));
    // After the refused write both the host and the field have the earlier 3, not the 4 that was
    // typed.
    EXPECT_EQ(Drawing().cutPlane.currCutLevel, 3.0);
    EXPECT_EQ(ItemOf(page, kCutPlane).value, 3.0);

    // An unreadable setting disables the field and empties the bar's summary.
    HostSim::TheHost().record.FailCall("GetPreferences", APIERR_GENERAL, "9");
    // The idle pass reads the setting again. With no value to show, the field is switched off
    // rather than left with an old number.
    page.OnIdle();
    EXPECT_FALSE(ItemOf(page, kCutPlane).enabled);
    EXPECT_EQ(page.CutPlane().text.ToUtf8(), "");
}

TEST_F(ViewStateTest, StructureDisplayIsWrittenOnlyAfterAGoodRead)
{
    OVTPage& page = ShowPage();
    EXPECT_EQ(ItemOf(page, kStructure).selectedEntry, 1);
    EXPECT_EQ(DGHost::ChooseEntry(page, kStructure, 3), "");
    // The third entry stands for the host's value 1: entries count from 1 and are not the host's
    // numbers.
    EXPECT_EQ(Drawing().structureDisplay, 1);
    EXPECT_EQ(ItemOf(page, kStructure).selectedEntry, 3);

    HostSim::TheHost().record.FailCall("GetStructureDisplay", APIERR_GENERAL);
    // The setting is read before it is written. When that reading fails there is nothing to base a
    // write on, so the count of writes must not rise.
    const std::size_t writes = CallsOf("ChangeStructureDisplay");
    EXPECT_EQ(DGHost::ChooseEntry(page, kStructure, 4), "");
    EXPECT_EQ(CallsOf("ChangeStructureDisplay"), writes); // nothing handed back
    EXPECT_EQ(Drawing().structureDisplay, 1);

    HostSim::TheHost().record.ClearFailures();
    Drawing().structureDisplay = 7; // a value of no item: the pop-up stays
    page.RefreshViewState();
    // Still the entry chosen during the failed reading, as the host's 7 matches no entry to change
    // to.
    EXPECT_EQ(ItemOf(page, kStructure).selectedEntry, 4);
}

TEST_F(ViewStateTest, RenovationFiltersAndLayerCombinations)
{
    OVTPage& page = ShowPage();
    // A filter without a name gets a text of its own, so it can still be seen and chosen.
    EXPECT_THAT(Entries(page, kRenovation), ElementsAre("Existing Plan", "Planned Status", "(unnamed filter)"));
    EXPECT_EQ(ItemOf(page, kRenovation).selectedEntry, 2);
    EXPECT_EQ(DGHost::ChooseEntry(page, kRenovation, 1), "");
    EXPECT_EQ(Drawing().activeRenovationFilter.ToString(), "5A000000-0000-4000-8000-000000000001");
    HostSim::TheHost().record.FailCall("SetActualRenovationFilter", APIERR_GENERAL);
    EXPECT_EQ(DGHost::ChooseEntry(page, kRenovation, 3), "");
    // A refused change leaves the filter chosen before it in force.
    EXPECT_EQ(Drawing().activeRenovationFilter.ToString(), "5A000000-0000-4000-8000-000000000001");

    EXPECT_THAT(Entries(page, kLayerComb), ElementsAre("All Layers", "Structure Only", "(unnamed)"));
    EXPECT_EQ(ItemOf(page, kLayerComb).selectedEntry, 1);
    EXPECT_EQ(DGHost::ChooseEntry(page, kLayerComb, 2), "");
    EXPECT_EQ(Drawing().currentLayerCombination, 2);
    // Choosing a combination changes which layers are shown, so the stack is read again at once
    // and falls from 11 to 3.
    EXPECT_THAT(Numbers(page.Stack()), ElementsAre(12, 4, 1)); // the layers it leaves shown
    HostSim::TheHost().record.FailCall("ChangeCurrentLayerCombination", APIERR_GENERAL);
    EXPECT_EQ(DGHost::ChooseEntry(page, kLayerComb, 1), "");
    EXPECT_EQ(Drawing().currentLayerCombination, 2);
    EXPECT_EQ(page.Stack().size(), 3u);

    // Lists the host can't give stay empty.
    HostSim::TheHost().record.FailCall("GetRenovationFilters", APIERR_GENERAL);
    HostSim::TheHost().record.FailCall("GetCurrentLayerCombination", APIERR_GENERAL);
    // The two failures have different reach. Without the filters there is nothing to list, while
    // not knowing the current combination leaves its list of three names as it was.
    page.RefreshViewState();
    EXPECT_THAT(Entries(page, kRenovation), IsEmpty());
    EXPECT_EQ(Entries(page, kLayerComb).size(), 3u);
}

TEST_F(ViewStateTest, MoveToLayerCountsWhatMovedAndWhatDidNot)
{
    OVTPage& page = ShowPage();
    // The first entry is a prompt, so entry n stands for layer n - 1.
    EXPECT_THAT(Entries(page, kMoveLayer), ElementsAre("\xE2\x80\x94 pick a layer \xE2\x80\x94", "Structure",
                                                       "Interior", "MEP", "Annotation", "Sketch", "(unnamed layer)"));
    UserSelects({3, 4});
    // Entry 4 is layer 3, MEP. Both elements move in a single undo step.
    EXPECT_EQ(DGHost::ChooseEntry(page, kMoveLayer, 4), "");
    EXPECT_EQ(HostSim::FindElement(Drawing(), Element(3))->layer, 3);
    EXPECT_EQ(HostSim::FindElement(Drawing(), Element(4))->layer, 3);
    EXPECT_THAT(UndoNames(), ElementsAre("Move to Layer"));
    EXPECT_EQ(OvtLog().back(), "OVT: moved 2 of 2 elements to layer \xE2\x80\x9CMEP\xE2\x80\x9D");
    // The pop-up is a command, not a setting, so it goes back to its prompt.
    EXPECT_EQ(ItemOf(page, kMoveLayer).selectedEntry, 1);
    EXPECT_TRUE(DGHost::Alerts().empty());

    // One of them locked: it stays, and the user is told.
    HostSim::FindElement(Drawing(), Element(4))->editable = false;
    HostSim::TheHost().QueueAnswer("alert", "OK");
    // Entry 3 is layer 2. Element 3 moves there while the locked element 4 stays on layer 3, and
    // the log and an alert account for the one left behind.
    EXPECT_EQ(DGHost::ChooseEntry(page, kMoveLayer, 3), "");
    EXPECT_EQ(HostSim::FindElement(Drawing(), Element(3))->layer, 2);
    EXPECT_EQ(HostSim::FindElement(Drawing(), Element(4))->layer, 3);
    EXPECT_EQ(OvtLog().back(),
              "OVT: moved 1 of 2 elements to layer \xE2\x80\x9CInterior\xE2\x80\x9D; 1 could not be changed");
    EXPECT_EQ(DGHost::Alerts().back().largeText, "Move Selection to Layer");

    // None could be changed: no success, no empty undo step.
    HostSim::TheHost().record.FailCall("ChangeElement", APIERR_NOTEDITABLE);
    HostSim::TheHost().QueueAnswer("alert", "OK");
    EXPECT_EQ(DGHost::ChooseEntry(page, kMoveLayer, 2), "");
    EXPECT_EQ(OvtLog().back(),
              "OVT: moved 0 of 2 elements to layer \xE2\x80\x9CStructure\xE2\x80\x9D; 2 could not be changed");
    // Still the two steps from before: a move that changed nothing must not leave a third for the
    // user to undo.
    EXPECT_THAT(UndoNames(), ElementsAre("Move to Layer", "Move to Layer"));
    EXPECT_THAT(LastAlert(), ::testing::HasSubstr("0 of 2 elements were moved"));

    // The prompt itself does nothing.
    const std::size_t steps = Project().undoSteps.size();
    EXPECT_EQ(DGHost::ChooseEntry(page, kMoveLayer, 1), "");
    EXPECT_EQ(Project().undoSteps.size(), steps);
}

} // namespace
} // namespace OVT
