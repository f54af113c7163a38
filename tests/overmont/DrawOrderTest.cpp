// The draw-order stack through the stand-in host: what the current view's
// stack holds, the five commands on single and multiple selections (the
// order checked in the model, one named undo step each), Select Above and
// Select Below, names and icon classes, draw levels and the selection.
#include "tests/overmont/OvermontFixture.hpp"

#include "host/api/AddOnApi.hpp"
#include "host/api/ModelTypes.hpp"
#include "overmont/DrawOrderUtils.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace OVT {
namespace {

using namespace DrawOrderUtils;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Tests the functions that read and change the draw order, against the host's own model.
// BuildDrawOrderStack walks the current view from the top down; the order commands change levels
// and places in the model, and each test compares the result with ModelOrder, the levels and the
// names of the undo steps. Levels run from 1 at the bottom to 14 at the top and are the reverse of
// the element's draw index: level = 15 - index. Tests make host calls fail through the host's
// record and must clear those failures before they expect the calls to work again.
class DrawOrderTest : public OvermontFixture {};

// Story 0 in a floor plan: element 6 (an object outside the filter), 10 (on
// the hidden layer) and 11 (on story 1) are not in the stack.
const std::vector<std::uint64_t> kStack = {14, 13, 12, 9, 8, 7, 5, 4, 3, 2, 1};

TEST_F(DrawOrderTest, TheStackIsTheViewsDrawOrderTopFirst)
{
    const std::vector<StackItem> stack = BuildDrawOrderStack();
    EXPECT_THAT(Numbers(stack), ElementsAreArray(kStack));
    ASSERT_EQ(stack.size(), kStack.size());
    for (std::size_t i = 0; i < stack.size(); ++i) {
        // Positions count from 1 at the top, so they are one more than the index.
        EXPECT_EQ(stack[i].position, static_cast<std::int32_t>(i + 1));
        // The stack is built without heights, for the MEP elements as well.
        EXPECT_FALSE(stack[i].hasHeight);
    }
    std::vector<std::string> names;
    for (const StackItem& item : stack)
        names.push_back(item.name.ToUtf8());
    EXPECT_THAT(names, ElementsAre("Cable Carrier", "MEP Element", "Survey Marker", "Pipe Fitting", "Duct", "Text",
                                   "Object", "Wall", "Zone", "Fill", "Slab"));

    // Another story, a layer shown again, a section (every story).
    Project().currentStory = 1;
    // Each change adds to the one before. Story 1 shows element 11 alone; back on story 0 with no
    // hidden layer, element 10 joins for 12 in all; in a section the story no longer matters and
    // 11 joins for 13. Element 6 stays out throughout, as the filter still leaves it out.
    EXPECT_THAT(Numbers(BuildDrawOrderStack()), ElementsAre(11));
    Project().currentStory = 0;
    Drawing().hiddenLayers.clear();
    EXPECT_EQ(Numbers(BuildDrawOrderStack()).size(), kStack.size() + 1);
    Drawing().windowType = APIWind_SectionID;
    EXPECT_EQ(Numbers(BuildDrawOrderStack()).size(), kStack.size() + 2);
}

TEST_F(DrawOrderTest, ARefusedWalkGivesAnEmptyStackAndNothingAboveOrBelow)
{
    // The walk is refused at its start. Above and Below build the stack themselves, so they must
    // come back empty too instead of taking the selection as standing at an end.
    HostSim::TheHost().record.FailCall("DrawOrderInit", APIERR_GENERAL);
    EXPECT_THAT(BuildDrawOrderStack(), IsEmpty());
    EXPECT_THAT(ElementsAbove(Elements({3})), IsEmpty());
    EXPECT_THAT(ElementsBelow(Elements({3})), IsEmpty());

    HostSim::TheHost().record.ClearFailures();
    // A model without elements gives the same empty stack as a refused walk, here with the host
    // working.
    Drawing().elements.clear();
    EXPECT_THAT(BuildDrawOrderStack(), IsEmpty());
}

// One command on one selection. The name is both what a failing case prints and the undo step's
// expected name.
struct CommandCase {
    const char* name;
    int (*command)(const std::vector<GS::Guid>&);
    std::vector<std::uint64_t> selection;
    std::vector<std::uint64_t> order; // top first, afterwards
    bool changes = true;              // false: nothing to do, so no undo step
    friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
};

class DrawOrderCommandTest : public OvermontFixture, public ::testing::WithParamInterface<CommandCase> {};

// Runs once for each case on a freshly loaded project. Elements moved together keep their order
// among themselves: bringing 1 and 4 to the front gives 4, 1, not the order in which they were
// selected. A command can leave the order as it was and still be a change: Bring Forward takes
// element 3 from level 5 to 6, which is still under element 4 at level 7, and that makes an undo
// step.
TEST_P(DrawOrderCommandTest, ReordersTheModelInOneNamedUndoStep)
{
    const CommandCase& c = GetParam();
    std::vector<GS::Guid> selection;
    for (const std::uint64_t n : c.selection)
        selection.push_back(Element(n));
    EXPECT_EQ(c.command(selection), NoError);
    // The order is read twice, straight from the host's elements and then through the stack, so
    // that a stack that agrees only with itself is not enough.
    EXPECT_THAT(ModelOrder(), ElementsAreArray(c.order));
    const std::vector<StackItem> stack = BuildDrawOrderStack();
    EXPECT_THAT(Numbers(stack), ElementsAreArray(c.order));
    if (c.changes)
        EXPECT_THAT(UndoNames(), ElementsAre(c.name));
    else
        EXPECT_THAT(UndoNames(), IsEmpty());
    // The host draws a higher level above a lower one, always.
    for (std::size_t i = 1; i < stack.size(); ++i)
        EXPECT_GE(DrawLevelOf(stack[i - 1].guid), DrawLevelOf(stack[i].guid)) << "position " << i;
    // Elements out of the view (a hidden layer, another story) keep their order.
    std::vector<std::uint64_t> others;
    // The model keeps its elements from the bottom up, so the expected numbers rise. Element 6 is
    // not among them: it is in the view and left out only by the workspace filter.
    for (const HostSim::ModelElement& e : Drawing().elements)
        if (!HostSim::InCurrentView(Project(), e))
            others.push_back(e.serial);
    EXPECT_THAT(others, ElementsAre(10, 11));
}

// Bring Forward and Send Backward move elements by one level: past the other
// elements of their old level, never past an element of a higher level.
INSTANTIATE_TEST_SUITE_P(
    Commands, DrawOrderCommandTest,
    ::testing::Values(CommandCase{"Bring to Front", &BringToFront, {3}, {3, 14, 13, 12, 9, 8, 7, 5, 4, 2, 1}},
                      CommandCase{"Bring to Front", &BringToFront, {1, 4}, {4, 1, 14, 13, 12, 9, 8, 7, 5, 3, 2}},
                      CommandCase{"Send to Back", &SendToBack, {9}, {14, 13, 12, 8, 7, 5, 4, 3, 2, 1, 9}},
                      CommandCase{"Send to Back", &SendToBack, {14, 2}, {13, 12, 9, 8, 7, 5, 4, 3, 1, 14, 2}},
                      CommandCase{"Bring Forward", &BringForward, {3}, {14, 13, 12, 9, 8, 7, 5, 4, 3, 2, 1}},
                      CommandCase{"Bring Forward", &BringForward, {5}, {14, 13, 12, 9, 8, 5, 7, 4, 3, 2, 1}},
                      CommandCase{"Bring Forward", &BringForward, {3, 4}, {14, 13, 12, 9, 8, 7, 5, 4, 3, 2, 1}},
                      CommandCase{"Bring Forward", &BringForward, {14}, {14, 13, 12, 9, 8, 7, 5, 4, 3, 2, 1}},
                      CommandCase{"Send Backward", &SendBackward, {7}, {14, 13, 12, 9, 8, 5, 7, 4, 3, 2, 1}},
                      CommandCase{"Send Backward", &SendBackward, {1, 13}, {14, 12, 9, 8, 13, 7, 5, 4, 3, 2, 1}},
                      CommandCase{
                          "Reset Default Order", &ResetDefaultOrder, {3}, {14, 13, 12, 9, 8, 7, 5, 4, 3, 2, 1}, false}),
    [](const ::testing::TestParamInfo<CommandCase>& param) { return "Case" + std::to_string(param.index); });

TEST_F(DrawOrderTest, LevelsMoveOneStepAndStayWithinTheirRange)
{
    // Each element moves from its own level: 3 goes from 5 to 6 and 4 from 7 to 8. They are not
    // gathered on one level.
    ASSERT_EQ(BringForward(Elements({3, 4})), NoError);
    EXPECT_EQ(DrawLevelOf(Element(3)), 6);
    EXPECT_EQ(DrawLevelOf(Element(4)), 8);
    ASSERT_EQ(SendBackward(Elements({1})), NoError);
    // Element 1 starts at level 3, so two steps take it to 1, the lowest.
    ASSERT_EQ(SendBackward(Elements({1})), NoError);
    EXPECT_EQ(DrawLevelOf(Element(1)), 1);
    // At the lowest level already: nothing changes, no undo step.
    ASSERT_EQ(SendBackward(Elements({1})), NoError);
    EXPECT_EQ(DrawLevelOf(Element(1)), 1);
    EXPECT_THAT(UndoNames(), ElementsAre("Bring Forward", "Send Backward", "Send Backward"));
}

TEST_F(DrawOrderTest, ResetDefaultOrderPutsElementsBackWhereTheyWereMade)
{
    // Elements are moved to both ends first, so the reset has to bring some down and another up.
    // It takes the three in any order and puts them back among those that never moved.
    ASSERT_EQ(BringToFront(Elements({3, 1})), NoError);
    ASSERT_EQ(SendToBack(Elements({14})), NoError);
    EXPECT_EQ(DrawLevelOf(Element(3)), 14);
    ASSERT_EQ(ResetDefaultOrder(Elements({1, 3, 14})), NoError);
    EXPECT_THAT(ModelOrder(), ElementsAreArray(kStack));
    EXPECT_EQ(DrawLevelOf(Element(3)), 5); // its own draw index, 10, again
    EXPECT_THAT(UndoNames(), ElementsAre("Bring to Front", "Send to Back", "Reset Default Order"));
}

TEST_F(DrawOrderTest, AnEmptyListMakesNoHostCallAndARefusalChangesNothing)
{
    // The host's call count must stay the same: an empty list is answered before the host is asked
    // for anything.
    const std::size_t calls = HostSim::TheHost().record.Count();
    EXPECT_EQ(SendToBack({}), 0);
    EXPECT_EQ(HostSim::TheHost().record.Count(), calls);

    HostSim::TheHost().record.FailCall("ElementTool", APIERR_NOTEDITABLE);
    // The host's own error code reaches the caller, and the undo step that was begun for the
    // command does not stay behind.
    EXPECT_EQ(BringToFront(Elements({3})), APIERR_NOTEDITABLE);
    EXPECT_THAT(ModelOrder(), ElementsAreArray(kStack));
    EXPECT_THAT(UndoNames(), IsEmpty());

    // Elements outside the view (another story, a hidden layer): nothing is
    // moved, and no undo step is left.
    HostSim::TheHost().record.ClearFailures();
    // Unlike a refusal, a selection with nothing to move in this view is no error.
    EXPECT_EQ(SendToBack(Elements({11, 10})), NoError);
    EXPECT_THAT(ModelOrder(), ElementsAreArray(kStack));
    EXPECT_THAT(UndoNames(), IsEmpty());
}

TEST_F(DrawOrderTest, LockedElementsAndLayersStayAndTheRestMoves)
{
    // A locked element: the others of the command move.
    HostSim::FindElement(Drawing(), Element(4))->editable = false;
    // Element 4 is skipped without failing the command and keeps its level, 7.
    EXPECT_EQ(BringToFront(Elements({3, 4})), NoError);
    EXPECT_THAT(ModelOrder(), ElementsAre(3, 14, 13, 12, 9, 8, 7, 5, 4, 2, 1));
    EXPECT_EQ(DrawLevelOf(Element(4)), 7);
    // A locked layer (Interior: the fill, the zone and the object) locks its elements.
    Project().layers[1].locked = true;
    // Elements 3 and 5 are on the locked layer, so just the slab, element 1, is moved. It is at
    // the bottom already, so the order stays as it was, but its level drops from 3 to 1; that is
    // why a "Send to Back" step is expected below.
    EXPECT_EQ(SendToBack(Elements({3, 1, 5})), NoError);
    EXPECT_THAT(ModelOrder(), ElementsAre(3, 14, 13, 12, 9, 8, 7, 5, 4, 2, 1));
    EXPECT_EQ(DrawLevelOf(Element(1)), 1);
    EXPECT_EQ(DrawLevelOf(Element(3)), 14);
    // Nothing but locked elements: refused, nothing changed.
    EXPECT_EQ(SendToBack(Elements({3, 4})), APIERR_NOTEDITABLE);
    EXPECT_THAT(ModelOrder(), ElementsAre(3, 14, 13, 12, 9, 8, 7, 5, 4, 2, 1));
    EXPECT_THAT(UndoNames(), ElementsAre("Bring to Front", "Send to Back"));
    // Nor can they go to another layer.
    const GSErrCode moved = ACAPI_CallUndoableCommand(GS::UniString::FromUtf8("Move"), [&]() -> GSErrCode {
        // The record carries the element's guid and the new layer, and the mask names the layer as
        // the one field to write. The call is made inside an undoable command, and its refusal
        // becomes the command's result.
        API_ElementRecord zone;
        zone.header.guid = Element(3);
        zone.header.layer = 1;
        return HostSim::ModelTable().ChangeElement(&zone, APIElemMask_HeaderLayer);
    });
    EXPECT_EQ(moved, APIERR_NOTEDITABLE);
    // Still layer 2, the Interior layer: layers are numbered from 1, while the locked one was
    // reached above as entry 1 of a list that counts from 0.
    EXPECT_EQ(HostSim::FindElement(Drawing(), Element(3))->layer, 2);
    // The selection's editable part leaves them out.
    Select({3, 4, 8});
    std::vector<API_Neig> neigs;
    API_SelectionInfo info;
    ASSERT_EQ(HostSim::ModelTable().GetSelection(&info, &neigs, true, true, 0), NoError);
    // Element 3 is held by its layer and 4 by its own lock, so 8 is left.
    ASSERT_EQ(neigs.size(), 1u);
    EXPECT_EQ(neigs[0].guid, Element(8));
}

TEST_F(DrawOrderTest, AFailedCommandTakesBackOnlyWhatItChanged)
{
    // This earlier step makes the starting order differ from the default one. Taking the failed
    // command back must lead here, not to the order of a fresh project.
    ASSERT_EQ(BringForward(Elements({5})), NoError);
    const std::vector<std::uint64_t> order = ModelOrder();
    // The host's tool is called directly so that two moves fall inside a single undoable command.
    const auto tool = HostSim::ModelTable().ElementTool;
    const GSErrCode result = ACAPI_CallUndoableCommand(GS::UniString::FromUtf8("Both Ways"), [&]() -> GSErrCode {
        EXPECT_EQ(tool(Elements({9, 2}), APITool_SendToBack, nullptr), NoError);
        EXPECT_EQ(tool(Elements({1}), APITool_BringToFront, nullptr), NoError);
        // Both moves have worked by now; the error returned from the command is what makes the
        // host take them back.
        return APIERR_CANCEL;
    });
    EXPECT_EQ(result, APIERR_CANCEL);
    EXPECT_THAT(ModelOrder(), ElementsAreArray(order));
    // 1, 2 and 9 have the levels they were loaded with, while 5 keeps the 10 that the earlier
    // Bring Forward gave it from 9.
    for (const auto& [n, level] : std::vector<std::pair<std::uint64_t, int>>{{1, 3}, {2, 4}, {9, 10}, {5, 10}})
        EXPECT_EQ(DrawLevelOf(Element(n)), level) << n;
    EXPECT_THAT(UndoNames(), ElementsAre("Bring Forward"));
}

TEST_F(DrawOrderTest, AWalkWhoseEndFailedGivesWayToTheNextOne)
{
    // The walk's end fails after the elements have been read, so its stack is still complete. The
    // host's walk then stays open, and the next one must be able to start all the same.
    HostSim::TheHost().record.FailCall("DrawOrderTerm", APIERR_GENERAL);
    EXPECT_THAT(Numbers(BuildDrawOrderStack()), ElementsAreArray(kStack));
    HostSim::TheHost().record.ClearFailures();
    EXPECT_THAT(Numbers(BuildDrawOrderStack()), ElementsAreArray(kStack));
    EXPECT_THAT(ElementsAbove(Elements({13})), ElementsAre(Element(14)));
}

TEST_F(DrawOrderTest, SelectAboveAndBelowTakeEverythingBeyondTheSelectionsEnds)
{
    // Positions 2 (element 13) and 5 (element 8) of 11.
    EXPECT_THAT(ElementsAbove(Elements({13, 8})), ElementsAre(Element(14)));
    // The selection's order doesn't matter, and the result runs from the top down. Elements 12 and
    // 9, between the two selected, are in neither answer.
    EXPECT_EQ(ElementsBelow(Elements({8, 13})), Elements({7, 5, 4, 3, 2, 1}));
    EXPECT_THAT(ElementsAbove(Elements({14, 1})), IsEmpty());
    EXPECT_THAT(ElementsBelow(Elements({1})), IsEmpty());
    EXPECT_THAT(ElementsAbove({}), IsEmpty());
    // Elements outside the stack: the filtered object, another story's beam.
    EXPECT_THAT(ElementsAbove(Elements({6, 11})), IsEmpty());
    EXPECT_THAT(ElementsBelow(Elements({6, 11})), IsEmpty());

    std::int32_t minPos = -1, maxPos = -1;
    // Element 6 has no position and is passed over. Element 12 stands at 3 and element 4 at 8, so
    // those are the ends.
    SelectionStackRange(BuildDrawOrderStack(), Elements({6, 4, 12}), minPos, maxPos);
    EXPECT_EQ(minPos, 3);
    EXPECT_EQ(maxPos, 8);
}

TEST_F(DrawOrderTest, EveryTypeOfTheTableHasItsNameAndIconClass)
{
    struct Row {
        std::int32_t id;
        const char* name;
        int iconClass;
    };
    // Several types share an icon class: the line-like ones have 3, the four dimensions 2. An id
    // missing from this table is named by asking the host, as the next test shows.
    const Row rows[] = {
        {1, "Wall", 5},
        {2, "Column", 6},
        {3, "Beam", 7},
        {4, "Window", 9},
        {5, "Door", 8},
        {6, "Object", 10},
        {7, "Lamp", 10},
        {8, "Slab", 11},
        {9, "Roof", 23},
        {10, "Mesh", 24},
        {11, "Dimension", 2},
        {12, "Radial Dimension", 2},
        {13, "Level Dimension", 2},
        {14, "Angle Dimension", 2},
        {15, "Text", 1},
        {16, "Label", 0},
        {17, "Zone", 12},
        {18, "Fill", 4},
        {19, "Line", 3},
        {20, "Polyline", 3},
        {21, "Arc", 3},
        {22, "Circle", 3},
        {23, "Spline", 3},
        {24, "Hotspot", 18},
        {25, "Section", 16},
        {26, "Camera", 16},
        {31, "Picture", 17},
        {32, "Detail", 16},
        {33, "Elevation", 16},
        {34, "Interior Elevation", 16},
        {35, "Worksheet", 16},
        {37, "Curtain Wall", 13},
        {43, "Shell", 11},
        {45, "Morph", 11},
        {46, "Change Marker", 16},
        {47, "Stair", 14},
        {51, "Railing", 15},
        {72, "Opening", 19},
    };
    const std::size_t calls = HostSim::TheHost().record.Count();
    for (const Row& row : rows) {
        API_ElemType type;
        type.typeID = row.id;
        EXPECT_EQ(ElementTypeName(type).ToUtf8(), row.name) << row.id;
        EXPECT_EQ(ElementIconClass(type), row.iconClass) << row.id;
    }
    EXPECT_EQ(HostSim::TheHost().record.Count(), calls); // named without asking the host
    // The icon ids here fit a fixed start plus the class: 30120 + 19 for the list and 30150 + 24
    // for the card.
    EXPECT_EQ(ListIconId(19), 30139);
    EXPECT_EQ(CardIconId(24), 30174);
}

TEST_F(DrawOrderTest, MepAndUnknownTypesAreNamedOnceAndCached)
{
    // MEP elements share one type id and differ by their class id, so a type built here needs
    // both, with the variation as a further part of what tells types apart.
    auto mep = [](const char* className, std::int32_t variation) {
        API_ElemType type;
        type.typeID = API_MepElemTypeID;
        type.variationID = variation;
        type.classID = HostSim::FindMepClass(std::string(className))->classID;
        return type;
    };
    // Variations of their own keep these types out of the other tests' cache.
    EXPECT_EQ(ElementTypeName(mep("DuctRoute", 701)).ToUtf8(), "Duct");
    // The icon goes by the kind of MEP class: 20 for the duct, 21 for the pipe, 22 for the cable
    // carrier, and 19, the same as for an unknown type, when the class fits none.
    EXPECT_EQ(ElementIconClass(mep("DuctRoute", 701)), 20);
    EXPECT_EQ(ElementTypeName(mep("PipeFitting", 701)).ToUtf8(), "Pipe Fitting"); // the host's name
    EXPECT_EQ(ElementIconClass(mep("PipeFitting", 701)), 21);
    EXPECT_EQ(ElementIconClass(mep("CableCarrierRoute", 701)), 22);
    EXPECT_EQ(ElementIconClass(mep("Unclassified", 701)), 19);
    EXPECT_EQ(ElementTypeName(mep("RouteUnknownDomain", 701)).ToUtf8(), "Route"); // a route of no domain

    API_ElemType marker;
    marker.typeID = 99;
    EXPECT_EQ(ElementIconClass(marker), 19);
    EXPECT_EQ(ElementTypeName(marker).ToUtf8(), "Survey Marker");
    // The cache answers from now on, even when the host would refuse.
    HostSim::TheHost().record.FailCall("GetElemTypeName", APIERR_GENERAL);
    EXPECT_EQ(ElementTypeName(marker).ToUtf8(), "Survey Marker");
    API_ElemType unknown;
    unknown.typeID = 98;
    // With the host refusing, an unknown type gets a general name instead of an empty one. That
    // name is kept as well, so the host's recovery does not change it.
    EXPECT_EQ(ElementTypeName(unknown).ToUtf8(), "Element");
    HostSim::TheHost().record.ClearFailures();
    EXPECT_EQ(ElementTypeName(unknown).ToUtf8(), "Element"); // cached as it was first named
}

TEST_F(DrawOrderTest, LevelsTextFollowsTheDrawIndexBytes)
{
    // Writes the draw index into the model directly, so that values the commands would not produce
    // can be tried too.
    auto setIndex = [&](std::uint64_t n, std::int8_t d) { HostSim::FindElement(Drawing(), Element(n))->drawIndex = d; };
    setIndex(1, 3);
    setIndex(2, 3);
    // Index 3 is level 12, since 15 - 3 = 12. Two elements on the same level give the singular
    // form.
    EXPECT_EQ(LevelsText(Elements({1, 2})).ToUtf8(), " \xC2\xB7 Level 12");
    setIndex(2, 1);
    setIndex(3, 14);
    // Index 1 is level 14 and index 14 is level 1, and the range starts with the lower level. The
    // literal is split because a hex escape takes in the digits after it: "\x9314" would be read
    // as a single character.
    EXPECT_EQ(LevelsText(Elements({2, 3})).ToUtf8(), " \xC2\xB7 Levels 1\xE2\x80\x93"
                                                     "14");
    // The index runs from 1 to 14. One element outside that range empties the whole text, although
    // element 2 still has a valid level.
    for (const std::int8_t bad : {std::int8_t{0}, std::int8_t{15}, std::int8_t{-3}}) {
        setIndex(3, bad);
        EXPECT_EQ(LevelsText(Elements({2, 3})).ToUtf8(), "") << int{bad};
    }
    EXPECT_EQ(LevelsText({}).ToUtf8(), "");
    // A selection this large gets no level text, although the one element it repeats has a
    // readable level.
    EXPECT_EQ(LevelsText(std::vector<GS::Guid>(301, Element(2))).ToUtf8(), "");
    HostSim::TheHost().record.FailCall("GetElementHeader", APIERR_BADID);
    // 0 lies below the lowest level, so it can stand for a level that could not be read.
    EXPECT_EQ(DrawLevelOf(Element(2)), 0);
}

TEST_F(DrawOrderTest, TheSelectionIsReadOnceEachAndReplaced)
{
    // Element 4 is selected twice and comes back once, at the place where it first appeared.
    Drawing().selection = Elements({4, 2, 4});
    EXPECT_EQ(CurrentSelection(), Elements({4, 2}));
    HostSim::TheHost().record.FailCall("GetSelection", APIERR_GENERAL);
    EXPECT_THAT(CurrentSelection(), IsEmpty());
    HostSim::TheHost().record.ClearFailures();

    const GS::Guid stranger = *GS::Guid::FromString("77777777-0000-4000-8000-000000000000");
    // A guid the model doesn't know is passed over without an error, and the others are selected
    // in the order given.
    EXPECT_EQ(SelectElements({Element(7), stranger, Element(1)}), NoError);
    EXPECT_EQ(Drawing().selection, Elements({7, 1}));
    EXPECT_EQ(SelectElements({}), 0);
    EXPECT_THAT(Drawing().selection, IsEmpty()); // cleared all the same
}

} // namespace
} // namespace OVT
