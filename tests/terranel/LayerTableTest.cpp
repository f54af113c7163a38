// The layer model: counts and kept counts, ticks, the ridge flag, the Show
// toggles with their one-step restore, the file-level Show Symbols rule and
// the list's sort orders.
#include "terranel/LayerTable.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using TRN::DxfData;
using TRN::LayerTable;

constexpr int P = TRN::kDxfPoint;
constexpr int L = TRN::kDxfLine;
constexpr int W = TRN::kDxfPolyline;
constexpr int S = TRN::kDxfSymbol;

// One entity: kind, layer and the Z of its vertices.
struct E {
    int kind;
    std::string layer;
    std::vector<double> z;
};

DxfData MakeDxf(const std::vector<E>& entities)
{
    DxfData dxf;
    for (const E& e : entities) {
        TRN::DxfEntity entity;
        entity.kind = e.kind;
        entity.layer = e.layer;
        double x = 0.0;
        for (double z : e.z)
            entity.vertices.push_back({x += 1.0, 0.0, z, e.layer});
        if (!e.layer.empty()) {
            auto it = std::find(dxf.layerNames.begin(), dxf.layerNames.end(), e.layer);
            entity.layerIndex = static_cast<int>(it - dxf.layerNames.begin());
            if (it == dxf.layerNames.end())
                dxf.layerNames.push_back(e.layer);
        }
        for (const TRN::DxfVertex& v : entity.vertices)
            dxf.vertices.push_back(v);
        dxf.entities.push_back(std::move(entity));
    }
    return dxf;
}

// A table over `dxf` with the dialog's first Show toggles (Symbols off) and
// no Z filters.
LayerTable MakeTable(const DxfData& dxf, std::array<bool, 4> show = {true, true, true, false})
{
    LayerTable table;
    TRN::ApplyShowToggles(table, &dxf, show);
    TRN::UpdateLayerCounts(table, dxf, false, false);
    return table;
}

std::string Ticks(const LayerTable& table)
{
    std::string s;
    for (const TRN::LayerRow& row : table.rows) {
        if (!s.empty())
            s += ' ';
        for (bool u : row.use)
            s += u ? '1' : '0';
    }
    return s;
}

