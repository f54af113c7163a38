// The dialog library through the stand-in host: palettes, tab pages, items,
// modal dialogs with the scripted user, alerts, file dialogs, the appearance
// and snapshots.
#include "host/dg/DG.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/Renderer.hpp"
#include "hostsim/dg/DGHost.hpp"
#include "hostsim/draw/Recorder.hpp"
#include "resources/ResourceIds.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

using HostSim::kAddOnResModule;
using HostSim::TheHost;

// An item row is the index, counted from 1, then kind, x, y, width, height and what belongs to the
// kind. The tests below depend on these numbers: the 40-point-wide user item, the limits 0 to 10
// and 4, and the light and dark colour of the icon's triangle.
const char* const kResources = R"(
DIALOG 100
    palette 300 200 "Test" grow=v
    1 user 0 0 40 200
    2 button 50 10 80 24 "Go"
end
DIALOG 101
    page 200 150
    1 check 10 10 100 20 "Check"
    2 radio 10 40 100 20 "One" group=1
    3 radio 10 60 100 20 "Two" group=1
    4 popup 10 90 120 22 "A" "B" "C"
    5 intedit 10 120 60 22 min=0 max=10 value=3
end
DIALOG 102
    modal 240 120 "Ask"
    1 button 150 90 80 24 "OK"
    2 text 10 10 200 20 "Question" bold
end
DIALOG 103
    modal 240 120 "Limits"
    1 edit 10 10 200 22 maxlength=4
    2 popup 10 40 120 22
end
ICON 7
    fill #FF0000 #00FF00  0 0  32 0  32 32
end
)";

// The host is one object for the whole process, so it is reset before and after each test, and
// each starts with just the resources above.
class DialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        HostSim::ResetHost();
        std::string error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against
        // half-read resources.
        ASSERT_TRUE(TheHost().resources.AddText(kResources, "test", &error)) << error;
    }
    void TearDown() override { HostSim::ResetHost(); }
};

// One observer for every kind of event the tests need. It counts what arrives, and a test attaches
// it to the panel or items whose events it wants; an item left unattached adds nothing to the
// counts.
struct Events : DG::PanelObserver,
                DG::ButtonItemObserver,
                DG::UserItemObserver,
                DG::CheckItemObserver,
                DG::RadioItemObserver,
                DG::PopUpObserver,
                DG::IntEditObserver {
    int idle = 0, resized = 0, resizeEnds = 0, clicked = 0, checks = 0, radios = 0, popups = 0, edits = 0, opened = 0,
        closed = 0;
    std::vector<DG::Point> mouse;
    // Lets a test act from inside the click, as an add-on would, for instance to ask a dialog to
    // close.
    std::function<void()> onClick;
    std::int32_t hotKey = 0;
    std::function<void()> onHotKey;
    void PanelIdle(const DG::PanelIdleEvent&) override { ++idle; }
    void PanelResized(const DG::PanelResizeEvent&) override { ++resized; }
    void PanelResizeExited(const DG::PanelResizeEvent& ev) override
    {
        ++resizeEnds;
        lastDrag = {ev.GetHorizontalChange(), ev.GetVerticalChange()};
    }
    std::pair<int, int> lastDrag;
    void PanelOpened(const DG::PanelOpenEvent&) override { ++opened; }
    void PanelClosed(const DG::PanelCloseEvent&) override { ++closed; }
    void PanelHotkeyPressed(const DG::PanelHotKeyEvent& ev, bool* processed) override
    {
        // The key counts as processed just when it is the registered one and a handler is set.
        // Otherwise the flag is left as the host passed it.
        if (ev.GetKeyId() == hotKey && onHotKey) {
            onHotKey();
            *processed = true;
        }
    }
    void ButtonClicked(const DG::ButtonClickEvent&) override
    {
        ++clicked;
        if (onClick)
            onClick();
    }
    void UserItemMouseDown(const DG::UserItemMouseDownEvent& ev, bool* processed) override
    {
        // Keeps the offset within the item, so a test can compare it with the point it pressed.
        mouse.push_back(ev.GetMouseOffset());
        *processed = true;
    }
    void UserItemUpdate(const DG::UserItemUpdateEvent& ev) override
    {
        NewDisplay::UserItemUpdateNativeContext context(ev);
        // The colour depends on the appearance at the time of drawing, which is how the snapshot
        // test sees that this code ran again after the switch to dark.
        context.SetForeColor(DG::IsDarkMode() ? Gfx::Color(0, 0, 255) : Gfx::Color(255, 0, 0));
        context.FillRect(0, 0, ev.GetSource()->GetClientWidth(), ev.GetSource()->GetClientHeight());
    }
    void CheckItemChanged(const DG::CheckItemChangeEvent&) override { ++checks; }
    void RadioItemChanged(const DG::RadioItemChangeEvent&) override { ++radios; }
    void PopUpChanged(const DG::PopUpChangeEvent&) override { ++popups; }
    void IntEditChanged(const DG::IntEditChangeEvent&) override { ++edits; }
};

