// Brevane's page in the stand-in host: what the status card and the message
// line say and which buttons are on in each state, the column choice and its
// memory per project, the Sync button with its project check, one command at
// a time, Generate and Re-sync with dialogs that close cancelled, the hub's
// project and reservation events, the sections, Show and Guide, and the pause
// while the former standalone add-on is loaded.
#include "tests/brevane-page/BrevanePageFixture.hpp"
#include "tests/support/TextFaults.hpp"

#include "home/LegacyPage.hpp"
#include "platform/ShellOpen.hpp"
#include "shell/kit/MakerLinks.hpp"
#include "shell/kit/ModalScope.hpp"
#include "tests/support/LegacyFacts.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace BRV {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The numbers by which DGHost finds the page's items, so they have to equal the page's own. The
// gaps are items these tests do not address.
enum Item : std::int16_t {
    kProjectBar = 1,
    kCard = 2,
    kWorkbookPopUp = 5,
    kColumnPopUp = 8,
    kSync = 9,
    kMessage = 10,
    kDocumentationBar = 11,
    kTemplatePopUp = 14,
    kFolderPopUp = 17,
    kGenerate = 18,
    kResync = 19,
    kResult = 20,
    kShow = 21,
    kGuide = 22,
};

// UTF-8 for a middle dot with a space on each side; it joins two facts on one card line.
constexpr const char* kDot = " \xC2\xB7 ";

// One row of the state table. setUp starts from a saved project P-100 without a name, a workbook
// or Teamwork, and changes only what sets its state apart; the other fields are what the page must
// show after the reload.
struct StateCase {
    const char* name;
    std::function<void(BrevanePageFixture&)> setUp;
    std::vector<std::string> card; // line1, line2, line3
    CardTone tone;
    // Empty when the wording is the workbook reader's own; the test then compares with the
    // glance's message instead.
    std::string message;
    MessageType type;
    bool sync;
    bool documents; // Generate… and Re-sync…
};

// The case builders are static members because the helpers their lambdas call are protected in the
// fixture.
class BrevanePageTest : public BrevanePageFixture {
protected:
    static std::vector<StateCase> WorkbookStateCases(const std::string& missing, const std::string& online,
                                                     const std::string& broken);
    static std::vector<StateCase> TeamworkStateCases();
    static std::vector<StateCase> StateCases(const std::string& missing, const std::string& online,
                                             const std::string& broken);
};

// The page's states: the card's lines and tone, the message line and the
// buttons each one shows. `missing`, `online` and `broken` are workbook paths
// that are gone, online only, and not a workbook.
std::vector<StateCase> BrevanePageTest::WorkbookStateCases(const std::string& missing, const std::string& online,
                                                           const std::string& broken)
{
    // The returned function holds its own copy of the path, so it does not depend on the
    // argument's lifetime once it sits in the table.
    const auto linked = [](const std::string& path) { return [path](BrevanePageFixture&) { LinkWorkbook(path); }; };
    return {
        {"no project",
         [](BrevanePageFixture&) {
             // A readable workbook is linked on purpose: the closed project has to win over it.
             LinkWorkbook(Workbook());
             ToolState().projectOpen = false;
         },
         {"No project open", "Open a project to sync", "its Project Info"},
         CardTone::None,
         "Open a project to sync its Project Info.",
         MessageType::Information,
         false,
         false},
        {"no workbook",
         [](BrevanePageFixture&) {},
         {"No workbook linked", "Choose the Excel file with", "one column per project"},
         CardTone::None,
         "Choose the workbook. Each project's column is found by its Project Number.",
         MessageType::Information,
         false,
         false},
        {"untitled project",
         [](BrevanePageFixture&) {
             // With neither a number nor a file there is nothing to recognise the project by. Sync
             // is off until a column is chosen, yet the document buttons stay on.
             LinkWorkbook(Workbook());
             SetNumber("");
             Project().filePath.clear();
         },
         {"Untitled project", "No Project Number", "Choose its column below"},
         CardTone::None,
         "Choose its column. After the sync, its Project Number links it.",
         MessageType::Information,
         false,
         true},
        {"workbook missing",
         linked(missing),
         {"Untitled project", "Project No. P-100", "Workbook not found"},
         CardTone::Warning,
         "Gone.xlsx isn't where it was. Choose it again above.",
         MessageType::Error,
         false,
         false},
        {"online only",
         linked(online),
         {"Untitled project", "Project No. P-100", "Workbook not downloaded"},
         CardTone::Warning,
         "Cloud.xlsx is online only. Download it, then choose it again above.",
         MessageType::Warning,
         false,
         false},
        {"not a workbook",
         linked(broken),
         {"Untitled project", "Project No. P-100", "Workbook can't be read"},
         CardTone::Warning,
         "",
         MessageType::Error,
         false,
         false},
        {"no matching column",
         [](BrevanePageFixture&) {
             // The workbook can be read but no column carries P-999, so the card names the number
             // and Sync waits for a choice.
             LinkWorkbook(Workbook());
             SetNumber("P-999");
         },
         {"Untitled project", std::string("No. P-999") + kDot + "not in the workbook", "Choose its column below"},
         CardTone::None,
         "Choose its column. After the sync, its Project Number links it.",
         MessageType::Information,
         false,
         true},
        {"matching column",
         [](BrevanePageFixture&) {
             // The one state in the table that allows Sync: a readable workbook, exactly one
             // column for P-100 and no Teamwork in the way.
             LinkWorkbook(Workbook());
             SetName("North Hall");
         },
         {"North Hall", "Project No. P-100", "Not synced yet"},
         CardTone::None,
         "Sync writes 6 rows into Project Info. It can't be undone.",
         MessageType::Information,
         true,
         true},
        {"two candidate columns",
         [](BrevanePageFixture&) {
             // South and South B both carry P-200. The page must not take the first of them, so it
             // asks just as it does when nothing matches.
             LinkWorkbook(Workbook());
             SetNumber("P-200");
         },
         {"Untitled project", "Project No. P-200", "Choose its column below"},
         CardTone::None,
         "Choose its column. After the sync, its Project Number links it.",
         MessageType::Information,
         false,
         true},
    };
}