TEST(LayerTable, CountsByKindKeptCountsAndZeroZ)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const DxfData dxf = MakeDxf({
        {P, "A", {0.0}},
        {P, "A", {5.0}},
        {L, "A", {0.0, 0.0}},
        {W, "B", {0.0, 0.0, 0.0}},
        {S, "B", {0.0}},
        {P, "", {7.0}},  // no layer: counted nowhere
        {P, "C", {nan}}, // NaN is not zero
        {W, "D", {}},    // no vertices: counted, never kept
    });
    LayerTable table = MakeTable(dxf);
    ASSERT_EQ(table.rows.size(), 4u);
    EXPECT_EQ(table.rows[0].count, (std::array<std::int32_t, 4>{2, 1, 0, 0}));
    EXPECT_EQ(table.rows[1].count, (std::array<std::int32_t, 4>{0, 0, 1, 1}));
    EXPECT_EQ(table.rows[3].count, (std::array<std::int32_t, 4>{0, 0, 1, 0}));
    EXPECT_EQ(table.rows[0].kept, (std::array<std::int32_t, 4>{2, 1, 0, 0}));
    EXPECT_EQ(table.rows[3].kept, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    EXPECT_FALSE(table.rows[0].allZeroZ);
    EXPECT_TRUE(table.rows[1].allZeroZ);
    EXPECT_FALSE(table.rows[2].allZeroZ);
    EXPECT_TRUE(table.rows[3].allZeroZ); // no vertices at all
    // Symbols are off: B's symbol is counted but not ticked.
    EXPECT_EQ(Ticks(table), "1100 0010 1000 0010");

    // Ignore zero Z: an entity is kept while one vertex survives.
    TRN::UpdateLayerCounts(table, dxf, true, false);
    EXPECT_EQ(table.rows[0].kept, (std::array<std::int32_t, 4>{1, 0, 0, 0}));
    EXPECT_EQ(table.rows[1].kept, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(table.RowFilteredAway(1));
    EXPECT_TRUE(table.RowFilteredAway(3)); // counted, but nothing to keep
}

TEST(LayerTable, FarZBandRemovesOutliersFromTheKeptCounts)
{
    std::vector<E> entities;
    for (int i = 0; i < 20; ++i)
        entities.push_back({P, "ground", {100.0 + 0.1 * i}});
    entities.push_back({P, "spike", {5000.0}});
    const DxfData dxf = MakeDxf(entities);
    LayerTable table = MakeTable(dxf);
    const TRN::ZBand band = TRN::UpdateLayerCounts(table, dxf, false, true);
    EXPECT_LT(band.zMax, 5000.0);
    EXPECT_GT(band.zMax, 102.0);
    EXPECT_EQ(table.rows[0].kept[P], 20);
    EXPECT_EQ(table.rows[1].kept[P], 0);
    EXPECT_EQ(table.rows[1].count[P], 1);
}

TEST(LayerTable, SymbolsAreShownForAFileWhoseOnlyPointsAreSymbols)
{
    struct Case {
        const char* name;
        std::vector<E> entities;
        bool showSymbolsOption;
        bool autoOn;
        bool anyNonZeroZ;
    };
    const std::vector<Case> cases = {
        {"symbols, flat lines", {{S, "a", {3.0}}, {L, "a", {0.0, 0.0}}}, false, true, true},
        {"symbols only, all at 0", {{S, "a", {0.0}}}, false, true, false},
        {"one point as well", {{S, "a", {3.0}}, {P, "b", {0.0}}}, false, false, true},
        {"a polyline vertex at 1", {{S, "a", {3.0}}, {W, "b", {0.0, 1.0}}}, false, false, true},
        {"a line vertex is NaN", {{S, "a", {3.0}}, {L, "b", {0.0, std::nan("")}}}, false, false, true},
        {"already shown", {{S, "a", {3.0}}}, true, false, true},
        {"no symbols", {{L, "a", {0.0, 0.0}}}, false, false, false},
    };
    for (const Case& c : cases) {
        const DxfData dxf = MakeDxf(c.entities);
        LayerTable table;
        const TRN::ShowToggleOutcome out = TRN::ApplyShowToggles(table, &dxf, {true, true, true, c.showSymbolsOption});
        EXPECT_EQ(out.symbolsAutoOn, c.autoOn) << c.name;
        EXPECT_EQ(out.anyNonZeroZ, c.anyNonZeroZ) << c.name;
        EXPECT_EQ(table.show[S], c.autoOn || c.showSymbolsOption) << c.name;
        EXPECT_EQ(table.rows[0].use[S], table.show[S] && table.rows[0].count[S] > 0) << c.name;
        EXPECT_EQ(out.layerNameIndex.size(), dxf.layerNames.size()) << c.name;
    }
    // Without a file: Show toggles from the options, no rows, a Z other than 0 assumed.
    LayerTable table;
    table.undoKind = 1;
    const TRN::ShowToggleOutcome none = TRN::ApplyShowToggles(table, nullptr, {false, true, false, true});
    EXPECT_TRUE(none.anyNonZeroZ);
    EXPECT_FALSE(none.symbolsAutoOn);
    EXPECT_TRUE(table.rows.empty());
    EXPECT_EQ(table.show, (std::array<bool, 4>{false, true, false, true}));
    EXPECT_EQ(table.undoKind, -1);
}

// Rows: 0 lines and points, 1 lines only, 2 points only, 3 lines and polylines.
DxfData ShowFixture()
{
    return MakeDxf({
        {P, "r0", {1.0}},
        {L, "r0", {1.0, 1.0}},
        {L, "r1", {1.0, 1.0}},
        {P, "r2", {1.0}},
        {L, "r3", {1.0, 1.0}},
        {W, "r3", {1.0, 1.0}},
    });
}

TEST(LayerTable, ShowSwitchOffAndOnGivesBackOnlyTheLastSwitchOff)
{
    const DxfData dxf = ShowFixture();
    struct Step {
        char op; // 'o' kind off, 'O' kind on, 't' row tick cell, 'r' ridge cell, 'k' kind cell
        int a;
        int b;
        const char* ticks; // after the step
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"lines off and on restores exactly",
         {{'k', 1, L, "1100 0000 1000 0110"}, // r1's line unticked by hand
          {'o', L, 0, "1000 0000 1000 0010"},
          {'O', L, 0, "1100 0000 1000 0110"}}}, // r1 is not in use: stays unticked
        {"rows in use get the kind back too",
         {{'k', 3, L, "1100 0100 1000 0010"},
          {'o', L, 0, "1000 0000 1000 0010"},
          {'O', L, 0, "1100 0100 1000 0110"}}}, // r3 is in use by its polyline
        {"a second switch-off replaces the restore",
         {{'o', L, 0, "1000 0000 1000 0010"},
          {'o', W, 0, "1000 0000 1000 0000"},
          {'O', L, 0, "1100 0000 1000 0000"}}}, // only r0 is still in use
        {"a tick click drops the restore",
         {{'o', L, 0, "1000 0000 1000 0010"}, {'t', 0, 0, "0000 0000 1000 0010"}, {'O', L, 0, "0000 0000 1000 0110"}}},
        {"a ridge click keeps it",
         {{'o', L, 0, "1000 0000 1000 0010"}, {'r', 3, 0, "1000 0000 1000 0010"}, {'O', L, 0, "1100 0100 1000 0110"}}},
        {"switching to the state it has does nothing",
         {{'O', L, 0, "1100 0100 1000 0110"}, {'o', S, 0, "1100 0100 1000 0110"}}},
    };
    for (const Case& c : cases) {
        LayerTable table = MakeTable(dxf);
        ASSERT_EQ(Ticks(table), "1100 0100 1000 0110");
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            switch (s.op) {
            case 'o': table.SetKindShown(s.a, false); break;
            case 'O': table.SetKindShown(s.a, true); break;
            case 't': table.ToggleRowTicks(s.a); break;
            case 'r': EXPECT_TRUE(table.ToggleRidge(s.a)); break;
            case 'k': EXPECT_TRUE(table.ToggleKind(s.a, s.b)); break;
            }
            EXPECT_EQ(Ticks(table), s.ticks) << c.name << ", step " << i;
        }
    }
}

