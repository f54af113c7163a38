// The stand-in host's side of Mesh creation: the checks of a Mesh's record and
// memo, undoable commands as single steps that leave nothing behind when they
// fail, the Survey Point's lock, memory blocks, the project dump and the
// host's own triangulation of a Mesh's surface.
#include "host/api/ErrorCodes.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/MeshObj.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Xyz = std::array<double, 3>;

// Every host call in this file goes through this table of functions, the same way an add-on
// reaches the host, so the calls can be recorded and made to fail by name.
const HostFunctionTable& Table()
{
    return HostSim::FunctionTable();
}

// Allocates room for count values of T through the host and views the untyped handle as a handle
// to T. The true argument asks for zeroed memory, and MeshInput leans on that for the entries at
// index 0 that it never writes. Release goes through the table too, by KillHandle or
// DisposeElemMemoHdls.
template <typename T>
T** Block(std::size_t count)
{
    return reinterpret_cast<T**>(Table().AllocateHandle(static_cast<std::int64_t>(count * sizeof(T)), true));
}

// A Mesh record and memo of the ring's entries (closed by the caller when it
// wants) and level lines, as the add-on fills them.
struct MeshInput {
    API_Element element{};
    API_ElementMemo memo{};

    // Fills the record and memo from plain lists. The outline blocks count from 1, so they hold n
    // + 1 entries and entry 0 stays zero. For kSquare n is 5: the blocks hold 6 entries, the
    // corners sit at 1 to 5, and pends becomes {0, 5}, the index of the ring's last coordinate.
    // The ring is taken as given, closed or not, so that a test can pass a bad one.
    MeshInput(const std::vector<Xyz>& ring, const std::vector<std::vector<Xyz>>& lines = {})
    {
        element.header.type = API_MeshID;
        // The defaults are copied here, so a test that changes the project's layers or Mesh
        // defaults must do so before it builds a MeshInput.
        element.mesh = HostSim::TheHost().project.meshDefaults;
        const std::size_t n = ring.size();
        memo.coords = Block<API_Coord>(n + 1);
        memo.meshPolyZ = Block<double>(n + 1);
        memo.pends = Block<std::int32_t>(2);
        for (std::size_t i = 0; i < n; ++i) {
            (*memo.coords)[i + 1] = {ring[i][0], ring[i][1]};
            (*memo.meshPolyZ)[i + 1] = ring[i][2];
        }
        (*memo.pends)[1] = static_cast<std::int32_t>(n);
        element.mesh.poly = {static_cast<std::int32_t>(n), 1, 0};
        std::size_t total = 0;
        for (const auto& line : lines)
            total += line.size();
        // With no level points the two level handles stay null and both level counts are 0, which
        // CreateElement accepts.
        if (total > 0) {
            memo.meshLevelCoords = Block<API_MeshLevelCoord>(total);
            memo.meshLevelEnds = Block<std::int32_t>(lines.size());
            // Level points count from 0, unlike the outline, and all lines share one block. Each
            // end is the running total after its line: a ridge of two points followed by a single
            // point gives ends 2 and 3.
            std::size_t k = 0;
            for (std::size_t l = 0; l < lines.size(); ++l) {
                for (const Xyz& p : lines[l])
                    (*memo.meshLevelCoords)[k++] = {p[0], p[1], p[2], 0};
                (*memo.meshLevelEnds)[l] = static_cast<std::int32_t>(k);
            }
        }
        element.mesh.levelLines = {static_cast<std::int32_t>(total), static_cast<std::int32_t>(lines.size())};
    }
    // The memo's handles belong to this object. Copying is deleted because two copies would
    // dispose the same handles twice.
    ~MeshInput() { Table().DisposeElemMemoHdls(&memo); }
    MeshInput(const MeshInput&) = delete;
    MeshInput& operator=(const MeshInput&) = delete;

    // Creates the Mesh as the sole action of one undoable command, since CreateElement refuses to
    // run outside one. The result is the command's code, which carries the callback's error when
    // creation fails. Capturing this is enough because the callback runs before the call returns.
    GSErrCode CreateInCommand(const char* name = "Make")
    {
        return Table().CallUndoableCommand(GS::UniString::FromUtf8(name),
                                           [this] { return Table().CreateElement(&element, &memo); });
    }
};