TEST_F(DialogTest, PaletteSizesIdleAndDocking)
{
    DG::Palette palette(kAddOnResModule, 100, kAddOnResModule, GS::NULLGuid);
    ASSERT_TRUE(palette.IsValid());
    EXPECT_EQ(palette.GetTitle().ToUtf8(), "Test");
    Events events;
    palette.Attach(events);

    palette.SetMinClientSize(300, 150);
    palette.SetClientHeight(120); // kept at the minimum
    EXPECT_EQ(palette.GetClientHeight(), 150);
    EXPECT_EQ(events.resized, 0); // no events before the palette processes them

    palette.BeginEventProcessing();
    // One pass of the loop delivers one idle event once they are enabled, so the counts below are
    // exact.
    TheHost().loop.RunOnce();
    EXPECT_EQ(events.idle, 0); // idle events only once enabled
    palette.EnableIdleEvent();
    TheHost().loop.RunOnce();
    EXPECT_EQ(events.idle, 1);

    // Floating, vertical growth only: the user can't change the width.
    EXPECT_TRUE(DGHost::ResizeByUser(palette, 500, 260));
    EXPECT_EQ(palette.GetClientWidth(), 300);
    EXPECT_EQ(palette.GetClientHeight(), 260);
    EXPECT_EQ(events.resized, 1);
    EXPECT_EQ(events.resizeEnds, 1);
    // Going from 260 to 100 stops at 150. The drag is reported as what really changed, -110, and
    // not the -160 that was asked for.
    EXPECT_TRUE(DGHost::ResizeByUser(palette, 300, 100)); // no lower than the minimum
    EXPECT_EQ(palette.GetClientHeight(), 150);
    EXPECT_EQ(events.lastDrag, std::make_pair(0, -110));
    // The height is already 150 and 120 is held to the same minimum, so nothing changes: the call
    // returns false and no event is sent.
    EXPECT_FALSE(DGHost::ResizeByUser(palette, 300, 120));
    EXPECT_EQ(events.resizeEnds, 2);
    // A host that resizes only when the edge is let go tells only that.
    EXPECT_TRUE(DGHost::ResizeByUser(palette, 300, 200, false));
    // The count stays at 2 from the two earlier drags, while the end of the resize is told as the
    // third. The change is 200 - 150 = 50.
    EXPECT_EQ(events.resized, 2);
    EXPECT_EQ(events.resizeEnds, 3);
    EXPECT_EQ(events.lastDrag, std::make_pair(0, 50));
    // Docked: the host's size wins, the add-on can't set it.
    DGHost::SetDocked(palette, true, 45, 600);
    // Docking gives the palette a width of 45 although its minimum is 300, so code that lays out
    // the items can't rely on the minimum while docked.
    EXPECT_TRUE(palette.IsDocked());
    palette.SetClientSize(324, 294);
    EXPECT_EQ(palette.GetClientWidth(), 45);
    EXPECT_EQ(palette.GetClientHeight(), 600);
    palette.EndEventProcessing();
    // Idle events were enabled and never disabled, yet this pass brings none: ending event
    // processing is enough to stop them.
    TheHost().loop.RunOnce();
    EXPECT_EQ(events.idle, 1);
    palette.Detach(events);
}

