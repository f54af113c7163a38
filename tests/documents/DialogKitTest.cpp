// The pieces both document dialogs share: folder pop-ups and their maps,
// tick icons of rows and headers, list headers from a table of columns, and
// the path texts the dialogs compare and show.
#include "brevane/DialogKit.hpp"
#include "host/api/AddOnApi.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/dg/DGHost.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAreArray;

// The Generate dialog's resource as a plain panel: its folder pop-up (13) and
// its templates list (4).
class KitPanel : public DG::ModalDialog {
public:
    // Dialog resource 29300 is looked up in the add-on's own module, so a test can construct this
    // panel only after SetUp has added the resources folder.
    KitPanel() : DG::ModalDialog(ACAPI_GetOwnResModule(), 29300, ACAPI_GetOwnResModule()) {}
};

class DialogKitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostSim::ResetHost();
        std::string error;
        // A fatal failure here makes GoogleTest skip the test body, so no test goes on to build a
        // panel without its resources; TearDown still runs.
        ASSERT_TRUE(HostSim::TheHost().resources.AddFolder(TALVERO_SOURCE_DIR + "/resources", &error)) << error;
        HostApi::SetHostTable(&HostSim::FunctionTable());
    }
    // Takes the table away again so that a later test can't come to depend on this one's host.
    void TearDown() override { HostApi::SetHostTable(nullptr); }
};

std::vector<GS::UniString> Uni(const std::vector<std::string>& texts)
{
    return BRV::UniStrings(texts);
}

TEST_F(DialogKitTest, FolderPopUpsListFoldersByLastNameThenTheirCommands)
{
    // In `map` a value from 0 up is an index into `folders`, -1 stands for the separator and for
    // "No folder", -2 for the lead entry, and the commands count up from -100 in their order.
    // `selected` counts from 1: with "/q/B" current, the folder at index 1 is entry 2.
    const struct {
        const char* what;
        std::vector<std::string> folders;
        std::string current;
        std::vector<std::string> commands;
        std::string lead;
        std::vector<std::string> entries;
        std::vector<std::int32_t> map;
        std::int16_t selected;
        std::vector<std::int16_t> icons;
    } cases[] = {
        {"two folders, the second current",
         {"/p/A", "/q/B"},
         "/q/B",
         {"Choose"},
         "",
         {"A", "B", "", "Choose"},
         {0, 1, -1, -100},
         2,
         {BRV::kFolderIcon, BRV::kFolderIcon, 0, 0}},
        {"no folder", {}, "", {"Choose"}, "", {"No folder", "", "Choose"}, {-1, -1, -100}, 1, {0, 0, 0}},
        {"a lead entry: the current folder is not looked for",
         {"/p/A", "/q/A"},
         "/q/A",
         {"Folder", "Documents"},
         "2 chosen documents",
         {"2 chosen documents", "A", "A", "", "Folder", "Documents"},
         {-2, 0, 1, -1, -100, -99},
         1,
         {BRV::kDocumentIcon, BRV::kFolderIcon, BRV::kFolderIcon, 0, 0, 0}},
        {"the current folder not remembered: the first",
         {"/p/A", "C:\\Docs\\B"},
         "/elsewhere",
         {},
         "",
         {"A", "B"},
         {0, 1},
         1,
         {BRV::kFolderIcon, BRV::kFolderIcon}},
    };
    for (const auto& c : cases) {
        // A new panel for each case, so no entry or selection is left over from the case before.
        KitPanel panel;
        DG::PopUp popUp(panel, 13);
        const std::vector<std::int32_t> map =
            BRV::FillFolderPopUp(popUp, Uni(c.folders), GS::UniString::FromUtf8(c.current), Uni(c.commands),
                                 GS::UniString::FromUtf8(c.lead));
        const DGHost::ItemState& item = *DGHost::FindItem(panel, 13);
        std::vector<std::string> entries;
        std::vector<std::int16_t> icons;
        for (std::size_t i = 0; i < item.entries.size(); ++i) {
            entries.push_back(item.entries[i].ToUtf8());
            icons.push_back(item.entryIcons[i].GetId());
        }
        EXPECT_THAT(entries, ElementsAreArray(c.entries)) << c.what;
        EXPECT_THAT(map, ElementsAreArray(c.map)) << c.what;
        EXPECT_THAT(icons, ElementsAreArray(c.icons)) << c.what;
        EXPECT_EQ(popUp.GetSelectedItem(), c.selected) << c.what;
        // The lock count is back at 0, so filling the pop-up has released each lock on drawing
        // that it took; one left over would keep the item from being redrawn.
        EXPECT_EQ(item.drawLocks, 0) << c.what;
        // What each entry stands for; a separator can't be chosen.
        for (std::size_t i = 0; i < map.size(); ++i) {
            // Pop-up entries count from 1 while the map counts from 0, hence the shift by one.
            const auto entry = static_cast<std::int16_t>(i + 1);
            if (popUp.IsSeparator(entry)) {
                // ChooseEntry answers with an empty text when the choice went through and with
                // some other text when it was refused.
                EXPECT_NE(DGHost::ChooseEntry(panel, 13, entry), "") << c.what;
                continue;
            }
            EXPECT_EQ(DGHost::ChooseEntry(panel, 13, entry), "") << c.what;
            EXPECT_EQ(BRV::SelectedFolderIndex(popUp, map), map[i]) << c.what << " entry " << entry;
        }
        // The pop-up still has a selected entry here, but an empty map has nothing at its place,
        // so the answer is -1 and not a read past the end.
        EXPECT_EQ(BRV::SelectedFolderIndex(popUp, {}), -1) << c.what;
    }
}

