// Terranel's palette page in the stand-in host: the recent list and its empty
// card, missing files taken off the list with an alert, the Last Result card,
// the dialog runs the page and the module start, and the module's Open while
// the former standalone add-on is active.
#include "tests/terranel/TerranelPageFixture.hpp"

#include "platform/Clock.hpp"
#include "shell/ModuleTable.hpp"
#include "shell/kit/ModalScope.hpp"
#include "shell/kit/Painters.hpp"
#include "terranel/DialogRun.hpp"
#include "terranel/TerranelModule.hpp"
#include "tests/support/LegacyFacts.hpp"
#include "tests/support/ScratchFolder.hpp"
#include "tests/support/TextFaults.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace TRN {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using TestSupport::DrawRecorder;

// The three stamps below are chosen against this moment for the ways a date is told: the same
// Berlin day, the day before, and an earlier year. kLastYear falls in winter time, one hour ahead
// of UTC, where the others are two ahead.
constexpr std::time_t kNow = 1751635500;        // Fri 4 Jul 2025 15:25 in Berlin
constexpr std::int64_t kToday = 1751620200;     // 11:10
constexpr std::int64_t kYesterday = 1751527800; // 3 Jul 09:30
constexpr std::int64_t kLastYear = 1735391100;  // 28 Dec 2024 14:05

// These numbers are used to look the items up on the page, so they must match the ids the page
// gives them.
enum Item : std::int16_t {
    kAbout = 1,
    kGenerate = 2,
    kRecentTitle = 3,
    kRecentList = 4,
    kRecentEmpty = 5,
    kResultTitle = 6,
    kResult = 7,
};

// The static helpers turn what an item holds or draws into plain strings that can be compared
// whole.
class TerranelPageTest : public TerranelPageFixture {
protected:
    TestSupport::ScratchFolder surveys;
    // Expected clock times are Berlin's: kToday is 09:10 UTC and must read as 11:10 whatever zone
    // the machine is in.
    TestSupport::ScopedEnv zone{"TZ", "Europe/Berlin"};

    void SetUp() override
    {
        TerranelPageFixture::SetUp();
        Platform::SetWallClockForTesting(kNow);
    }
    void TearDown() override
    {
        // Takes the fixed time away before the base class tears down, the reverse of SetUp, so
        // that it does not reach later tests.
        Platform::SetWallClockForTesting(std::nullopt);
        TerranelPageFixture::TearDown();
    }

    // With create false the path is returned but nothing is written, which makes a missing file.
    // The content is just an end marker: the page's tests need the file to exist, not to hold
    // points.
    std::string Survey(const std::string& name, bool create = true) const
    {
        const std::filesystem::path path = surveys / name;
        if (create)
            TestSupport::WriteAll(path, "0\nEOF\n");
        return path.string();
    }

    static DGHost::ItemState& State(TRNPage& page, std::int16_t item) { return *DGHost::FindItem(page, item); }

