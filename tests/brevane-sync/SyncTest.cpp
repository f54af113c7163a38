// The Project Info sync end to end through the stand-in host: a workbook
// column written into a project set up by the test, the user's answers to the
// two confirmations, the Session Report byte for byte, Project Info afterwards
// and the project's sync block in the settings.
#include "SyncTestSupport.hpp"

#include "brevane/ProjectIdentity.hpp"
#include "tests/support/FixedWallClock.hpp"

#include <rapidjson/document.h>

#include <gmock/gmock.h>

namespace SyncTests {
namespace {

using BRV::ProjectColumnRef;
using BRV::RunSyncCommand;
using BRV::SyncResult;

// SessionReport() starts at the first rule, so this text does too, and EXPECT_EQ compares it
// whole: each space, blank and the last line break count. The two spaces in "Building  Name"
// belong there, as they are the reason for that approximate match. Keep the lists and the summary
// in step: the four lines under "Updated fields" go with "updated: 4", the four under "Order" with
// "reordered: 4".
constexpr const char* kVillaReport = R"(===============================================
Project Info sync — P-100 Villa
===============================================
Updated fields:
   Updated: "Project Name" = "Villa Nova"  (was "Old Name")
   Updated: "client name" = "Ms. Ortiz"  (was "")
   Updated: "Contact Name Order" = "Family Name First"  (was "Given Name First")
   Updated: "Building Number" = "B-1"  (was "")
Created groups:
   Created group: "Extras"
   Created group: "Costs"
Created fields:
   Created: "Storeys" in "Extras" = "3 floors"
   Created: "Handover" in "Extras" = "31.03.2027"
   Created: "Budget" in "Costs" = "1,234,567.50"
Deleted / cleared fields:
   Deleted: "Keywords" = "old words"
Skipped (concatenated / Archicad-generated):
   Skipped (concatenated / Archicad-generated): "Site Full Address"
Approximate matches (name differs in case, diacritics or spaces — consider correcting the Excel):
   "client name" -> Archicad field "Client Name"
   "Building  Name" -> Archicad field "Building Name"
Not created:
   Not created (no Category in the Excel): "Fire Rating"
Not found in Archicad:
   Not in Archicad: "Parking Spaces"  custom=Unknown  (mark the row Custom and give it a Category to have it created)
Order (mirrored from the Excel):
   Groups put in the order of the Excel's Categories
   Moved "Building Number" to "Project Details" (was in "Building Details")
   Fields put in the Excel's row order in "Project Details"
   Fields put in the Excel's row order in "Building Details"
Existing Archicad custom fields not in Excel (info only):
   Existing custom field not found in Excel: "Old Custom" in "Legacy"
Duplicate Field Name values (only the first kept):
   Project Name
-----------------------------------------------
Summary:
   updated:        4
   unchanged:      3
   created groups: 2
   created fields: 3
   cleared:        1
   kept empty:     0
   skipped (full): 1
   approximate:    2
   ambiguous:      0
   not created:    1
   not found:      1
   reordered:      4
   duplicates:     1
   warnings:       0
   errors:         0
)";

class SyncTest : public SyncFixture {
protected:
    // The villa's project: saved, its Project Info partly out of date, a custom
    // field the workbook does not know, and Keywords out of the rows' order.
    void SetUpVilla()
    {
        // The project gets both a path and a Project Number. Its sync record is later looked up
        // under "number:P-100", so the number takes precedence over the path when the key is made.
        Project().filePath = "/projects/Villa Nova.pln";
        Set("Project Details", "Project Name", "Old Name");
        Set("Project Details", "Project Number", "P-100");
        Set("Project Details", "Project Status", "Design");
        Set("Project Details", "Keywords", "old words");
        Set("Project Details", "Notes", "keep me");
        Set("Building Details", "Building Name", "Main House");
        Set("Legacy", "Old Custom", "x");
        auto& fields = Project().info.FindGroupNamed("Project Details")->fields;
        // Rotating left by one from index 3 sends the field there to the end and moves the later
        // ones up: Name, Number, Status, Keywords, Notes becomes Name, Number, Status, Notes,
        // Keywords. This gives the sync an order to put right, and
        // FieldsThatCouldNotMoveAreCountedNotClaimed relies on Keywords being the last field.
        std::rotate(fields.begin() + 3, fields.begin() + 4, fields.end());
    }
    // Returns the names in stored order, so that ElementsAre checks the order as well as the
    // names. The group must exist: the pointer from FindGroupNamed, which is null for an unknown
    // group, is used directly.
    std::vector<std::string> FieldNames(const std::string& group)
    {
        std::vector<std::string> names;
        for (const auto& f : Project().info.FindGroupNamed(group)->fields)
            names.push_back(f.name);
        return names;
    }
    std::vector<std::string> GroupNames()
    {
        std::vector<std::string> names;
        for (const auto& g : Project().info.groups)
            names.push_back(g.name);
        return names;
    }
    // The P-400 column of a formats workbook, its custom fields created: each
    // number and date holds the text the workbook shows.
    SyncResult SyncFormats(const std::string& book)
    {
        // The caller needs a freshly reset host, because the fields of "Extras" are expected to
        // come from this sync. The answer is queued before the command runs, since the alert comes
        // up inside RunSyncCommand.
        Set("Project Details", "Project Number", "P-400");
        Answer("Create");
        const SyncResult result = RunSyncCommand(book, ProjectColumnRef{0, "P-400"}, {});
        // These are EXPECT checks because the ASSERT macros return without a value and can't be
        // used in a function that returns a SyncResult. After a failed check the caller still
        // receives the result and can test done.
        EXPECT_EQ(Value("Extras", "Share"), "12.5%");
        EXPECT_EQ(Value("Extras", "Start"), "2026-12-01");
        EXPECT_EQ(Value("Extras", "Lot"), "00042");
        EXPECT_EQ(Value("Extras", "Area"), "1,234,567");
        EXPECT_EQ(Value("Extras", "Empty Note"), "");
        return result;
    }
    // The project's sync block as settings.json holds it.
    rapidjson::Document SyncBlock(const std::string& key)
    {
        // The fixture points APPDATA at its own scratch folder, so the file read here is the one
        // written by this test's syncs and not the settings of the user who runs the tests.
        rapidjson::Document doc;
        const std::string text = TestSupport::ReadBinaryFile(appData.Path() / "TALVERO" / "Brevane" / "settings.json");
        doc.Parse(text.c_str());
        rapidjson::Document block;
        // The chain stops at the first missing member and leaves block as a JSON null, which the
        // caller's IsObject() check reports. A block that is found is copied with block's own
        // allocator, because doc and the memory behind its values are gone once the function
        // returns.
        if (!doc.HasParseError() && doc.HasMember("projects") && doc["projects"].HasMember(key.c_str()) &&
            doc["projects"][key.c_str()].HasMember("sync"))
            block.CopyFrom(doc["projects"][key.c_str()]["sync"], block.GetAllocator());
        return block;
    }
};

TEST_F(SyncTest, VillaColumnIntoADifferingProject)
{
    SetUpVilla();
    // The clock has to be fixed before the sync and stay in scope while it runs: the "time" stored
    // in the sync block is compared with this same number further down.
    TestSupport::FixedWallClock clock(1'800'000'000);
    // An answer names a button by its position or by its label, so "1" and "Create" choose the
    // same one here. Answers are taken in the order the alerts appear: creation is asked about
    // first, clearing second.
    Answer("1"); // Create
    Answer("1"); // Clear
    const SyncResult result = RunSyncCommand(Book("sync.xlsx"), ProjectColumnRef{0, "P-100 Villa"}, {});
    ASSERT_TRUE(result.done) << result.message;
    EXPECT_EQ(SessionReport(), kVillaReport);
    // With a start position of 0, rfind can match only at the very beginning, so this asks whether
    // the report starts with the opening line. Report() is used because SessionReport() cuts that
    // line off.
    EXPECT_EQ(Report().rfind("Opening Excel file: " + Book("sync.xlsx") + "\n", 0), 0u);

    EXPECT_EQ(result.counts.updated, 4);
    EXPECT_EQ(result.counts.unchanged, 3);
    // Groups and fields are counted together here: 2 groups and 3 fields make 5, while the
    // report's summary lists them on separate lines.
    EXPECT_EQ(result.counts.created, 5);
    EXPECT_EQ(result.counts.cleared, 1);
    EXPECT_EQ(result.counts.toCheck, 5);
    EXPECT_EQ(result.counts.errors, 0);

    EXPECT_EQ(Value("Project Details", "Project Name"), "Villa Nova");
    // Clearing empties the value and leaves the field in place. The report says "Deleted", but
    // Keywords still appears in the field list checked below.
    EXPECT_EQ(Value("Project Details", "Keywords"), "");
    EXPECT_EQ(Value("Project Details", "Building Number"), "B-1");
    EXPECT_EQ(Value("Client Details", "Client Name"), "Ms. Ortiz");
    // The project stores a code for the name order, while the report shows its readable form,
    // "Family Name First". A change to one of the two forms must leave the other as it is.
    EXPECT_EQ(Value("Contact Details", "Contact Name Order"), "p-f-g-m-s");
    EXPECT_EQ(Value("Extras", "Handover"), "31.03.2027");
    EXPECT_EQ(Value("Costs", "Budget"), "1,234,567.50");
    EXPECT_EQ(Value("Site Details", "Site Full Address"), "");
    EXPECT_EQ(Value("Legacy", "Old Custom"), "x");
    // Creating the groups is not enough to get this order: the new "Extras" and "Costs" stand
    // ahead of the existing "Site Details" and "Contact Details". "Legacy", whose field the report
    // lists as not found in the Excel, comes last.
    EXPECT_THAT(GroupNames(), ::testing::ElementsAre("Project Details", "Client Details", "Building Details", "Extras",
                                                     "Costs", "Site Details", "Contact Details", "Legacy"));
    // Two changes show here. Keywords is back in front of Notes after the rotation in
    // SetUpVilla(), and Building Number has come over from "Building Details", which turns five
    // fields into six.
    EXPECT_THAT(FieldNames("Project Details"),
                ::testing::ElementsAre("Project Name", "Project Number", "Project Status", "Keywords",
                                       "Building Number", "Notes"));
    // One entry is expected although the run updates, creates, clears and moves fields: the whole
    // sync is a single named command.
    EXPECT_THAT(Project().commands, ::testing::ElementsAre("Sync Project Info from Excel"));
    EXPECT_TRUE(Project().undoSteps.empty());
    const std::string dump = Project().ToJson();
    EXPECT_NE(dump.find(R"({"name": "Storeys", "value": "3 floors"})"), std::string::npos) << dump;

    // The size is asserted first, so that a missing alert ends the test here and the indexes below
    // stay in range. The creation alert lists groups before fields, and its five bullets match the
    // created count of 5.
    ASSERT_EQ(Alerts().size(), 2u);
    EXPECT_EQ(Alerts()[0].largeText, "Create missing fields?");
    EXPECT_EQ(Alerts()[0].smallText, "These rows are marked Custom in the Excel but don't exist in this project's "
                                     "Project Info. They will be created:\n\n"
                                     "  • new group \"Extras\"\n  • new group \"Costs\"\n"
                                     "  • \"Storeys\" in \"Extras\"\n  • \"Handover\" in \"Extras\"\n"
                                     "  • \"Budget\" in \"Costs\"\n");
    EXPECT_EQ(Alerts()[1].smallText, "These Archicad fields will be CLEARED because the selected project's Excel "
                                     "cell is empty:\n\n  • Keywords  (current: \"old words\")\n");

    const rapidjson::Document block = SyncBlock("number:P-100");
    // A missing block comes back as null, and RapidJSON's member access needs an object, so the
    // test must stop here if there is none.
    ASSERT_TRUE(block.IsObject());
    EXPECT_EQ(block["time"].GetInt64(), 1'800'000'000);
    EXPECT_STREQ(block["column"].GetString(), "P-100 Villa");
    EXPECT_EQ(block["updated"].GetInt(), 4);
    EXPECT_EQ(block["unchanged"].GetInt(), 3);
    EXPECT_EQ(block["toCheck"].GetInt(), 5);
    EXPECT_EQ(block["errors"].GetInt(), 0);
    EXPECT_EQ(BRV::ToolState().lastSyncKey, "number:P-100");

    // The same sync again finds nothing to do, and says so.
    HostSim::TheHost().record.Clear();
    // The report window keeps the text of earlier runs. Remembering its length lets substr() cut
    // out what the second run adds. No answers are queued, because a sync with nothing to do
    // should ask nothing.
    const std::string before = Report();
    const SyncResult again = RunSyncCommand(Book("sync.xlsx"), ProjectColumnRef{0, "P-100 Villa"}, {});
    ASSERT_TRUE(again.done);
    EXPECT_EQ(again.counts.updated + again.counts.created + again.counts.cleared + again.counts.errors, 0);
    // The fields that differed in the first run now count as unchanged: 3 unchanged + 4 updated +
    // 3 created + 1 cleared = 11. The two created groups are not part of this count.
    EXPECT_EQ(again.counts.unchanged, 11);
    const std::string second = Report().substr(before.size());
    EXPECT_EQ(second.find("Updated fields:"), std::string::npos) << second;
    EXPECT_EQ(second.find("Order (mirrored"), std::string::npos) << second;
    EXPECT_NE(second.find("   updated:        0\n   unchanged:      11\n"), std::string::npos) << second;
    // The two alerts are those of the first run. Clearing the call record did not remove them, so
    // an unchanged size means that no question was asked again.
    EXPECT_EQ(Alerts().size(), 2u);
    // The counts alone would not reveal a write that puts the same value back. The call record was
    // emptied before the second run, so it must hold none of the calls that change Project Info.
    for (const HostSim::HostCall& call : HostSim::TheHost().record.Calls())
        EXPECT_THAT(call.name, ::testing::Not(::testing::AnyOf("SetInfoFieldValue", "CreateInfoGroup",
                                                               "CreateInfoField", "MoveInfoGroup", "MoveInfoField")));
}

// The two refusals hold back creation and clearing and nothing more. Ordinary updates still go
// through, which is why Project Name is expected to hold the workbook's value at the end.
TEST_F(SyncTest, SkipAndKeepChangeNeitherFieldsNorGroups)
{
    SetUpVilla();
    // The order matters here because the answers differ: "Skip" is for the creation alert and "2"
    // for the clearing alert that follows it.
    Answer("Skip");
    Answer("2"); // Keep
    const SyncResult result = RunSyncCommand(Book("sync.xlsx"), ProjectColumnRef{0, "P-100 Villa"}, {});
    ASSERT_TRUE(result.done);
    const std::string report = SessionReport();
    EXPECT_NE(report.find("Kept fields (empty in Excel):\n   Kept (empty in Excel, left unchanged): \"Keywords\" = "
                          "\"old words\"\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("   Not created (Skip chosen): \"Storeys\"  category=\"Extras\"\n"
                          "   Not created (Skip chosen): \"Handover\"  category=\"Extras\"\n"
                          "   Not created (Skip chosen): \"Budget\"  category=\"Costs\"\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(Value("Project Details", "Keywords"), "old words");
    // A null group shows that skipping the fields also kept their new group from being made, so no
    // empty "Extras" is left behind.
    EXPECT_EQ(Project().info.FindGroupNamed("Extras"), nullptr);
    EXPECT_EQ(Value("Project Details", "Project Name"), "Villa Nova");
    EXPECT_EQ(result.counts.created, 0);
    EXPECT_EQ(result.counts.cleared, 0);
}

// Two columns carry the title "Lodge": each is its own project, and a column
// whose title changed since it was picked is refused.
TEST_F(SyncTest, AColumnIsTakenAtItsPlaceNotByItsTitle)
{
    Set("Project Details", "Project Number", "P-201");
    Answer("1");
    // The index counts the project columns from 0: "P-100 Villa" is 0 and the two "Lodge" columns
    // are 1 and 2. The title goes along as a check on the index, and by itself could not tell the
    // two apart.
    const SyncResult west = RunSyncCommand(Book("sync.xlsx"), ProjectColumnRef{2, "Lodge"}, {});
    ASSERT_TRUE(west.done) << west.message;
    EXPECT_EQ(Value("Project Details", "Project Name"), "Lodge West");

    Set("Project Details", "Project Number", "P-200");
    Answer("1");
    const SyncResult east = RunSyncCommand(Book("sync.xlsx"), ProjectColumnRef{1, "Lodge"}, {});
    ASSERT_TRUE(east.done);
    EXPECT_EQ(Value("Project Details", "Project Name"), "Lodge East");

    const std::string before = Report();
    // Column 0 is titled "P-100 Villa", so the title "Lodge" does not fit the place and the sync
    // is refused. The report gains just the opening line and the message, without a Session
    // Report, and the project keeps the values of the previous sync.
    const SyncResult moved = RunSyncCommand(Book("sync.xlsx"), ProjectColumnRef{0, "Lodge"}, {});
    EXPECT_FALSE(moved.done);
    EXPECT_EQ(moved.message, "The project column \"Lodge\" has moved or been renamed in the workbook. Choose the "
                             "column again.");
    EXPECT_EQ(Report().substr(before.size()), "Opening Excel file: " + Book("sync.xlsx") + "\n" + moved.message + "\n");
    EXPECT_EQ(Value("Project Details", "Project Name"), "Lodge East");

    // Looking up by title works for a unique title alone. Two matches give an error that states
    // their number, and the caller is not handed the first one.
    EXPECT_FALSE(BRV::FindColumnByTitle({"P-100 Villa", "Lodge", "Lodge"}, "Lodge").ok);
    EXPECT_EQ(BRV::FindColumnByTitle({"P-100 Villa", "Lodge", "Lodge"}, "Lodge").message,
              "The workbook has 2 project columns titled \"Lodge\". Choose the column by hand.");
    EXPECT_EQ(BRV::FindColumnByTitle({"P-100 Villa", "Lodge", "Lodge"}, "P-100 Villa").index, 0);
}

// The reservation is checked before any question or write. Each refused state must leave the
// fields and the command list as they were and put its own reason at the head of the advice in the
// report.
TEST_F(SyncTest, TeamworkReservationDecidesWhetherAnythingIsWritten)
{
    // The state string picks the host status below and labels a failure. "other" comes twice:
    // holder 4 is found among the users and is named, while an empty holder list leads to the
    // general wording.
    const struct {
        const char* state;
        std::vector<std::int16_t> holders;
        const char* message;
    } cases[] = {
        {"free", {}, "Project Info is not reserved."},
        {"other", {4}, "Project Info is reserved by Ada Brandt."},
        {"other", {}, "Project Info is reserved by another team member."},
        {"unavailable", {}, "Could not determine whether Project Info is reserved."},
        {"server-down", {}, "The Teamwork server is not available."},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh host, since the whole report text is compared and text
        // left by the case before would break the match.
        HostSim::ResetHost();
        Project().filePath = "/projects/Shared.pln";
        Set("Project Details", "Project Number", "P-100");
        HostSim::ProjectTeamwork& teamwork = Project().teamwork;
        teamwork.shared = true;
        teamwork.users = {{4, "Ada Brandt"}};
        teamwork.holders = c.holders;
        const std::string s = c.state;
        // The last branch takes whatever the earlier ones did not, which is "server-down" in this
        // table. A new state needs a branch of its own or it will run as that case.
        teamwork.status = s == "free"          ? APILockableStatus_Free
                          : s == "other"       ? APILockableStatus_Locked
                          : s == "unavailable" ? APILockableStatus_NotAvailable
                                               : APILockableStatus_NotExist;
        const SyncResult result = RunSyncCommand(Book("sync.xlsx"), ProjectColumnRef{0, "P-100 Villa"}, {});
        EXPECT_FALSE(result.done) << s;
        EXPECT_EQ(result.message, c.message);
        // The count is -1 and not 0, so a run that was refused can be told from one that compared
        // the fields and found none unchanged.
        EXPECT_EQ(result.counts.unchanged, -1);
        EXPECT_EQ(Report(), "Opening Excel file: " + Book("sync.xlsx") + "\n" + c.message +
                                " Reserve Project Info (for example in File > Info > Project Info), then run Sync "
                                "again. Nothing was changed.\n");
        EXPECT_EQ(Value("Project Details", "Project Name"), "");
        EXPECT_TRUE(Project().commands.empty());
    }

    // Reserved by me, and not shared at all: the sync goes through.
    for (const bool shared : {true, false}) {
        HostSim::ResetHost();
        Set("Project Details", "Project Number", "P-100");
        Project().teamwork.shared = shared;
        Project().teamwork.status = APILockableStatus_Editable;
        // One answer is enough: Keywords has no value after the reset, so there is nothing to
        // clear and creation is the one question asked.
        Answer("Skip");
        const SyncResult result = RunSyncCommand(Book("sync.xlsx"), ProjectColumnRef{0, "P-100 Villa"}, {});
        EXPECT_TRUE(result.done) << shared;
        EXPECT_EQ(Value("Project Details", "Project Name"), "Villa Nova");
    }
}

TEST_F(SyncTest, ReservationLostDuringTheSyncIsReportedAndNotMirrored)
{
    // The status says editable, so the check at the start passes. The refusals set up below then
    // hit the writes themselves, which is how a reservation lost in between looks to the sync.
    Project().teamwork.shared = true;
    Project().teamwork.status = APILockableStatus_Editable;
    Set("Project Details", "Project Number", "P-100");
    // The reservation goes between the check and the writes: every write is
    // refused.
    HostSim::TheHost().record.FailCall("SetInfoFieldValue", APIERR_NOACCESSRIGHT);
    HostSim::TheHost().record.FailCall("CreateInfoGroup", APIERR_NOACCESSRIGHT);
    Answer("1");
    // This second answer is for the closing alert that announces errors, not for a clearing
    // question.
    Answer("OK");
    const SyncResult result = RunSyncCommand(Book("sync.xlsx"), ProjectColumnRef{0, "P-100 Villa"}, {});
    // A sync that ran to its end counts as done even when its writes were refused. The failures
    // are found in counts.errors and in the report.
    ASSERT_TRUE(result.done);
    const std::string report = SessionReport();
    EXPECT_NE(report.find("   FAILED to create group \"Extras\": APIERR_NOACCESSRIGHT\n"), std::string::npos) << report;
    EXPECT_NE(report.find("   FAILED to update \"Project Name\": APIERR_NOACCESSRIGHT\n"), std::string::npos);
    // The dashes at the end of the search text pin the place: the notice must be the last line
    // before the rule that opens the summary.
    EXPECT_NE(report.find("   No permission to modify Project Info (Teamwork): reserve Project Info, then run Sync "
                          "again.\n-----"),
              std::string::npos);
    EXPECT_EQ(report.find("Order (mirrored"), std::string::npos);
    EXPECT_EQ(Alerts().back().largeText, "Project Info sync finished with errors.");
    EXPECT_EQ(Alerts().back().smallText,
              "Some changes could not be applied. See \"Errors / API failures\" in the Session Report.");
    EXPECT_GT(result.counts.errors, 0);
}

TEST_F(SyncTest, RefusedValuesAndAFailedCommand)
{
    Set("Project Details", "Project Number", "P-100");
    Set("Project Details", "Project Name", "Old");
    // Project Name is the first field of its group. Marking it as computed has no effect on the
    // first run, whose command fails as a whole, and makes the second run skip the field.
    Project().info.FindGroupNamed("Project Details")->fields[0].computed = true;
    HostSim::TheHost().record.FailCall("CallCommand", APIERR_REFUSEDCMD);
    Answer("Skip");
    Answer("OK");
    const SyncResult result = RunSyncCommand(Book("sync.xlsx"), ProjectColumnRef{0, "P-100 Villa"}, {});
    ASSERT_TRUE(result.done);
    EXPECT_NE(SessionReport().find("Errors / API failures:\n   The Project Info command failed: APIERR_REFUSEDCMD\n"),
              std::string::npos)
        << SessionReport();
    // The failed command counts as one error, not one for each field that it would have written.
    EXPECT_EQ(result.counts.errors, 1);
    EXPECT_EQ(Value("Project Details", "Project Name"), "Old");

    // The forced failure would otherwise hit the second run too. That run ends without errors, so
    // it needs no "OK" for a closing alert.
    HostSim::TheHost().record.ClearFailures();
    Answer("Skip");
    const SyncResult refused = RunSyncCommand(Book("sync.xlsx"), ProjectColumnRef{0, "P-100 Villa"}, {});
    ASSERT_TRUE(refused.done);
    EXPECT_NE(Report().find("   Skipped (calculated by Archicad): \"Project Name\"\n"), std::string::npos);
    EXPECT_EQ(refused.counts.errors, 0);
    EXPECT_EQ(Value("Project Details", "Project Name"), "Old");
}

TEST_F(SyncTest, FieldsThatCouldNotMoveAreCountedNotClaimed)
{
    SetUpVilla();
    // The guid is copied before the sync, while Keywords is known to be last. Passing it to
    // FailCall limits the failure to the moves of this one field, so the other five of the six
    // succeed.
    const GS::Guid keywords = Project().info.FindGroupNamed("Project Details")->fields.back().guid;
    HostSim::TheHost().record.FailCall("MoveInfoField", APIERR_GENERAL, keywords.ToString());
    Answer("1");
    Answer("1");
    Answer("OK");
    const SyncResult result = RunSyncCommand(Book("sync.xlsx"), ProjectColumnRef{0, "P-100 Villa"}, {});
    ASSERT_TRUE(result.done);
    const std::string report = SessionReport();
    EXPECT_NE(report.find("   Fields put in the Excel's row order in \"Project Details\": 5 of 6 moved, 1 could not "
                          "be moved\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("   FAILED to move \"Keywords\": APIERR_GENERAL\n"), std::string::npos);
    EXPECT_NE(report.find("   The field order in \"Project Details\" could not be made to match the Excel\n"),
              std::string::npos);

    // When no field of a group moves, the group is not reported as reordered.
    HostSim::ResetHost();
    SetUpVilla();
    // Without a guid the failure applies to each MoveInfoField call, so no field can be moved.
    HostSim::TheHost().record.FailCall("MoveInfoField", APIERR_GENERAL);
    Answer("1");
    Answer("1");
    Answer("OK");
    ASSERT_TRUE(RunSyncCommand(Book("sync.xlsx"), ProjectColumnRef{0, "P-100 Villa"}, {}).done);
    const std::string none = SessionReport();
    // The success line starts with "Fields put in", the failure line with "The fields in", so this
    // search can't match the failure line by mistake.
    EXPECT_EQ(none.find("Fields put in the Excel's row order in \"Project Details\""), std::string::npos) << none;
    EXPECT_NE(none.find("   The fields in \"Project Details\" could not be put in the Excel's row order: none of 6 "
                        "could be moved\n"),
              std::string::npos);
}

TEST_F(SyncTest, TheClearConfirmationIsCapped)
{
    Set("Project Details", "Project Number", "P-300");
    // Set() makes the group on the first pass and adds a field on each one. The names are padded
    // to two digits, "Note 01" to "Note 35", while the values are not: "text 1" to "text 35".
    for (int i = 1; i <= 35; ++i)
        Set("Notes", "Note " + std::string(i < 10 ? "0" : "") + std::to_string(i), "text " + std::to_string(i));
    Answer("Clear");
    const SyncResult result = RunSyncCommand(Book("clears.xlsx"), ProjectColumnRef{0, "P-300"}, {});
    ASSERT_TRUE(result.done);
    ASSERT_EQ(Alerts().size(), 1u);
    const std::string& text = Alerts()[0].smallText;
    // The line breaks are 2 after the introduction, 30 for the listed fields and 1 for the closing
    // line, 33 in all. That line accounts for the rest: 35 - 30 = 5 more.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 30 + 1);
    EXPECT_NE(text.find("  • Note 30  (current: \"text 30\")\n  ... and 5 more (all are listed in the Session "
                        "Report)\n"),
              std::string::npos)
        << text;
    // The cap shortens the question, not the work: all 35 fields are cleared, including Note 35,
    // which the alert did not list.
    EXPECT_EQ(result.counts.cleared, 35);
    EXPECT_EQ(Value("Notes", "Note 35"), "");
}

TEST_F(SyncTest, NumbersAndDatesAsTheWorkbookShowsThem)
{
    const SyncResult result = SyncFormats(Book("formats.xlsx"));
    ASSERT_TRUE(result.done);
    EXPECT_NE(SessionReport().find("   Created: \"Empty Note\" in \"Extras\" = \"\"\n"), std::string::npos);
}

// The workbooks saved again by LibreOffice in headless mode: its own writer of
// the package, the styles (format codes written its way, such as dd\.mm\.yyyy)
// and the shared strings. Each sync must leave Project Info and the Session
// Report exactly as the same sync of the original workbook does.
TEST_F(SyncTest, WorkbooksSavedByLibreOffice)
{
    if (!TestSupport::HaveProgram("soffice")) {
        GTEST_SKIP() << "LibreOffice (soffice) is not installed (Debian: libreoffice-calc-nogui)";
    }
    // A profile of its own, so that runs side by side do not share one, and a
    // time limit, so that a hung office cannot hold the suite.
    TestSupport::TempDir out;
    const std::filesystem::path saved = out.Path() / "saved";
    // One run converts both workbooks. The error output is joined to the normal output, so that
    // the message of the check below can show why a file is missing.
    const auto converted = TestSupport::RunCommand(
        "timeout 240 soffice -env:UserInstallation=file://" + (out.Path() / "profile").string() +
        " --headless --norestore --calc --convert-to xlsx:\"Calc MS Excel 2007 XML\" --outdir '" + saved.string() +
        "' '" + Book("sync.xlsx") + "' '" + Book("formats.xlsx") + "' 2>&1");
    ASSERT_TRUE(std::filesystem::exists(saved / "sync.xlsx") && std::filesystem::exists(saved / "formats.xlsx"))
        << "LibreOffice did not save the workbooks (exit " << converted.exitCode << "):\n"
        << converted.output;
    // The office wrote the file itself: it is not the original copied through.
    EXPECT_NE(TestSupport::ReadBinaryFile(saved / "sync.xlsx"), TestSupport::ReadBinaryFile(Book("sync.xlsx")));

    // The villa's column: updates, clears, creations, approximate names,
    // the duplicate row and the order, as from the original.
    const auto villa = [&](const std::string& book) {
        HostSim::ResetHost();
        SetUpVilla();
        Answer("1"); // Create
        Answer("1"); // Clear
        const SyncResult result = RunSyncCommand(book, ProjectColumnRef{0, "P-100 Villa"}, {});
        EXPECT_TRUE(result.done) << book << ": " << result.message;
        // The Session Report is returned and not the whole report, whose opening line holds the
        // workbook's path and would differ between the two books.
        return std::make_pair(SessionReport(), Project().ToJson());
    };
    const auto original = villa(Book("sync.xlsx"));
    // The saved workbook goes second on purpose: the Value() checks below read the project that
    // the latest run left behind.
    const auto resaved = villa((saved / "sync.xlsx").string());
    EXPECT_EQ(resaved.first, kVillaReport);
    EXPECT_EQ(resaved.second, original.second);
    EXPECT_EQ(Value("Extras", "Storeys"), "3 floors");
    EXPECT_EQ(Value("Extras", "Handover"), "31.03.2027");
    EXPECT_EQ(Value("Costs", "Budget"), "1,234,567.50");
    EXPECT_EQ(Value("Project Details", "Keywords"), "");

    // The second of the two columns titled "Lodge", taken at its place: an
    // empty date is created empty and 99.999 shows rounded.
    HostSim::ResetHost();
    Set("Project Details", "Project Number", "P-201");
    Answer("1");
    const SyncResult west = RunSyncCommand((saved / "sync.xlsx").string(), ProjectColumnRef{2, "Lodge"}, {});
    ASSERT_TRUE(west.done) << west.message;
    EXPECT_EQ(Value("Project Details", "Project Name"), "Lodge West");
    EXPECT_EQ(Value("Project Details", "Keywords"), "stone");
    EXPECT_EQ(Value("Extras", "Storeys"), "1 floors");
    EXPECT_EQ(Value("Extras", "Handover"), "");
    EXPECT_EQ(Value("Costs", "Budget"), "100.00");

    // Percent, an ISO date, leading zeros and thousands under LibreOffice's codes.
    HostSim::ResetHost();
    const SyncResult formats = SyncFormats((saved / "formats.xlsx").string());
    EXPECT_TRUE(formats.done) << formats.message;
}

// An untitled project without a Project Number has no identity: nothing is
// stored for it, and the report says why before the Session Report.
TEST_F(SyncTest, AnUntitledProjectKeepsNoRecord)
{
    Project().filePath.clear();
    Answer("Skip");
    Answer("Keep");
    const SyncResult result = RunSyncCommand(Book("sync.xlsx"), ProjectColumnRef{0, "P-100 Villa"}, {});
    // The sync wrote the column's Project Number: the project is known from now on.
    ASSERT_TRUE(result.done);
    // The search text runs on into the rule, so the notice must stand directly before the Session
    // Report. SessionReport() would have cut it off.
    EXPECT_NE(Report().find("Project check: This project has not been saved and has no Project Number, so Brevane "
                            "keeps no column choice or sync record for it.\n====="),
              std::string::npos)
        << Report();
    EXPECT_EQ(BRV::ToolState().lastSyncKey, "number:P-100");

    HostSim::ResetHost();
    const BRV::ProjectIdentity identity = BRV::ReadProjectIdentity();
    EXPECT_TRUE(identity.untitled);
    EXPECT_EQ(identity.key, "");
    EXPECT_FALSE(identity.noKeyReason.empty());
    // With a path and no Project Number, the key is "file:" followed by the path. The reset above
    // removed the number that the sync had written.
    Project().filePath = "/p/A.pln";
    EXPECT_EQ(BRV::ReadProjectIdentity().key, "file:/p/A.pln");
}

} // namespace
} // namespace SyncTests
