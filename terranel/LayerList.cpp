/*
 * Fills the dialog's layer list box and interprets clicks on it. SetupHeader has to run first,
 * because it sets the column edges that hit testing also uses. Refresh then rebuilds the rows
 * together with displayedRows, the sorted and filtered map from 1-based list items to table rows
 * through which the other methods translate. Clicks change the table or the caller's sort state
 * and report what happened, but draw nothing themselves; the list shows the change once its rows
 * are set again.
 */
#include "terranel/LayerList.hpp"

#include "core/TextConvert.hpp"
#include "host/api/AddOnApi.hpp"
#include "shell/kit/OwnIcon.hpp"
#include "terranel/IntegerText.hpp"
#include "terranel/LayerColours.hpp"

#include <algorithm>

namespace TRN {

namespace {

// Tick, swatch and name, then an icon field and a text field for each of the five remaining
// columns: 3 + 2 × 5.
constexpr std::int16_t kTabFields = 13;
constexpr std::int16_t kRowHeight = 22;
// The sum 30 + 70 + 62 + 86 + 82 + 104 of the widths in SetupHeader; change both together.
constexpr std::int16_t kFixedWidths = 434; // every column but the layer name
constexpr std::int16_t kMinNameWidth = 110;
constexpr std::int16_t kIconCell = 22;
constexpr std::int16_t kSwatchCell = 16;
// The list box takes 16-bit item numbers, and this is the largest one.
constexpr int kMaxListItem = 32767;

const char* const kNoFileText = "Open a DXF file to list its layers here.";
const char* const kNoCount = "\xE2\x80\x94"; // an em dash
const char* const kSwatch = "\xE2\x96\xA0";  // a black square

// Narrows without a check; item numbers fit because Refresh caps displayedRows at kMaxListItem.
std::int16_t Item16(int item)
{
    return static_cast<std::int16_t>(item);
}

// The text field of kind k's cell, and its icon field before it.
std::int16_t KindIconField(int kind)
{
    // Kind 0 has fields 4 and 5, kind 3 has 10 and 11, just before the ridge fields.
    return static_cast<std::int16_t>(2 * kind + 4);
}

std::int16_t KindTextField(int kind)
{
    return static_cast<std::int16_t>(2 * kind + 5);
}

constexpr std::int16_t kTickField = 1;
constexpr std::int16_t kSwatchField = 2;
constexpr std::int16_t kNameField = 3;
constexpr std::int16_t kRidgeIconField = 12;
constexpr std::int16_t kRidgeTextField = 13;

} // namespace

void LayerList::SetupHeader(DG::ListBox& list)
{
    // The name column takes what the fixed columns leave: a list 600 wide gives 166, while one 500
    // wide gives the minimum of 110 and columns that reach past its edge.
    const std::int16_t nameWidth =
        std::max<std::int16_t>(static_cast<std::int16_t>(list.GetWidth() - kFixedWidths), kMinNameWidth);
    const std::array<std::int16_t, 7> widths = {30, nameWidth, 70, 62, 86, 82, 104};
    const char* const titles[7] = {"", "Layer", "Points", "Lines", "Polylines", "Symbols", "Ridge"};
    starts[0] = 0;
    // Running sums, one more than there are columns: with a name width of 166 the edges are 0, 30,
    // 196, 266, 328, 414, 496 and 600. ColumnAt compares mouse positions with them.
    for (std::size_t i = 0; i < widths.size(); ++i)
        starts[i + 1] = static_cast<std::int16_t>(starts[i] + widths[i]);

    list.SetHeaderSynchron(false);
    list.SetHeaderItemCount(7);
    for (std::int16_t h = 1; h <= 7; ++h) {
        const std::size_t i = static_cast<std::size_t>(h - 1);
        list.SetHeaderItemSize(h, widths[i]);
        list.SetHeaderItemText(h, Core::UniStringFromUtf8(titles[i]));
        if (h == 1)
            list.SetHeaderItemStyle(h, DG::Justification::Center, DG::Truncation::None);
        else
            list.SetHeaderItemStyle(h, DG::Justification::Left, DG::Truncation::End);
    }
    list.SetHeaderPushableButtons(true);
    list.SetHeaderVisible(true);

    list.SetTabFieldCount(kTabFields);
    auto iconField = [&](std::int16_t field, std::int16_t begin, std::int16_t end) {
        list.SetTabFieldProperties(field, begin, end, DG::Justification::Center, DG::Truncation::None, false);
    };
    auto textField = [&](std::int16_t field, std::int16_t begin, std::int16_t end) {
        list.SetTabFieldProperties(field, begin, end, DG::Justification::Left, DG::Truncation::End, true);
    };
    iconField(kTickField, starts[0], starts[1]);
    // The swatch and the name share the second header column, so the name's text begins where the
    // swatch cell ends.
    iconField(kSwatchField, starts[1], static_cast<std::int16_t>(starts[1] + kSwatchCell));
    textField(kNameField, static_cast<std::int16_t>(starts[1] + kSwatchCell), starts[2]);
    for (int column = 3; column <= 7; ++column) {
        const std::int16_t begin = starts[static_cast<std::size_t>(column - 1)];
        const std::int16_t split = static_cast<std::int16_t>(begin + kIconCell);
        const std::int16_t end = starts[static_cast<std::size_t>(column)];
        // Column 3 begins at field 4 and column 7 at field 12, which must agree with KindIconField
        // and kRidgeIconField.
        const auto field = static_cast<std::int16_t>(2 * (column - 3) + 4);
        iconField(field, begin, split);
        textField(static_cast<std::int16_t>(field + 1), split, end);
    }
    list.SetItemHeight(kRowHeight);
    list.EnableMouseMoveEvent();
}

void LayerList::Refresh(DG::ListBox& list, const LayerTable& table, const LayerListInput& input,
                        const PreviewTheme& theme)
{
    // Read before the items are deleted, so that the view can return to the same place after the
    // rebuild.
    const std::int16_t scroll = list.GetScrollPosition();
    list.DisableDraw();
    list.DeleteAllItems();
    // With no displayed rows, RowOfItem answers -1 for the hint line below, and a click on it does
    // nothing.
    displayedRows.clear();
    highlightedItem = 0;

    if (input.fileState == FileState::None) {
        list.AppendItem();
        list.SetTabItemText(1, kNameField, Core::UniStringFromUtf8(kNoFileText));
        list.SetTabItemColor(1, kNameField, theme.listDimText);
    } else if (input.fileState == FileState::Loaded && input.dxf != nullptr) {
        displayedRows = table.SortedLayerRows(input.sort, input.sortReversed, input.hideEmpty, input.dxf->layerNames);
        // Rows past the limit are left out of the map too, so they can be neither clicked nor
        // highlighted.
        if (displayedRows.size() > static_cast<std::size_t>(kMaxListItem))
            displayedRows.resize(static_cast<std::size_t>(kMaxListItem));
        // Has to come after displayedRows is filled, which it searches, and before the loop, where
        // SetRowBackground reads the result.
        highlightedItem = FocusedItem(input.listHoverRow, input.previewHoverRow);
        for (std::size_t i = 0; i < displayedRows.size(); ++i) {
            const int item = static_cast<int>(i + 1);
            const int row = displayedRows[i];
            list.AppendItem();
            const std::string& name = static_cast<std::size_t>(row) < input.dxf->layerNames.size()
                                          ? input.dxf->layerNames[static_cast<std::size_t>(row)]
                                          : std::string();
            list.SetTabItemText(Item16(item), kNameField, Core::UniStringFromUtf8(name.c_str()));
            SetLayerRow(list, table, *input.dxf, item, theme);
            SetRowBackground(list, item, theme);
        }
    }

    // Sorting or hiding may have moved the selected row, so its item is looked up afresh.
    SyncSelection(list, input.selectedRow);
    list.EnableDraw();
    list.Redraw();
    // A shorter list may no longer reach the old position: with 25 items left, position 40 is not
    // restored.
    if (scroll > 1 && list.GetItemCount() >= scroll)
        list.SetScrollPosition(scroll);

    int candidates = 0;
    int ticked = 0;
    for (int row : displayedRows) {
        // Rows empty for the shown kinds count on neither side, so they cannot keep the header
        // from showing a full tick.
        if (table.RowEmptyForShownKinds(row))
            continue;
        ++candidates;
        if (table.RowHasUsableTick(row))
            ++ticked;
    }
    // Zero is tested first: with no candidates both counts are 0, and the second test alone would
    // show a full tick.
    const std::int16_t headerIcon = ticked == 0            ? kIconUnticked
                                    : ticked == candidates ? kIconTicked
                                                           : kIconPartlyTicked;
    list.SetHeaderItemIcon(1, UiKit::OwnIcon(headerIcon));
    SetSortArrows(list, input.sort, input.sortReversed);
}

void LayerList::SetLayerRow(DG::ListBox& list, const LayerTable& table, const DxfData& dxf, int item,
                            const PreviewTheme& theme) const
{
    // The map dates from the last Refresh, so the row is checked against the table as it is now.
    const int row = RowOfItem(item);
    if (row < 0 || static_cast<std::size_t>(row) >= table.rows.size())
        return;
    const LayerRow& r = table.rows[static_cast<std::size_t>(row)];
    const std::int16_t i = Item16(item);
    list.SetTabItemIcon(i, kTickField, UiKit::OwnIcon(table.RowHasUsableTick(row) ? kIconTicked : kIconUnticked));
    // The colour of the whole row is set before those of single cells, which follow below for the
    // swatch and the dimmed texts.
    if (table.RowEmptyForShownKinds(row))
        list.SetItemColor(i, theme.listDimText);

    const std::string name =
        static_cast<std::size_t>(row) < dxf.layerNames.size() ? dxf.layerNames[static_cast<std::size_t>(row)] : "";
    list.SetTabItemText(i, kSwatchField, Core::UniStringFromUtf8(kSwatch));
    list.SetTabItemColor(i, kSwatchField, ContrastingColour(dxf.LayerColourOf(name), theme));

    for (int k = 0; k < kLayerKinds; ++k) {
        const std::size_t kk = static_cast<std::size_t>(k);
        // The count decides whether the cell has a tick box, but the number shown is the kept
        // amount, so a cell can have a box and read 0.
        if (r.count[kk] != 0) {
            list.SetTabItemIcon(i, KindIconField(k),
                                UiKit::OwnIcon(r.use[kk] && table.show[kk] ? kIconTicked : kIconUnticked));
            list.SetTabItemText(i, KindTextField(k), IntegerText(r.kept[kk]));
            if (!table.KindAvailable(row, k))
                list.SetTabItemColor(i, KindTextField(k), theme.listDimText);
        } else {
            list.SetTabItemText(i, KindTextField(k), Core::UniStringFromUtf8(kNoCount));
            list.SetTabItemColor(i, KindTextField(k), theme.listDimText);
        }
    }
    // Ridges apply to layers with lines or polylines; others get a dash and no icon.
    if (r.count[kDxfLine] > 0 || r.count[kDxfPolyline] > 0) {
        list.SetTabItemIcon(i, kRidgeIconField, UiKit::OwnIcon(r.ridge ? kIconRidgeOn : kIconRidgeOff));
        list.SetTabItemText(i, kRidgeTextField, Core::UniStringFromUtf8(r.ridge ? "Ridge lines" : "Use as ridge"));
    } else {
        list.SetTabItemText(i, kRidgeTextField, Core::UniStringFromUtf8(kNoCount));
        list.SetTabItemColor(i, kRidgeTextField, theme.listDimText);
    }
}

void LayerList::SetRowBackground(DG::ListBox& list, int item, const PreviewTheme& theme) const
{
    // The hint line is an item of the list without a displayed row, so both sizes are tested.
    if (item < 1 || static_cast<std::size_t>(item) > displayedRows.size() || item > list.GetItemCount())
        return;
    // The highlight wins over the stripe. Odd items pass no colour and even ones get the stripe,
    // by position in the list, so the pattern stays regular after sorting.
    if (item == highlightedItem)
        list.SetItemBackgroundColor(Item16(item), theme.listHover);
    else if (item % 2 == 1)
        list.SetItemBackgroundColor(Item16(item), std::nullopt);
    else
        list.SetItemBackgroundColor(Item16(item), theme.listStripe);
    list.Redraw();
}

void LayerList::SetSortArrows(DG::ListBox& list, int sort, bool reversed) const
{
    // Clears the arrow of the previous sort column first. The tick and ridge columns never carry
    // one.
    for (std::int16_t h = 2; h <= 6; ++h)
        list.SetHeaderItemArrow(h, DG::SortArrow::None);
    if (sort <= kSortFileOrder || sort > kSortSymbols)
        return;
    // The name column ascends by default, the count columns descend.
    const bool ascending = sort == kSortName ? !reversed : reversed;
    list.SetHeaderItemArrow(static_cast<std::int16_t>(sort + 1), ascending ? DG::SortArrow::Up : DG::SortArrow::Down);
}

void LayerList::SyncSelection(DG::ListBox& list, int selectedRow) const
{
    // Item 0 means no item; it is passed for a negative row and for one that is not displayed.
    const int item = ItemOfRow(selectedRow);
    list.SelectItem(item >= 1 && item <= kMaxListItem ? Item16(item) : std::int16_t{0});
}

int LayerList::ItemOfRow(int row) const
{
    if (row < 0)
        return 0;
    const auto it = std::find(displayedRows.begin(), displayedRows.end(), row);
    return it == displayedRows.end() ? 0 : static_cast<int>(it - displayedRows.begin()) + 1;
}

int LayerList::RowOfItem(int item) const
{
    if (item < 1 || static_cast<std::size_t>(item) > displayedRows.size())
        return -1;
    return displayedRows[static_cast<std::size_t>(item - 1)];
}

int LayerList::FocusedItem(int listHoverRow, int previewHoverRow) const
{
    // A row hovered in the list takes precedence over one hovered in the preview. If that row is
    // not displayed the result is 0, without falling back to the preview's.
    return ItemOfRow(listHoverRow >= 0 ? listHoverRow : previewHoverRow);
}

int LayerList::ColumnAt(int tabField, int mouseX) const
{
    if (tabField == kTickField)
        return kColumnTick;
    if (tabField == kSwatchField || tabField == kNameField)
        return kColumnName;
    // The icon and text fields of a column give the same result: 8 and 9 both lead to the third
    // kind, offset 2.
    if (tabField >= 4 && tabField <= kTabFields)
        return (tabField - 4) / 2 + kColumnFirstKind;
    if (mouseX < starts[0])
        return 0;
    // Without a usable field the position decides. A column includes its left edge but not its
    // right one: 29 is in the tick column, 30 in the name column, and anything past the last edge
    // counts as the ridge column.
    for (int column = 1; column <= 7; ++column)
        if (mouseX < starts[static_cast<std::size_t>(column)])
            return column;
    return kColumnRidge;
}

LayerListClick LayerList::Click(LayerTable& table, int item, int tabField, int mouseX, int selectedRow) const
{
    LayerListClick click;
    const int row = RowOfItem(item);
    if (row < 0)
        return click;
    const int column = ColumnAt(tabField, mouseX);
    if (column == kColumnTick) {
        click.changed = table.ToggleRowTicks(row);
    } else if (column == kColumnName) {
        click.selectName = true;
        // A click on the name of the selected row returns -1, which takes the selection away.
        click.selectRow = row == selectedRow ? -1 : row;
    } else if (column >= kColumnFirstKind && column < kColumnRidge) {
        click.changed = table.ToggleKind(row, column - kColumnFirstKind);
    } else if (column == kColumnRidge) {
        click.changed = table.ToggleRidge(row);
    }
    return click;
}

LayerHeaderAction LayerList::HeaderClick(LayerTable& table, FileState fileState, int headerItem, int& sort,
                                         bool& sortReversed) const
{
    if (fileState != FileState::Loaded)
        return LayerHeaderAction::Nothing;
    if (headerItem == kColumnTick) {
        // One unticked row among those displayed is enough to tick all; otherwise all are cleared.
        // Rows empty for the shown kinds are passed over, as in the header icon, so a fully ticked
        // header always clears.
        const bool someUnticked = std::any_of(displayedRows.begin(), displayedRows.end(), [&](int row) {
            return !table.RowEmptyForShownKinds(row) && !table.RowHasUsableTick(row);
        });
        if (someUnticked)
            table.TickAllRows();
        else
            table.ClearAllRows();
        return LayerHeaderAction::RefreshAndRecompute;
    }
    if (headerItem < kColumnName || headerItem > kColumnFirstKind + kLayerKinds - 1)
        return LayerHeaderAction::Nothing;
    // Repeated clicks on one header go through three states: default direction, reversed, then
    // file order. Another header starts again in its default direction. A header's number is its
    // sort value plus 1.
    if (headerItem != sort + 1) {
        sort = headerItem - 1;
        sortReversed = false;
    } else if (sortReversed) {
        sort = kSortFileOrder;
        sortReversed = false;
    } else {
        sortReversed = true;
    }
    return LayerHeaderAction::Refresh;
}

} // namespace TRN
