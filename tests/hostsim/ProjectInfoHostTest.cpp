// Project Info, the project record and Teamwork in the stand-in host: writes
// only inside a command and with the reservation, the refusals the host gives,
// moves, the autotexts Project Info answers, the dump, and the session steps
// that set it all up.
#include "host/api/ErrorCodes.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/InfoSteps.hpp"
#include "hostsim/ProjectInfo.hpp"
#include "hostsim/SessionScript.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using GS::UniString;

// Host calls in these tests go through the function table; the model behind them is reached
// separately, through Project() in the fixture.
const HostFunctionTable& T()
{
    return HostSim::FunctionTable();
}

// Each test works on the host from two sides: calls through T(), which answer with codes, and the
// model from Project(), which a test writes to arrange a state or reads to see what a call left.
// Both lead to the one global host, so a value put in the model shows in the next host call.
class ProjectInfoHostTest : public ::testing::Test {
protected:
    // The host outlives a single test. Without the reset, a shared project, a changed field or
    // moved groups from one test would decide the answers in the next.
    void SetUp() override { HostSim::ResetHost(); }

    static HostSim::ProjectModel& Project() { return HostSim::TheHost().project; }
    // Searches the group's fields by name, since most host calls below take a GUID. The group must
    // exist: what FindGroupNamed returns is dereferenced without a check.
    static GS::Guid FieldGuid(const std::string& group, const std::string& field)
    {
        for (const auto& f : Project().info.FindGroupNamed(group)->fields)
            if (f.name == field)
                return f.guid;
        // A field that is not there gives the default GUID, for which GetInfoField answers
        // APIERR_BADID, so a misspelt name shows up as a failed call.
        return {};
    }
    // The names keep the order of the stored fields, which lets the move test compare positions as
    // well as contents. The group must exist here too.
    static std::vector<std::string> Names(const std::string& group)
    {
        std::vector<std::string> names;
        for (const auto& f : Project().info.FindGroupNamed(group)->fields)
            names.push_back(f.name);
        return names;
    }
    // The code that comes back is the body's own when the command runs it, and the host's when the
    // command itself is refused, as with APIERR_NESTING. One expectation can therefore cover
    // either source.
    static GSErrCode InCommand(const std::function<GSErrCode()>& body)
    {
        return T().CallCommand(UniString::FromUtf8("Test"), body);
    }
};

TEST_F(ProjectInfoHostTest, ReadsTheStandardGroupsInOrder)
{
    std::vector<GS::Guid> groups;
    ASSERT_EQ(T().GetInfoGroups(&groups), NoError);
    ASSERT_EQ(groups.size(), 5u);
    EXPECT_EQ(groups[0].ToString(), "5063BA69-BE4B-4AA3-A3E9-AA6703BF0667");
    UniString name;
    ASSERT_EQ(T().GetInfoGroupName(groups[3], &name), NoError);
    EXPECT_EQ(name.ToUtf8(), "Contact Details");
    std::vector<GS::Guid> fields;
    ASSERT_EQ(T().GetInfoGroupFields(groups[0], &fields), NoError);
    UniString value;
    // Fields come back in stored order, so the position picks the field: index 1 is the second of
    // Project Details.
    ASSERT_EQ(T().GetInfoField(fields[1], &name, &value), NoError);
    EXPECT_EQ(name.ToUtf8(), "Project Number");
    EXPECT_EQ(T().GetInfoField(GS::Guid(), &name, &value), APIERR_BADID);
}

