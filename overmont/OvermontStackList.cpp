// The Overmont page's stack list: its columns, its rows (all of them, or a
// window of them around the selection), the highlight of the selected
// elements, a click on a row, and the heights of MEP rows.
#include "overmont/OvermontPage.hpp"
#include "overmont/OvermontPageParts.hpp"

#include "overmont/StackAtPoint.hpp"

#include <algorithm>

namespace OVT {

using namespace PageParts;

// Lays out four columns from the list's width. It reads the rows between windowStart_ and
// windowEnd_, so both must be set before the call, as ShowRowWindow does.
void OVTPage::SetStackColumns()
{
    // The host's list reports no item width of its own: the list's width less
    // its scroll bar.
    const int w = stackList_.GetWidth() - 17;
    // With w at 260 and heights shown, the height column runs from 192 to 256 and the name ends at
    // 188. Without heights the name runs to 260 and the fourth column shrinks to one unit.
    const int b = hasHeightColumn_ ? w - 68 : w - 5;
    // The position column is 30 wide, and wider when the longest position
    // shown needs it; the icon and the name move right by as much.
    std::int32_t widest = 0;
    for (std::size_t r = windowStart_; r < windowEnd_; ++r)
        widest = std::max(widest, rows_[r].position);
    // A position that needs 38 gives a shift of 8: the icon then lies from 40 to 60 and the name
    // starts at 64.
    const int p = std::max(30, PositionColumnWidth(widest));
    const int shift = p - 30;
    stackList_.SetTabFieldCount(4);
    stackList_.SetTabFieldProperties(1, 0, static_cast<std::int16_t>(p), DG::Justification::Left, DG::Truncation::End);
    stackList_.SetTabFieldProperties(2, static_cast<std::int16_t>(32 + shift), static_cast<std::int16_t>(52 + shift),
                                     DG::Justification::Center, DG::Truncation::None);
    stackList_.SetTabFieldProperties(3, static_cast<std::int16_t>(56 + shift),
                                     static_cast<std::int16_t>(hasHeightColumn_ ? b - 4 : w), DG::Justification::Left,
                                     DG::Truncation::End);
    stackList_.SetTabFieldProperties(4, static_cast<std::int16_t>(b), static_cast<std::int16_t>(w - 4),
                                     DG::Justification::Right, DG::Truncation::None);
}

// Takes a new stack, or stack_ itself to rebuild the rows from it, and derives rows_. While a
// point is inspected rows_ holds just the elements there, but stack_ stays complete, so the card
// still counts against the whole stack.
void OVTPage::FillStackList(const std::vector<StackItem>& stack)
{
    if (&stack != &stack_)
        stack_ = stack;
    const OvtUiState& ui = UiState();
    if (ui.inspecting) {
        rows_ = StackAtPoint(ui.x, ui.y);
    } else {
        rows_ = stack_;
        // StackAtPoint has already set the heights of its rows, so only the full list needs this
        // step.
        ComputeStackHeights(rows_);
    }
    // Must be known before ShowRowWindow, which sizes the columns and fills the cells by it.
    hasHeightColumn_ = std::any_of(rows_.begin(), rows_.end(), [](const StackItem& r) { return r.hasHeight; });
    ShowRowWindow(windowStart_);
    stackBar_.Redraw();
}

// Rebuilds the list for one window of rows_. The start is pulled back so that the last window is
// full: were kListWindow 100, a start of 200 in 250 rows would become 150. The rebuilt items carry
// no highlight, so callers colour them afterwards.
void OVTPage::ShowRowWindow(std::size_t start)
{
    windowStart_ = rows_.size() <= kListWindow ? 0 : std::min(start, rows_.size() - kListWindow);
    windowEnd_ = std::min(rows_.size(), windowStart_ + kListWindow);
    SetStackColumns();
    stackList_.DisableDraw();
    stackList_.DeleteAllItems();
    // This text row takes list item 1 and moves the element rows down by one, which ListRowOf and
    // ListBoxClicked both allow for.
    if (HasMoreAbove()) {
        stackList_.AppendItem();
        stackList_.SetTabItemText(1, 3, Core::UniStringFromUtf8(MoreRowsText(windowStart_, true)));
    }
    for (std::size_t r = windowStart_; r < windowEnd_; ++r) {
        const StackItem& row = rows_[r];
        stackList_.AppendItem();
        const std::int16_t n = stackList_.GetItemCount();
        stackList_.SetTabItemText(n, 1, Core::UniStringFromUtf8(std::to_string(row.position)));
        stackList_.SetTabItemIcon(n, 2, icons_[static_cast<std::size_t>(DrawOrderUtils::ElementIconClass(row.type))]);
        stackList_.SetTabItemText(n, 3, row.name);
        if (hasHeightColumn_ && row.hasHeight)
            stackList_.SetTabItemText(n, 4, FormatLength(row.height, false));
    }
    if (HasMoreBelow()) {
        stackList_.AppendItem();
        stackList_.SetTabItemText(stackList_.GetItemCount(), 3,
                                  Core::UniStringFromUtf8(MoreRowsText(rows_.size() - windowEnd_, false)));
    }
    stackList_.EnableDraw();
    stackList_.Redraw();
}

// Turns an index in rows_ into a list item number counted from 1, or 0 when the row is outside the
// window. With a window from 40 and a text row above it, index 40 is item 2.
std::int16_t OVTPage::ListRowOf(std::size_t row) const
{
    if (row < windowStart_ || row >= windowEnd_)
        return 0;
    return static_cast<std::int16_t>(row - windowStart_ + (HasMoreAbove() ? 2 : 1));
}

void OVTPage::RereadStack()
{
    const std::vector<StackItem> stack = DrawOrderUtils::BuildDrawOrderStack();
    FillStackList(stack);
}

// Compares size, guids and their order, and refills only on a difference, since a refill would
// drop the highlight. A changed name or type alone does not count.
void OVTPage::RereadStackIfChanged()
{
    const std::vector<StackItem> stack = DrawOrderUtils::BuildDrawOrderStack();
    bool changed = stack.size() != stack_.size();
    for (std::size_t i = 0; !changed && i < stack.size(); ++i)
        changed = !(stack[i].guid == stack_[i].guid);
    if (changed)
        FillStackList(stack);
}

// Marks the selection by colours on the rows in the window. Unselected rows are reset as well,
// which clears the highlight of an earlier selection.
void OVTPage::HighlightSelectedRows(const std::vector<GS::Guid>& selection)
{
    const GuidSet selected(selection.begin(), selection.end());
    const OvtColors colors = MakeOvtColors(UiKit::ThemePalette());
    stackList_.DisableDraw();
    std::int16_t firstRow = 0;
    for (std::size_t r = windowStart_; r < windowEnd_; ++r) {
        const std::int16_t row = ListRowOf(r);
        if (selected.count(rows_[r].guid) != 0) {
            stackList_.SetItemBackgroundColor(row, colors.c[9]);
            stackList_.SetItemColor(row, colors.c[10]);
            if (firstRow == 0)
                firstRow = row;
        } else {
            stackList_.SetItemBackgroundColor(row, std::nullopt);
            stackList_.SetItemColor(row, std::nullopt);
        }
    }
    // The list's own selection is removed so that the colours alone show what is selected in the
    // host.
    if (const std::int16_t own = stackList_.GetSelectedItem(); own > 0)
        stackList_.DeselectItem(own);
    // Scrolls only when the first highlighted row is out of view, and then puts it near the
    // middle: with ten visible rows, item 40 gives a scroll position of 35.
    if (firstRow > 0) {
        const int visible = stackList_.GetHeight() / kRowHeight;
        const int top = stackList_.GetScrollPosition();
        if (firstRow < top || firstRow >= top + visible)
            stackList_.SetScrollPosition(static_cast<std::int16_t>(std::max(1, firstRow - visible / 2)));
    }
    stackList_.EnableDraw();
    stackList_.Redraw();
}

// Brings the first selected row into the window, about half a window from its start. If that row
// is already inside, or nothing is selected, the window stays where the user paged to.
void OVTPage::ShowWindowOfSelection(const std::vector<GS::Guid>& selection)
{
    if (rows_.size() <= kListWindow || selection.empty())
        return;
    const GuidSet selected(selection.begin(), selection.end());
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (selected.count(rows_[r].guid) != 0) {
            if (r < windowStart_ || r >= windowEnd_)
                ShowRowWindow(r > kListWindow / 2 ? r - kListWindow / 2 : 0);
            return;
        }
}

void OVTPage::ListBoxClicked(const DG::ListBoxClickEvent& ev)
{
    if (ev.GetSource() != &stackList_)
        return;
    const std::int16_t r = stackList_.GetSelectedItem() > 0 ? stackList_.GetSelectedItem() : ev.GetListItem();
    if (r < 1 || r > stackList_.GetItemCount())
        return;
    // Item 1 is the text row here: go back one window and scroll to its end, so that reading
    // upwards continues from there.
    if (HasMoreAbove() && r == 1) {
        ShowRowWindow(windowStart_ > kListWindow ? windowStart_ - kListWindow : 0);
        HighlightSelectedRows(DrawOrderUtils::CurrentSelection());
        stackList_.SetScrollPosition(
            static_cast<std::int16_t>(std::max(1, stackList_.GetItemCount() - stackList_.GetHeight() / kRowHeight)));
        return;
    }
    // The reverse of ListRowOf: with a window from 40 and a text row above, item 2 gives 40. The
    // text row below comes out as windowEnd_, which the next test catches.
    const std::size_t row = windowStart_ + static_cast<std::size_t>(r) - (HasMoreAbove() ? 2 : 1);
    if (row >= windowEnd_) {
        ShowRowWindow(windowEnd_);
        HighlightSelectedRows(DrawOrderUtils::CurrentSelection());
        stackList_.SetScrollPosition(1);
        return;
    }
    // The guid is copied into the command, so the command does not depend on rows_, which a refill
    // replaces.
    const GS::Guid guid = rows_[row].guid;
    RunCommand([guid](OVTPage& page) { page.SelectStackRow(guid); });
}

// Updates the heights of selected rows without rebuilding the list. The limit of 50 bounds the
// host calls, as each row reads story levels and perhaps bounds and route.
void OVTPage::RefreshHeightsAtPoint(const std::vector<GS::Guid>& selection)
{
    if (!hasHeightColumn_ || selection.empty() || selection.size() > 50)
        return;
    const GuidSet selected(selection.begin(), selection.end());
    const OvtUiState& ui = UiState();
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        StackItem& row = rows_[r];
        if (selected.count(row.guid) == 0)
            continue;
        // The refresh comes first in the condition so that rows outside the window get their new
        // height in rows_ too; ShowRowWindow writes it when they appear.
        if (RefreshItemHeightAtPoint(row, ui.inspecting, ui.x, ui.y) && ListRowOf(r) > 0)
            stackList_.SetTabItemText(ListRowOf(r), 4,
                                      row.hasHeight ? FormatLength(row.height, false) : GS::UniString());
    }
}

} // namespace OVT
