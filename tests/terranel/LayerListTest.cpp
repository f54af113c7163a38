// The layer list in the stand-in host's list box: header layout, the cells of
// each row, stripes and the highlighted row, the empty states, the header's
// tick icon and sort arrows, selection and scroll position across refills, and
// what clicks on cells and header items do to the table.
#include "terranel/LayerList.hpp"
#include "host/api/AddOnApi.hpp"
#include "host/dg/DG.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/dg/State.hpp"
#include "terranel/LayerColours.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using HostSim::kAddOnResModule;
using TRN::LayerList;
using TRN::LayerTable;

// The list is item 14, as in the Terranel dialog.
const char* const kDialog = R"(
DIALOG 900
    modal 760 400 "Layers"
    1 separator 0 0 1 1
    2 separator 0 0 1 1
    3 separator 0 0 1 1
    4 separator 0 0 1 1
    5 separator 0 0 1 1
    6 separator 0 0 1 1
    7 separator 0 0 1 1
    8 separator 0 0 1 1
    9 separator 0 0 1 1
    10 separator 0 0 1 1
    11 separator 0 0 1 1
    12 separator 0 0 1 1
    13 separator 0 0 1 1
    14 listbox 10 10 700 300
    15 listbox 10 10 400 300
end
)";

// Each test changes the table or the input and then calls Refresh, because nothing reaches the
// list box before that. Table rows count from 0 in file order, while list items, tab fields and
// header items count from 1, so unsorted row 0 is item 1.
class LayerListTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The simulated host is shared by the whole process, so it is reset before the test as
        // well as after it.
        HostSim::ResetHost();
        std::string error;
        ASSERT_TRUE(HostSim::TheHost().resources.AddFolder(TALVERO_SOURCE_DIR + "/resources", &error)) << error;
        // The dialog text has to be among the resources before the dialog below is built from its
        // number, 900.
        ASSERT_TRUE(HostSim::TheHost().resources.AddText(kDialog, "test", &error)) << error;
        HostApi::SetHostTable(&HostSim::FunctionTable());
        dialog = std::make_unique<DG::ModalDialog>(kAddOnResModule, 900, kAddOnResModule);
        list = std::make_unique<DG::ListBox>(*dialog, 14);
        ASSERT_TRUE(list->IsValid());
        // The header is laid out once here. The column starts it leaves in the LayerList are what
        // later clicks are measured against.
        layers.SetupHeader(*list);
    }
    void TearDown() override
    {
        // The list was built on the dialog and goes first. Both go while the host table is still
        // installed, and the host is reset last.
        list.reset();
        dialog.reset();
        HostApi::SetHostTable(nullptr);
        HostSim::ResetHost();
    }

    // Layers: "pts" 3 points; "lines" 2 lines, 1 polyline; "syms" 1 symbol;
    // "flat" 1 point at Z 0; one of the points of "pts" is at Z 0 too. Colours
    // from the LAYER table.
    void Load(bool ignoreZeroZ = false)
    {
        // DXF text is pairs of lines, a group code and its value: 8 is the layer, 62 the colour,
        // 10, 20 and 30 a point, and 38 the polyline's elevation. "syms" and "flat" have no LAYER
        // entry, so they exist just through their entities.
        dxf.ReadDxfBytes(std::string("0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n"
                                     "0\nLAYER\n2\npts\n62\n1\n0\nLAYER\n2\nlines\n62\n7\n0\nENDTAB\n0\nENDSEC\n"
                                     "0\nSECTION\n2\nENTITIES\n") +
                         Point("pts", 0) + Point("pts", 2) + Point("pts", 3) +
                         "0\nLINE\n8\nlines\n10\n0\n20\n0\n30\n4\n11\n1\n21\n1\n31\n5\n" +
                         "0\nLINE\n8\nlines\n10\n0\n20\n1\n30\n4\n11\n1\n21\n2\n31\n5\n" +
                         "0\nLWPOLYLINE\n8\nlines\n90\n2\n10\n0\n20\n0\n38\n6\n10\n5\n20\n5\n" +
                         "0\nINSERT\n8\nsyms\n2\nB\n10\n0\n20\n0\n30\n9\n" + Point("flat", 0) + "0\nENDSEC\n0\nEOF\n");
        // The tests address rows by these positions: 0 is "pts", 1 "lines", 2 "syms" and 3 "flat".
        // Another order would make them check the wrong layers.
        ASSERT_EQ(dxf.layerNames, (std::vector<std::string>{"pts", "lines", "syms", "flat"}));
        // This builds the rows and their first ticks, so it must come before the kept counts are
        // worked out. Symbols are off, and stay off because the file also has real points.
        TRN::ApplyShowToggles(table, &dxf, {true, true, true, false});
        TRN::UpdateLayerCounts(table, dxf, ignoreZeroZ, false);
        input.fileState = TRN::FileState::Loaded;
        input.dxf = &dxf;
        // Layers are hidden exactly when the zero Z filter is on, so Load(true) covers both
        // settings together.
        input.hideEmpty = ignoreZeroZ;
    }
    // The number serves as X and as Z, which keeps the points apart as well as at different
    // heights.
    static std::string Point(const char* layer, int z)
    {
        return std::string("0\nPOINT\n8\n") + layer + "\n10\n" + std::to_string(z) + "\n20\n0\n30\n" +
               std::to_string(z) + "\n";
    }
    void Refresh(bool dark = false) { layers.Refresh(*list, table, input, TRN::PreviewTheme(dark)); }
    std::string Text(int row, int field) const
    {
        return list->GetTabItemText(static_cast<std::int16_t>(row), static_cast<std::int16_t>(field)).ToUtf8();
    }
    int Icon(int row, int field) const
    {
        return list->GetTabItemIcon(static_cast<std::int16_t>(row), static_cast<std::int16_t>(field)).GetId();
    }
    // The comparison is with the light theme's colour, so it holds only after a Refresh that was
    // not dark.
    bool Dim(int row, int field) const
    {
        return list->GetTabItemColor(static_cast<std::int16_t>(row), static_cast<std::int16_t>(field)) ==
               TRN::PreviewTheme(false).listDimText;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (std::int16_t r = 1; r <= list->GetItemCount(); ++r)
            names.push_back(Text(r, 3));
        return names;
    }
    // Items 2 to 6 are the name and the four counts, the columns that sort. The tick and ridge
    // columns are left out.
    std::vector<DG::SortArrow> Arrows() const
    {
        std::vector<DG::SortArrow> arrows;
        for (std::int16_t h = 2; h <= 6; ++h)
            arrows.push_back(list->GetHeaderItemArrow(h));
        return arrows;
    }

    std::unique_ptr<DG::ModalDialog> dialog;
    std::unique_ptr<DG::ListBox> list;
    // This object carries state from one Refresh to the next, such as the displayed rows and the
    // highlighted item, so a click is resolved against the last refill.
    LayerList layers;
    TRN::DxfData dxf;
    LayerTable table;
    // The input points at the dxf member above instead of holding its own data, and Load sets that
    // pointer.
    TRN::LayerListInput input;
};