// The Teamwork states of a project whose column is found.
std::vector<StateCase> BrevanePageTest::TeamworkStateCases()
{
    return {
        {"reserved by another user",
         [](BrevanePageFixture&) {
             // The column of P-100 is found, so only the reservation holds Sync back. Generate and
             // Re-sync stay on, here and in the rows below.
             LinkWorkbook(Workbook());
             ReservedByAna();
         },
         {"Untitled project", "Project No. P-100", "Not synced yet"},
         CardTone::None,
         "Project Info is reserved by Ana. Sync works once you reserve it.",
         MessageType::Warning,
         false,
         true},
        {"reserved by a user of a long name",
         [](BrevanePageFixture&) {
             LinkWorkbook(Workbook());
             ReservedByAna();
             // Replaces the name ReservedByAna has just set, so it has to come second. The long
             // name strains the message line, which the loop checks for faults in the drawn text.
             Project().teamwork.users[2] = "Maximiliane Osterhagen-Beaumont";
         },
         {"Untitled project", "Project No. P-100", "Not synced yet"},
         CardTone::None,
         "Project Info is reserved by Maximiliane Osterhagen-Beaumont. Sync works once you reserve it.",
         MessageType::Warning,
         false,
         true},
        {"reserved by an unnamed user",
         [](BrevanePageFixture&) {
             LinkWorkbook(Workbook());
             ReservedByAna(false);
         },
         {"Untitled project", "Project No. P-100", "Not synced yet"},
         CardTone::None,
         "Project Info is reserved by another team member. Sync works once you reserve it.",
         MessageType::Warning,
         false,
         true},
        {"not reserved",
         [](BrevanePageFixture&) {
             LinkWorkbook(Workbook());
             ReservedByAna();
             // Still a shared project, but nobody holds Project Info now; this has its own
             // wording, with no name in it.
             Project().teamwork.status = APILockableStatus_Free;
             Project().teamwork.holders.clear();
         },
         {"Untitled project", "Project No. P-100", "Not synced yet"},
         CardTone::None,
         "Project Info isn't reserved for you. Reserve it in Teamwork, then sync.",
         MessageType::Warning,
         false,
         true},
        {"server down",
         [](BrevanePageFixture&) {
             LinkWorkbook(Workbook());
             ReservedByAna();
             // The holder is still Ana here, so the row also shows that a missing server outranks
             // the reservation in the message.
             Project().teamwork.status = APILockableStatus_NotExist;
         },
         {"Untitled project", "Project No. P-100", "Not synced yet"},
         CardTone::None,
         "The Teamwork server isn't available, so Sync is off.",
         MessageType::Warning,
         false,
         true},
    };
}

// The page's states, the workbook's first and Teamwork's after.
std::vector<StateCase> BrevanePageTest::StateCases(const std::string& missing, const std::string& online,
                                                   const std::string& broken)
{
    std::vector<StateCase> cases = WorkbookStateCases(missing, online, broken);
    const std::vector<StateCase> teamwork = TeamworkStateCases();
    cases.insert(cases.end(), teamwork.begin(), teamwork.end());
    return cases;
}