// Closed by repeating the first corner, and counter-clockwise. Each corner has its own height, so
// a height attached to the wrong corner shows up in a comparison.
const std::vector<Xyz> kSquare = {{0, 0, 1}, {4, 0, 2}, {4, 4, 3}, {0, 4, 4}, {0, 0, 1}};

class MeshHostTest : public ::testing::Test {
protected:
    // The host is one object shared by all tests, so each test starts from a fresh project, call
    // record and memory count.
    void SetUp() override { HostSim::ResetHost(); }
    static HostSim::ProjectModel& Project() { return HostSim::TheHost().project; }
};

TEST_F(MeshHostTest, CreateElementChecksTheRecordAndTheMemo)
{
    struct Case {
        const char* name;
        std::vector<Xyz> ring;
        std::vector<std::vector<Xyz>> lines;
        GSErrCode expected;
    };
    // Each bad ring breaks one rule. In "crossing itself" the edges (0,0)-(4,4) and (4,0)-(0,4)
    // meet at (2,2); in "a vertex on another edge" the corner (2,0) lies in the middle of the edge
    // (0,0)-(4,0); "two corners" is closed but encloses no area.
    const std::vector<Case> cases = {
        {"a square with a level point", kSquare, {{{2, 2, 9}}}, NoError},
        {"a square with a ridge and a point", kSquare, {{{1, 1, 1}, {3, 3, 1}}, {{1, 3, 5}}}, NoError},
        {"not closed", {{0, 0, 1}, {4, 0, 2}, {4, 4, 3}, {0, 4, 4}}, {}, APIERR_BADPOLY},
        {"a vertex twice", {{0, 0, 1}, {4, 0, 2}, {4, 4, 3}, {4, 0, 2}, {0, 4, 4}, {0, 0, 1}}, {}, APIERR_BADPOLY},
        {"on one line", {{0, 0, 1}, {1, 1, 2}, {2, 2, 3}, {0, 0, 1}}, {}, APIERR_BADPOLY},
        {"crossing itself", {{0, 0, 1}, {4, 4, 2}, {4, 0, 3}, {0, 4, 4}, {0, 0, 1}}, {}, APIERR_BADPOLY},
        {"a vertex on another edge",
         {{0, 0, 1}, {4, 0, 2}, {4, 4, 3}, {2, 0, 4}, {0, 4, 5}, {0, 0, 1}},
         {},
         APIERR_BADPOLY},
        {"two corners", {{0, 0, 1}, {4, 0, 2}, {0, 0, 1}}, {}, APIERR_BADPOLY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets between cases so that the Mesh count below is 0 or 1 for this case alone. It
        // comes before the MeshInput, whose blocks are allocated from the host being reset.
        SetUp();
        MeshInput input(c.ring, c.lines);
        EXPECT_EQ(input.CreateInCommand(), c.expected);
        EXPECT_EQ(Project().meshes.size(), c.expected == NoError ? 1u : 0u);
    }

    // Counts that don't match the blocks.
    const auto refused = [](const char* name, auto spoil, GSErrCode expected) {
        SCOPED_TRACE(name);
        HostSim::ResetHost();
        // Starts from input that would be accepted, with 5 outline coordinates and one level line
        // of 2 points. The spoil step then changes it, so the error can be traced to that change.
        MeshInput input(kSquare, {{{1, 1, 1}, {3, 3, 1}}});
        spoil(input);
        EXPECT_EQ(input.CreateInCommand(), expected);
        EXPECT_TRUE(HostSim::TheHost().project.meshes.empty());
    };
    // The blocks hold 6 entries, index 0 included, so a count of 9 would read past their end. The
    // host compares the count with the handle's size before using the coordinates.
    refused(
        "more coordinates than the block holds", [](MeshInput& m) { m.element.mesh.poly.nCoords = 9; }, APIERR_BADPARS);
    // The ring's end says 4 while the record counts 5 coordinates. The blocks are big enough here,
    // so this is reported as a bad polygon and not as bad parameters.
    refused(
        "a polygon end short of the coordinates", [](MeshInput& m) { (*m.memo.pends)[1] = 4; }, APIERR_BADPOLY);
    refused(
        "an arc", [](MeshInput& m) { m.element.mesh.poly.nArcs = 1; }, APIERR_BADPOLY);
    // The last level end has to equal the number of level points: here it says 1 while the record
    // counts 2.
    refused(
        "level ends short of the points", [](MeshInput& m) { (*m.memo.meshLevelEnds)[0] = 1; }, APIERR_BADPARS);
    refused(
        "no level blocks",
        [](MeshInput& m) {
            // Releases all of the memo's blocks while the record keeps its counts. Clearing the
            // memo afterwards leaves null handles, so the destructor doesn't dispose the old ones
            // a second time.
            Table().DisposeElemMemoHdls(&m.memo);
            m.memo = {};
        },
        APIERR_BADPARS);
    refused(
        "an unknown layer", [](MeshInput& m) { m.element.mesh.layer = 99; }, APIERR_BADINDEX);
    refused(
        "an unknown story", [](MeshInput& m) { m.element.mesh.floorInd = 3; }, APIERR_INVALFLOOR);
    refused(
        "another element type", [](MeshInput& m) { m.element.header.type = API_ZombieElemID; }, APIERR_BADELEMENTTYPE);

    // Only inside an undoable command.
    HostSim::ResetHost();
    // This input is valid in itself, so the missing command is the one reason left for the
    // refusal.
    MeshInput outside(kSquare);
    EXPECT_EQ(Table().CreateElement(&outside.element, &outside.memo), APIERR_NEEDSUNDOSCOPE);
    EXPECT_TRUE(Project().meshes.empty());
}

TEST_F(MeshHostTest, UndoableCommandsAreOneStepAndFailedOnesLeaveNothing)
{
    MeshInput input(kSquare);
    API_GeoLocation geo;
    geo.surveyPointPosition = {10, 20, 30};
    // Two changes in one callback become one undo step with two entries, in the order they were
    // made. If creation fails, its code is returned and the geolocation isn't touched.
    GSErrCode r = Table().CallUndoableCommand(GS::UniString::FromUtf8("Both"), [&] {
        const GSErrCode created = Table().CreateElement(&input.element, &input.memo);
        return created != NoError ? created : Table().SetGeoLocation(&geo);
    });
    ASSERT_EQ(r, NoError);
    ASSERT_EQ(Project().undoSteps.size(), 1u);
    EXPECT_EQ(Project().undoSteps[0].name, "Both");
    ASSERT_EQ(Project().undoSteps[0].changes.size(), 2u);
    EXPECT_EQ(Project().undoSteps[0].changes[1], "set the geolocation");
    // CreateElement writes the new Mesh's guid back into the caller's record.
    EXPECT_EQ(input.element.header.guid.ToString(), Project().meshes[0].guid);

    // A command that fails after changing the project is taken back whole.
    geo.surveyPointPosition = {1, 2, 3};
    // Both changes are made and their codes ignored; the callback's own return value is what fails
    // the command. The Mesh count stays at 1, and the eastings return to the 10 of the first
    // command, not to the new project's 0.
    r = Table().CallUndoableCommand(GS::UniString::FromUtf8("Half"), [&] {
        Table().CreateElement(&input.element, &input.memo);
        Table().SetGeoLocation(&geo);
        return APIERR_GENERAL;
    });
    EXPECT_EQ(r, APIERR_GENERAL);
    EXPECT_EQ(Project().meshes.size(), 1u);
    EXPECT_EQ(Project().undoSteps.size(), 1u);
    EXPECT_EQ(Project().geolocation.surveyPoint.eastings, 10);

    // A command inside a command, and a command the host is told to refuse.
    int ran = 0;
    // The inner call is refused before its callback runs, and the outer command hands that code
    // on. The counter ran is shared by the following commands too, so it must still be 0 after the
    // refused one.
    r = Table().CallUndoableCommand(GS::UniString::FromUtf8("Outer"), [&] {
        return Table().CallUndoableCommand(GS::UniString::FromUtf8("Inner"), [&] {
            ++ran;
            return NoError;
        });
    });
    EXPECT_EQ(r, APIERR_NESTING);
    // A failure asked for stays in force for later calls of that name until ClearFailures, which
    // is why it is cleared before the next command.
    HostSim::TheHost().record.FailCall("CallUndoableCommand", APIERR_REFUSEDCMD);
    EXPECT_EQ(Table().CallUndoableCommand(GS::UniString::FromUtf8("Refused"),
                                          [&] {
                                              ++ran;
                                              return NoError;
                                          }),
              APIERR_REFUSEDCMD);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(Project().undoSteps.size(), 1u);

    // A command that changed nothing leaves no step.
    HostSim::TheHost().record.ClearFailures();
    // The count of 1 shows that the callback did run, so the unchanged number of steps comes from
    // the empty change list and not from a refusal.
    EXPECT_EQ(Table().CallUndoableCommand(GS::UniString::FromUtf8("Nothing"),
                                          [&] {
                                              ++ran;
                                              return NoError;
                                          }),
              NoError);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(Project().undoSteps.size(), 1u);
}

TEST_F(MeshHostTest, LockedSurveyPointRefusesTheGeolocationWrite)
{
    API_GeoLocation geo;
    geo.surveyPointPosition = {5, 6, 7};
    // The Survey Point is unlocked in a new project, so both calls fail here for want of an
    // undoable command, not because of the lock.
    EXPECT_EQ(Table().SetGeoLocation(&geo), APIERR_NEEDSUNDOSCOPE);
    EXPECT_EQ(Table().SetSurveyPointLocked(true), APIERR_NEEDSUNDOSCOPE);

    // Set straight in the model, without a command, so it leaves no undo step. The two steps
    // counted further down are the unlock and the write that succeeds; the refused write adds
    // none.
    Project().geolocation.surveyPointLocked = true;
    bool locked = false;
    EXPECT_EQ(Table().IsSurveyPointLocked(&locked), NoError);
    EXPECT_TRUE(locked);
    const auto write = [&] {
        return Table().CallUndoableCommand(GS::UniString::FromUtf8("Write"),
                                           [&] { return Table().SetGeoLocation(&geo); });
    };
    EXPECT_EQ(write(), APIERR_NOTEDITABLE);
    EXPECT_EQ(Project().geolocation.surveyPoint.eastings, 0);
    EXPECT_EQ(Table().CallUndoableCommand(GS::UniString::FromUtf8("Unlock"),
                                          [] { return Table().SetSurveyPointLocked(false); }),
              NoError);
    EXPECT_EQ(write(), NoError);
    EXPECT_EQ(Project().geolocation.surveyPoint.eastings, 5);
    EXPECT_EQ(Project().geolocation.surveyPoint.elevation, 7);
    ASSERT_EQ(Project().undoSteps.size(), 2u);
    EXPECT_EQ(Project().undoSteps[0].changes, (std::vector<std::string>{"unlocked the Survey Point"}));

    // The transformation follows the new Survey Point.
    API_Tranmat m;
    // A new project's north needs no turn, so the shift is simply the Survey Point negated. The
    // matrix is stored row by row with four numbers each, which puts the shift at 3, 7 and 11.
    ASSERT_EQ(Table().GetSurveyPointTransformation(&m), NoError);
    EXPECT_EQ(m.tmx[3], -5);
    EXPECT_EQ(m.tmx[7], -6);
    EXPECT_EQ(m.tmx[11], -7);
}

TEST_F(MeshHostTest, MemoryBlocksAndTheStoryList)
{
    HostSim::MemoryHandles& memory = HostSim::TheHost().memory;
    GSMemHandle h = Table().AllocateHandle(24, true);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Table().GetHandleSize(h), 24);
    // Compares with 24 zero bytes to show that the true argument clears the block.
    EXPECT_EQ(std::memcmp(*h, std::string(24, '\0').data(), 24), 0);
    EXPECT_EQ(memory.LiveCount(), 1u);
    Table().KillHandle(h);
    EXPECT_EQ(memory.LiveCount(), 0u);

    // The last argument narrows the failure to the 16-byte request, so the 8-byte one after it
    // still succeeds.
    HostSim::TheHost().record.FailCall("AllocateHandle", APIERR_MEMFULL, "16");
    EXPECT_EQ(Table().AllocateHandle(16, true), nullptr);
    GSMemHandle other = Table().AllocateHandle(8, true);
    EXPECT_NE(other, nullptr);
    Table().KillHandle(other);
    const std::vector<HostSim::HostCall> calls = HostSim::TheHost().record.Calls();
    // The last three recorded calls are the failed allocation, the 8-byte allocation and its
    // release, so the failed one is third from the end. A table call added in between would shift
    // this index.
    EXPECT_EQ(calls[calls.size() - 3].Text(), "AllocateHandle(16, true) = -2130313214 (injected)");

    Project().stories = {{-1, -3.0, "Basement"}, {0, 0.0, "Ground Floor"}, {1, 3.5, "First Floor"}};
    Project().currentStory = 1;
    API_StoryInfo info;
    ASSERT_EQ(Table().GetStorySettings(&info), NoError);
    EXPECT_EQ(info.firstStory, -1);
    EXPECT_EQ(info.lastStory, 1);
    EXPECT_EQ(info.actStory, 1);
    ASSERT_NE(info.data, nullptr);
    // Entries run from firstStory upwards, so story 1 is at 1 - (-1) = 2.
    EXPECT_EQ((*info.data)[2].index, 1);
    EXPECT_EQ((*info.data)[2].level, 3.5);
    // The story list is a block handed over to the caller, who has to release it; the live count
    // returns to 0 only after that.
    Table().KillHandle(reinterpret_cast<GSMemHandle>(info.data));
    EXPECT_EQ(memory.LiveCount(), 0u);
}