// The other six columns take 30 + 70 + 62 + 86 + 82 + 104 = 434, and the layer column gets the
// rest of the list's 700, which is 266.
TEST_F(LayerListTest, HeaderAndTabFieldsFollowTheListWidth)
{
    const std::vector<int> widths = {30, 266, 70, 62, 86, 82, 104};
    const std::vector<std::string> titles = {"", "Layer", "Points", "Lines", "Polylines", "Symbols", "Ridge"};
    ASSERT_EQ(list->GetHeaderItemCount(), 7);
    for (std::int16_t h = 1; h <= 7; ++h) {
        EXPECT_EQ(list->GetHeaderItemSize(h), widths[static_cast<std::size_t>(h - 1)]) << h;
        EXPECT_EQ(list->GetHeaderItemText(h).ToUtf8(), titles[static_cast<std::size_t>(h - 1)]) << h;
    }
    // Eight values for seven columns: the last one is the right end of the ridge column.
    EXPECT_EQ(layers.starts, (std::array<std::int16_t, 8>{0, 30, 296, 366, 428, 514, 596, 700}));
    // Tab fields: tick, swatch, name, then icon and text of each count and of the ridge.
    const std::vector<std::pair<int, int>> spans = {{0, 30},    {30, 46},   {46, 296},  {296, 318}, {318, 366},
                                                    {366, 388}, {388, 428}, {428, 450}, {450, 514}, {514, 536},
                                                    {536, 596}, {596, 618}, {618, 700}};
    // Thirteen fields lie under seven header items. The layer column splits into swatch and name
    // at 46, and each count column starts with 22 for its icon, so Points runs 296 to 318 and 318
    // to 366.
    ASSERT_EQ(list->GetTabFieldCount(), 13);
    for (std::int16_t f = 1; f <= 13; ++f) {
        EXPECT_EQ(list->GetTabFieldBegin(f), spans[static_cast<std::size_t>(f - 1)].first) << f;
        EXPECT_EQ(list->GetTabFieldEnd(f), spans[static_cast<std::size_t>(f - 1)].second) << f;
    }
    // The host's own vectors count from 0, so fields[1] is tab field 2 and headerItems[0] is
    // header item 1.
    const DGHost::ItemState& state = *list->State();
    EXPECT_FALSE(state.fields[1].separator); // swatch
    EXPECT_TRUE(state.fields[2].separator);  // name
    EXPECT_EQ(state.fields[2].truncation, DG::Truncation::End);
    EXPECT_EQ(state.headerItems[0].justification, DG::Justification::Center);
    EXPECT_EQ(state.headerItems[0].truncation, DG::Truncation::None);
    EXPECT_TRUE(list->HasHeaderPushableButtons());
    EXPECT_EQ(list->GetItemHeight(), 22);

    // A narrow list keeps the layer column at 110.
    DG::ListBox narrow(*dialog, 15);
    // A second LayerList keeps the column starts of the first one unchanged. The list is 400 wide,
    // less than the 434 of the fixed columns, so the total becomes 434 + 110 = 544 and runs past
    // its edge.
    LayerList other;
    other.SetupHeader(narrow);
    EXPECT_EQ(narrow.GetHeaderItemSize(2), 110);
    EXPECT_EQ(other.starts[7], 544);
}