TEST_F(BrevanePageTest, EachStateSaysWhatItIsAndSwitchesTheButtons)
{
    // Gone.xlsx is never written, and that is what makes it missing.
    const std::string missing = (scratch_ / "Gone.xlsx").string();
    const std::string online = (scratch_ / "Cloud.xlsx").string();
    const std::string broken = (scratch_ / "Broken.xlsx").string();
    const std::vector<StateCase> cases = StateCases(missing, online, broken);
    {
        std::ofstream(online) << "x";
        // The stream above is a temporary, closed at the end of its statement, so the file is
        // complete on disk when its attributes are set.
        ASSERT_TRUE(Platform::SetStandInFileAttributes(online, 0x401000));
        std::ofstream(broken) << "not a zip";
    }
    // One page serves all the cases, so a row also fails when the page carries something over from
    // the row before.
    BRVPage& page = ShowPage();
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BRVSettings keep = BRVSettings::Instance();
        // Whatever a row may have changed goes back to its start value before setUp runs: P-100,
        // no name, a saved file, no Teamwork, no workbook. The other order would wipe out the
        // state under test.
        ToolState() = BRVToolState{};
        SetNumber("P-100");
        SetName("");
        Project().filePath = "/projects/North Hall.pln";
        Project().teamwork = HostSim::ProjectTeamwork{};
        BRVSettings::Instance() = BRVSettings{};
        c.setUp(*this);
        // The setters bypass the page, so it has to read the project, the settings and the
        // workbook again before anything is checked.
        page.Reload();
        const StatusCardContent card = page.StatusCard();
        EXPECT_EQ((std::vector<std::string>{card.line1, card.line2, card.line3}), c.card);
        EXPECT_EQ(card.tone, c.tone);
        std::string text;
        EXPECT_EQ(page.MessageLine(text), c.type);
        if (!c.message.empty()) {
            EXPECT_EQ(text, c.message);
        } else { // the reader's own reason
            EXPECT_EQ(text, page.Glance().message);
            EXPECT_THAT(text, Not(IsEmpty()));
        }
        EXPECT_EQ(Enabled(page, kSync), c.sync);
        EXPECT_EQ(Enabled(page, kGenerate), c.documents);
        EXPECT_EQ(Enabled(page, kResync), c.documents);
        // the choosers stay usable in every state
        EXPECT_TRUE(Enabled(page, kWorkbookPopUp));
        EXPECT_TRUE(Enabled(page, kFolderPopUp));
        // what is painted is what the texts say, whole, in the light and the dark
        EXPECT_THAT(DrawnTexts(page, kCard), Contains(c.card[0]));
        for (const bool dark : {false, true}) {
            DGHost::SetDarkMode(dark);
            EXPECT_THAT(TestSupport::TextFaults(Palette()), IsEmpty()) << (dark ? "dark" : "light");
        }
        // The mode belongs to the host and not to the page, so it is put back for the next row to
        // start in the light.
        DGHost::SetDarkMode(false);
        BRVSettings::Instance() = keep;
    }

    // A command running: every button and pop-up is off, and a reload waits.
    LinkWorkbook(Workbook());
    ToolState() = BRVToolState{};
    Project().teamwork = HostSim::ProjectTeamwork{};
    page.Reload();
    // Sync must be on beforehand, or finding it off below would say nothing about busy.
    ASSERT_TRUE(Enabled(page, kSync));
    ToolState().busy = true;
    page.UpdateEnabling();
    for (std::int16_t item :
         {kSync, kGenerate, kResync, kShow, kWorkbookPopUp, kColumnPopUp, kTemplatePopUp, kFolderPopUp, kGuide})
        EXPECT_FALSE(Enabled(page, item)) << item;
    // P-300 is East's number: had the reload gone ahead, the choice would have moved from 0 to 3.
    SetNumber("P-300");
    page.Reload();
    EXPECT_EQ(page.ChosenColumn(), 0); // still North: nothing was read
}

// With empty settings every chooser shows a placeholder; then a single click on the card links a
// workbook, and the page finds the column of P-100 by itself.
TEST_F(BrevanePageTest, AFreshInstallShowsEmptyChoicesAndBothSections)
{
    BRVPage& page = ShowPage();
    // 490 as designed, and a line more for the empty documentation card,
    // whose "Generate… fills the templates" takes two lines beside Show.
    EXPECT_EQ(page.Height(), 490 + 12);
    EXPECT_THAT(Entries(page, kWorkbookPopUp), ElementsAre("No workbook", "-", "Choose Workbook\xE2\x80\xA6"));
    EXPECT_THAT(Entries(page, kFolderPopUp), ElementsAre("No folder", "-", "Choose Folder\xE2\x80\xA6"));
    EXPECT_THAT(Entries(page, kTemplatePopUp), ElementsAre("No template", "-", "Choose Templates\xE2\x80\xA6"));
    // Without a workbook there are no columns to list, so a lone dash takes their place.
    EXPECT_THAT(Entries(page, kColumnPopUp), ElementsAre("\xE2\x80\x94"));
    EXPECT_EQ(ItemOf(page, kGenerate).text.ToUtf8(), "Generate\xE2\x80\xA6");
    EXPECT_EQ(ItemOf(page, kResync).text.ToUtf8(), "Re-sync\xE2\x80\xA6");
    EXPECT_FALSE(Enabled(page, kShow));
    const DocumentationCardContent docs = page.DocumentationCard();
    EXPECT_TRUE(docs.placeholder);
    EXPECT_EQ(docs.line1, "No documents yet");
    EXPECT_EQ(docs.line2, "Generate\xE2\x80\xA6 fills the templates");
    EXPECT_THAT(BrvLog(), Contains(::testing::StartsWith("BRV: layout offset ")));

    // The card opens the workbook chooser while no workbook is linked.
    Answer("file", Workbook());
    // The answer is queued first because the chooser opens and closes within this click.
    DGHost::MouseDown(page, kCard, {20, 20});
    EXPECT_EQ(BRVSettings::Instance().workbooks, std::vector<std::string>{Workbook()});
    EXPECT_EQ(DGHost::FileDialogs().back().title, "Choose the Project Info Workbook");
    EXPECT_EQ(page.ChosenColumn(), 0);
    EXPECT_THAT(Entries(page, kWorkbookPopUp), ElementsAre("page.xlsx", "-", "Choose Workbook\xE2\x80\xA6"));
    EXPECT_THAT(Entries(page, kColumnPopUp), ElementsAre("North", "South", "South B", "East"));
    // Pop-up entries count from 1 and columns from 0, so entry 1 is column 0; entryIcons counts
    // from 0 again.
    EXPECT_EQ(ItemOf(page, kColumnPopUp).selectedEntry, 1);
    EXPECT_EQ(ItemOf(page, kColumnPopUp).entryIcons[0].GetId(), 29122); // the project's own column
    // With a workbook linked the card only reads it again.
    const std::size_t dialogs = DGHost::FileDialogs().size();
    DGHost::MouseDown(page, kCard, {20, 20});
    // An unchanged count of dialogs proves that the second click opened no chooser.
    EXPECT_EQ(DGHost::FileDialogs().size(), dialogs);
}

