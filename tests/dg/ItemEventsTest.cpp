// What the dialog library tells every item observer (the mouse leaving an
// item, tooltips), mouse moves over user items and list rows, clicks on a list
// row's tab field, icons beside texts, and items moved by index in a batch.
#include "host/dg/DG.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/dg/DGHost.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using HostSim::kAddOnResModule;
using HostSim::TheHost;

// An item line gives number, kind, left, top, width and height, while DG::Rect holds left, top,
// right and bottom: item 1 at 10 10 80 24 is Rect(10, 10, 90, 34). Items 1, 2, 4 and 6 get an
// object in Dialog, item 3 only in the last test, and item 5 has none, which the tooltip and move
// tests rely on.
const char* const kResources = R"(
DIALOG 110
    modal 300 200 "Items"
    1 button 10 10 80 24 "Go"
    2 user 10 40 100 60
    3 popup 120 10 100 22
    4 listbox 10 110 200 80 header
    5 text 120 40 100 20 "Label"
    6 slider 120 70 100 20
end
ICON 7
    fill #FF0000 #00FF00  0 0  32 0  32 32
end
)";

class ItemEventsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The resources go in after the reset and before a test builds its Dialog, whose
        // constructor asks for dialog 110 by number.
        HostSim::ResetHost();
        std::string error;
        ASSERT_TRUE(TheHost().resources.AddText(kResources, "test", &error)) << error;
    }
    void TearDown() override { HostSim::ResetHost(); }
};

// The dialog observes its own four items and writes what it is told into `said` as short texts, so
// a test checks content and order of the events with one comparison.
class Dialog : public DG::ModalDialog,
               public DG::ButtonItemObserver,
               public DG::UserItemObserver,
               public DG::ListBoxObserver,
               public DG::SliderObserver {
public:
    Dialog()
        : DG::ModalDialog(kAddOnResModule, 110, kAddOnResModule), go(*this, 1), pane(*this, 2), list(*this, 4),
          slider(*this, 6)
    {
        go.Attach(*this);
        pane.Attach(*this);
        list.Attach(*this);
        slider.Attach(*this);
    }
    ~Dialog() override
    {
        // The destructor body runs before the members are destroyed, so the items still exist
        // while they are detached, in the reverse of the order they were attached.
        slider.Detach(*this);
        list.Detach(*this);
        pane.Detach(*this);
        go.Detach(*this);
    }

    // One body for every observer base.
    void ItemMouseExited(const DG::ItemMouseExitEvent& ev) override { said.push_back("exit " + Index(ev.GetSource())); }
    void ItemToolTipRequested(const DG::ItemHelpEvent& ev, GS::UniString* text) override
    {
        // For the button the text is left untouched, which the tooltip test reads back as an empty
        // tip.
        if (ev.GetSource() != &go)
            *text = GS::UniString::FromUtf8("tip " + Index(ev.GetSource()));
    }
    void UserItemMouseMoved(const DG::UserItemMouseMoveEvent& ev, bool*) override
    {
        said.push_back("move " + std::to_string(ev.GetMouseOffset().x) + "," + std::to_string(ev.GetMouseOffset().y));
    }
    void UserItemMouseExited(const DG::UserItemMouseExitEvent&) override { said.push_back("user exit"); }
    void ListBoxClicked(const DG::ListBoxClickEvent& ev) override
    {
        said.push_back("row " + std::to_string(ev.GetListItem()) + " field " +
                       std::to_string(ev.GetTabFieldUnderMouse()) + " x " + std::to_string(ev.GetMouseX()));
    }
    void ListBoxMouseMoved(const DG::ListBoxMouseMoveEvent& ev) override
    {
        said.push_back("over row " + std::to_string(ev.GetListItem()));
    }

    static std::string Index(const DG::Item* item) { return std::to_string(item->GetIndex()); }

    DG::Button go;
    DG::UserItem pane;
    DG::ListBox list;
    DG::Slider slider;
    std::vector<std::string> said;
};

TEST_F(ItemEventsTest, EveryObserverBaseReachesTheOneBodyOfItsItemEvents)
{
    Dialog d;
    std::string tip;
    // The DGHost calls return an error text, empty on success. The tip itself comes back in `tip`,
    // so an item without a tip is still a successful call, unlike item 9, which the dialog doesn't
    // have.
    EXPECT_EQ(DGHost::ToolTip(d, 2, tip), "");
    EXPECT_EQ(tip, "tip 2");
    EXPECT_EQ(DGHost::ToolTip(d, 6, tip), "");
    EXPECT_EQ(tip, "tip 6");
    EXPECT_EQ(DGHost::ToolTip(d, 1, tip), "");
    EXPECT_EQ(tip, ""); // the dialog gives the button none
    EXPECT_EQ(DGHost::ToolTip(d, 5, tip), "");
    EXPECT_EQ(tip, ""); // no object, no observer
    EXPECT_NE(DGHost::ToolTip(d, 9, tip), "");

    // Mouse moves reach a user item only once its events are on.
    EXPECT_EQ(DGHost::MouseMove(d, 2, {5, 6}), "");
    EXPECT_TRUE(d.said.empty());
    d.pane.EnableMouseMoveEvent();
    EXPECT_EQ(DGHost::MouseMove(d, 2, {5, 6}), "");
    EXPECT_NE(DGHost::MouseMove(d, 2, {100, 6}), ""); // outside the item
    EXPECT_EQ(DGHost::MouseExit(d, 2), "");
    EXPECT_EQ(DGHost::MouseExit(d, 1), "");
    // The first move, made before the events were on, and the one outside the 100 by 60 item left
    // nothing. One exit from the user item gives two entries, its own event first and then the
    // general one.
    EXPECT_EQ(d.said, (std::vector<std::string>{"move 5,6", "user exit", "exit 2", "exit 1"}));
}