TEST_F(LayerListTest, RowsShowKeptCountsTicksAndTheRidgeCell)
{
    Load();
    // The flags are written straight into the table, so this test covers the drawing alone and not
    // the clicks that would set them.
    table.rows[1].ridge = true;
    table.rows[0].use[TRN::kDxfPoint] = false; // pts unticked by hand
    Refresh();
    ASSERT_EQ(Names(), (std::vector<std::string>{"pts", "lines", "syms", "flat"}));
    struct Expect {
        int tick;
        std::vector<std::string> counts; // tabs 5, 7, 9, 11
        std::vector<int> icons;          // tabs 4, 6, 8, 10
        int ridgeIcon;
        std::string ridge;
    };
    // Here 31150 is a ticked box, 31151 an unticked one and 0 no icon. A kind the layer lacks
    // shows a dash without a box. "syms" has a box and the count 1, but stays unticked because
    // Symbols are off.
    const std::vector<Expect> rows = {
        {31151, {"3", "\xE2\x80\x94", "\xE2\x80\x94", "\xE2\x80\x94"}, {31151, 0, 0, 0}, 0, "\xE2\x80\x94"},
        {31150, {"\xE2\x80\x94", "2", "1", "\xE2\x80\x94"}, {0, 31150, 31150, 0}, 31153, "Ridge lines"},
        {31151, {"\xE2\x80\x94", "\xE2\x80\x94", "\xE2\x80\x94", "1"}, {0, 0, 0, 31151}, 0, "\xE2\x80\x94"},
        {31150, {"1", "\xE2\x80\x94", "\xE2\x80\x94", "\xE2\x80\x94"}, {31150, 0, 0, 0}, 0, "\xE2\x80\x94"},
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int item = static_cast<int>(r + 1);
        EXPECT_EQ(Icon(item, 1), rows[r].tick) << item;
        // Kind k has its icon in field 2k + 4 and its text in 2k + 5, so lines (k = 1) use fields
        // 6 and 7.
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(Text(item, 2 * k + 5), rows[r].counts[static_cast<std::size_t>(k)]) << item << " " << k;
            EXPECT_EQ(Icon(item, 2 * k + 4), rows[r].icons[static_cast<std::size_t>(k)]) << item << " " << k;
        }
        EXPECT_EQ(Icon(item, 12), rows[r].ridgeIcon) << item;
        EXPECT_EQ(Text(item, 13), rows[r].ridge) << item;
        EXPECT_EQ(Text(item, 2), "\xE2\x96\xA0") << item;
    }
    EXPECT_EQ(Text(1, 13), "\xE2\x80\x94");
    // With the flag off, the cell offers the action instead of a dash, because this layer has
    // lines. The dash is for layers that cannot be a ridge.
    table.rows[1].ridge = false;
    Refresh();
    EXPECT_EQ(Text(2, 13), "Use as ridge");
    EXPECT_EQ(Icon(2, 12), 31154);

    // Dim text: the "—" cells, and every text of a row with nothing shown (syms: Symbols off).
    EXPECT_TRUE(Dim(1, 7));
    EXPECT_FALSE(Dim(1, 5));
    // "pts" is unticked but its name is not dimmed: dimming depends on what is shown, not on the
    // ticks.
    EXPECT_FALSE(Dim(1, 3));
    EXPECT_TRUE(Dim(3, 3));
    EXPECT_TRUE(Dim(3, 11));
    // The swatch in the layer's colour made readable: red stays red, 7 is the point colour.
    EXPECT_EQ(list->GetTabItemColor(1, 2), TRN::ContrastingColour(1, TRN::PreviewTheme(false)));
    EXPECT_EQ(list->GetTabItemColor(2, 2), TRN::PreviewTheme(false).pointColour);
    EXPECT_EQ(list->GetTabItemColor(4, 2), TRN::PreviewTheme(false).pointColour); // no table row: 7

    // Stripes on even items, the list's own on odd ones.
    EXPECT_EQ(list->GetItemBackgroundColor(1), std::nullopt);
    EXPECT_EQ(list->GetItemBackgroundColor(2), TRN::PreviewTheme(false).listStripe);
    EXPECT_EQ(list->GetItemBackgroundColor(4), TRN::PreviewTheme(false).listStripe);
}