TEST_F(DialogKitTest, TickIconsOfRowsAndHeaders)
{
    EXPECT_EQ(BRV::TickIconId(true, true), BRV::kTickedIcon);
    EXPECT_EQ(BRV::TickIconId(false, true), BRV::kUntickedIcon);
    // The second argument wins: a row that can't be ticked shows no tick box even if its first
    // argument says it is ticked.
    EXPECT_EQ(BRV::TickIconId(true, false), BRV::kNoTickIcon);
    // With 0 of 0 the two counts are equal, yet an empty list must not look fully ticked, so zero
    // ticked has to be tested before the counts are compared.
    const struct {
        std::size_t ticked;
        std::size_t total;
        std::int16_t icon;
    } cases[] = {
        {0, 0, BRV::kUntickedIcon}, {0, 5, BRV::kUntickedIcon}, {5, 5, BRV::kTickedIcon}, {2, 5, BRV::kSomeTickedIcon}};
    KitPanel panel;
    DG::ListBox list(panel, 4);
    // The header must be laid out first, because the tick icon is put on its first item.
    BRV::SetListHeader(list, {{28, ""}, {0, "Name"}});
    for (const auto& c : cases) {
        BRV::SetTickHeaderIcon(list, c.ticked, c.total);
        EXPECT_EQ(list.GetHeaderItemIcon(1).GetId(), c.icon) << c.ticked << " of " << c.total;
    }
}

// Columns of width 0, and the last, take the rest of the rows' width: the
// list's less its scroll bar, or 560 while the list has no width yet.
TEST_F(DialogKitTest, ListHeadersLayTheirColumnsSideBySide)
{
    KitPanel panel;
    DG::ListBox list(panel, 4);
    BRV::SetListHeader(list, {{28, ""}, {300, "Template"}, {0, "Folder"}});
    ASSERT_EQ(list.GetTabFieldCount(), 3);
    // The first column ends at 28, the second at 28 + 300 = 328, and the third, of width 0, takes
    // what is left up to 560, which is 232.
    EXPECT_EQ(list.GetTabFieldBegin(2), 28);
    EXPECT_EQ(list.GetTabFieldEnd(2), 328);
    EXPECT_EQ(list.GetTabFieldEnd(3), 560);
    EXPECT_EQ(list.GetHeaderItemCount(), 3);
    EXPECT_EQ(list.GetHeaderItemSize(3), 232 + 16); // and the strip over the scroll bar
    EXPECT_EQ(list.GetHeaderItemText(2).ToUtf8(), "Template");
    // The header items have to accept clicks, since a click on the first one ticks or unticks the
    // rows of the list.
    EXPECT_TRUE(list.HasHeaderPushableButtons());
    BRV::SetListHeader(list, {{28, ""}, {0, "Name"}, {100, "Last"}});
    // The zero-width column in the middle takes the whole rest, 560 - 28 = 532, so the end of the
    // last column stays at 560 in spite of the 100 it was given.
    EXPECT_EQ(list.GetTabFieldEnd(2), 28 + 532);
    EXPECT_EQ(list.GetTabFieldEnd(3), 560);
    // A width of 10 leaves nothing beside a scroll bar of 16, so the layout falls back to 560 as
    // if the list had no width.
    list.SetSize(10, 100);
    BRV::SetListHeader(list, {{28, ""}, {0, "Name"}});
    EXPECT_EQ(list.GetTabFieldEnd(2), 560);
    // With its width known, the rows end before the scroll bar and the
    // header's last item runs on over it: no empty header item after it.
    list.SetSize(600, 100);
    BRV::SetListHeader(list, {{28, ""}, {300, "Template"}, {0, "Folder"}});
    // 600 less the scroll bar's 16 is 584. The header items are then 28, 300 and 584 - 328 + 16 =
    // 272 wide, together 600.
    EXPECT_EQ(list.GetTabFieldEnd(3), 584);
    EXPECT_EQ(list.GetHeaderItemSize(1) + list.GetHeaderItemSize(2) + list.GetHeaderItemSize(3), 600);
}