    // The texts an item draws, "text@x,y" with "bold" or "small" added.
    static std::vector<std::string> Texts(TRNPage& page, std::int16_t item)
    {
        DrawRecorder recorder;
        DGHost::DrawUserItem(State(page, item), recorder);
        std::vector<std::string> texts;
        for (const std::string& call : recorder.Starting("text '")) {
            // Searches from the back, so an apostrophe inside the text does not end it early.
            const std::size_t end = call.rfind('\'');
            // 6 is the length of the opening "text '". For Recent Files the closing quote is at
            // 18, so 12 characters are taken, and end + 2 below skips the quote and the blank
            // after it.
            std::string text = call.substr(6, end - 6);
            std::istringstream rest(call.substr(end + 2));
            std::string at;
            std::string size;
            std::string bold;
            // A call without the bold mark leaves that string empty, since there is nothing left
            // to read.
            rest >> at >> size >> bold;
            texts.push_back(text + "@" + at + (bold == "bold" ? " bold" : "") +
                            (size == DrawRecorder::Num(UiKit::PageFont(false, true).GetSize()) ? " small" : ""));
        }
        return texts;
    }
    // The colour set before each text an item draws.
    static std::vector<std::string> TextColours(TRNPage& page, std::int16_t item)
    {
        DrawRecorder recorder;
        DGHost::DrawUserItem(State(page, item), recorder);
        std::vector<std::string> colours;
        // Holds the last colour set, which goes on applying to each text until another is set; a
        // text drawn before any colour gives an empty string.
        std::string colour;
        for (const std::string& call : recorder.calls) {
            if (call.rfind("colour ", 0) == 0)
                colour = call.substr(7);
            else if (call.rfind("text '", 0) == 0)
                colours.push_back(colour);
        }
        return colours;
    }
    static std::vector<std::string> Rows(TRNPage& page)
    {
        std::vector<std::string> rows;
        for (const DGHost::ListRow& row : State(page, kRecentList).rows) {
            // Builds one line per row, such as "31141 | Site A.dxf | today". The icon's id comes
            // first, or 0 without an icon; the loop starts at 1 because field 0 is the icon's.
            std::string line = std::to_string(row.icons.empty() ? 0 : row.icons[0].GetId());
            for (std::size_t f = 1; f < row.texts.size(); ++f)
                line += " | " + row.texts[f].ToUtf8();
            rows.push_back(line);
        }
        return rows;
    }
    // The text colours each row's name and date are drawn in ("-": the list's own).
    static std::vector<std::string> RowColours(TRNPage& page)
    {
        std::vector<std::string> rows;
        for (const DGHost::ListRow& row : State(page, kRecentList).rows) {
            std::string line;
            for (std::size_t f = 1; f <= 2; ++f) {
                // The field's own colour goes before the row's. The size check comes first because
                // a row may have fewer field colours than fields, or none.
                const std::optional<Gfx::Color> own =
                    f < row.fieldColors.size() && row.fieldColors[f] ? row.fieldColors[f] : row.textColor;
                line += (line.empty() ? "" : " ") + (own ? DrawRecorder::Hex(*own) : std::string("-"));
            }
            rows.push_back(line);
        }
        return rows;
    }
    static std::string Hex(UiKit::ThemeColor colour) { return DrawRecorder::Hex(UiKit::ThemePalette()[colour]); }
    std::string SettingsFile() const { return TestSupport::ReadAll(SettingsPath()); }
};

TEST_F(TerranelPageTest, WithoutRecentFilesTheEmptyCardStandsInForTheList)
{
    TRNPage& page = ShowPage();
    EXPECT_EQ(page.Height(), 328);
    EXPECT_EQ(State(page, kGenerate).text.ToUtf8(), "Generate Mesh from DXF\xE2\x80\xA6");
    EXPECT_EQ(State(page, kGenerate).icon.GetId(), 31102);
    EXPECT_FALSE(State(page, kGenerate).icon.IsEmpty());
    EXPECT_EQ(State(page, kAbout).text.ToUtf8(),
              "Creates an Archicad Mesh from a DXF survey and places it by the Survey Point.");
    EXPECT_FALSE(State(page, kRecentList).visible);
    EXPECT_TRUE(State(page, kRecentEmpty).visible);
    // ElementsAre takes the whole list, so a count drawn beside the title would fail here.
    EXPECT_THAT(Texts(page, kRecentTitle), ElementsAre("Recent Files@0,17 bold")) << "no number";
    EXPECT_THAT(Texts(page, kRecentEmpty),
                ElementsAre("No recent files@12,53 bold", "The DXF files you open appear here.@12,69 small"));
    EXPECT_THAT(Texts(page, kResultTitle), ElementsAre("Last Result@0,17 bold"));
    EXPECT_THAT(Texts(page, kResult), ElementsAre("No mesh made yet.@0,15 small"));
    EXPECT_THAT(TextColours(page, kResult), ElementsAre(Hex(UiKit::secondaryText)));
    EXPECT_EQ(CurrentPage(), &page);
}