// "pts" has points at Z 0, 2 and 3, so its count falls from 3 to 2. "syms" stays listed although
// Symbols are off, because its insert at Z 9 passes the filter.
TEST_F(LayerListTest, ZFiltersShowKeptCountsAndHideEmptiedLayers)
{
    Load(true);
    Refresh();
    // "flat" lost its only point to Ignore zero Z: not listed.
    EXPECT_EQ(Names(), (std::vector<std::string>{"pts", "lines", "syms"}));
    EXPECT_EQ(Text(1, 5), "2"); // the point at Z 0 is not counted
    EXPECT_EQ(table.CountHiddenRows(true), 1);
    // A kind whose entities all went keeps its tick icon and shows 0, dimmed.
    table.rows[1].kept[TRN::kDxfLine] = 0;
    Refresh();
    EXPECT_EQ(Text(2, 7), "0");
    EXPECT_EQ(Icon(2, 6), 31150);
    EXPECT_TRUE(Dim(2, 7));
}

TEST_F(LayerListTest, EmptyStatesAndTheHeaderTick)
{
    Refresh(); // no file
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(Text(1, 3), "Open a DXF file to list its layers here.");
    EXPECT_TRUE(Dim(1, 3));
    // The hint is an item without a table row behind it.
    EXPECT_TRUE(layers.displayedRows.empty());
    EXPECT_EQ(list->GetSelectedItem(), 0);
    // A file that failed to open leaves the list quite empty, without the hint.
    input.fileState = TRN::FileState::OpenFailed;
    Refresh();
    EXPECT_EQ(list->GetItemCount(), 0);

    Load();
    Refresh();
    EXPECT_EQ(list->GetHeaderItemIcon(1).GetId(), 31150); // syms has nothing shown: not counted
    // With "pts" cleared while "lines" and "flat" are still ticked, the header shows the mixed
    // state, 31152.
    table.rows[0].use.fill(false);
    Refresh();
    EXPECT_EQ(list->GetHeaderItemIcon(1).GetId(), 31152);
    table.ClearAllRows();
    Refresh();
    EXPECT_EQ(list->GetHeaderItemIcon(1).GetId(), 31151);
}

