// Overmont's page in the stand-in host: the stack list and the selection
// card, the order buttons on the model, Inspect Point, the hub's events and
// the idle re-reads, the sections' layout, and the View State controls with
// each host call failing.
#include "tests/overmont/OvermontFixture.hpp"

#include "core/Hub.hpp"
#include "hostsim/dg/DGHost.hpp"
#include "hostsim/dg/State.hpp"
#include "overmont/OvermontModule.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace OVT {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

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
        Select(numbers);
        const auto& selection = Drawing().selection;
        HostSim::TheHost().notifications.SendSelectionChange(selection.empty() ? nullptr : &selection.front());
    }
    static std::string LastAlert() { return DGHost::Alerts().empty() ? "" : DGHost::Alerts().back().smallText; }
};

TEST_F(OvermontPageTest, TheListShowsTheStackAndTheEmptyCard)
{
    OVTPage& page = ShowPage();
    EXPECT_EQ(ItemOf(page, kStackList).rows.size(), 11u);
    EXPECT_EQ(Cell(page, 1, 1), "1");
    EXPECT_EQ(Cell(page, 1, 3), "Cable Carrier");
    EXPECT_EQ(Cell(page, 11, 3), "Slab");
    // MEP rows have heights in a floor plan: the Height column, no unit.
    EXPECT_TRUE(page.HasHeightColumn());
    EXPECT_EQ(Cell(page, 5, 3), "Duct");
    EXPECT_EQ(Cell(page, 5, 4), "2.60");
    EXPECT_EQ(Cell(page, 4, 4), "2.70");
    EXPECT_EQ(Cell(page, 11, 4), "");
    EXPECT_EQ(ItemOf(page, kStackList).rows[0].icons.at(1).GetId(), 30142); // cable carrier, class 22

    EXPECT_FALSE(page.Card().hasSelection);
    EXPECT_EQ(page.Card().title.ToUtf8(), "No element selected");
    EXPECT_EQ(page.Card().subtitle.ToUtf8(), "Select in the plan or click a row below");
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
    const OvtColors colors = MakeOvtColors(Shell::ThemePalette());
    EXPECT_EQ(ItemOf(page, kStackList).rows[8].background, colors.c[9]);
    EXPECT_EQ(ItemOf(page, kStackList).rows[8].textColor, colors.c[10]);
    EXPECT_EQ(ItemOf(page, kStackList).rows[7].background, std::nullopt);

    UserSelects({9, 13, 3}); // positions 4, 2 and 9
    EXPECT_EQ(page.Card().title.ToUtf8(), "3 elements \xC2\xB7 Levels 5\xE2\x80\x93"
                                          "10: MEP Element, Pipe Fitting, Zone");
    EXPECT_EQ(page.Card().subtitle.ToUtf8(), "Positions 2\xE2\x80\x93"
                                             "9 of 11");
    EXPECT_EQ(page.Card().iconId, 30175);
    EXPECT_THAT(PositionStripCells(page.Card().positions, 11), ElementsAre(3, 9, 26));

    UserSelects({6}); // the object outside the filter
    EXPECT_EQ(page.Card().title.ToUtf8(), "Object");
    EXPECT_EQ(page.Card().subtitle.ToUtf8(), "Not in this view\xE2\x80\x99s stack");
    EXPECT_EQ(page.Card().iconId, 30160);
    EXPECT_FALSE(ItemOf(page, kSelectAbove).enabled);
    EXPECT_FALSE(ItemOf(page, kSelectBelow).enabled);
    EXPECT_TRUE(ItemOf(page, kSendToBack).enabled);

    EXPECT_THAT(PositionStripCells({1}, 1), ElementsAre(0));
}