// Follows a choice through three lifetimes: made by hand against a match, stored for a number the
// workbook lacks, and held for an ambiguous number only until the next project opens.
TEST_F(BrevanePageTest, TheColumnChoiceIsKeptPerProject)
{
    LinkWorkbook(Workbook());
    BRVPage& page = ShowPage();
    ASSERT_EQ(page.ChosenColumn(), 0);

    // Another project's column: kept by hand for this project, and the page warns.
    DGHost::ChooseEntry(page, kColumnPopUp, 4); // East
    // While one column matches, the list holds just the four columns, so entry 4 is column 3.
    EXPECT_EQ(page.ChosenColumn(), 3);
    EXPECT_EQ(Message(page), "This project is in the North column. Sync asks first.");
    EXPECT_EQ(page.StatusCard().line3, "Not this project's column");
    page.Reload();
    EXPECT_EQ(page.ChosenColumn(), 3);
    // Its own column again: nothing to remember.
    DGHost::ChooseEntry(page, kColumnPopUp, 1);
    // -1 means no choice by hand; the column then comes from the match on the Project Number
    // again.
    EXPECT_EQ(ToolState().manualColumn, -1);

    // A project the workbook does not know: the choice goes into its settings
    // entry and survives a restart.
    SetNumber("P-999");
    page.Reload();
    ASSERT_EQ(page.ChosenColumn(), -1);
    EXPECT_THAT(Entries(page, kColumnPopUp),
                ElementsAre("Choose a column\xE2\x80\xA6", "-", "North", "South", "South B", "East"));
    DGHost::ChooseEntry(page, kColumnPopUp, 2); // the separator: nothing
    EXPECT_EQ(page.ChosenColumn(), -1);
    // The prompt and the separator push the columns down by two: entry 6 is the fourth column,
    // index 3.
    DGHost::ChooseEntry(page, kColumnPopUp, 6);
    EXPECT_EQ(page.ChosenColumn(), 3);
    BRVSettings again;
    // Loading into a fresh record proves that the choice was written out and is not merely held in
    // memory.
    ASSERT_TRUE(BRVSettings::Load(again));
    ASSERT_NE(again.FindProject("number:P-999"), nullptr);
    EXPECT_EQ(again.FindProject("number:P-999")->column, "East");
    // Acts out a restart: with the tool state blank and the settings taken from storage, it is the
    // stored column name that has to bring East back.
    ToolState() = BRVToolState{};
    BRVSettings::Instance() = again;
    page.Reload();
    EXPECT_EQ(page.ChosenColumn(), 3);

    // Two columns that could both be the project's: none is taken on a guess;
    // the one chosen is kept while the project stays.
    SetNumber("P-200");
    page.Reload();
    EXPECT_EQ(page.ChosenColumn(), -1);
    EXPECT_FALSE(Enabled(page, kSync));
    // The prompt and the separator are there again, as no single column matches: entry 5 is index
    // 2.
    DGHost::ChooseEntry(page, kColumnPopUp, 5); // South B
    EXPECT_EQ(page.ChosenColumn(), 2);
    EXPECT_TRUE(Enabled(page, kSync));
    page.Reload();
    EXPECT_EQ(page.ChosenColumn(), 2);
    // Another project drops it.
    HostSim::TheHost().notifications.SendProjectEvent(APINotify_Open, 0);
    // The number is still P-200, so it is the Open event alone that drops the choice.
    EXPECT_EQ(page.ChosenColumn(), -1);
}

// After a sync the card and the message line take more lines; docked at the
// palette's docked size the page keeps every item of its open sections in
// sight, closing the other section when both do not fit, floating it shows
// both; every text whole and readable.
TEST_F(BrevanePageTest, TheSyncedPageShowsEverythingDockedAndFloating)
{
    LinkWorkbook(Workbook());
    SetName("North Hall");
    BRVPage& page = ShowPage();
    // The first sync asks before it creates what the custom rows need, and the answer has to be
    // waiting when the click comes.
    Answer("alert", "Create");
    DGHost::Click(page, kSync);
    // The taller layout belongs to a finished sync, so measuring without one would prove nothing.
    ASSERT_TRUE(ToolState().lastSync.done);
    // Checks that no item lies out of sight and that the texts have no faults in either mode, then
    // leaves the host in light mode for the next call.
    const auto whole = [this](const char* where) {
        EXPECT_THAT(TestSupport::ItemsOutOfSight(Palette()), IsEmpty()) << where;
        for (const bool dark : {false, true}) {
            DGHost::SetDarkMode(dark);
            EXPECT_THAT(TestSupport::TextFaults(Palette()), IsEmpty()) << where << (dark ? ", dark" : ", light");
        }
        DGHost::SetDarkMode(false);
    };
    whole("floating");
    EXPECT_TRUE(ItemOf(page, kResult).visible);

    // Both sections open do not fit into 500, so docking has to close one of them. Sync being
    // visible below shows that Project Info is the one kept.
    DGHost::SetDocked(Palette(), true, 340, 500);
    whole("docked");
    EXPECT_TRUE(ItemOf(page, kSync).visible);
    // Opening Documentation by its bar has to close Project Info in turn; the result item and the
    // height limit below confirm both halves.
    DGHost::MouseDown(page, kDocumentationBar, {20, 10});
    whole("docked, Documentation opened");
    EXPECT_TRUE(ItemOf(page, kResult).visible);
    EXPECT_LE(page.Height(), 500);
}

