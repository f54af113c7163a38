/*
 * Turns the entities of a DXF into one row of counts and ticks per layer, edits those ticks and
 * orders the rows for display. ApplyShowToggles rebuilds the rows with kept at zero, so
 * UpdateLayerCounts has to follow before the tests for usable ticks or filtered rows mean
 * anything. Ticks are set from the raw counts and outlast a filter change; kept decides whether a
 * tick has effect at the moment. Row indexes are shared with DxfData::layerNames, and the undo
 * state lasts until the next tick edit or rebuild.
 */
#include "terranel/LayerTable.hpp"

#include "core/Text.hpp"
#include "terranel/PointFilters.hpp"

#include <algorithm>
#include <numeric>

namespace TRN {

namespace {

bool ValidKind(int kind)
{
    return kind >= 0 && kind < kLayerKinds;
}

std::size_t At(int index)
{
    return static_cast<std::size_t>(index);
}

// A NaN counts as not zero.
bool NonZero(double z)
{
    // Negative zero equals 0.0, so it counts as zero.
    return !(z == 0.0);
}

// Byte order of unsigned bytes; a name that begins another sorts first.
bool BytesLess(const std::string& a, const std::string& b)
{
    // Where char is signed, a byte such as 0xE9 would be negative and sort before 'A' without the
    // casts.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

} // namespace

LayerNameIndex MakeLayerNameIndex(const DxfData& dxf)
{
    LayerNameIndex index;
    index.reserve(dxf.layerNames.size());
    // emplace keeps the first entry: a name listed at 2 and again at 5 resolves to 2, and row 5
    // keeps zero counts.
    for (std::size_t i = 0; i < dxf.layerNames.size(); ++i)
        index.emplace(dxf.layerNames[i], static_cast<int>(i));
    return index;
}

void LayerTable::RebuildLayerTable(const DxfData& dxf)
{
    // Fresh rows also drop ridge flags and kept counts. The undo goes too, because undoRows would
    // point into the previous rows.
    rows.assign(dxf.layerNames.size(), LayerRow{});
    ClearUndo();
    const LayerNameIndex index = MakeLayerNameIndex(dxf);
    for (const DxfEntity& e : dxf.entities) {
        const auto it = index.find(e.layer);
        if (it != index.end() && ValidKind(e.kind))
            ++rows[At(it->second)].count[At(e.kind)];
    }
    for (LayerRow& row : rows)
        for (std::size_t k = 0; k < kLayerKinds; ++k)
            row.use[k] = row.count[k] > 0 && show[k];
}

void LayerTable::CountKeptEntities(const DxfData& dxf, const MeshOptions& filter)
{
    LayerNameIndex index;
    // Limits the index to names that have a row, so a lookup can't lead past the end of rows.
    const std::size_t named = std::min(dxf.layerNames.size(), rows.size());
    index.reserve(named);
    for (std::size_t i = 0; i < named; ++i)
        index.emplace(dxf.layerNames[i], static_cast<int>(i));
    std::vector<bool> nonZero(rows.size(), false);
    for (LayerRow& row : rows)
        row.kept.fill(0);
    for (const DxfEntity& e : dxf.entities) {
        const auto it = index.find(e.layer);
        if (it == index.end())
            continue;
        bool kept = false;
        // Runs through all vertices even after one passes, because nonZero must see every Z
        // regardless of the filter. The entity still adds only 1 to kept, however many vertices
        // pass.
        for (const DxfVertex& v : e.vertices) {
            if (NonZero(v.z))
                nonZero[At(it->second)] = true;
            if (PassesZFilters(v.z, filter))
                kept = true;
        }
        if (kept && ValidKind(e.kind))
            ++rows[At(it->second)].kept[At(e.kind)];
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].allZeroZ = !nonZero[i];
}

void LayerTable::ClearUndo()
{
    undoKind = -1;
    undoRows.clear();
}

void LayerTable::TickAllRows()
{
    ClearUndo();
    for (LayerRow& row : rows)
        for (std::size_t k = 0; k < kLayerKinds; ++k)
            row.use[k] = row.count[k] > 0 && show[k];
}

void LayerTable::ClearAllRows()
{
    ClearUndo();
    for (LayerRow& row : rows)
        row.use.fill(false);
}

void LayerTable::SetKindShown(int kind, bool on)
{
    if (!ValidKind(kind) || show[At(kind)] == on)
        return;
    const std::size_t k = At(kind);
    if (!on) {
        // Only one switch-off is remembered: hiding points and then lines leaves just the lines to
        // give back.
        ClearUndo();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].use[k]) {
                rows[i].use[k] = false;
                undoRows.push_back(static_cast<int>(i));
            }
        show[k] = false;
        undoKind = kind;
        return;
    }
    // Rows in use are found before the kind is shown, so its own ticks can't qualify a row. If
    // hiding lines cleared rows 1 and 4, and only row 1 has usable points ticked, showing lines
    // ticks row 1 here and row 4 through undoRows below.
    std::vector<bool> inUse(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        inUse[i] = RowHasUsableTick(static_cast<int>(i));
    show[k] = true;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (inUse[i] && rows[i].count[k] > 0)
            rows[i].use[k] = true;
    if (kind == undoKind)
        for (int r : undoRows)
            if (ValidRow(r))
                rows[At(r)].use[k] = rows[At(r)].count[k] > 0;
    ClearUndo();
}

bool LayerTable::ToggleKind(int row, int kind)
{
    if (!ValidRow(row) || !ValidKind(kind))
        return false;
    LayerRow& r = rows[At(row)];
    // Tests the raw count, so a cell whose entities are all filtered out can still be toggled.
    if (!show[At(kind)] || r.count[At(kind)] == 0)
        return false;
    r.use[At(kind)] = !r.use[At(kind)];
    ClearUndo();
    return true;
}

bool LayerTable::ToggleRidge(int row)
{
    if (!ValidRow(row))
        return false;
    LayerRow& r = rows[At(row)];
    if (r.count[kDxfLine] == 0 && r.count[kDxfPolyline] == 0)
        return false;
    // The undo state is left alone, since it concerns ticks only.
    r.ridge = !r.ridge;
    return true;
}

bool LayerTable::ToggleRowTicks(int row)
{
    if (!ValidRow(row))
        return false;
    LayerRow& r = rows[At(row)];
    // With counts 5 points and 3 lines, kept 0 and 3, both shown and only points ticked, no tick
    // is usable, so the click ticks both kinds; the next click clears the row.
    if (RowHasUsableTick(row)) {
        r.use.fill(false);
    } else if (RowEmptyForShownKinds(row)) {
        // Returns ahead of ClearUndo, so a refused click doesn't lose the restore.
        return false;
    } else {
        for (std::size_t k = 0; k < kLayerKinds; ++k)
            r.use[k] = r.count[k] > 0 && show[k];
    }
    ClearUndo();
    return true;
}

bool LayerTable::RowHasUsableTick(int row) const
{
    if (!ValidRow(row))
        return false;
    const LayerRow& r = rows[At(row)];
    for (std::size_t k = 0; k < kLayerKinds; ++k)
        if (r.use[k] && show[k] && r.kept[k] > 0)
            return true;
    return false;
}

bool LayerTable::KindAvailable(int row, int kind) const
{
    return ValidRow(row) && ValidKind(kind) && show[At(kind)] && rows[At(row)].kept[At(kind)] > 0;
}

bool LayerTable::RowEmptyForShownKinds(int row) const
{
    // A row out of range has no available kind and therefore counts as empty.
    for (int k = 0; k < kLayerKinds; ++k)
        if (KindAvailable(row, k))
            return false;
    return true;
}

bool LayerTable::RowHasEntities(int row) const
{
    if (!ValidRow(row))
        return false;
    const LayerRow& r = rows[At(row)];
    return std::any_of(r.count.begin(), r.count.end(), [](std::int32_t n) { return n > 0; });
}

bool LayerTable::RowFilteredAway(int row) const
{
    if (!RowHasEntities(row))
        return false;
    const LayerRow& r = rows[At(row)];
    // Looks at hidden kinds too: switching a Show toggle never makes a row count as filtered away.
    return std::none_of(r.kept.begin(), r.kept.end(), [](std::int32_t n) { return n > 0; });
}

std::vector<int> LayerTable::SortedLayerRows(int sort, bool reversed, bool hideEmpty,
                                             const std::vector<std::string>& layerNames) const
{
    std::vector<int> order;
    order.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!hideEmpty || !RowFilteredAway(static_cast<int>(i)))
            order.push_back(static_cast<int>(i));
    if (order.empty()) {
        order.resize(rows.size());
        std::iota(order.begin(), order.end(), 0);
    }
    if (sort == kSortName) {
        std::vector<std::string> keys(rows.size());
        for (std::size_t i = 0; i < rows.size() && i < layerNames.size(); ++i)
            keys[i] = Core::AsciiLower(layerNames[i]);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            // Reversing swaps the operands; negating the result would make equal keys compare as
            // less, which stable_sort does not allow.
            return reversed ? BytesLess(keys[At(b)], keys[At(a)]) : BytesLess(keys[At(a)], keys[At(b)]);
        });
    } else if (sort >= kSortPoints && sort <= kSortSymbols) {
        // Sort 4 gives k = 2, polylines. Largest comes first by default: counts 7, 2, 7 give rows
        // 0, 2, 1, and reversed 1, 0, 2.
        const std::size_t k = At(sort - kSortPoints);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const std::int32_t ca = rows[At(a)].count[k];
            const std::int32_t cb = rows[At(b)].count[k];
            return reversed ? ca < cb : ca > cb;
        });
    }
    return order;
}