TEST_F(MeshHostTest, StoriesInAnyOrderAndWithGapsComeAsTheHostNumbersThem)
{
    struct Case {
        const char* what;
        std::vector<HostSim::ProjectStory> stories;
        std::int16_t first, last;
        std::vector<double> levels; // first to last
    };
    // The host lists every number from the lowest story to the highest. With stories -1, 1 and 3
    // the list has five entries, and the missing 0 and 2 take the level of the story below them,
    // -3 and 3.
    const Case cases[] = {
        {"in order", {{0, 0.0, "G"}, {1, 3.0, "1"}}, 0, 1, {0.0, 3.0}},
        {"highest first", {{2, 6.5, "2"}, {0, 0.0, "G"}, {1, 3.0, "1"}}, 0, 2, {0.0, 3.0, 6.5}},
        {"a story skipped", {{3, 9.0, "3"}, {-1, -3.0, "B"}, {1, 3.0, "1"}}, -1, 3, {-3.0, -3.0, 3.0, 3.0, 9.0}},
        {"one story", {{5, 15.0, "5"}}, 5, 5, {15.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stories are replaced whole for each case, so no reset is needed. Each list is
        // released at the end of its round, which the live count after the loop confirms.
        Project().stories = c.stories;
        API_StoryInfo info;
        ASSERT_EQ(Table().GetStorySettings(&info), NoError);
        EXPECT_EQ(info.firstStory, c.first);
        EXPECT_EQ(info.lastStory, c.last);
        ASSERT_NE(info.data, nullptr);
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            EXPECT_EQ((*info.data)[i].index, c.first + static_cast<std::int16_t>(i));
            EXPECT_EQ((*info.data)[i].level, c.levels[i]) << i;
        }
        Table().KillHandle(reinterpret_cast<GSMemHandle>(info.data));
    }
    EXPECT_EQ(HostSim::TheHost().memory.LiveCount(), 0u);
}

TEST_F(MeshHostTest, ProjectDumpShowsMeshesTheSurveyPointAndTheUndoSteps)
{
    // The layer must exist and be the default before the MeshInput below copies the defaults, or
    // creation would fail with APIERR_BADINDEX. The quotes in its name check that the dump escapes
    // them.
    Project().layers = {{4, "Terrain \"east\""}};
    Project().meshDefaults.layer = 4;
    Project().geolocation.surveyPointLocked = true;
    Project().geolocation.surveyPoint = {100, 200.5, -5};
    MeshInput input({{0, 0, 1}, {4, 0, 2}, {0, 4, 3.25}, {0, 0, 1}}, {{{1, 1, 1.5}, {2, 1, 2}}, {{1, 2, 7}}});
    ASSERT_EQ(input.CreateInCommand("Terranel - Create Mesh"), NoError);
    // The dump is compared as exact text, so key order, spacing and number format all count. The
    // guid is fixed because SetUp resets the host and this is the first Mesh created after it. The
    // level ends 2 and 3 show up as two groups of points.
    EXPECT_EQ(Project().ToJson(), R"({
  "name": "Untitled",
  "open": true,
  "geolocation": {"projectNorth": 1.5707963267948966, "surveyPoint": [100, 200.5, -5], "surveyPointLocked": true},
  "currentStory": 0,
  "meshes": [
    {
      "guid": "4D455348-0000-4000-8000-000000000001",
      "story": 0,
      "level": 0,
      "layer": 4,
      "layerName": "Terrain \"east\"",
      "skirt": 1,
      "skirtLevel": 1,
      "linkedStory": 1,
      "linkedToStory": 1,
      "outline": [
        [0, 0, 1],
        [4, 0, 2],
        [0, 4, 3.25],
        [0, 0, 1]
      ],
      "levelPoints": 3,
      "levelLines": [
        [[1, 1, 1.5], [2, 1, 2]],
        [[1, 2, 7]]
      ]
    }
  ],
  "undoSteps": [
    {"name": "Terranel - Create Mesh", "changes": ["created Mesh 4D455348-0000-4000-8000-000000000001"]}
  ]
}
)");
}