TEST_F(OvermontPageTest, OrderButtonsReorderTheModelAndTheList)
{
    OVTPage& page = ShowPage();
    UserSelects({3});
    EXPECT_EQ(DGHost::Click(page, kSendToBack), "");
    EXPECT_THAT(UndoNames(), ElementsAre("Send to Back"));
    EXPECT_EQ(ModelOrder().back(), 3u);
    EXPECT_EQ(Cell(page, 11, 3), "Zone");
    EXPECT_EQ(page.Card().subtitle.ToUtf8(), "Position 11 of 11");
    EXPECT_FALSE(ItemOf(page, kSelectBelow).enabled);

    EXPECT_EQ(DGHost::Click(page, kSelectAbove), "");
    RunLoop(); // the host's selection notification
    EXPECT_EQ(Drawing().selection.size(), 10u);
    EXPECT_EQ(page.Card().subtitle.ToUtf8(), "Positions 1\xE2\x80\x93"
                                             "10 of 11");

    // A click on a row selects its element.
    EXPECT_EQ(DGHost::ClickRowField(page, kStackList, 2, 3), "");
    RunLoop();
    EXPECT_EQ(Drawing().selection, Elements({13}));
    EXPECT_EQ(ItemOf(page, kStackList).selectedRow, 0); // the list never shows its own selection
}

TEST_F(OvermontPageTest, InspectPointShowsTheStackUnderThePoint)
{
    OVTPage& page = ShowPage();
    HostSim::TheHost().QueueAnswer("point", "5 6.1");
    EXPECT_EQ(DGHost::Click(page, kInspectPoint), "");
    EXPECT_TRUE(UiState().inspecting);
    EXPECT_TRUE(ItemOf(page, kInspectPoint).checked);
    ASSERT_EQ(ItemOf(page, kStackList).rows.size(), 3u);
    EXPECT_EQ(Cell(page, 1, 1), "4");
    EXPECT_EQ(Cell(page, 1, 3), "Pipe Fitting");
    EXPECT_EQ(Cell(page, 2, 4), "2.75");
    EXPECT_EQ(page.Stack().size(), 11u);

    // Unticked: the whole stack again; a cancelled pick leaves it off.
    EXPECT_EQ(DGHost::Click(page, kInspectPoint), "");
    EXPECT_FALSE(UiState().inspecting);
    EXPECT_EQ(ItemOf(page, kStackList).rows.size(), 11u);
    HostSim::TheHost().QueueAnswer("point", "cancel");
    EXPECT_EQ(DGHost::Click(page, kInspectPoint), "");
    EXPECT_FALSE(ItemOf(page, kInspectPoint).checked);
    EXPECT_FALSE(UiState().inspecting);
}

TEST_F(OvermontPageTest, HostEventsRereadNowOrAtTheNextIdle)
{
    OVTPage& page = ShowPage();
    HostSim::TheHost().notifications.SendNewElement(Element(1), 0, 1);
    EXPECT_EQ(page.Pending(), 1);
    HostSim::TheHost().notifications.SendNewElement(Element(1), 0, -2);
    EXPECT_EQ(page.Pending(), 0); // the burst's re-read is done
    EXPECT_EQ(OvtLog().back(), "OVT: stack read after a drawing action (11 in the stack)");

    Project().currentStory = 1;
    HostSim::TheHost().notifications.SendProjectEvent(APINotify_ChangeFloor, 0);
    EXPECT_EQ(page.Pending(), 1);
    page.OnIdle();
    EXPECT_EQ(OvtLog().back(), "OVT: stack read after a switch (1 in the stack)");
    EXPECT_EQ(page.Pending(), 0);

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
    const DG::Rect anchor = ItemOf(page, kOrderBar).rect;
    DGHost::MouseDown(page, kOrderBar, {20, 10});
    DGHost::MouseDown(page, kStackBar, {20, 10});
    EXPECT_EQ(page.Height(), 112);
    EXPECT_EQ(ItemOf(page, kStackBar).rect.top - anchor.top, 42 - 8);
    EXPECT_EQ(ItemOf(page, kViewBar).rect.top - anchor.top, 76 - 8);
    EXPECT_FALSE(ItemOf(page, kCard).visible);
    EXPECT_FALSE(ItemOf(page, kStackList).visible);
    DGHost::MouseDown(page, kViewBar, {20, 10});
    EXPECT_TRUE(ItemOf(page, kCutPlane).visible);
    EXPECT_EQ(ItemOf(page, kCutPlane).rect.top - anchor.top, 580 - 451 - 8);
    EXPECT_EQ(UiState().sectionOpen, (std::array<bool, 3>{false, false, true}));
}