TEST_F(DialogTest, ItemsByIndexAndWhatTheUserDoesToThem)
{
    DG::Palette palette(kAddOnResModule, 100, kAddOnResModule, GS::NULLGuid);
    DG::UserItem rail(palette, 1);
    DG::Button go(palette, 2);
    // A wrapper for an item of another kind, or for one that isn't there, is built but invalid.
    // The host writes a note for each in the order they were made, which is why the last two notes
    // are read below.
    DG::Button notAButton(palette, 1);
    DG::Button missing(palette, 9);
    EXPECT_TRUE(rail.IsValid());
    EXPECT_FALSE(notAButton.IsValid());
    EXPECT_FALSE(missing.IsValid());
    const std::vector<std::string> notes = TheHost().Notes();
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes[notes.size() - 2], "palette 100: item 1 is a user item, not a button");
    EXPECT_EQ(notes.back(), "palette 100 has no item 9");

    Events events;
    rail.Attach(events);
    go.Attach(events);
    bool processed = false;
    // The calls that play the user return an empty text when the action was possible and otherwise
    // the reason it was not.
    EXPECT_EQ(DGHost::MouseDown(palette, 1, DG::Point{22, 44}, &processed), "");
    EXPECT_TRUE(processed);
    ASSERT_EQ(events.mouse.size(), 1u);
    EXPECT_EQ(events.mouse[0], (DG::Point{22, 44}));
    // The item covers x from 0 to 39, so 40 is the first point outside it.
    EXPECT_NE(DGHost::MouseDown(palette, 1, DG::Point{40, 0}), ""); // outside the 40-point-wide item
    EXPECT_EQ(DGHost::Click(palette, 2), "");
    go.Disable();
    EXPECT_EQ(DGHost::Click(palette, 2), "palette 100 item 2 is disabled");
    EXPECT_EQ(events.clicked, 1);

    // A tab page on a tab control made by the code, and its items.
    DG::SimpleTab tabs(palette, DG::Rect(40, 0, 300, 200));
    // The first insertion is made to fail and the same call then succeeds. With the appended tab
    // that makes two, the appended one having moved from 1 to 2.
    EXPECT_TRUE(tabs.AppendItem());
    DGHost::FailNext("InsertItem", 1);
    EXPECT_FALSE(tabs.InsertItem(1));
    EXPECT_TRUE(tabs.InsertItem(1));
    EXPECT_EQ(tabs.GetItemCount(), 2);
    // The page is bound to tab 2 and takes its size from dialog 101. It sits at the tab control's
    // corner, so its right edge is 40 + 200 = 240.
    DG::TabPage page(tabs, 2, kAddOnResModule, 101, kAddOnResModule);
    EXPECT_EQ(tabs.GetTabPage(2), &page);
    EXPECT_EQ(page.GetOriginalHeight(), 150);
    EXPECT_EQ(page.GetRect(), DG::Rect(40, 0, 240, 150));
    EXPECT_TRUE(tabs.DeleteItem(1));
    // Deleting the tab before it moves the page from 2 to 1; a position kept from before the
    // deletion would be out of date.
    EXPECT_EQ(page.GetTabItem(), 1);
    tabs.SelectItem(1);
    EXPECT_EQ(DGHost::CurrentTabPage(palette), &page);

    DG::CheckBox check(page, 1);
    DG::RadioButton one(page, 2);
    DG::RadioButton two(page, 3);
    DG::PopUp popup(page, 4);
    DG::IntEdit number(page, 5);
    check.Attach(events);
    two.Attach(events);
    popup.Attach(events);
    number.Attach(events);
    EXPECT_EQ(DGHost::Click(page, 1), "");
    EXPECT_TRUE(check.IsChecked());
    // This radio button has no observer, so selecting it by code can't add to the count. The one
    // change counted below comes from the first click on the other button of group 1, which also
    // clears this one.
    one.Select();
    EXPECT_EQ(DGHost::Click(page, 3), "");
    EXPECT_TRUE(two.IsSelected());
    EXPECT_FALSE(one.IsSelected());
    EXPECT_EQ(DGHost::Click(page, 3), ""); // already selected: no change
    EXPECT_EQ(DGHost::ChooseEntry(page, 4, 3), "");
    EXPECT_EQ(popup.GetItemText(popup.GetSelectedItem()).ToUtf8(), "C");
    EXPECT_EQ(DGHost::TypeText(page, 5, "42"), "");
    EXPECT_EQ(number.GetValue(), 10); // kept within max
    // A refused text changes no value and sends no event, so the edit count stays at 1 from typing
    // 42.
    EXPECT_EQ(DGHost::TypeText(page, 5, "x"), "\"x\" is not a number");
    EXPECT_EQ(events.checks, 1);
    EXPECT_EQ(events.radios, 1);
    EXPECT_EQ(events.popups, 1);
    EXPECT_EQ(events.edits, 1);

    // The host's DisableItems and EnableItems reach the pages' items too.
    palette.DisableItems();
    EXPECT_FALSE(check.IsEnabled());
    palette.EnableItems();
    EXPECT_TRUE(check.IsEnabled());
    // This button was disabled by itself earlier and is enabled now: EnableItems does not bring
    // back what was disabled before DisableItems. Code that needs an item to stay disabled must
    // disable it again.
    EXPECT_TRUE(go.IsEnabled());
}