TEST_F(MeshHostTest, SurfaceKeepsOnlyTheTrianglesInsideTheOutline)
{
    struct Case {
        const char* name;
        std::vector<Xyz> ring;
        std::vector<Xyz> levelPoints;
        std::size_t vertices;
        std::size_t triangles;
    };
    const std::vector<Case> cases = {
        // B + 2I - 2 with B outline corners and I points inside.
        {"square with a point inside", kSquare, {{1, 2, 9}}, 5, 4},
        // A point on an edge splits it: one more boundary vertex.
        {"square with a point on an edge", kSquare, {{2, 0, 8}, {1, 2, 9}}, 6, 5},
        // A level point on a corner adds nothing; the corner keeps its height.
        {"a level point on a corner", kSquare, {{4, 4, 0}}, 4, 2},
        // The L's notch must stay empty: 6 corners, 4 triangles.
        {"concave L", {{0, 0, 1}, {4, 0, 1}, {4, 1, 1}, {1, 1, 1}, {1, 4, 1}, {0, 4, 1}, {0, 0, 1}}, {}, 6, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostSim::ProjectMesh mesh;
        // The ring goes in closed and counted from 0, unlike the memo. Its repeated last corner
        // gives no vertex of its own: the plain square ends up with 4 vertices from 5 entries.
        for (const Xyz& p : c.ring) {
            mesh.coords.push_back({p[0], p[1]});
            mesh.z.push_back(p[2]);
        }
        for (const Xyz& p : c.levelPoints)
            mesh.levelPoints.push_back({p[0], p[1], p[2], 0});
        mesh.levelEnds.push_back(static_cast<std::int32_t>(c.levelPoints.size()));
        const HostSim::MeshSurface s = HostSim::TriangulateMesh(mesh);
        EXPECT_EQ(s.vertices.size(), c.vertices);
        EXPECT_EQ(s.triangles.size(), c.triangles);
        double area = 0.0;
        for (const auto& t : s.triangles) {
            const Xyz& a = s.vertices[static_cast<std::size_t>(t[0])];
            const Xyz& b = s.vertices[static_cast<std::size_t>(t[1])];
            const Xyz& d = s.vertices[static_cast<std::size_t>(t[2])];
            // The cross product of two sides is twice the signed area, positive when the corners
            // run counter-clockwise. A triangle without area would also fail the check.
            const double twice = (b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]);
            EXPECT_GT(twice, 0.0); // counter-clockwise
            area += twice / 2;
        }
        // Sums the shoelace formula over the closed ring: 16 for the square and 7 for the L.
        // Counting triangles alone wouldn't show where they lie, but one across the L's notch,
        // (1,1), (4,1), (1,4), would add 4.5 to the area.
        double outlineArea = 0.0;
        for (std::size_t i = 0; i + 1 < c.ring.size(); ++i)
            outlineArea += (c.ring[i][0] * c.ring[i + 1][1] - c.ring[i + 1][0] * c.ring[i][1]) / 2;
        EXPECT_DOUBLE_EQ(area, outlineArea);
    }
    const HostSim::MeshSurface corner = HostSim::TriangulateMesh([] {
        HostSim::ProjectMesh m;
        for (const Xyz& p : kSquare) {
            m.coords.push_back({p[0], p[1]});
            m.z.push_back(p[2]);
        }
        m.levelPoints.push_back({4, 4, 0, 0});
        return m;
    }());
    // Outline corners come first among the vertices, in ring order, so index 2 is (4,4). It keeps
    // the outline's height 3, not the level point's 0.
    EXPECT_EQ(corner.vertices[2], (Xyz{4, 4, 3}));
}