TEST_F(TerranelPageTest, ListsTheRecentFilesWithTheirDatesAndMarksAMissingOne)
{
    const std::string site = Survey("Site A.dxf");
    const std::string gone = Survey("Gone.dxf", false);
    const std::string slope = Survey("Slope.dxf");
    // Set before the page opens, since the list is filled then; a later change shows after
    // Refresh().
    Settings().recent = {{site, kToday}, {gone, kYesterday}, {slope, kLastYear}};
    TRNPage& page = ShowPage();

    EXPECT_TRUE(State(page, kRecentList).visible);
    EXPECT_FALSE(State(page, kRecentEmpty).visible);
    EXPECT_EQ(State(page, kRecentList).drawLocks, 0) << "drawing is on again after the refill";
    // "missing" takes the place of the date, so kYesterday does not show for Gone.dxf.
    EXPECT_THAT(Rows(page), ElementsAre("31141 | Site A.dxf | today", "31141 | Gone.dxf | missing",
                                        "31141 | Slope.dxf | 28 Dec 2024"));
    EXPECT_THAT(RowColours(page),
                ElementsAre("- -", Hex(UiKit::secondaryText) + " " + Hex(UiKit::secondaryText), "- -"));
    EXPECT_THAT(Texts(page, kRecentTitle), Contains(::testing::StartsWith("3@")));

    // Its fields: the icon, the name shortened in the middle, the date at the right.
    const auto& fields = State(page, kRecentList).fields;
    ASSERT_EQ(fields.size(), 3u);
    const auto extent = [&](std::size_t f) {
        return std::to_string(fields[f].begin) + "-" + std::to_string(fields[f].end);
    };
    EXPECT_EQ(extent(0), "0-24");
    // The date's field is as wide as "28 Dec 2024" needs.
    const double date = UiKit::TextWidth("28 Dec 2024", DG::GetFont(DG::Font::Small, DG::Font::Plain));
    // The field must hold the date with at least 8 to spare. The name's field ends where this one
    // begins, so a wider date costs the name its room.
    EXPECT_GE(fields[2].end - fields[2].begin, date + 8);
    EXPECT_EQ(fields[2].end, 254);
    EXPECT_EQ(fields[1].end, fields[2].begin);
    EXPECT_EQ(fields[0].justification, DG::Justification::Center);
    EXPECT_EQ(fields[1].truncation, DG::Truncation::Middle);
    EXPECT_EQ(fields[2].justification, DG::Justification::Right);
    EXPECT_EQ(fields[2].truncation, DG::Truncation::End);

    // The missing row follows the appearance.
    DGHost::SetDarkMode(true);
    const std::string dark = DrawRecorder::Hex(UiKit::ThemeColorsFor(true)[UiKit::secondaryText]);
    // No Refresh() since the switch to dark: the missing row's colour must change by itself, and
    // the other rows keep the list's own.
    EXPECT_THAT(RowColours(page), ElementsAre("- -", dark + " " + dark, "- -"));
    EXPECT_THAT(TestSupport::TextFaults(Palette()), IsEmpty()) << "every date whole";
    DGHost::SetDarkMode(false);

    // A file the settings gained after the list was filled (a run of the
    // dialog) is not counted until the list shows it.
    Settings().recent.insert(Settings().recent.begin(), RecentFile{Survey("New.dxf"), kToday});
    EXPECT_THAT(Texts(page, kRecentTitle), Contains(::testing::StartsWith("3@")));
    page.Refresh();
    EXPECT_EQ(Rows(page).size(), 4u);
    EXPECT_THAT(Texts(page, kRecentTitle), Contains(::testing::StartsWith("4@")));
}