class ViewStateTest : public OvermontPageTest {
protected:
    void SetUp() override
    {
        OvermontPageTest::SetUp();
        UiState().sectionOpen = {true, true, true};
    }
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
    EXPECT_EQ(Drawing().rebuilds, 1);
    EXPECT_EQ(page.CutPlane().text.ToUtf8(), "2.50 m");
    EXPECT_TRUE(DGHost::Alerts().empty());

    // The host keeps heights up to 20 m: it clamps, the field shows its value.
    HostSim::TheHost().QueueAnswer("alert", "OK");
    EXPECT_EQ(DGHost::TypeText(page, kCutPlane, "25"), "");
    EXPECT_EQ(DGHost::Alerts().back().largeText, "Floor Plan Cut Plane");
    EXPECT_EQ(LastAlert(), "Archicad did not accept this cut plane height (error -2130312311). The field shows the "
                           "current value again.");
    EXPECT_EQ(ItemOf(page, kCutPlane).value, 20.0);
    EXPECT_EQ(Drawing().rebuilds, 1);

    // In a section no rebuild; a refused write is reported with its code.
    Drawing().windowType = APIWind_SectionID;
    EXPECT_EQ(DGHost::TypeText(page, kCutPlane, "3"), "");
    EXPECT_EQ(Drawing().cutPlane.currCutLevel, 3.0);
    EXPECT_EQ(Drawing().rebuilds, 1);
    HostSim::TheHost().record.FailCall("SetPreferences", APIERR_NOTEDITABLE);
    HostSim::TheHost().QueueAnswer("alert", "OK");
    EXPECT_EQ(DGHost::TypeText(page, kCutPlane, "4"), "");
    EXPECT_THAT(LastAlert(), ::testing::HasSubstr("(error -2130313009)"));
    EXPECT_EQ(Drawing().cutPlane.currCutLevel, 3.0);
    EXPECT_EQ(ItemOf(page, kCutPlane).value, 3.0);

    // An unreadable setting disables the field and empties the bar's summary.
    HostSim::TheHost().record.FailCall("GetPreferences", APIERR_GENERAL, "9");
    page.OnIdle();
    EXPECT_FALSE(ItemOf(page, kCutPlane).enabled);
    EXPECT_EQ(page.CutPlane().text.ToUtf8(), "");
}

TEST_F(ViewStateTest, StructureDisplayIsWrittenOnlyAfterAGoodRead)
{
    OVTPage& page = ShowPage();
    EXPECT_EQ(ItemOf(page, kStructure).selectedEntry, 1);
    EXPECT_EQ(DGHost::ChooseEntry(page, kStructure, 3), "");
    EXPECT_EQ(Drawing().structureDisplay, 1);
    EXPECT_EQ(ItemOf(page, kStructure).selectedEntry, 3);

    HostSim::TheHost().record.FailCall("GetStructureDisplay", APIERR_GENERAL);
    const std::size_t writes = CallsOf("ChangeStructureDisplay");
    EXPECT_EQ(DGHost::ChooseEntry(page, kStructure, 4), "");
    EXPECT_EQ(CallsOf("ChangeStructureDisplay"), writes); // nothing handed back
    EXPECT_EQ(Drawing().structureDisplay, 1);

    HostSim::TheHost().record.ClearFailures();
    Drawing().structureDisplay = 7; // a value of no item: the pop-up stays
    page.RefreshViewState();
    EXPECT_EQ(ItemOf(page, kStructure).selectedEntry, 4);
}