// Runs a real sync of the North column and then sets the counts by hand, since a single run can't
// produce each outcome the message line has words for.
TEST_F(BrevanePageTest, SyncWritesTheColumnAndTheCardAndMessageShowTheResult)
{
    LinkWorkbook(Workbook());
    BRVPage& page = ShowPage();
    Answer("alert", "Create"); // the custom rows' group and fields
    DGHost::Click(page, kSync);
    EXPECT_THAT(Report(), HasSubstr("Project Info sync"));
    EXPECT_EQ(StandardField("Project Name").value, "North Hall");
    const std::vector<std::string> log = BrvLog();
    ASSERT_THAT(log, Contains(::testing::StartsWith("BRV: Sync done: ")));
    const BRVToolState& state = ToolState();
    EXPECT_TRUE(state.lastSync.done);
    EXPECT_EQ(state.lastSyncKey, "number:P-100");
    const StatusCardContent card = page.StatusCard();
    // The expected count follows the card's ranking, errors before rows to check before updates,
    // and takes the first that applies, so the test holds whichever outcome the run had.
    const std::string count = state.lastSync.counts.errors > 0 ? std::to_string(state.lastSync.counts.errors) + " error"
                              : state.lastSync.counts.toCheck > 0
                                  ? std::to_string(state.lastSync.counts.toCheck) + " to check"
                                  : std::to_string(state.lastSync.counts.updated) + " updated";
    // "Today" and 14:05 follow from the fixed clock and the UTC time zone of the fixture.
    EXPECT_THAT(card.line3, ::testing::StartsWith(std::string("Synced today 14:05") + kDot + count));
    EXPECT_FALSE(BRVSettings::Instance().FindProject("number:P-100") == nullptr);
    EXPECT_FALSE(ToolState().busy);

    // The message line follows this run's counts.
    std::string text;
    // MessageLine reads the tool state at each call, so these changes need no reload between them.
    ToolState().lastSync.counts.toCheck = 0;
    ToolState().lastSync.counts.errors = 0;
    ToolState().lastSync.counts.updated = 12;
    ToolState().lastSync.counts.unchanged = 30;
    EXPECT_EQ(page.MessageLine(text), MessageType::Success);
    EXPECT_EQ(text, "12 fields updated, 30 unchanged. Details in the Session Report.");
    // With -1 the line leaves the unchanged fields out and says "written" instead of "updated".
    ToolState().lastSync.counts.unchanged = -1;
    page.MessageLine(text);
    EXPECT_EQ(text, "12 fields written. Details in the Session Report.");
    // A row to check turns the success into a warning, and the count of 1 takes the singular
    // "row".
    ToolState().lastSync.counts.toCheck = 1;
    EXPECT_EQ(page.MessageLine(text), MessageType::Warning);
    EXPECT_EQ(text, "12 fields updated, 1 row to check. See the Session Report.");
    // toCheck is still 1 here, so this also shows that failures outrank rows to check.
    ToolState().lastSync.counts.errors = 2;
    EXPECT_EQ(page.MessageLine(text), MessageType::Error);
    EXPECT_EQ(text, "2 changes failed. See the Session Report.");
    // After a restart the card keeps the stored sync and the line offers it again.
    ToolState() = BRVToolState{};
    // Clearing the tool state leaves the stored project entry: the card takes its sync time from
    // the settings, while the message line has lost its result and offers the sync again.
    EXPECT_EQ(page.MessageLine(text), MessageType::Information);
    EXPECT_EQ(text, "Sync writes 6 rows into Project Info. It can't be undone.");
    EXPECT_THAT(page.StatusCard().line3, ::testing::StartsWith("Synced today 14:05"));
}

// Takes the alert's three buttons in turn. Project Name is empty beforehand, so its value tells
// after each answer whether anything was written.
TEST_F(BrevanePageTest, SyncOfAnotherProjectsColumnAsksFirst)
{
    LinkWorkbook(Workbook());
    BRVPage& page = ShowPage();
    DGHost::ChooseEntry(page, kColumnPopUp, 2); // South, while North is this project's

    // An alert can be answered by a button's place, counted from 1, or by its text, as with
    // "Create" below.
    Answer("alert", "1");
    DGHost::Click(page, kSync);
    ASSERT_FALSE(DGHost::Alerts().empty());
    const DGHost::AlertRecord& alert = DGHost::Alerts().back();
    EXPECT_EQ(alert.largeText, "Sync another project into this one?");
    EXPECT_EQ(alert.smallText,
              "The open Archicad project has the Project Number \"P-100\" of the Excel column \"North\", but you "
              "chose \"South\".\n\nSync Anyway replaces this project's Project Info with the values of \"South\". "
              "Project Info changes can't be undone.");
    EXPECT_THAT(alert.buttons, ElementsAre("Use the Matching Column", "Cancel", "Sync Anyway"));
    EXPECT_EQ(page.ChosenColumn(), 0);
    EXPECT_THAT(BrvLog(), Contains("BRV: Sync: switched to the matching column"));
    // The first button only switches the column: nothing is written until Sync is pressed again.
    EXPECT_EQ(StandardField("Project Name").value, "");

    // The first answer moved the choice back to North, so South has to be chosen again. Cancel, by
    // contrast, leaves South chosen, which is why the third run clicks Sync without choosing.
    DGHost::ChooseEntry(page, kColumnPopUp, 2);
    Answer("alert", "2");
    DGHost::Click(page, kSync);
    EXPECT_THAT(Report(), HasSubstr("Project Info sync cancelled: the open project is \"North\" in the Excel, not "
                                    "\"South\". Nothing was changed."));
    EXPECT_THAT(BrvLog(), Contains("BRV: Sync cancelled at the project check"));
    EXPECT_EQ(StandardField("Project Name").value, "");

    // Two alerts follow each other in this run, the project check and then the creation of the
    // fields, and the answers are used in the order they were queued.
    Answer("alert", "3");
    Answer("alert", "Create");
    DGHost::Click(page, kSync);
    EXPECT_THAT(BrvLog(), Contains("BRV: Sync Anyway into another project's column"));
    EXPECT_THAT(Report(), HasSubstr("Project check: the open project is \"North\" in the Excel; Sync Anyway was "
                                    "chosen for \"South\"."));
    // "South Hall" and not "North Hall": the values came from the chosen column and not from the
    // matching one.
    EXPECT_EQ(StandardField("Project Name").value, "South Hall");
}