TEST_F(ProjectInfoHostTest, WritesNeedACommandAndTheReservation)
{
    const GS::Guid number = FieldGuid("Project Details", "Project Number");
    // Called outside a command, so the command is what is missing. The cases below all run inside
    // one, which leaves the reservation to decide.
    EXPECT_EQ(T().SetInfoFieldValue(number, UniString::FromUtf8("P-1")), APIERR_NEEDSUNDOSCOPE);

    // The status matters here because the project is shared. Of the five, Editable alone lets a
    // write through; even NotExist, where there is no object to hold, refuses it.
    Project().teamwork.shared = true;
    const struct {
        API_LockableStatus status;
        GSErrCode write;
    } cases[] = {{APILockableStatus_Free, APIERR_NOACCESSRIGHT},
                 {APILockableStatus_Locked, APIERR_NOACCESSRIGHT},
                 {APILockableStatus_NotExist, APIERR_NOACCESSRIGHT},
                 {APILockableStatus_NotAvailable, APIERR_NOACCESSRIGHT},
                 {APILockableStatus_Editable, NoError}};
    // Editable stands last and once because its writes take effect: Extras then exists, and
    // creating it again would answer APIERR_NAMEALREADYUSED instead of the code in the table.
    for (const auto& c : cases) {
        Project().teamwork.status = c.status;
        GS::Guid group;
        EXPECT_EQ(InCommand([&] { return T().SetInfoFieldValue(number, UniString::FromUtf8("P-1")); }), c.write)
            << c.status;
        EXPECT_EQ(InCommand([&] { return T().CreateInfoGroup(UniString::FromUtf8("Extras"), &group); }),
                  c.write == NoError ? NoError : c.write);
    }
    EXPECT_EQ(Project().info.FindField(number)->value, "P-1");
    EXPECT_THAT(Project().commands, ::testing::Each("Test"));
    // CallCommand leaves no undo step, even for the Editable case, whose writes went through.
    EXPECT_TRUE(Project().undoSteps.empty());
}

TEST_F(ProjectInfoHostTest, TheHostsTimeLeavesOutTheCommandsOwnWork)
{
    // The command's own work is the add-on's, not the host's; the host calls
    // it makes count as the host's.
    HostSim::CallRecord& record = HostSim::TheHost().record;
    // Long enough to stand out from the host's own work. Were the sleep counted, HostTime would be
    // at least 300,000,000 ns; the limit of half that, 150,000,000 ns, leaves a wide margin for a
    // slow machine.
    const auto wait = std::chrono::milliseconds(300);
    record.ResetHostTime();
    ASSERT_EQ(InCommand([&] {
                  std::this_thread::sleep_for(wait);
                  return NoError;
              }),
              NoError);
    EXPECT_LT(record.HostTime(), std::chrono::nanoseconds(wait).count() / 2);
    // Starts the count again, so that the undoable command is measured by itself and not on top of
    // the first.
    record.ResetHostTime();
    ASSERT_EQ(T().CallUndoableCommand(UniString::FromUtf8("Test"),
                                      [&] {
                                          std::this_thread::sleep_for(wait);
                                          return NoError;
                                      }),
              NoError);
    EXPECT_LT(record.HostTime(), std::chrono::nanoseconds(wait).count() / 2);
    // Equal starting values make the last check fail if the body never runs.
    std::int64_t before = -1;
    std::int64_t after = -1;
    ASSERT_EQ(InCommand([&] {
                  std::vector<GS::Guid> groups;
                  // Both readings are taken inside the body, where the host's time stands still
                  // except during a host call. The difference is thus what GetInfoGroups adds.
                  before = record.HostTime();
                  const GSErrCode read = T().GetInfoGroups(&groups);
                  after = record.HostTime();
                  return read;
              }),
              NoError);
    EXPECT_GT(after, before);
}

TEST_F(ProjectInfoHostTest, RefusalsOfTheHost)
{
    // Site Full Address refuses a write although the call is inside a command, and Site City
    // refuses to leave its group. Fields of other groups can move, as the move test does with
    // Notes.
    const GS::Guid full = FieldGuid("Site Details", "Site Full Address");
    const GS::Guid city = FieldGuid("Site Details", "Site City");
    const GS::Guid details = Project().info.groups[0].guid;
    GS::Guid made;
    EXPECT_EQ(InCommand([&] { return T().SetInfoFieldValue(full, UniString::FromUtf8("x")); }), APIERR_REFUSEDPAR);
    EXPECT_EQ(InCommand([&] { return T().MoveInfoField(city, details, nullptr); }), APIERR_REFUSEDPAR);
    EXPECT_EQ(InCommand([&] { return T().CreateInfoGroup(UniString::FromUtf8("Site Details"), &made); }),
              APIERR_NAMEALREADYUSED);
    EXPECT_EQ(InCommand([&] { return T().CreateInfoField(details, UniString::FromUtf8("Notes"), &made); }),
              APIERR_NAMEALREADYUSED);
    // The inner command is the one refused; its code passes out through the outer body.
    EXPECT_EQ(InCommand([&] { return InCommand([] { return NoError; }); }), APIERR_NESTING);
    HostSim::TheHost().record.FailCall("SetInfoFieldValue", APIERR_GENERAL);
    EXPECT_EQ(InCommand([&] { return T().SetInfoFieldValue(city, UniString::FromUtf8("x")); }), APIERR_GENERAL);
    // GetLockableStatus answers with a status and has no way to hand back an error code, so the
    // failure asked for appears as NotAvailable. The model is set to Editable to make that answer
    // differ from the ordinary one.
    HostSim::TheHost().record.FailCall("GetLockableStatus", APIERR_GENERAL);
    Project().teamwork.shared = true;
    Project().teamwork.status = APILockableStatus_Editable;
    EXPECT_EQ(T().GetLockableStatus(HostSim::ProjectInfoLockableGuid(), nullptr), APILockableStatus_NotAvailable);
}