TEST_F(TerranelPageTest, AMissingFileIsTakenOffTheListAndTheFileWithAnAlert)
{
    const std::string site = Survey("Site A.dxf");
    const std::string gone = Survey("Gone.dxf", false);
    const std::string later = Survey("Later.dxf");
    Settings().recent = {{site, kToday}, {gone, kYesterday}, {later, kLastYear}};
    TRNPage& page = ShowPage();

    HostSim::TheHost().QueueAnswer("alert", "OK");
    // Row 2 is Gone.dxf, clicked on its name; further down Later.dxf is clicked on its date, so
    // both fields lead to the same check.
    ASSERT_EQ(DGHost::ClickRowField(page, kRecentList, 2, 2), "");
    ASSERT_EQ(DGHost::Alerts().size(), 1u);
    const DGHost::AlertRecord& alert = DGHost::Alerts().back();
    EXPECT_EQ(alert.kind, "information");
    EXPECT_EQ(alert.largeText, "\xE2\x80\x9CGone.dxf\xE2\x80\x9D is no longer there");
    EXPECT_EQ(alert.smallText, "It was in " + surveys.Path().string() +
                                   ". It is taken off Recent Files. If it moved, open it from its new folder with "
                                   "Generate Mesh from DXF\xE2\x80\xA6 and Open\xE2\x80\xA6.");
    EXPECT_THAT(alert.buttons, ElementsAre("OK"));
    EXPECT_THAT(Rows(page), ElementsAre("31141 | Site A.dxf | today", "31141 | Later.dxf | 28 Dec 2024"));
    EXPECT_EQ(Settings().recent.size(), 2u);
    // Gone from the saved file as well, while the entry after it is kept.
    EXPECT_EQ(SettingsFile().find("Gone.dxf"), std::string::npos);
    EXPECT_NE(SettingsFile().find("Later.dxf"), std::string::npos);
    // Row 0 means that no row is selected, so the one that moved up is not left marked.
    EXPECT_EQ(State(page, kRecentList).selectedRow, 0);
    EXPECT_THAT(Texts(page, kRecentTitle), Contains(::testing::StartsWith("2@")));

    // A file that goes after the last rebuild still shows its date until it is clicked.
    std::filesystem::remove(later);
    // Whether a file exists is found out when the list is rebuilt and again at the click, not
    // while the rows stand there.
    EXPECT_THAT(Rows(page), Contains("31141 | Later.dxf | 28 Dec 2024"));
    HostSim::TheHost().QueueAnswer("alert", "OK");
    ASSERT_EQ(DGHost::ClickRowField(page, kRecentList, 2, 3), "");
    ASSERT_EQ(DGHost::Alerts().size(), 2u);
    EXPECT_EQ(DGHost::Alerts().back().largeText, "\xE2\x80\x9CLater.dxf\xE2\x80\x9D is no longer there");
    EXPECT_THAT(Rows(page), ElementsAre("31141 | Site A.dxf | today"));
    EXPECT_THAT(TrnLog(), IsEmpty()) << "no dialog was opened";

    // A bare file name has no folder to tell.
    Settings().recent = {{"Loose.dxf", kToday}};
    page.Refresh();
    HostSim::TheHost().QueueAnswer("alert", "OK");
    ASSERT_EQ(DGHost::ClickRowField(page, kRecentList, 1, 2), "");
    EXPECT_EQ(DGHost::Alerts().back().smallText.rfind("It was in . It is taken off", 0), 0u);
    EXPECT_FALSE(State(page, kRecentList).visible);
    EXPECT_TRUE(State(page, kRecentEmpty).visible);
}

struct ResultCase {
    LastResult result;
    const char* header;
    const char* summary;
};

TEST_F(TerranelPageTest, TheLastResultCardShowsCountsSurveyPointLayerAndFile)
{
    using P = PlacementMode;
    // The counts cover the singular at 1, the plural at 2 and grouping at 12,345; the stamps cover
    // today, yesterday and a full date. The flag at the end is true in the first case alone, the
    // one that reads "Survey Point set".
    const ResultCase cases[] = {
        {{kToday, "Site A.dxf", "Terrain", 1, P::SurveyPoint, true},
         "today 11:10",
         "1 point \xC2\xB7 Survey Point set"},
        {{kYesterday, "Hang.dxf", "Mesh", 2, P::Automatic, false},
         "yesterday 09:30",
         "2 points \xC2\xB7 Survey Point kept"},
        {{kLastYear, "Big.dxf", "Terrain", 12345, P::Offset, false},
         "28 Dec 2024 14:05",
         "12,345 points \xC2\xB7 Survey Point kept"},
    };
    TRNPage& page = ShowPage();
    for (const ResultCase& c : cases) {
        Settings().lastResult = c.result;
        page.Refresh();
        EXPECT_THAT(Texts(page, kResultTitle), Contains(::testing::StartsWith(std::string(c.header) + "@")));
        // The order is the order of drawing. The texts start at x 16, which leaves the space to
        // their left for the dot checked at the end.
        EXPECT_THAT(Texts(page, kResult),
                    ElementsAre(std::string(c.summary) + "@16,12 bold", "Layer: " + c.result.layer + "@16,29 small",
                                c.result.file + "@16,45 small"));
        EXPECT_THAT(TextColours(page, kResult),
                    ElementsAre(Hex(UiKit::text), Hex(UiKit::secondaryText), Hex(UiKit::secondaryText)));
        // Looks for text faults across the palette in light and dark, then goes back to light
        // before the next case.
        for (const bool dark : {false, true}) {
            DGHost::SetDarkMode(dark);
            EXPECT_THAT(TestSupport::TextFaults(Palette()), IsEmpty()) << c.header << (dark ? ", dark" : "");
        }
        DGHost::SetDarkMode(false);
    }
    // The card still shows the last case, so the dot is green with the Survey Point kept too.
    DrawRecorder recorder;
    DGHost::DrawUserItem(State(page, kResult), recorder);
    const std::vector<std::string> dot = recorder.Starting("polygon ");
    ASSERT_EQ(dot.size(), 1u);
    EXPECT_EQ(dot[0], "polygon 4,4 4,12 " + Hex(UiKit::green) + " " + Hex(UiKit::green));
}