TEST_F(MeshHostTest, WhereLevelLinesCrossTheSurfaceTakesTheLinesHeight)
{
    struct Crossing {
        double x, y, z;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<Xyz>> lines;
        std::vector<Crossing> crossings;
    };
    // Each line's height is interpolated along it at the crossing, and the two are averaged. In
    // the second case the first ridge is at 12 halfway along and the other at 20 + 6/3 = 22, so
    // the mean is 17. At (1.5, 2) in the third case, 12 and 1 give 6.5. The outline's heights play
    // no part.
    const std::vector<Case> cases = {
        {"two ridges of one height there", {{{1, 2, 10}, {3, 2, 14}}, {{2, 1, 11}, {2, 4, 14}}}, {{2, 2, 12}}},
        {"two ridges that differ: their mean", {{{1, 2, 10}, {3, 2, 14}}, {{2, 1, 20}, {2, 4, 26}}}, {{2, 2, 17}}},
        {"one ridge across two others",
         {{{0.5, 2, 10}, {3.5, 2, 16}}, {{1.5, 1, 0}, {1.5, 3, 2}}, {{2.5, 1, 4}, {2.5, 3, 6}}},
         {{1.5, 2, 6.5}, {2.5, 2, 9.5}}},
        {"a bent ridge across a straight one",
         {{{0.5, 0.5, 1}, {2, 2, 4}, {3.5, 0.5, 1}}, {{0.5, 1, 3}, {3.5, 1, 3}}},
         {{1, 1, 2.5}, {3, 1, 2.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostSim::ProjectMesh mesh;
        for (const Xyz& p : kSquare) {
            mesh.coords.push_back({p[0], p[1]});
            mesh.z.push_back(p[2]);
        }
        for (const auto& line : c.lines) {
            for (const Xyz& p : line)
                mesh.levelPoints.push_back({p[0], p[1], p[2], 0});
            // The end is the number of points stored so far, not the line's own length. It keeps
            // separate lines from being joined into one.
            mesh.levelEnds.push_back(static_cast<std::int32_t>(mesh.levelPoints.size()));
        }
        const HostSim::MeshSurface s = HostSim::TriangulateMesh(mesh);
        for (const Crossing& x : c.crossings) {
            // Looks the crossing up by its position in plan, with a tolerance, because its
            // coordinates are computed and its place among the vertices isn't part of what is
            // tested.
            const auto at = std::find_if(s.vertices.begin(), s.vertices.end(), [&](const Xyz& v) {
                return std::fabs(v[0] - x.x) < 1e-9 && std::fabs(v[1] - x.y) < 1e-9;
            });
            // Stops the test if there is no such vertex, since the next check reads through the
            // iterator.
            ASSERT_NE(at, s.vertices.end()) << x.x << " " << x.y;
            EXPECT_NEAR((*at)[2], x.z, 1e-9) << x.x << " " << x.y;
        }
    }
}

} // namespace