TEST_F(ProjectInfoHostTest, MovesGroupsAndFields)
{
    auto& info = Project().info;
    // The GUIDs are copied before anything moves, because positions shift with each move while
    // GUIDs stay with their group or field.
    const GS::Guid site = info.groups[1].guid;
    const GS::Guid client = info.groups[4].guid;
    const GS::Guid notes = FieldGuid("Project Details", "Notes");
    const GS::Guid name = FieldGuid("Project Details", "Project Name");
    // The first error is kept and the moves after it are skipped. A null last argument puts the
    // item at the end, a GUID puts it before that item. From Project, Site, Building, Contact,
    // Client the first move gives Project, Building, Contact, Client, Site, and the second brings
    // Client to the front.
    ASSERT_EQ(InCommand([&] {
                  GSErrCode e = T().MoveInfoGroup(site, nullptr);
                  // Read after the first move: Site came from behind it, so groups[0] is still
                  // Project Details.
                  e = e != NoError ? e : T().MoveInfoGroup(client, &info.groups[0].guid);
                  // Notes has to be in Site Details before the next move can name it as the place
                  // to insert Project Name.
                  e = e != NoError ? e : T().MoveInfoField(notes, site, nullptr);
                  return e != NoError ? e : T().MoveInfoField(name, site, &notes);
              }),
              NoError);
    std::vector<std::string> order;
    for (const auto& g : info.groups)
        order.push_back(g.name);
    EXPECT_THAT(order, ::testing::ElementsAre("Client Details", "Project Details", "Building Details",
                                              "Contact Details", "Site Details"));
    EXPECT_THAT(Names("Site Details"),
                ::testing::ElementsAre("Site Full Address", "Site Address1", "Site City", "Site Postcode",
                                       "Site Country", "Project Name", "Notes"));
    EXPECT_THAT(Names("Project Details"), ::testing::ElementsAre("Project Number", "Project Status", "Keywords"));
}

TEST_F(ProjectInfoHostTest, ProjectRecordTeamworkAndAutoTexts)
{
    API_ProjectInfo record;
    ASSERT_EQ(T().GetProjectInfo(&record), NoError);
    EXPECT_TRUE(record.untitled);
    EXPECT_EQ(record.location, nullptr);
    ASSERT_NE(record.projectName, nullptr);
    EXPECT_EQ(record.projectName->ToUtf8(), "Untitled");
    // The caller owns the strings and locations the record points to and deletes them. An untitled
    // project has no location, so there is one object to free here and two further down.
    delete record.projectName;

    Project().filePath = "/projects/Villa.pln";
    // Holder 7 also gets an entry among the users, which is where GetUserName finds the name; 8
    // has none and gives APIERR_BADUSERID.
    Project().teamwork = {true, APILockableStatus_Locked, {7}, {{7, "Ada Brandt"}}, 1};
    API_ProjectInfo saved;
    ASSERT_EQ(T().GetProjectInfo(&saved), NoError);
    UniString path;
    ASSERT_NE(saved.location, nullptr);
    ASSERT_EQ(saved.location->ToPath(&path), NoError);
    EXPECT_EQ(path.ToUtf8(), "/projects/Villa.pln");
    EXPECT_TRUE(saved.teamwork);
    delete saved.location;
    delete saved.projectName;
    GS::Guid lockable;
    ASSERT_EQ(T().FindLockableObjectSet(UniString::FromUtf8("ProjectInfo"), &lockable), NoError);
    std::vector<std::int16_t> holders;
    EXPECT_EQ(T().GetLockableStatus(lockable, &holders), APILockableStatus_Locked);
    EXPECT_THAT(holders, ::testing::ElementsAre(7));
    UniString user;
    ASSERT_EQ(T().GetUserName(7, &user), NoError);
    EXPECT_EQ(user.ToUtf8(), "Ada Brandt");
    EXPECT_EQ(T().GetUserName(8, &user), APIERR_BADUSERID);

    Project().info.FindField(FieldGuid("Project Details", "Project Number"))->value = "P-7";
    // A field added to the third group turns up under kind 2, while the standard Project Number
    // stays under kind 1. In a row, the name comes first, the key second and the value third.
    Project().info.groups[2].fields.push_back({Project().info.NewGuid(), "Storeys", "3", "", false, false});
    std::vector<std::vector<UniString>> kind1;
    std::vector<std::vector<UniString>> kind2;
    ASSERT_EQ(T().GetAutoTexts(&kind1, 1), NoError);
    ASSERT_EQ(T().GetAutoTexts(&kind2, 2), NoError);
    ASSERT_GE(kind1.size(), 2u);
    EXPECT_EQ(kind1[1][1].ToUtf8(), "PROJECTNUMBER");
    EXPECT_EQ(kind1[1][2].ToUtf8(), "P-7");
    ASSERT_EQ(kind2.size(), 1u);
    EXPECT_EQ(kind2[0][0].ToUtf8(), "Storeys");
    EXPECT_EQ(kind2[0][2].ToUtf8(), "3");
}