TEST_F(DialogTest, ModalDialogClosesOnRequestHotKeyOrWhenTheUserHasNothingMore)
{
    DG::ModalDialog dialog(kAddOnResModule, 102, kAddOnResModule);
    DG::Button ok(dialog, 1);
    Events events;
    dialog.Attach(events);
    ok.Attach(events);
    // The click handler asks for the close from inside Invoke, and the response decides what
    // Invoke returns: true for Accept, false for Cancel.
    events.onClick = [&] { dialog.PostCloseRequest(DG::ModalResponse::Accept); };
    // The returned id is what the hot key event carries, and Events compares it before it runs the
    // handler.
    events.hotKey = dialog.RegisterHotKey(DG::Key::Esc);
    events.onHotKey = [&] {
        dialog.PostCloseRequest(DG::ModalResponse::Cancel);
        dialog.PostCloseRequest(DG::ModalResponse::Accept); // the first request stands
    };

    // The function runs while Invoke is still on the stack and plays the user. That is why the
    // dialog is the top modal in here and there is none once Invoke has returned.
    TheHost().modalUser = [&] {
        EXPECT_EQ(DGHost::TopModal(), &dialog);
        EXPECT_EQ(DGHost::Click(dialog, 1), "");
        return true;
    };
    EXPECT_TRUE(dialog.Invoke());
    EXPECT_EQ(events.opened, 1);
    EXPECT_EQ(events.closed, 1);
    EXPECT_EQ(DGHost::TopModal(), nullptr);

    TheHost().modalUser = [&] {
        // Esc was registered without a modifier, so with Shift it matches nothing and the dialog
        // stays open for the plain Esc that follows.
        EXPECT_FALSE(DGHost::PressKey(dialog, DG::Key::Esc, DG::Key::Shift));
        EXPECT_TRUE(DGHost::PressKey(dialog, DG::Key::Esc));
        return true;
    };
    EXPECT_FALSE(dialog.Invoke());
    EXPECT_EQ(dialog.GetResult(), DG::ModalResponse::Cancel);

    // Without a scripted user a modal dialog would wait forever. The host cancels it instead and
    // records a failure that names the dialog, so a test that forgot its script can find out.
    TheHost().modalUser = nullptr;
    EXPECT_TRUE(TheHost().UserFailures().empty());
    EXPECT_FALSE(dialog.Invoke());
    ASSERT_EQ(TheHost().UserFailures().size(), 1u);
    EXPECT_EQ(TheHost().UserFailures()[0],
              "the dialog \"Ask\" (dialog 102) was still open with nothing more to do; cancelled");
}