// busy is set by hand with no command behind it. Each way into a command must then return without
// an alert, a report or a sync line in the log.
TEST_F(BrevanePageTest, OneCommandAtATime)
{
    LinkWorkbook(Workbook());
    BRVPage& page = ShowPage();
    ToolState().busy = true;
    // The host still delivers clicks while an engine runs: they do nothing.
    DGHost::Click(page, kSync);
    // Called directly, the flows get past the buttons, so this holds only if the flows themselves
    // look at busy.
    page.SyncFlow();
    page.GenerateFlow();
    DGHost::MouseDown(page, kCard, {20, 20});
    EXPECT_THAT(BrvLog(), Not(Contains(::testing::StartsWith("BRV: Sync"))));
    EXPECT_TRUE(DGHost::Alerts().empty());
    EXPECT_EQ(Report(), "");
    ToolState().busy = false;
    // The section bars still fold while a command runs.
    ToolState().busy = true;
    DGHost::MouseDown(page, kProjectBar, {20, 10});
    // 502 with both sections open, less the 240 that Project Info takes up.
    EXPECT_EQ(page.Height(), 250 + 12);
    ToolState().busy = false;
}

// No answer is queued for the loop, so each dialog closes cancelled; afterwards the page has to be
// as ready for a command as it was before.
TEST_F(BrevanePageTest, GenerateAndResyncCancelledLeaveEverythingAsItWas)
{
    LinkWorkbook(Workbook());
    BRVPage& page = ShowPage();
    for (std::int16_t button : {kGenerate, kResync}) {
        SCOPED_TRACE(button);
        DGHost::Click(page, button);
        EXPECT_THAT(BrvLog(), Not(Contains(HasSubstr("nothing was done"))));
        EXPECT_THAT(BrvLog(), Not(Contains(HasSubstr("done: "))));
        // A busy flag left behind would block later commands, the next turn of this loop included.
        EXPECT_FALSE(ToolState().busy);
        EXPECT_FALSE(ToolState().lastDocuments.present);
        EXPECT_TRUE(page.DocumentationCard().placeholder);
        EXPECT_TRUE(Enabled(page, button));
        // The depth is back at 0 only if the cancelled path, too, leaves each modal scope it
        // entered.
        EXPECT_EQ(UiKit::ModalDepth, 0);
    }
    // A workbook that can't be read stops before the dialog, with the reader's reason.
    const std::string broken = (scratch_ / "Broken.xlsx").string();
    std::ofstream(broken) << "not a zip";
    // The glance still reads the old workbook's memo: only the flow reads the file.
    BRVSettings::Instance().workbooks = {broken};
    Answer("alert", "OK");
    page.GenerateFlow();
    ASSERT_FALSE(DGHost::Alerts().empty());
    EXPECT_EQ(DGHost::Alerts().back().largeText, "The workbook can't be read.");
    EXPECT_THAT(DGHost::Alerts().back().smallText, Not(IsEmpty()));
    EXPECT_THAT(DGHost::Alerts().back().buttons, ElementsAre("OK"));
}