TEST(LayerTable, CellOperationsChangeOnlyWhatCanChange)
{
    const DxfData dxf = MakeDxf({
        {P, "pts", {1.0}},
        {L, "lines", {1.0, 1.0}},
        {S, "syms", {1.0}},
        {P, "flat", {0.0}},
    });
    LayerTable table = MakeTable(dxf);
    struct Case {
        const char* name;
        char op;
        int row;
        int kind;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"kind without entities", 'k', 0, L, false},
        {"kind not shown", 'k', 2, S, false},
        {"kind with entities", 'k', 0, P, true},
        {"ridge without lines", 'r', 0, 0, false},
        {"ridge of a symbol layer", 'r', 2, 0, false},
        {"ridge with lines", 'r', 1, 0, true},
        {"row tick with nothing shown", 't', 2, 0, false},
        {"row out of range", 't', 9, 0, false},
        {"negative row", 'k', -1, P, false},
        {"kind out of range", 'k', 0, 4, false},
    };
    for (const Case& c : cases) {
        LayerTable t = table;
        t.undoKind = 0;
        t.undoRows = {0};
        bool changed = false;
        switch (c.op) {
        case 'k': changed = t.ToggleKind(c.row, c.kind); break;
        case 'r': changed = t.ToggleRidge(c.row); break;
        case 't': changed = t.ToggleRowTicks(c.row); break;
        }
        EXPECT_EQ(changed, c.changed) << c.name;
        // Tick changes drop the restore; ridge changes and refusals keep it.
        EXPECT_EQ(t.undoKind, c.changed && c.op != 'r' ? -1 : 0) << c.name;
    }

    // A row tick cell clears a row in use and ticks the shown kinds of one that is not.
    EXPECT_TRUE(table.ToggleRowTicks(0));
    EXPECT_EQ(Ticks(table), "0000 0100 0000 1000");
    EXPECT_TRUE(table.ToggleRowTicks(0));
    EXPECT_EQ(Ticks(table), "1000 0100 0000 1000");
    // A tick whose kind lost all its entities to the Z filters does not count as usable.
    TRN::UpdateLayerCounts(table, dxf, true, false);
    EXPECT_FALSE(table.RowHasUsableTick(3));
    EXPECT_TRUE(table.RowEmptyForShownKinds(3));
    EXPECT_FALSE(table.ToggleRowTicks(3));

    table.ClearAllRows();
    EXPECT_EQ(Ticks(table), "0000 0000 0000 0000");
    table.TickAllRows(); // Symbols not shown: stays unticked
    EXPECT_EQ(Ticks(table), "1000 0100 0000 1000");
}

