#pragma once
// The layer model of the Terranel dialog: one row per DXF layer with its
// entity counts by kind, the counts that survive the Z filters, the ticks and
// the ridge flag; the four live Show toggles with a one-step restore of the
// ticks the last switch-off cleared; and the orders the layer list shows the
// rows in. No host calls.
#include "terranel/DxfData.hpp"
#include "terranel/PreparedSurvey.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace TRN {

// Entity kinds are those of DxfEntity::kind: 0 points, 1 lines, 2 polylines, 3 symbols.
inline constexpr int kLayerKinds = 4;

// LayerTable sort orders (the dialog's `sort` option).
enum LayerSort : int {
    kSortFileOrder = 0,
    kSortName = 1,
    kSortPoints = 2, // kSortPoints + kind: by the raw count of that kind
    kSortLines = 3,
    kSortPolylines = 4,
    kSortSymbols = 5,
};

struct LayerRow {
    std::array<std::int32_t, kLayerKinds> count{}; // entities of each kind on the layer
    std::array<std::int32_t, kLayerKinds> kept{};  // of them, with a vertex that passes the Z filters
    std::array<bool, kLayerKinds> use{};           // the kind is ticked
    bool ridge = false;                            // the layer's lines and polylines are break lines
    bool allZeroZ = false;                         // every vertex has Z exactly 0 (or there is none)
};

class LayerTable {
public:
    std::vector<LayerRow> rows;           // row i belongs to DxfData::layerNames[i]
    std::array<bool, kLayerKinds> show{}; // Show Points, Lines, Polylines, Symbols
    std::int32_t undoKind = -1;           // the kind whose last switch-off can be given back, -1 none
    std::vector<int> undoRows;            // the rows whose tick of undoKind that switch-off cleared

    // New rows for `dxf`: counts by kind, every kind that has entities and is
    // shown ticked, no ridge. Entities without a row are not counted.
    void RebuildLayerTable(const DxfData& dxf);
    // The kept counts and allZeroZ under `filter` (ignoreZeroZ, ignoreFarZ,
    // zMin and zMax are read).
    void CountKeptEntities(const DxfData& dxf, const MeshOptions& filter);

    void ClearUndo();
    // Every row's shown kinds with entities ticked (Select All).
    void TickAllRows();
    // Every tick cleared (Deselect All).
    void ClearAllRows();
    // A Show toggle switched: off clears that kind's ticks and remembers them;
    // on ticks it in the rows in use and gives back the ticks of the last
    // switch-off of the same kind.
    void SetKindShown(int kind, bool on);
    // The operations on one cell; each answers whether anything changed.
    bool ToggleKind(int row, int kind);
    bool ToggleRidge(int row);
    bool ToggleRowTicks(int row);

    bool RowHasUsableTick(int row) const;
    bool KindAvailable(int row, int kind) const;
    bool RowEmptyForShownKinds(int row) const;
    bool RowHasEntities(int row) const;
    // Some count but nothing kept: every entity removed by the Z filters.
    bool RowFilteredAway(int row) const;

    // The row indexes the list shows, in its order (`sort` a LayerSort).
    // With `hideEmpty`, rows whose entities the Z filters all removed are left
    // out, unless that leaves none. Stable: equal rows keep the file order.
    std::vector<int> SortedLayerRows(int sort, bool reversed, bool hideEmpty,
                                     const std::vector<std::string>& layerNames) const;
    // The rows SortedLayerRows leaves out with hideEmpty = `hide`.
    int CountHiddenRows(bool hide) const;

private:
    bool ValidRow(int row) const { return row >= 0 && static_cast<std::size_t>(row) < rows.size(); }
};

// Layer name to its index in DxfData::layerNames.
using LayerNameIndex = std::unordered_map<std::string, int>;
LayerNameIndex MakeLayerNameIndex(const DxfData& dxf);

// What the dialog keeps from ApplyShowToggles.
struct ShowToggleOutcome {
    bool symbolsAutoOn = false; // Show Symbols was switched on for this file
    bool anyNonZeroZ = true;    // the file has a vertex with Z other than 0 (true without a file)
    LayerNameIndex layerNameIndex;
};

// The table made afresh after a load: Show toggles from the working options
// (`showOptions`), and, with a loaded file (`dxf` not null), its rows. A file
// whose only points are symbols and whose lines lie at Z = 0 gets Show Symbols
// switched on in the table (not in the options).
ShowToggleOutcome ApplyShowToggles(LayerTable& table, const DxfData* dxf,
                                   const std::array<bool, kLayerKinds>& showOptions);

// The Z band of the far-Z filter for `dxf` and the kept counts under the
// working filters; answers the band (zMin, zMax) the dialog keeps.
struct ZBand {
    double zMin = 0.0;
    double zMax = 0.0;
};
ZBand UpdateLayerCounts(LayerTable& table, const DxfData& dxf, bool ignoreZeroZ, bool ignoreFarZ);

} // namespace TRN