// The page is not reloaded by hand anywhere in this test. Each change is made in the host's
// project first and then announced by an event, and the event has to make the page read.
TEST_F(BrevanePageTest, ThePageFollowsProjectSwitchesAndReservationsWithoutAClick)
{
    LinkWorkbook(Workbook());
    BRVPage& page = ShowPage();
    ASSERT_EQ(page.ChosenColumn(), 0);
    HostSim::Notifications& host = HostSim::TheHost().notifications;

    // Another project opens: its column is found.
    host.SendProjectEvent(APINotify_Close, 0);
    EXPECT_FALSE(ToolState().projectOpen);
    EXPECT_EQ(page.Identity().key, "");
    EXPECT_EQ(page.StatusCard().line1, "No project open");
    EXPECT_FALSE(Enabled(page, kSync));
    // Set between Close and Open because Open is the moment at which the page reads the number.
    SetNumber("P-300");
    host.SendProjectEvent(APINotify_Open, 0);
    EXPECT_TRUE(ToolState().projectOpen);
    EXPECT_EQ(page.ChosenColumn(), 3);
    EXPECT_EQ(page.StatusCard().line2, "Project No. P-300");

    // Changes received from the Teamwork server are read again.
    SetName("East Hall");
    host.SendProjectEvent(APINotify_ReceiveChanges, 0);
    EXPECT_EQ(page.StatusCard().line1, "East Hall");

    // Another team member reserves Project Info, then releases it.
    ReservedByAna();
    // ReservedByAna changed only the project's record; the page learns of it from this event,
    // which names the reserved object.
    host.SendReservationChange(HostSim::ProjectInfoLockableGuid(), 2);
    EXPECT_EQ(Message(page), "Project Info is reserved by Ana. Sync works once you reserve it.");
    EXPECT_FALSE(Enabled(page, kSync));
    // From here on Sync would be allowed. That it stays off after the other object's event shows
    // that the page goes by the object's id and did not read the reservation again.
    Project().teamwork.status = APILockableStatus_Editable;
    Project().teamwork.holders = {Project().teamwork.me};
    // another object's reservation changes nothing
    host.SendReservationChange(GS::Guid::FromString("11111111-2222-3333-4444-555555555555").value(), 2);
    EXPECT_FALSE(Enabled(page, kSync));
    host.SendReservationChange(HostSim::ProjectInfoLockableGuid(), 1);
    EXPECT_TRUE(Enabled(page, kSync));

    // While the tab is hidden an Open only updates the tool state; the page
    // reads everything when it is shown again.
    Palette().ShowToolPage(Core::Overmont);
    // 2 differs from the -1 that stands for no choice, so the reset by the Open event can be seen.
    ToolState().manualColumn = 2;
    SetNumber("P-100");
    host.SendProjectEvent(APINotify_Open, 0);
    EXPECT_EQ(ToolState().manualColumn, -1);
    // P-100 would give column 0. The 3 still belongs to P-300, which shows that the hidden page
    // read nothing.
    EXPECT_EQ(page.ChosenColumn(), 3);
    host.SendProjectEvent(APINotify_Close, 0);
    EXPECT_EQ(page.Identity().key, ""); // cleared on the hidden page too
    host.SendProjectEvent(APINotify_Open, 0);
    Palette().ShowToolPage(Core::Brevane);
    // Showing the tab makes up for the reading missed while it was hidden: P-100 leads to column
    // 0.
    EXPECT_EQ(page.ChosenColumn(), 0);
}

// The heights add up from the sections: 502 with both open, 262 without Project Info (240 less),
// 82 with both folded (another 180 less) and 322 with Project Info alone.
TEST_F(BrevanePageTest, SectionsFoldAndTheirStateIsSaved)
{
    LinkWorkbook(Workbook());
    BRVPage& page = ShowPage();
    // A copy, because folding moves the item and the old position is needed for the comparison.
    const DG::Rect before = ItemOf(page, kDocumentationBar).rect;
    DGHost::MouseDown(page, kProjectBar, {20, 10});
    EXPECT_EQ(page.Height(), 250 + 12);
    EXPECT_EQ(ItemOf(page, kDocumentationBar).rect.top, before.top - 240);
    EXPECT_FALSE(ItemOf(page, kCard).visible);
    DGHost::MouseDown(page, kDocumentationBar, {20, 10});
    EXPECT_EQ(page.Height(), 82);
    EXPECT_FALSE(ItemOf(page, kResult).visible);
    BRVSettings again;
    // Read back from storage right after the two clicks, so folding a section has to save its
    // state by itself.
    ASSERT_TRUE(BRVSettings::Load(again));
    EXPECT_FALSE(again.projectInfoOpen);
    EXPECT_FALSE(again.documentationOpen);
    // The closed Project Info bar names the column.
    EXPECT_THAT(DrawnTexts(page, kProjectBar), ElementsAre("North", "Project Info"));
    DGHost::MouseDown(page, kProjectBar, {20, 10});
    EXPECT_EQ(page.Height(), 322);
    EXPECT_TRUE(ItemOf(page, kCard).visible);
}

TEST_F(BrevanePageTest, ShowRevealsTheLastRunAndGuideOpensTheGuide)
{
    LinkWorkbook(Workbook());
    const std::filesystem::path folder = scratch_ / "Docs";
    std::filesystem::create_directories(folder);
    const std::filesystem::path report = folder / "report.txt";
    std::ofstream(report) << "report";
    BRVProjectEntry& entry = BRVSettings::Instance().ProjectForUpdate("number:P-100");
    // This is 23 hours before now, at 15:05 the day before: less than a day ago and still
    // "yesterday", so the card goes by calendar days. Of the counts, 3, 4 and 1 appear on the card
    // and the zeros are left out.
    SetDocumentRun(entry,
                   DocumentRun{true, kNow - 86400 + 3600, folder.string(), true, {3, 4, 0, 1, 0}, report.string()});
    // The run is stored before the page opens, so its first reading finds it and no reload is
    // needed.
    BRVPage& page = ShowPage();
    const DocumentationCardContent card = page.DocumentationCard();
    EXPECT_EQ(card.line1, std::string("3 updated") + kDot + "4 up to date");
    EXPECT_EQ(card.line2, std::string("1 failed") + kDot + "yesterday 15:05");
    EXPECT_TRUE(card.warning);
    ASSERT_TRUE(Enabled(page, kShow));
    // Drops the requests made so far, because ElementsAre below wants exactly those of the three
    // clicks that follow.
    Platform::ClearShellOpenRequests();
    DGHost::Click(page, kShow);
    std::filesystem::remove(report);
    DGHost::Click(page, kShow); // the report is gone: its folder
    DGHost::Click(page, kGuide);
    // The /select switch marks the named item in the folder that holds it, so the second request
    // opens the parent of Docs with Docs marked.
    EXPECT_THAT(Platform::ShellOpenRequests(), ElementsAre("explorer.exe /select,\"" + report.string() + "\"",
                                                           "explorer.exe /select,\"" + folder.string() + "\"",
                                                           std::string(UiKit::kMakerWebsite) + "/courses/brevane/"));
}