TEST_F(DialogTest, AlertsAndFileDialogsTakeTheScriptedAnswers)
{
    const GS::UniString large = GS::UniString::FromUtf8("Replace the file?");
    // An answer is a button's number or its label. "2" and "Keep" thus choose the same button, and
    // they are used up in the order they were queued.
    TheHost().QueueAnswer("alert", "2");
    TheHost().QueueAnswer("alert", "Keep");
    EXPECT_EQ(DG::WarningAlert(large, {}, u"Replace", u"Keep"), 2);
    EXPECT_EQ(DG::WarningAlert(large, {}, u"Replace", u"Keep"), 2);
    EXPECT_TRUE(TheHost().UserFailures().empty());
    EXPECT_EQ(DG::ErrorAlert(large, u"details", u"OK", u"Cancel"), 2); // no answer: the last button
    EXPECT_EQ(TheHost().UserFailures().size(), 1u);
    // Alerts are recorded whether or not an answer was queued, so the unanswered error alert is
    // the third entry.
    ASSERT_EQ(DGHost::Alerts().size(), 3u);
    EXPECT_EQ(DGHost::Alerts()[2].kind, "error");
    EXPECT_EQ(DGHost::Alerts()[2].smallText, "details");

    DG::FileDialog open(DG::FileDialog::Type::OpenFile);
    open.AddFilter(u"DXF files", u"*.dxf");
    TheHost().QueueAnswer("file", "/tmp/survey.dxf");
    ASSERT_TRUE(open.Invoke());
    GS::UniString path;
    ASSERT_EQ(open.GetSelectedFile().ToPath(&path), NoError);
    EXPECT_EQ(path.ToUtf8(), "/tmp/survey.dxf");
    // The same dialog object is run a second time. Cancelling must also drop the file chosen
    // before, or the caller would go on with the old path.
    TheHost().QueueAnswer("file", "cancel");
    EXPECT_FALSE(open.Invoke());
    EXPECT_TRUE(open.GetSelectedFile().IsEmpty());
    EXPECT_EQ(DGHost::FileDialogs()[0].filters[0], "DXF files (*.dxf)");
}

// Several files in one answer, a folder browser's own answers, and what the
// dialog records of each.
TEST_F(DialogTest, FileDialogsForSeveralFilesAndFolders)
{
    DG::FileDialog several(DG::FileDialog::Type::OpenFile);
    several.EnableMultiSelection();
    several.SetTitle(u"Add");
    // Answers wait in a queue of their own kind. The folder answer is queued first, but the file
    // dialogs below leave it alone and the folder browser finds it later.
    TheHost().QueueAnswer("folder", "/tmp/out");
    // With multiple selection the bar separates the paths. The blanks around a path are dropped,
    // and the one inside "b c.docx" stays.
    TheHost().QueueAnswer("file", "/tmp/a.docx |  /tmp/b c.docx ");
    ASSERT_TRUE(several.Invoke());
    std::vector<std::string> chosen;
    for (const IO::Location& l : several.GetSelectedFiles()) {
        GS::UniString path;
        ASSERT_EQ(l.ToPath(&path), NoError);
        chosen.push_back(path.ToUtf8());
    }
    EXPECT_EQ(chosen, (std::vector<std::string>{"/tmp/a.docx", "/tmp/b c.docx"}));
    // A dialog for one file takes the answer whole.
    DG::FileDialog one(DG::FileDialog::Type::OpenFile);
    TheHost().QueueAnswer("file", "/tmp/a|b.docx");
    ASSERT_TRUE(one.Invoke());
    EXPECT_EQ(one.GetSelectedFiles().size(), 1u);

    DG::FileDialog folder(DG::FileDialog::Type::OpenFolder);
    folder.SetFolder(IO::Location(u"/tmp"));
    ASSERT_TRUE(folder.Invoke());
    GS::UniString path;
    ASSERT_EQ(folder.GetSelectedFile().ToPath(&path), NoError);
    EXPECT_EQ(path.ToUtf8(), "/tmp/out");
    TheHost().QueueAnswer("folder", "cancel");
    EXPECT_FALSE(folder.Invoke());
    EXPECT_TRUE(folder.GetSelectedFiles().empty());
    // One record for each run and not for each dialog: the two file dialogs come first, then the
    // folder dialog twice. Index 3 is its cancelled run, with an empty answer.
    ASSERT_EQ(DGHost::FileDialogs().size(), 4u);
    EXPECT_TRUE(DGHost::FileDialogs()[0].multiple);
    EXPECT_TRUE(DGHost::FileDialogs()[2].folder);
    EXPECT_EQ(DGHost::FileDialogs()[2].startFolder, "/tmp");
    EXPECT_EQ(DGHost::FileDialogs()[3].answer, "");
}