int LayerTable::CountHiddenRows(bool hide) const
{
    if (!hide)
        return 0;
    int hidden = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (RowFilteredAway(static_cast<int>(i)))
            ++hidden;
    // Matches the fallback in SortedLayerRows: when all 3 of 3 rows are filtered away, all are
    // shown and 0 are hidden.
    return static_cast<std::size_t>(hidden) == rows.size() ? 0 : hidden;
}

ShowToggleOutcome ApplyShowToggles(LayerTable& table, const DxfData* dxf,
                                   const std::array<bool, kLayerKinds>& showOptions)
{
    ShowToggleOutcome outcome;
    table.show = showOptions;
    table.rows.clear();
    table.ClearUndo();
    if (dxf == nullptr)
        return outcome;
    bool hasPoint = false;
    bool hasInsert = false;
    bool lineZ = false;
    outcome.anyNonZeroZ = false;
    for (const DxfEntity& e : dxf->entities) {
        hasPoint = hasPoint || e.kind == kDxfPoint;
        hasInsert = hasInsert || e.kind == kDxfSymbol;
        for (const DxfVertex& v : e.vertices)
            if (NonZero(v.z)) {
                outcome.anyNonZeroZ = true;
                if (e.kind == kDxfLine || e.kind == kDxfPolyline)
                    lineZ = true;
            }
    }
    // Lines with a nonzero Z already supply heights, so such a file keeps its symbols as the
    // options say.
    if (hasInsert && !hasPoint && !lineZ && !table.show[kDxfSymbol]) {
        outcome.symbolsAutoOn = true;
        table.show[kDxfSymbol] = true;
    }
    // Must follow the last change to show, which decides the initial ticks.
    table.RebuildLayerTable(*dxf);
    outcome.layerNameIndex = MakeLayerNameIndex(*dxf);
    return outcome;
}

ZBand UpdateLayerCounts(LayerTable& table, const DxfData& dxf, bool ignoreZeroZ, bool ignoreFarZ)
{
    ZBand band;
    // The band is obtained and returned even when ignoreFarZ is off.
    dxf.ZOutlierBand(ignoreZeroZ, band.zMin, band.zMax);
    MeshOptions filter;
    filter.ignoreZeroZ = ignoreZeroZ;
    filter.ignoreFarZ = ignoreFarZ;
    filter.zMin = band.zMin;
    filter.zMax = band.zMax;
    table.CountKeptEntities(dxf, filter);
    return band;
}

} // namespace TRN