TEST_F(ProjectInfoHostTest, SessionStepsSetUpAndCheckProjectInfo)
{
    std::string error;
    // A value runs from the first equals sign to the end of the line, so Storeys gets "3 = three",
    // and Empty shows that a value may be left out. The info steps also create the group Extras
    // and its fields, which the later steps rely on.
    const auto script = HostSim::SessionScript::Parse(R"(project-file /p/Villa Nova.pln
info Project Details / Project Number = P-100
info Extras / Storeys = 3 = three
info Extras / Empty =
info-rename Client Details / Clients
info-flag computed Extras / Storeys
teamwork other 4 5
teamwork-user 4 Ada Brandt
expect-info Extras / Storeys = 3 = three
expect-info Extras / Empty =
)",
                                                      &error);
    ASSERT_TRUE(script) << error;
    EXPECT_FALSE(HostSim::SessionScript::Parse("info Extras Storeys", &error));
    EXPECT_FALSE(HostSim::SessionScript::Parse("teamwork mine 3", &error));
    EXPECT_FALSE(HostSim::SessionScript::Parse("sync-project-info book.xlsx first A", &error));
    EXPECT_TRUE(
        HostSim::SessionScript::Parse("generate-documents b.xlsx out t.dotx number 0:North,2:East {project}", &error))
        << error;
    // Most of these depart from the accepted form above in one place: the word keep, a name
    // without its number, a comma with nothing after it, a negative number, or nothing after the
    // list.
    for (const char* bad : {"generate-documents b.xlsx out t.dotx keep 0:North {project}",
                            "generate-documents b.xlsx out t.dotx skip North {project}",
                            "generate-documents b.xlsx out t.dotx skip 0:North, {project}",
                            "generate-documents b.xlsx out t.dotx skip -1:North {project}",
                            "generate-documents b.xlsx out t.dotx skip 0:North", "resync-documents b.xlsx"})
        EXPECT_FALSE(HostSim::SessionScript::Parse(bad, &error)) << bad;

    // Run in script order, since the flag and the expectations need the fields that the earlier
    // steps made.
    for (const HostSim::SessionStep& step : script->steps) {
        const HostSim::StepOutcome outcome = HostSim::RunInfoStep(step, {});
        EXPECT_TRUE(outcome.done) << step.verb << ": " << outcome.text;
    }
    // A copy of the last expectation with another value: an expect-info that does not match must
    // report that it was not done.
    HostSim::SessionStep wrong = script->steps.back();
    wrong.rest = "Extras / Empty = x";
    EXPECT_FALSE(HostSim::RunInfoStep(wrong, {}).done);
    EXPECT_EQ(Project().filePath, "/p/Villa Nova.pln");
    EXPECT_EQ(Project().info.FindField(FieldGuid("Project Details", "Project Number"))->value, "P-100");
    EXPECT_TRUE(Project().info.FindField(FieldGuid("Extras", "Storeys"))->computed);
    EXPECT_NE(Project().info.FindGroupNamed("Clients"), nullptr);
    EXPECT_THAT(Project().teamwork.holders, ::testing::ElementsAre(4, 5));
    const std::string dump = Project().ToJson();
    EXPECT_NE(dump.find(R"({"group": "Extras", "guid": )"), std::string::npos) << dump;
    EXPECT_NE(dump.find(R"({"name": "Storeys", "value": "3 = three"})"), std::string::npos) << dump;
}