// A text edit keeps to its length limit, typed or set, and never cuts a
// character in two; a pop-up's separator is neither chosen nor selected.
TEST_F(DialogTest, EditLimitsAndPopUpSeparators)
{
    DG::ModalDialog dialog(kAddOnResModule, 103, kAddOnResModule);
    DG::TextEdit edit(dialog, 1);
    DG::PopUp popUp(dialog, 2);
    EXPECT_EQ(edit.GetMaxLength(), 4);
    // The limit of 4 counts UTF-16 units, and the document sign takes two. After "abc" it would
    // need 3 + 2 = 5, so it is dropped whole; after "ab" it fits exactly and the x is dropped.
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {{"abc", "abc"},
                 {"abcdef", "abcd"},
                 {"abc\xF0\x9F\x93\x84", "abc"},
                 {"ab\xF0\x9F\x93\x84x", "ab\xF0\x9F\x93\x84"}};
    for (const auto& c : cases) {
        EXPECT_EQ(DGHost::TypeText(dialog, 1, c.typed), "");
        EXPECT_EQ(edit.GetText().ToUtf8(), c.kept) << c.typed;
    }
    edit.SetText(GS::UniString::FromUtf8("123456"));
    EXPECT_EQ(edit.GetText().ToUtf8(), "1234");
    // A lower limit shortens the text already there at once, and what was cut is gone.
    edit.SetMaxLength(2);
    EXPECT_EQ(edit.GetText().ToUtf8(), "12");
    // Zero means no limit, not an empty field.
    edit.SetMaxLength(0);
    edit.SetText(GS::UniString::FromUtf8("123456"));
    EXPECT_EQ(edit.GetText().ToUtf8(), "123456");

    popUp.AppendSeparator();
    // Zero stands for no selection, as entries count from 1. A separator alone in the list leaves
    // it there.
    EXPECT_EQ(popUp.GetSelectedItem(), 0);
    popUp.AppendItem(u"A");
    popUp.AppendSeparator();
    popUp.AppendItem(u"B");
    EXPECT_EQ(popUp.GetItemCount(), 4);
    EXPECT_TRUE(popUp.IsSeparator(1));
    EXPECT_FALSE(popUp.IsSeparator(2));
    popUp.SelectItem(4);
    // Separators count as entries: 1 and 3 are separators, 2 is A and 4 is B. Selecting 3 is
    // ignored and B stays selected.
    popUp.SelectItem(3);
    EXPECT_EQ(popUp.GetSelectedItem(), 4);
    EXPECT_EQ(DGHost::ChooseEntry(dialog, 2, 3), "dialog 103 item 2 entry 3 is a separator");
    EXPECT_EQ(DGHost::ChooseEntry(dialog, 2, 2), "");
    // With the first separator gone everything moves up by one: the second separator goes from 3
    // to 2, and the selection follows A from 2 to 1.
    popUp.DeleteItem(1);
    EXPECT_TRUE(popUp.IsSeparator(2));
    EXPECT_EQ(popUp.GetSelectedItem(), 1);
}