TEST_F(LayerListTest, SelectionHighlightAndScrollSurviveARefill)
{
    Load();
    // Selection and hover are table rows, not items. Sorted by name the rows run 3, 1, 0, 2, so
    // row 2 is found at item 4 and row 3 at item 1.
    input.selectedRow = 2;
    input.listHoverRow = 3;
    input.sort = TRN::kSortName;
    Refresh();
    ASSERT_EQ(Names(), (std::vector<std::string>{"flat", "lines", "pts", "syms"}));
    EXPECT_EQ(list->GetSelectedItem(), 4);
    EXPECT_EQ(layers.highlightedItem, 1);
    EXPECT_EQ(list->GetItemBackgroundColor(1), TRN::PreviewTheme(false).listHover);
    EXPECT_EQ(layers.FocusedItem(-1, 0), 3); // the previews' hover when the list has none
    EXPECT_EQ(layers.FocusedItem(-1, -1), 0);

    // The position is set by hand and must survive the refill. The theme changes in the same step,
    // so the highlight has to take the dark colour too.
    list->SetScrollPosition(3);
    Refresh(true);
    EXPECT_EQ(list->GetScrollPosition(), 3);
    EXPECT_EQ(list->GetItemBackgroundColor(1), TRN::PreviewTheme(true).listHover);
    input.selectedRow = -1;
    Refresh();
    EXPECT_EQ(list->GetSelectedItem(), 0);
}

TEST_F(LayerListTest, CellClicksActOnTheTable)
{
    Load();
    Refresh();
    struct Case {
        const char* name;
        int item;
        int field;
        int x;
        bool changed;
        bool selectName;
        int selectRow;
    };
    // Field 0 means the host named no tab field, and x decides instead: 400 lies between 366 and
    // 428, the lines column, while 750 is past the end and counts as the ridge column. The list
    // has four rows, so items 0 and 5 hit nothing.
    const std::vector<Case> cases = {
        {"tick cell", 1, 1, 5, true, false, -1},
        {"name cell selects", 2, 3, 100, false, true, 1},
        {"swatch selects too", 1, 2, 35, false, true, 0},
        {"points cell", 1, 5, 330, true, false, -1},
        {"points cell of a layer without points", 2, 4, 300, false, false, -1},
        {"ridge cell with lines", 2, 13, 650, true, false, -1},
        {"ridge cell without lines", 1, 12, 600, false, false, -1},
        {"no field: x in the lines column", 2, 0, 400, true, false, -1},
        {"no field: x beyond the last column", 2, 0, 750, true, false, -1},
        {"below the rows", 5, 1, 5, false, false, -1},
        {"no item", 0, 1, 5, false, false, -1},
    };
    for (const Case& c : cases) {
        // Each case works on its own copy, so a tick changed by one does not alter what the next
        // one starts from.
        LayerTable t = table;
        const TRN::LayerListClick click = layers.Click(t, c.item, c.field, c.x, -1);
        EXPECT_EQ(click.changed, c.changed) << c.name;
        EXPECT_EQ(click.selectName, c.selectName) << c.name;
        EXPECT_EQ(click.selectRow, c.selectRow) << c.name;
    }
    // A second click on the selected layer's name clears the selection.
    EXPECT_EQ(layers.Click(table, 2, 3, 100, 1).selectRow, -1);
    // The column of a click without a tab field, by the header's spans.
    EXPECT_EQ(layers.ColumnAt(0, 0), 1);
    // A column runs up to but not including the next start: 29 is still the tick column and 30 is
    // the layer column.
    EXPECT_EQ(layers.ColumnAt(0, 29), 1);
    EXPECT_EQ(layers.ColumnAt(0, 30), 2);
    EXPECT_EQ(layers.ColumnAt(0, 699), 7);
    EXPECT_EQ(layers.ColumnAt(0, 700), 7);
    // A known field wins over x: field 11 is the text of Symbols, column 6, although x = 0 lies in
    // the tick column.
    EXPECT_EQ(layers.ColumnAt(11, 0), 6);
}