TEST_F(TerranelPageTest, GenerateAndARecentRowRunTheDialogOnceAndRefreshThePage)
{
    const std::string site = Survey("Site A.dxf");
    TRNPage& page = ShowPage();
    int runs = 0;
    bool secondRequestSeen = false;
    // The handler stands in for the user in each dialog that opens, and serves both runs of this
    // test: runs reaches 2 with the row click.
    RunModal([&](DG::ModalDialog& dialog) {
        ++runs;
        // A second request while the dialog is open does nothing.
        OpenDialog(site);
        secondRequestSeen = DGHost::RunningModals().size() == 1;
        // What the dialog records meanwhile is saved after it closes.
        AddRecentFile(Settings(), site, kToday);
        // Cancel ends the dialog, and the file recorded before it must be saved all the same.
        dialog.PostCloseRequest(DG::ModalResponse::Cancel);
    });
    ASSERT_EQ(DGHost::Click(page, kGenerate), "");
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(secondRequestSeen);
    EXPECT_THAT(TrnLog(), ElementsAre("TRN: dialog opened", "TRN: dialog closed"));
    EXPECT_NE(SettingsFile().find("Site A.dxf"), std::string::npos);
    EXPECT_THAT(Rows(page), ElementsAre("31141 | Site A.dxf | today")) << "the page was refreshed";
    EXPECT_THAT(DGHost::Alerts(), IsEmpty());
    EXPECT_FALSE(UiKit::InModal());

    // The file exists, so the row opens the dialog with its path instead of the alert for a
    // missing one.
    ASSERT_EQ(DGHost::ClickRowField(page, kRecentList, 1, 2), "");
    EXPECT_EQ(runs, 2);
    EXPECT_THAT(TrnLog(), ElementsAre("TRN: dialog opened", "TRN: dialog closed", "TRN: dialog opened with " + site,
                                      "TRN: dialog closed"));
    EXPECT_EQ(State(page, kRecentList).selectedRow, 0);
}

TEST_F(TerranelPageTest, OpenShowsTheTabWhileTheStandaloneAddOnIsActiveAndTheDialogOtherwise)
{
    UiKit::Module& module = TerranelModuleInstance();
    EXPECT_EQ(&Shell::ModuleAt(0), &module);
    EXPECT_EQ(module.IconId(), 31100);
    // Starts as None so that the check below proves StandaloneIndex filled it in and did not just
    // return true.
    UiKit::LegacyKind index = UiKit::LegacyKind::None;
    EXPECT_TRUE(module.StandaloneIndex(index));
    EXPECT_EQ(index, UiKit::LegacyKind::Terranel);

    int runs = 0;
    RunModal([&](DG::ModalDialog& dialog) {
        ++runs;
        dialog.PostCloseRequest(DG::ModalResponse::Cancel);
    });
    // With the standalone add-on active, Open() leads to the tab, where a Legacy page stands, and
    // no dialog runs or is logged.
    Updates::SetLegacyToolForTesting(Updates::LegacyKind::Terranel, TestSupport::MakeLegacyFacts(true, false));
    module.Open();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(IsVisible());
    EXPECT_EQ(Palette().CurrentTab(), 1);
    EXPECT_EQ(Palette().KindAt(1), Shell::PageKind::Legacy);
    EXPECT_EQ(CurrentPage(), nullptr) << "the Legacy page stands in for Terranel's";
    EXPECT_THAT(TrnLog(), IsEmpty());

    // Empty facts mean the add-on is no longer active; the same Open() now runs the dialog.
    Updates::SetLegacyToolForTesting(Updates::LegacyKind::Terranel, {});
    module.Open();
    EXPECT_EQ(runs, 1);
    // Two calls of Open() but one pair of lines: the first, with the standalone add-on active,
    // logged nothing.
    EXPECT_THAT(TrnLog(), ElementsAre("TRN: dialog opened", "TRN: dialog closed"));
}

} // namespace
} // namespace TRN