TEST_F(ItemEventsTest, ListRowsAreClickedInATabFieldAndHovered)
{
    Dialog d;
    d.list.SetTabFieldCount(2);
    // The two numbers are where the field begins and ends. Field 2 begins at 40, and that is the x
    // the click in it reports below.
    d.list.SetTabFieldProperties(1, 0, 40);
    d.list.SetTabFieldProperties(2, 40, 200);
    d.list.AppendItem();
    d.list.AppendItem();
    d.list.SetItemColor(2, Gfx::Color(1, 2, 3));
    EXPECT_EQ(d.list.GetItemColor(2), Gfx::Color(1, 2, 3));
    EXPECT_EQ(d.list.GetItemColor(1), std::nullopt);
    // Rows count from 1, so a position of 0 is read back as 1.
    d.list.SetScrollPosition(0);
    EXPECT_EQ(d.list.GetScrollPosition(), 1);

    EXPECT_EQ(DGHost::ClickRowField(d, 4, 2, 2), "");
    EXPECT_EQ(d.list.GetSelectedItem(), 2);
    EXPECT_NE(DGHost::ClickRowField(d, 4, 3, 1), ""); // no such row
    EXPECT_NE(DGHost::ClickRowField(d, 4, 1, 3), ""); // no such field
    EXPECT_EQ(DGHost::HoverRow(d, 4, 1), "");         // mouse moves not on yet
    d.list.EnableMouseMoveEvent();
    EXPECT_EQ(DGHost::HoverRow(d, 4, 1), "");
    // Row 0 stands for no row under the mouse; the observer is told of it too.
    EXPECT_EQ(DGHost::HoverRow(d, 4, 0), "");
    EXPECT_EQ(d.said, (std::vector<std::string>{"row 2 field 2 x 40", "over row 1", "over row 0"}));
}

TEST_F(ItemEventsTest, IconsBesideTextsAndMovesByIndexInOneBatch)
{
    Dialog d;
    const DG::Icon icon(kAddOnResModule, 7);
    d.go.SetIcon(icon);
    d.go.SetAlignment(1);
    EXPECT_EQ(d.go.GetIcon().GetId(), 7);
    DG::PopUp popup(d, 3);
    popup.AppendItem(GS::UniString::FromUtf8("A"));
    popup.AppendItem(GS::UniString::FromUtf8("B"));
    popup.SetItemIcon(2, icon);
    // Inserting before entry 1 shifts A to 2 and B, with its icon, to 3; deleting entry 1 brings B
    // back to 2.
    popup.InsertItem(1, GS::UniString::FromUtf8("first"));
    EXPECT_EQ(popup.GetItemIcon(3).GetId(), 7); // the icon moves with its entry
    EXPECT_TRUE(popup.GetItemIcon(1).IsEmpty());
    popup.DeleteItem(1);
    EXPECT_EQ(popup.GetItemIcon(2).GetId(), 7);
    popup.DeleteAllItems();
    popup.AppendItem(GS::UniString::FromUtf8("C"));
    EXPECT_TRUE(popup.GetItemIcon(1).IsEmpty());

    // A reference, so the counts checked further down include the moves made after this line.
    const DGHost::PanelState& s = d.State();
    d.BeginMoveResizeItems();
    d.MoveAndResizeItem(5, DG::Rect(130, 45, 240, 65));
    d.MoveAndResizeItem(5, DG::Rect(140, 45, 100, 65)); // right before left: no negative width
    // These are amounts to add, not a new rectangle: left and top 10 + 5 = 15, width 80 + 10 = 90,
    // so right is 105. The height 24 - 30 would be -6 and stops at 0, so bottom equals top.
    d.go.MoveAndResize(5, 5, 10, -30);
    d.EndMoveResizeItems();
    d.EndMoveResizeItems(); // an end without a begin changes nothing
    EXPECT_EQ(s.moveBatches, 1);
    EXPECT_EQ(s.itemMoves, 3);
    EXPECT_EQ(d.GetItemRect(5), DG::Rect(140, 45, 140, 65));
    EXPECT_EQ(d.go.GetRect(), DG::Rect(15, 15, 105, 15));
    d.SetItemVisibility(5, false);
    d.SetItemStatus(1, false);
    EXPECT_FALSE(DGHost::FindItem(d, 5)->visible);
    EXPECT_FALSE(d.go.IsEnabled());
    // An item number the dialog lacks gives an empty rectangle.
    EXPECT_EQ(d.GetItemRect(99), DG::Rect());
}

} // namespace