TEST_F(ViewStateTest, RenovationFiltersAndLayerCombinations)
{
    OVTPage& page = ShowPage();
    EXPECT_THAT(Entries(page, kRenovation), ElementsAre("Existing Plan", "Planned Status", "(unnamed filter)"));
    EXPECT_EQ(ItemOf(page, kRenovation).selectedEntry, 2);
    EXPECT_EQ(DGHost::ChooseEntry(page, kRenovation, 1), "");
    EXPECT_EQ(Drawing().activeRenovationFilter.ToString(), "5A000000-0000-4000-8000-000000000001");
    HostSim::TheHost().record.FailCall("SetActualRenovationFilter", APIERR_GENERAL);
    EXPECT_EQ(DGHost::ChooseEntry(page, kRenovation, 3), "");
    EXPECT_EQ(Drawing().activeRenovationFilter.ToString(), "5A000000-0000-4000-8000-000000000001");

    EXPECT_THAT(Entries(page, kLayerComb), ElementsAre("All Layers", "Structure Only", "(unnamed)"));
    EXPECT_EQ(ItemOf(page, kLayerComb).selectedEntry, 1);
    EXPECT_EQ(DGHost::ChooseEntry(page, kLayerComb, 2), "");
    EXPECT_EQ(Drawing().currentLayerCombination, 2);
    EXPECT_THAT(Numbers(page.Stack()), ElementsAre(12, 4, 1)); // the layers it leaves shown
    HostSim::TheHost().record.FailCall("ChangeCurrentLayerCombination", APIERR_GENERAL);
    EXPECT_EQ(DGHost::ChooseEntry(page, kLayerComb, 1), "");
    EXPECT_EQ(Drawing().currentLayerCombination, 2);
    EXPECT_EQ(page.Stack().size(), 3u);

    // Lists the host can't give stay empty.
    HostSim::TheHost().record.FailCall("GetRenovationFilters", APIERR_GENERAL);
    HostSim::TheHost().record.FailCall("GetCurrentLayerCombination", APIERR_GENERAL);
    page.RefreshViewState();
    EXPECT_THAT(Entries(page, kRenovation), IsEmpty());
    EXPECT_EQ(Entries(page, kLayerComb).size(), 3u);
}

TEST_F(ViewStateTest, MoveToLayerCountsWhatMovedAndWhatDidNot)
{
    OVTPage& page = ShowPage();
    EXPECT_THAT(Entries(page, kMoveLayer), ElementsAre("\xE2\x80\x94 pick a layer \xE2\x80\x94", "Structure",
                                                       "Interior", "MEP", "Annotation", "Sketch", "(unnamed layer)"));
    UserSelects({3, 4});
    EXPECT_EQ(DGHost::ChooseEntry(page, kMoveLayer, 4), "");
    EXPECT_EQ(HostSim::FindElement(Drawing(), Element(3))->layer, 3);
    EXPECT_EQ(HostSim::FindElement(Drawing(), Element(4))->layer, 3);
    EXPECT_THAT(UndoNames(), ElementsAre("Move to Layer"));
    EXPECT_EQ(OvtLog().back(), "OVT: moved 2 of 2 elements to layer \xE2\x80\x9CMEP\xE2\x80\x9D");
    EXPECT_EQ(ItemOf(page, kMoveLayer).selectedEntry, 1);
    EXPECT_TRUE(DGHost::Alerts().empty());

    // One of them locked: it stays, and the user is told.
    HostSim::FindElement(Drawing(), Element(4))->editable = false;
    HostSim::TheHost().QueueAnswer("alert", "OK");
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
    EXPECT_THAT(UndoNames(), ElementsAre("Move to Layer", "Move to Layer"));
    EXPECT_THAT(LastAlert(), ::testing::HasSubstr("0 of 2 elements were moved"));

    // The prompt itself does nothing.
    const std::size_t steps = Project().undoSteps.size();
    EXPECT_EQ(DGHost::ChooseEntry(page, kMoveLayer, 1), "");
    EXPECT_EQ(Project().undoSteps.size(), steps);
}

} // namespace
} // namespace OVT