// Tries both kinds of standalone add-on: one that is found but switched off must leave the module
// running, and one that is on must pause it.
TEST_F(BrevanePageTest, TheModulePausesWhileTheStandaloneAddOnIsLoaded)
{
    // SetUp has already started the module; it stops here so that the next Start decides by the
    // new facts.
    BrevaneModuleInstance().Stop();
    Updates::SetLegacyToolForTesting(Updates::LegacyKind::Brevane,
                                     TestSupport::MakeLegacyFacts(true, true)); // found, switched off at start
    BrevaneModuleInstance().Start();
    EXPECT_FALSE(BrevaneModuleInstance().IsPausedForStandalone());
    HostSim::TheHost().notifications.SendProjectEvent(APINotify_Open, 0);
    // The hub logs whom it passes an event to, so this line is the proof of a live subscription.
    EXPECT_THAT(Log(), Contains(HasSubstr("-> BRV")));
    BrevaneModuleInstance().Stop();

    Updates::SetLegacyToolForTesting(Updates::LegacyKind::Brevane,
                                     TestSupport::MakeLegacyFacts(true, false)); // found and on
    const std::size_t before = Log().size();
    BrevaneModuleInstance().Start();
    EXPECT_TRUE(BrevaneModuleInstance().IsPausedForStandalone());
    EXPECT_THAT(BrvLog(), Contains("BRV: paused, the standalone Brevane is active"));
    HostSim::TheHost().notifications.SendProjectEvent(APINotify_ReceiveChanges, 0);
    // The hub's own line is the last one: no line about passing the event on to BRV follows it, so
    // the paused module takes no events.
    EXPECT_EQ(Log().back(), "Hub: project ReceiveChanges");
    EXPECT_GT(Log().size(), before);
    Open();
    // The tab keeps its place at index 3 but holds a LegacyPage instead of the Brevane page.
    Palette().SelectPage(3);
    EXPECT_NE(dynamic_cast<Home::LegacyPage*>(Palette().PageAt(3)), nullptr);
    EXPECT_EQ(CurrentPage(), nullptr);
    // TearDown stops the module once more, so Stop has to bear being called on a module that is
    // already stopped.
    BrevaneModuleInstance().Stop(); // unsubscribes nothing
}

// Two lists are at work: templates remembers the files chosen so far, the newest choice in front,
// and generateTemplates holds the ticked ones, which a new choice replaces.
TEST_F(BrevanePageTest, TheTemplateChooserTakesSeveralFilesAndTicksThemInTheOrderChosen)
{
    BRVPage& page = ShowPage();
    std::vector<std::string> paths;
    for (const char* name : {"Offer.dotx", "Letter.dotx", "Memo.docx"}) {
        paths.push_back((scratch_.Path() / name).string());
        TestSupport::WriteAll(paths.back(), "template");
    }
    // One answer carries both files, parted by the bar, and their order has to survive into both
    // lists.
    Answer("file", paths[0] + " | " + paths[1]);
    DGHost::ChooseEntry(page, kTemplatePopUp, 3); // Choose Templates…
    EXPECT_EQ(DGHost::FileDialogs().back().title, "Choose the Templates (.dotx, .docx)");
    EXPECT_EQ(BRVSettings::Instance().templates, (std::vector<std::string>{paths[0], paths[1]}));
    EXPECT_EQ(BRVSettings::Instance().generateTemplates, (std::vector<std::string>{paths[0], paths[1]}));
    // The first entry shows the first ticked name and counts the others: two ticked files give "+
    // 1 more".
    EXPECT_THAT(Entries(page, kTemplatePopUp), ElementsAre("Offer.dotx + 1 more", "-", "Offer.dotx", "Letter.dotx", "-",
                                                           "Choose Templates\xE2\x80\xA6"));

    // A later choice goes in front of the remembered ones and alone is ticked.
    Answer("file", paths[2]);
    // The chooser comes last in the list: first entry, separator, two names, separator, chooser
    // makes it the sixth. With a third template remembered it is the seventh, as used below.
    DGHost::ChooseEntry(page, kTemplatePopUp, 6);
    EXPECT_EQ(BRVSettings::Instance().templates, (std::vector<std::string>{paths[2], paths[0], paths[1]}));
    EXPECT_EQ(BRVSettings::Instance().generateTemplates, std::vector<std::string>{paths[2]});
    EXPECT_EQ(Entries(page, kTemplatePopUp).front(), "Memo.docx");

    // Cancelling the chooser changes nothing.
    Answer("file", "cancel");
    DGHost::ChooseEntry(page, kTemplatePopUp, 7);
    // Memo.docx alone is still ticked: a cancelled chooser must not be taken for an empty choice.
    EXPECT_EQ(BRVSettings::Instance().generateTemplates, std::vector<std::string>{paths[2]});
}

} // namespace
} // namespace BRV
