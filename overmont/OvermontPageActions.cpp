// The Overmont page's actions and refresh: the buttons, Inspect Point, the
// view-state pop-ups and the cut-plane field, the page's notifications and
// the re-reads the host's events ask for.
#include "overmont/OvermontPage.hpp"
#include "overmont/OvermontPageParts.hpp"

#include "core/ShellOpen.hpp"
#include "host/dg/Alerts.hpp"
#include "overmont/StackAtPoint.hpp"
#include "platform/Clock.hpp"
#include "shell/kit/MakerLinks.hpp"
#include "shell/kit/ModalScope.hpp"

#include <algorithm>
#include <cstdio>

namespace OVT {

using namespace PageParts;

void OVTPage::ButtonClicked(const DG::ButtonClickEvent& ev)
{
    const DG::Item* source = ev.GetSource();
    if (source == &guide_) {
        Core::OpenWithShell(Core::UniStringFromUtf8(std::string(UiKit::kMakerWebsite) + "/courses/overmont/"));
        return;
    }
    // The place in this table is the action number that RunOrderAction interprets, so both orders
    // must change together. Select Above is 5 and Select Below is 6.
    const DG::Item* actions[] = {&bringToFront_, &sendToBack_,  &bringForward_, &sendBackward_,
                                 &resetOrder_,   &selectAbove_, &selectBelow_};
    for (int action = 0; action < 7; ++action)
        if (source == actions[action]) {
            // With nothing selected the click ends here, without a command or a re-read.
            if (DrawOrderUtils::CurrentSelection().empty())
                return;
            RunCommand([action](OVTPage& page) { page.RunOrderAction(action); });
            return;
        }
}

void OVTPage::CheckItemChanged(const DG::CheckItemChangeEvent& ev)
{
    if (ev.GetSource() != &inspectPoint_)
        return;
    if (inspectPoint_.IsChecked()) {
        RunCommand([](OVTPage& page) { page.StartInspectPoint(); });
    } else {
        // Cleared before the re-read, so that the list and the bar's title go back to the whole
        // stack. The point's x and y are left as they were and don't count while the flag is off.
        UiState().inspecting = false;
        RereadStack();
        UpdateSelectionCard();
    }
}

void OVTPage::PopUpChanged(const DG::PopUpChangeEvent& ev)
{
    const DG::PopUp* source = ev.GetSource();
    // The index is the case number in ApplyViewStatePopUp, so the two orders must match.
    const DG::PopUp* popUps[] = {&structurePopUp_, &renovationPopUp_, &layerCombPopUp_, &moveLayerPopUp_};
    for (int index = 0; index < 4; ++index)
        if (source == popUps[index]) {
            RunCommand([index](OVTPage& page) { page.ApplyViewStatePopUp(index); });
            return;
        }
}

void OVTPage::RealEditChanged(const DG::RealEditChangeEvent& ev)
{
    if (ev.GetSource() == &cutPlaneEdit_)
        RunCommand([](OVTPage& page) { page.ApplyCutPlaneFromField(); });
}

// Repeats the layout because items are moved only while the page is active, and this time tells
// the host the height. The full read below covers whatever was pending, so the level is reset
// first.
void OVTPage::OnShown()
{
    LayoutSections(true);
    SetStackColumns();
    pending_ = 0;
    RereadStack();
    UpdateSelectionCard();
    RefreshViewState();
    orderBar_.Redraw();
}

void OVTPage::OnItemsEnabled()
{
    if (!IsActive())
        return;
    // The card is updated at once, while the stack waits for the next idle call. A pending level
    // of 2 is left alone, since it includes the stack.
    UpdateSelectionCard();
    if (pending_ == 0)
        pending_ = 1;
}

// Does two jobs: it carries out a pending re-read, then polls values that may change without an
// event. On an inactive page the pending level simply waits.
void OVTPage::OnIdle()
{
    if (!IsActive())
        return;
    if (pending_ != 0) {
        const std::int32_t level = pending_;
        // Cleared before the work, so that a request raised during the re-read survives until the
        // next idle call.
        pending_ = 0;
        if (level == 2) {
            RereadStack();
            UpdateSelectionCard();
            RefreshViewState();
        } else {
            RereadStackIfChanged();
            UpdateSelectionCard();
        }
        LogOvt(std::string(level == 2 ? "everything" : "stack") + " read after a switch (" +
               std::to_string(stack_.size()) + " in the stack)");
    }
    const std::int64_t now = Platform::SteadyNanoseconds();
    // Limits the polling to once in 300 ms, however often the host calls. The heights are read
    // only while the list has a column for them.
    if (now - lastTick_ >= 300'000'000) {
        lastTick_ = now;
        RefreshCutPlane(false);
        if (hasHeightColumn_)
            RefreshHeightsAtPoint(DrawOrderUtils::CurrentSelection());
    }
}

// Level 1 asks for the stack and 2 for everything. Taking the larger one means a later, smaller
// request can't weaken an earlier one.
void OVTPage::RequestReread(std::int32_t level)
{
    pending_ = std::max(pending_, level);
}

void OVTPage::OnProjectChanged()
{
    inspectPoint_.SetState(false);
    // An inactive page needs no request, because OnShown reads everything when it appears.
    if (IsActive())
        pending_ = std::max(pending_, 2);
}

void OVTPage::RereadAfterDrawing()
{
    // The read below fulfils a pending stack request, so it is dropped to avoid reading twice.
    // Level 2 stays, since the view state is still to be read.
    if (pending_ == 1)
        pending_ = 0;
    RereadStackIfChanged();
    UpdateSelectionCard();
    LogOvt("stack read after a drawing action (" + std::to_string(stack_.size()) + " in the stack)");
}

// Actions 0 to 4 change the draw order and are followed by a re-read; 5 and 6 only change the
// selection and return early. The selection is fetched anew here rather than passed on from the
// click.
void OVTPage::RunOrderAction(int action)
{
    const std::vector<GS::Guid> selection = DrawOrderUtils::CurrentSelection();
    if (selection.empty())
        return;
    if (action >= 5) {
        const std::vector<GS::Guid> others =
            action == 5 ? DrawOrderUtils::ElementsAbove(selection) : DrawOrderUtils::ElementsBelow(selection);
        // With no element above or below, the present selection is kept instead of being replaced
        // by an empty one.
        if (!others.empty())
            DrawOrderUtils::SelectElements(others);
        return;
    }
    using Command = int (*)(const std::vector<GS::Guid>&);
    // Indexed directly by the action number, so action 2 runs BringForward. The order must stay
    // that of the table in ButtonClicked.
    constexpr Command commands[] = {&DrawOrderUtils::BringToFront, &DrawOrderUtils::SendToBack,
                                    &DrawOrderUtils::BringForward, &DrawOrderUtils::SendBackward,
                                    &DrawOrderUtils::ResetDefaultOrder};
    commands[action](selection);
    RereadStack();
    UpdateSelectionCard();
}

void OVTPage::SelectStackRow(const GS::Guid& guid)
{
    DrawOrderUtils::SelectElements({guid});
}

void OVTPage::ApplyViewStatePopUp(int index)
{
    switch (index) {
    case 0: ApplyStructureDisplay(structurePopUp_); break;
    case 1: ApplyRenovationFilter(renovation_); break;
    case 2: ApplyLayerCombination(layerComb_); break;
    case 3: {
        const std::vector<GS::Guid> selection = DrawOrderUtils::CurrentSelection();
        const LayerMove move = moveLayer_.ApplyToSelection(selection);
        // Leaves the switch, not the method, so the stack and the card are still re-read.
        if (!move.ran)
            break;
        const std::string layer = move.layerName.ToUtf8();
        // The total counts the elements tried: with 7 moved and 1 failed, the texts read "7 of 8
        // elements" and "1 element could not be changed".
        const std::string total = std::to_string(move.moved + move.failed);
        LogOvt("moved " + std::to_string(move.moved) + " of " + total + " elements to layer \xE2\x80\x9C" + layer +
               "\xE2\x80\x9D" + (move.failed > 0 ? "; " + std::to_string(move.failed) + " could not be changed" : ""));
        if (move.failed > 0) {
            // Lives to the end of this block, so it covers the alert for as long as that is open.
            UiKit::ModalScope scope;
            DG::WarningAlert(Core::UniStringFromUtf8("Move Selection to Layer"),
                             Core::UniStringFromUtf8(std::to_string(move.moved) + " of " + total +
                                                     " elements were moved to \xE2\x80\x9C" + layer + "\xE2\x80\x9D. " +
                                                     std::to_string(move.failed) +
                                                     (move.failed == 1 ? " element" : " elements") +
                                                     " could not be changed (locked, or no longer there)."),
                             Core::UniStringFromUtf8("OK"));
        }
        break;
    }
    default: return;
    }
    RereadStack();
    UpdateSelectionCard();
}

void OVTPage::ApplyCutPlaneFromField()
{
    const GSErrCode err = ApplyCutPlaneHeight(cutPlane_);
    // Redrawn whether or not the height was accepted, and ahead of the alert, because the bar's
    // summary shows the field's text.
    viewBar_.Redraw();
    if (err != NoError) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Archicad did not accept this cut plane height (error %d). The field shows the current value "
                      "again.",
                      static_cast<int>(err));
        UiKit::ModalScope scope;
        DG::WarningAlert(Core::UniStringFromUtf8("Floor Plan Cut Plane"), Core::UniStringFromUtf8(text),
                         Core::UniStringFromUtf8("OK"));
    }
}

void OVTPage::StartInspectPoint()
{
    // Picked into locals, so a cancelled or failed pick leaves the previously inspected point
    // untouched.
    double x = 0.0;
    double y = 0.0;
    GSErrCode err = NoError;
    {
        // The inner block ends the modal scope as soon as the pick returns, before the page is
        // updated.
        UiKit::ModalScope scope;
        err = PickInspectPoint(x, y);
    }
    OvtUiState& ui = UiState();
    if (err == NoError) {
        ui.inspecting = true;
        ui.x = x;
        ui.y = y;
        // The page is looked up again instead of using this one, as it may have closed during the
        // pick. The point is already stored in UiState by then, so a page built later still picks
        // it up.
        if (OVTPage* page = CurrentOvtPage()) {
            page->inspectPoint_.SetState(true);
            page->RereadStack();
            page->UpdateSelectionCard();
        }
    } else if (OVTPage* page = CurrentOvtPage(); page != nullptr && !ui.inspecting) {
        // The click had already pressed the button, so it is released when there is no point to
        // inspect. If an earlier point is still in use, the button stays pressed.
        page->inspectPoint_.SetState(false);
    }
}

} // namespace OVT