// The Word choosers filter by the file types the add-on registers with the
// host: its manager, the group "BRV Word", documents and, for Generate,
// templates.
TEST_F(DialogKitTest, WordChoosersFilterByTheRegisteredFileTypes)
{
    const struct {
        bool templates;
        const char* filter;
    } cases[] = {
        {true, "Word Templates and Documents (.dotx, .docx) (*.docx;*.dotx) [TALVERO Brevane / BRV Word: Word document "
               "(.docx), Word template (.dotx)]"},
        {false, "Word Documents (.docx) (*.docx) [TALVERO Brevane / BRV Word: Word document (.docx)]"},
    };
    for (const auto& c : cases) {
        HostSim::TheHost().QueueAnswer("file", "/docs/a.docx | /docs/b.dotx");
        const std::vector<GS::UniString> chosen =
            BRV::ChooseWordFiles(c.templates, GS::UniString::FromUtf8("Choose"), GS::UniString());
        EXPECT_EQ(chosen.size(), 2u);
        // A fatal check, because back() on an empty list is undefined.
        ASSERT_FALSE(DGHost::FileDialogs().empty());
        EXPECT_TRUE(DGHost::FileDialogs().back().multiple);
        EXPECT_EQ(DGHost::FileDialogs().back().filters, std::vector<std::string>{c.filter});
    }
}

TEST(DialogKitPaths, NamesParentsAndKeys)
{
    // Where nothing follows the last separator, the last component is the whole text:
    // "c:/docs/out/" gives itself, and its parent is the same path without the slash. The root is
    // its own parent, and a bare name has an empty one.
    const struct {
        const char* path;
        const char* last;
        const char* parent;
        const char* key;
    } cases[] = {
        {"C:\\Docs\\Out", "Out", "C:\\Docs", "c:/docs/out"},
        {"c:/docs/out/", "c:/docs/out/", "c:/docs/out", "c:/docs/out"},
        {"/home/u/Docs", "Docs", "/home/u", "/home/u/docs"},
        {"/Docs", "Docs", "/", "/docs"},
        {"/", "/", "/", "/"},
        {"Docs", "Docs", "", "docs"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const GS::UniString path = GS::UniString::FromUtf8(c.path);
        EXPECT_EQ(BRV::LastPathComponent(path).ToUtf8(), c.last) << c.path;
        EXPECT_EQ(BRV::ParentFolder(path).ToUtf8(), c.parent) << c.path;
        // Keys turn backslashes into slashes and drop a trailing slash, so "C:\\Docs\\Out" and
        // "c:/docs/out/" compare equal; the slash of the root stays.
        EXPECT_EQ(BRV::NormalizedPathKey(path), c.key) << c.path;
    }
    // Only ASCII letters are lower-cased for the key.
    EXPECT_EQ(BRV::NormalizedPathKey(GS::UniString::FromUtf8("/Ärger/X")), "/Ärger/x");
    // The literal is split after \x9C because a hex escape takes in each hex digit that follows,
    // and the D of "Docs" is one.
    EXPECT_EQ(BRV::QuoteUniString(GS::UniString::FromUtf8("Docs")).ToUtf8(), "\xE2\x80\x9C"
                                                                             "Docs\xE2\x80\x9D");
}

} // namespace