TEST_F(DialogTest, AppearanceChangesAreToldOnceAndIconsFollowThem)
{
    int told = 0;
    int target = 0;
    // The address of target is the key of the subscription, so the same address must be given to
    // end it.
    DG::AppearanceManager::onAppearanceChanged.Subscribe(&target, [&] { ++told; });
    const DG::Icon icon(kAddOnResModule, 7);
    EXPECT_EQ(icon.Image()->shapes[0].color, Gfx::Color(255, 0, 0));
    DGHost::SetDarkMode(true);
    // The second call changes nothing and must stay silent, so listeners redraw once for each real
    // change.
    DGHost::SetDarkMode(true);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(DG::IsDarkMode());
    // The same icon object now gives its dark colour. The image is looked up for the current
    // appearance, so a caller should ask for it again after a change.
    EXPECT_EQ(icon.Image()->shapes[0].color, Gfx::Color(0, 255, 0));
    DG::AppearanceManager::onAppearanceChanged.Unsubscribe(&target);
    DGHost::SetDarkMode(false);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(DG::AppearanceManager::onAppearanceChanged.IsSubscribed(&target));

    HostDraw::Recorder recorder;
    NewDisplay::NativeContext context(recorder);
    DG::DrawIcon(context, icon, 0, 0, 32, 32, false, 256, 1024);
    // The icon reaches the drawing target as a single image, not as its separate shapes.
    ASSERT_EQ(recorder.Ops().size(), 1u);
    EXPECT_EQ(recorder.Ops()[0].ToString(), "Image 0 0 32 32 1");
    EXPECT_EQ(DG::GetFont(4, 16), TE::Font(10.0, TE::kBold));
    EXPECT_EQ(DG::GetFont(0, 0), TE::Font(12.0, TE::kPlain));
}

TEST_F(DialogTest, SnapshotDrawsUserItemsWithTheAddOnsCodeInTheAppearance)
{
    DG::Palette palette(kAddOnResModule, 100, kAddOnResModule, GS::NULLGuid);
    DG::UserItem rail(palette, 1);
    Events events;
    rail.Attach(events);
    // The process id keeps test runs at the same time from writing over each other's picture.
    const std::filesystem::path file =
        std::filesystem::path(testing::TempDir()) / ("talvero-dg-snapshot-" + std::to_string(getpid()) + ".png");
    // At scale 2 the 300 by 200 palette becomes 600 by 400 pixels, and x and y count those pixels.
    // So 10, 10 is the point 5, 5 in the user item, and 590, 390 is the point 295, 195 on bare
    // window.
    auto pixel = [&](int x, int y) {
        cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
        EXPECT_EQ(cairo_image_surface_get_width(png), 600);
        EXPECT_EQ(cairo_image_surface_get_height(png), 400);
        std::uint32_t argb = 0;
        // A row may be longer than its pixels, so the stride gives its start and not the width
        // times 4. Cairo keeps a pixel as a 32-bit number in the machine's byte order, with the
        // top byte masked off below, so copying four bytes gives the same number on any platform.
        std::memcpy(&argb, cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png) + x * 4, 4);
        cairo_surface_destroy(png);
        return argb & 0xFFFFFFu;
    };
    std::string error;
    ASSERT_TRUE(HostSim::SnapshotPanel(palette, file, 2.0, &error)) << error;
    EXPECT_EQ(pixel(10, 10), 0xFF0000u);   // the rail, drawn by the observer
    EXPECT_EQ(pixel(590, 390), 0xEEEEEEu); // the light window
    DGHost::SetDarkMode(true);
    // The file is written anew and read again by pixel, so these colours can't come from the light
    // picture.
    ASSERT_TRUE(HostSim::SnapshotPanel(palette, file, 2.0, &error)) << error;
    EXPECT_EQ(pixel(10, 10), 0x0000FFu);
    EXPECT_EQ(pixel(590, 390), 0x2B2B2Bu);
    std::filesystem::remove(file);

    DG::ModalDialog empty(kAddOnResModule, 999, kAddOnResModule);
    EXPECT_FALSE(empty.IsValid());
    // No dialog 999 was loaded. The panel object still exists and can be passed on, and the
    // snapshot refuses it with a reason.
    EXPECT_FALSE(HostSim::SnapshotPanel(empty, file, 1.0, &error));
    EXPECT_EQ(error, "dialog 999 is empty");
}