// The user opens another project and saves it; another member reserves and
// releases Project Info: the add-on's handlers hear of each, in order.
std::vector<std::string>& Heard()
{
    // The handlers capture nothing and reach the list through this function. Being static, it
    // keeps its entries between tests, so a test clears it first.
    static std::vector<std::string> heard;
    return heard;
}

TEST_F(ProjectInfoHostTest, SessionStepsOpenAndSaveProjectsAndReserveProjectInfo)
{
    Heard().clear();
    HostSim::Notifications& notifications = HostSim::TheHost().notifications;
    notifications.CatchProjectEvent(0xFFFF'FFFF, [](API_NotifyEventID event, std::int32_t) {
        // The open flag is read at the moment of the event, which ties each event to the state of
        // the project: 32 comes once it is closed, 4 once the next one is open.
        Heard().push_back("project " + std::to_string(event) + (HostSim::TheHost().project.open ? " open" : " closed"));
        return NoError;
    });
    notifications.CatchLockableReservationChange([](const GS::Guid& object, std::int16_t owner) {
        Heard().push_back(std::string(object == HostSim::ProjectInfoLockableGuid() ? "ProjectInfo " : "other ") +
                          std::to_string(owner));
        return NoError;
    });
    std::string error;
    for (const char* bad : {"open-project P-1", "teamwork-reserve", "teamwork-reserve x", "teamwork-release 3"})
        EXPECT_FALSE(HostSim::SessionScript::Parse(bad, &error)) << bad;
    const auto script = HostSim::SessionScript::Parse(R"(open-project P-7 /p/Lodge West.pln
teamwork free
teamwork-reserve 4
teamwork-release
save-project /p/Lodge East.pln
open-project - untitled
)",
                                                      &error);
    ASSERT_TRUE(script) << error;
    const auto& steps = script->steps;
    Project().teamwork.users[4] = "Ada";
    ASSERT_TRUE(HostSim::RunInfoStep(steps[0], {}).done);
    EXPECT_EQ(Project().filePath, "/p/Lodge West.pln");
    EXPECT_EQ(Project().info.FindField(FieldGuid("Project Details", "Project Number"))->value, "P-7");
    EXPECT_FALSE(Project().teamwork.shared);
    // The refused step must also stay silent: the list below holds "ProjectInfo 4" once, from the
    // later run.
    EXPECT_FALSE(HostSim::RunInfoStep(steps[2], {}).done); // not a Teamwork project yet
    // Starts at 1 because steps[0] has already run; repeating it would add another 32 and 4 to the
    // list.
    for (std::size_t i = 1; i < steps.size(); ++i)
        ASSERT_TRUE(HostSim::RunInfoStep(steps[i], {}).done) << steps[i].verb;
    EXPECT_EQ(Project().filePath, "");
    EXPECT_EQ(Project().info.FindField(FieldGuid("Project Details", "Project Number"))->value, "");
    // Each open-project adds 32 and then 4, the reservation adds its holder, the release adds 0,
    // and save-project adds 8 and 16 with the project open throughout.
    EXPECT_THAT(Heard(),
                ::testing::ElementsAre("project 32 closed", "project 4 open", "ProjectInfo 4", "ProjectInfo 0",
                                       "project 8 open", "project 16 open", "project 32 closed", "project 4 open"));
    // The current user is reserved for with teamwork mine, not as another member.
    Project().teamwork.shared = true;
    // Sharing is on again by now; without it this step would fail as steps[2] did earlier, and the
    // user id would not be what is tested.
    HostSim::SessionStep me = steps[2];
    me.args = {"1"};
    EXPECT_FALSE(HostSim::RunInfoStep(me, {}).done);
}

} // namespace