TEST_F(LayerListTest, HeaderClicksCycleTheSortAndTickEveryRow)
{
    Load();
    int sort = 0;
    bool reversed = false;
    struct Step {
        int header;
        int sort;
        bool reversed;
        std::vector<DG::SortArrow> arrows;
        std::vector<std::string> names;
    };
    using A = DG::SortArrow;
    // One header goes through forward, reversed and unsorted, and a click on another starts
    // forward again. Header h sets sort h - 1. The name column points up when forward and the
    // counts point down, as they begin with the most. Ties keep file order both ways: "lines"
    // before "syms" with 0 points each.
    const std::vector<Step> steps = {
        {3, 2, false, {A::None, A::Down, A::None, A::None, A::None}, {"pts", "flat", "lines", "syms"}},
        {3, 2, true, {A::None, A::Up, A::None, A::None, A::None}, {"lines", "syms", "flat", "pts"}},
        {3, 0, false, {A::None, A::None, A::None, A::None, A::None}, {"pts", "lines", "syms", "flat"}},
        {2, 1, false, {A::Up, A::None, A::None, A::None, A::None}, {"flat", "lines", "pts", "syms"}},
        {2, 1, true, {A::Down, A::None, A::None, A::None, A::None}, {"syms", "pts", "lines", "flat"}},
        {5, 4, false, {A::None, A::None, A::None, A::Down, A::None}, {"lines", "pts", "syms", "flat"}},
        {2, 1, false, {A::Up, A::None, A::None, A::None, A::None}, {"flat", "lines", "pts", "syms"}},
    };
    for (const Step& s : steps) {
        // The call changes sort and reversed in place, so each step starts from the result of the
        // one before. It returns what the caller must do and leaves the list as it was.
        EXPECT_EQ(layers.HeaderClick(table, TRN::FileState::Loaded, s.header, sort, reversed),
                  TRN::LayerHeaderAction::Refresh);
        EXPECT_EQ(sort, s.sort);
        EXPECT_EQ(reversed, s.reversed);
        input.sort = sort;
        input.sortReversed = reversed;
        Refresh();
        EXPECT_EQ(Arrows(), s.arrows) << s.header;
        EXPECT_EQ(Names(), s.names) << s.header;
    }
    // The ridge column does not sort, 9 is no column, and without a file even the name header does
    // nothing.
    EXPECT_EQ(layers.HeaderClick(table, TRN::FileState::Loaded, 7, sort, reversed), TRN::LayerHeaderAction::Nothing);
    EXPECT_EQ(layers.HeaderClick(table, TRN::FileState::Loaded, 9, sort, reversed), TRN::LayerHeaderAction::Nothing);
    EXPECT_EQ(layers.HeaderClick(table, TRN::FileState::None, 2, sort, reversed), TRN::LayerHeaderAction::Nothing);

    // The tick header: all listed rows ticked, so it clears every row, also one
    // the filters hide; one unticked, so it ticks every row's shown kinds.
    TRN::UpdateLayerCounts(table, dxf, true, false);
    input.hideEmpty = true;
    Refresh();
    ASSERT_EQ(layers.displayedRows.size(), 3u);
    EXPECT_EQ(layers.HeaderClick(table, TRN::FileState::Loaded, 1, sort, reversed),
              TRN::LayerHeaderAction::RefreshAndRecompute);
    // Row 3, "flat", is not in the list now, yet its tick goes too.
    EXPECT_FALSE(table.rows[3].use[TRN::kDxfPoint]);
    EXPECT_FALSE(table.rows[0].use[TRN::kDxfPoint]);
    // There is no Refresh between the two clicks, so this one must find the ticks just cleared
    // without a redrawn header.
    EXPECT_EQ(layers.HeaderClick(table, TRN::FileState::Loaded, 1, sort, reversed),
              TRN::LayerHeaderAction::RefreshAndRecompute);
    EXPECT_TRUE(table.rows[3].use[TRN::kDxfPoint]);
    EXPECT_TRUE(table.rows[1].use[TRN::kDxfPolyline]);
    EXPECT_FALSE(table.rows[2].use[TRN::kDxfSymbol]); // not shown
}

} // namespace