TEST(DialogResources, MalformedDialogsAndIconsAreRefusedWithTheirRow)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // An error names the source and the line where the block starts, here always t:1, then the row
    // within the block. The panel's own row is row 1, so a mistake in the first item is told as
    // row 2.
    const Case cases[] = {
        {"DIALOG 1\nwindow 10 10\nend\n", "t:1: row 1: unknown panel kind window"},
        {"DIALOG 1\nmodal 10 10\n2 button 0 0 5 5\nend\n",
         "t:1: row 2: an item row is the index (here 1), kind, x, y, width, height"},
        {"DIALOG 1\nmodal 10 10\n1 knob 0 0 5 5\nend\n", "t:1: row 2: unknown item kind knob"},
        {"DIALOG 1\nmodal 10 10\n1 text 0 0 5 5 shiny\nend\n", "t:1: row 2: unknown item flag shiny"},
        {"DIALOG 1\nmodal 10 10\n1 text 0 0 -5 5\nend\n",
         "t:1: row 2: the item's x, y, width and height must be numbers, the sizes not negative"},
        {"ICON 1\nfill #FF0000 - 0 0 1 1\nend\n", "t:1: row 1: fill needs three or more points"},
        {"ICON 1\ndisc red - 1 1 1\nend\n", "t:1: row 1: colours are #RRGGBB or #RRGGBBAA (the dark one may be -)"},
    };
    for (const Case& c : cases) {
        HostSim::ResourceModule module;
        std::string error;
        EXPECT_FALSE(module.AddText(c.text, "t", &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // A refused text leaves nothing behind, so no half-read dialog or icon can be found later.
        EXPECT_TRUE(module.IsEmpty());
    }
}

TEST(DialogResources, TheAddOnsOwnResourcesRead)
{
    HostSim::ResourceModule module;
    std::string error;
    ASSERT_TRUE(module.AddFolder(std::filesystem::path(TALVERO_SOURCE_DIR) / "resources", &error)) << error;
    // The ids are written out as numbers, so giving a dialog or icon another number fails here
    // even if the named constants change along with it.
    for (int id : {32200, 32210, 32230, 32240, 28200, 32300})
        EXPECT_NE(module.Find("DIALOG", static_cast<std::int16_t>(id)), nullptr) << id;
    for (int id : {32100, 32101, 32102, 32103, 31100, 30100, 29100, 28100})
        EXPECT_NE(module.Find("ICON", static_cast<std::int16_t>(id)), nullptr) << id;
}

// Each name the add-on's code uses stands for a resource of the right type.
TEST(DialogResources, EveryNamedResourceIsThere)
{
    HostSim::ResourceModule module;
    std::string error;
    ASSERT_TRUE(module.AddFolder(std::filesystem::path(TALVERO_SOURCE_DIR) / "resources", &error)) << error;
    // These ids come from the constants the code uses. The lookups ask for type and id together,
    // so a constant that names an existing resource of another type fails too, and the id is
    // printed.
    for (std::int16_t id : {Resources::kNameStrings, Resources::kMenuStrings, Resources::kPaletteMenuStrings})
        EXPECT_TRUE(module.StringList(id)) << id;
    EXPECT_TRUE(module.ModuleId(Resources::kModuleId));
    for (std::int16_t id :
         {Resources::kPaletteDialog, Resources::kHomePage, Resources::kLegacyPage, Resources::kMessagesPage,
          Resources::kAboutDialog, Resources::kKorvanePage, Resources::kTerranelPage, Resources::kTerranelDialog})
        EXPECT_NE(module.Find("DIALOG", id), nullptr) << id;
    for (std::int16_t id : {Resources::kHomeIcon, Resources::kLogoIcon, Resources::kNotificationsIcon,
                            Resources::kAboutIcon, Resources::kTerranelIcon, Resources::kOvermontIcon,
                            Resources::kBrevaneIcon, Resources::kKorvaneIcon, Resources::kRecentFileIcon})
        EXPECT_NE(module.Find("ICON", id), nullptr) << id;
}

} // namespace
