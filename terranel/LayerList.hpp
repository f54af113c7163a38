#pragma once
// The Terranel dialog's layer list: a header of seven columns (row tick,
// layer, the four entity kinds, ridge) over thirteen tab fields, one row per
// displayed layer with tick icons, kept counts and the ridge cell, striped and
// highlighted rows, and what a click on a cell or the header does to the
// layer table. The dialog owns the list box and calls these from its handlers.
#include "host/dg/ListBox.hpp"
#include "terranel/DxfData.hpp"
#include "terranel/LayerTable.hpp"
#include "terranel/PreviewTheme.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace TRN {

// Icons of the list, in the add-on's resources.
inline constexpr std::int16_t kIconTicked = 31150;
inline constexpr std::int16_t kIconUnticked = 31151;
inline constexpr std::int16_t kIconPartlyTicked = 31152;
inline constexpr std::int16_t kIconRidgeOn = 31153;
inline constexpr std::int16_t kIconRidgeOff = 31154;

// Columns of the list, as header items: 1 row tick, 2 layer name, 3 to 6 the
// kinds (points, lines, polylines, symbols), 7 ridge.
inline constexpr int kColumnTick = 1;
inline constexpr int kColumnName = 2;
inline constexpr int kColumnFirstKind = 3;
inline constexpr int kColumnRidge = 7;

// The file in the dialog.
enum class FileState : std::int32_t { None = 0, Loaded = 1, OpenFailed = 2, Empty = 3 };

// What a refill reads besides the table. `dxf` is null while no file is loaded.
struct LayerListInput {
    FileState fileState = FileState::None;
    const DxfData* dxf = nullptr;
    int sort = kSortFileOrder;
    bool sortReversed = false;
    bool hideEmpty = false; // Ignore zero Z values or Ignore Z outliers is on
    int selectedRow = -1;
    int listHoverRow = -1;
    int previewHoverRow = -1;
};

// What a click on a row asks of the dialog: select the layer of the row
// (`selectRow`, -1 to clear) when `selectName`; refill the list and recompute
// when `changed`. Either way the list's selection is set back afterwards.
struct LayerListClick {
    bool selectName = false;
    int selectRow = -1;
    bool changed = false;
};

enum class LayerHeaderAction { Nothing, Refresh, RefreshAndRecompute };

class LayerList {
public:
    std::vector<int> displayedRows;       // item i shows row displayedRows[i − 1]
    int highlightedItem = 0;              // 1-based, 0 for none
    std::array<std::int16_t, 8> starts{}; // x of columns 1 to 7, then the end of the last

    // The header's items and the tab fields, from the list's width.
    void SetupHeader(DG::ListBox& list);
    // Refills the list from the table (keeping its scroll position), selects
    // the selected row's item, sets the header's tick icon and sort arrows.
    void Refresh(DG::ListBox& list, const LayerTable& table, const LayerListInput& input, const PreviewTheme& theme);
    // The cells of one 1-based item.
    void SetLayerRow(DG::ListBox& list, const LayerTable& table, const DxfData& dxf, int item,
                     const PreviewTheme& theme) const;
    // Stripes and the highlighted item's background.
    void SetRowBackground(DG::ListBox& list, int item, const PreviewTheme& theme) const;
    void SetSortArrows(DG::ListBox& list, int sort, bool reversed) const;
    void SyncSelection(DG::ListBox& list, int selectedRow) const;

    // The 1-based item that shows `row`, 0 when it is not displayed.
    int ItemOfRow(int row) const;
    // The row item `item` shows, -1 outside the displayed rows.
    int RowOfItem(int item) const;
    // The item of the row under the mouse in the list, else of the row the
    // previews hover; 0 for none.
    int FocusedItem(int listHoverRow, int previewHoverRow) const;
    // The column of a click: from the tab field under the mouse, else from x.
    int ColumnAt(int tabField, int mouseX) const;

    // A click on item `item`: the cell's operation on the table.
    LayerListClick Click(LayerTable& table, int item, int tabField, int mouseX, int selectedRow) const;
    // A click on header item `headerItem` (nothing unless a file is loaded,
    // `fileState` Loaded): the row tick column ticks or clears every row, the name and count columns cycle their
    // sort (default direction, reversed, file order).
    LayerHeaderAction HeaderClick(LayerTable& table, FileState fileState, int headerItem, int& sort,
                                  bool& sortReversed) const;
};

} // namespace TRN