std::vector<int> Sorted(const LayerTable& table, int sort, bool reversed, const DxfData& dxf, bool hide = false)
{
    return table.SortedLayerRows(sort, reversed, hide, dxf.layerNames);
}

TEST(LayerTable, SortOrdersAreStable)
{
    // Layers b, A, a, ab, Z~ met in this order; points 2, 5, 2, 0, 5.
    const DxfData dxf = MakeDxf({
        {P, "b", {1}},
        {P, "b", {1}},
        {P, "A", {1}},
        {P, "A", {1}},
        {P, "A", {1}},
        {P, "A", {1}},
        {P, "A", {1}},
        {P, "a", {1}},
        {P, "a", {1}},
        {L, "ab", {1, 1}},
        {P, "Z~", {1}},
        {P, "Z~", {1}},
        {P, "Z~", {1}},
        {P, "Z~", {1}},
        {P, "Z~", {1}},
    });
    const LayerTable table = MakeTable(dxf);
    struct Case {
        int sort;
        bool reversed;
        std::vector<int> order;
    };
    const std::vector<Case> cases = {
        {TRN::kSortFileOrder, false, {0, 1, 2, 3, 4}},
        {TRN::kSortFileOrder, true, {0, 1, 2, 3, 4}},
        {TRN::kSortName, false, {1, 2, 3, 0, 4}}, // A = a keep file order; "a" before "ab"; "z~" last
        {TRN::kSortName, true, {4, 0, 3, 1, 2}},
        {TRN::kSortPoints, false, {1, 4, 0, 2, 3}}, // most first, ties in file order
        {TRN::kSortPoints, true, {3, 0, 2, 1, 4}},  // fewest first, ties in file order
        {TRN::kSortLines, false, {3, 0, 1, 2, 4}},
        {TRN::kSortSymbols, true, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sorted(table, c.sort, c.reversed, dxf), c.order) << c.sort << " " << c.reversed;
}

TEST(LayerTable, NamesCompareAsBytesWithOnlyAsciiLettersFolded)
{
    // "É" is 0xC3 0x89: after every ASCII letter; "_" (0x5F) comes before the folded letters.
    const DxfData dxf = MakeDxf({{P, "\xC3\x89t", {1}}, {P, "b", {1}}, {P, "_x", {1}}, {P, "B1", {1}}});
    const LayerTable table = MakeTable(dxf);
    EXPECT_EQ(Sorted(table, TRN::kSortName, false, dxf), (std::vector<int>{2, 1, 3, 0}));
}

TEST(LayerTable, HiddenRowsAreTheOnesTheZFiltersEmptied)
{
    const DxfData dxf = MakeDxf({{P, "flat", {0.0}}, {P, "hill", {4.0}}, {L, "flat2", {0.0, 0.0}}});
    LayerTable table = MakeTable(dxf);
    EXPECT_EQ(table.CountHiddenRows(true), 0);
    TRN::UpdateLayerCounts(table, dxf, true, false);
    EXPECT_EQ(Sorted(table, 0, false, dxf, true), (std::vector<int>{1}));
    EXPECT_EQ(Sorted(table, 0, false, dxf, false), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(table.CountHiddenRows(true), 2);
    EXPECT_EQ(table.CountHiddenRows(false), 0);

    // Every layer emptied: all are listed again, and none counts as hidden.
    const DxfData flat = MakeDxf({{P, "a", {0.0}}, {P, "b", {0.0}}});
    LayerTable all = MakeTable(flat);
    TRN::UpdateLayerCounts(all, flat, true, false);
    EXPECT_EQ(Sorted(all, TRN::kSortName, true, flat, true), (std::vector<int>{1, 0}));
    EXPECT_EQ(all.CountHiddenRows(true), 0);
}

} // namespace
