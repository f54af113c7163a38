// The mesh builder in the stand-in host: the Mesh's record and memo as the host
// keeps them, the summary and error texts, the report lines, the Survey Point
// with its lock, one named undo step per change, and the host's failures.
#include "terranel/MeshBuilder.hpp"
#include "host/api/AddOnApi.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using TRN::DxfEntity;
using TRN::MeshOptions;
using TRN::MeshResult;

using Xyz = std::array<double, 3>;

// The same layer name "P" goes on the entity and on its one vertex. No test lists "P" in
// ridgeLayers, so these entities take part as survey points only.
DxfEntity Point(double x, double y, double z)
{
    return {TRN::kDxfPoint, "P", {{x, y, z, "P"}}, 0};
}

// Builds one polyline entity from all the points, in their order. The layer "R" alone doesn't make
// it a ridge: a test has to put "R" into MeshOptions::ridgeLayers as well.
DxfEntity Ridge(const std::vector<Xyz>& points)
{
    DxfEntity e{TRN::kDxfPolyline, "R", {}, 1};
    for (const Xyz& p : points)
        e.vertices.push_back({p[0], p[1], p[2], "R"});
    return e;
}

// One entity per coordinate triple, in the given order. The order matters where two points share X
// and Y, because the builder keeps the first of them.
std::vector<DxfEntity> Points(const std::vector<Xyz>& points)
{
    std::vector<DxfEntity> out;
    for (const Xyz& p : points)
        out.push_back(Point(p[0], p[1], p[2]));
    return out;
}

// Four corners of a 10 m square and its centre.
std::vector<DxfEntity> SquareWithCentre()
{
    return Points({{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 10, 4}, {5, 5, 5}});
}

// A 20 x 20 grid of 1 m without its upper right 12 x 12 corner.
std::vector<DxfEntity> LShape()
{
    // The loops keep 8 full columns of 20 points and 8 rows of the other 12 columns: 160 + 96 =
    // 256 points. The height follows from i + j, so a vertex with a wrong height shows that it was
    // paired with another point.
    std::vector<DxfEntity> out;
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i)
            if (i <= 7 || j <= 7)
                out.push_back(Point(i, j, 100 + 0.1 * (i + j)));
    return out;
}

// Joins the polygon's coordinates with the heights, which the host keeps in a separate array under
// the same index. The closing copy of the first corner stays in the result, so a quadrilateral
// gives five entries.
std::vector<Xyz> Outline(const HostSim::ProjectMesh& mesh)
{
    std::vector<Xyz> out;
    for (std::size_t i = 0; i < mesh.coords.size(); ++i)
        out.push_back({mesh.coords[i].x, mesh.coords[i].y, mesh.z[i]});
    return out;
}

// Splits the level points into their lines, each with its own vector. A single survey point comes
// out as a line of length one, which is how the tests tell it from a ridge.
std::vector<std::vector<Xyz>> LevelLines(const HostSim::ProjectMesh& mesh)
{
    std::vector<std::vector<Xyz>> out;
    for (const auto& line : mesh.LevelLines()) {
        out.emplace_back();
        for (const API_MeshLevelCoord& p : line)
            out.back().push_back({p.x, p.y, p.z});
    }
    return out;
}

// Gives each test a freshly reset host with known layers, stories and Mesh defaults. The helpers
// look the host up again at each call, so they stay usable after a test calls SetUp a second time.
class MeshBuilderTest : public ::testing::Test {
protected:
    // Tests also call this themselves between cases, so it must bring back the full starting state
    // without a TearDown before it. Planned failures and changed project settings have to be set
    // after the call, or the reset drops them.
    void SetUp() override
    {
        HostSim::ResetHost();
        HostApi::SetHostTable(&HostSim::FunctionTable());
        HostSim::ProjectModel& project = Project();
        // The default layer below is 7, the second entry, so the name "Terrain" in a message
        // proves a lookup by index and not by position.
        project.layers = {{1, "Site"}, {7, "Terrain"}};
        project.stories = {{-1, -3.0, "Basement"}, {0, 0.0, "Ground Floor"}, {1, 3.5, "First Floor"}};
        // The current story is neither the default one (0) nor at elevation zero, so a story index
        // or a level that wasn't adapted shows up in the record.
        project.currentStory = 1;
        project.meshDefaults.layer = 7;
        // From here on the defaults differ on purpose from what a successful build writes. A test
        // can therefore tell a field that was overwritten from one that kept its default.
        project.meshDefaults.floorInd = 0;
        project.meshDefaults.level = 0.25;
        project.meshDefaults.skirt = 1;
        project.meshDefaults.skirtLevel = 3;
        project.meshDefaults.linkedStory = 1;
        project.meshDefaults.linkedToStory = 1;
    }
    // The table pointer is global, so it is cleared to keep later tests from calling into this
    // host by accident.
    void TearDown() override { HostApi::SetHostTable(nullptr); }

    static HostSim::ProjectModel& Project() { return HostSim::TheHost().project; }
    static HostSim::CallRecord& Record() { return HostSim::TheHost().record; }
    static std::string Report() { return HostSim::TheHost().ReportText(); }

    // The steps come in the order they were made, so comparing the whole list checks the names,
    // the number and the sequence at once.
    static std::vector<std::string> UndoNames()
    {
        std::vector<std::string> names;
        for (const HostSim::UndoStep& step : Project().undoSteps)
            names.push_back(step.name);
        return names;
    }

    // Counts by name alone, whatever the arguments, and includes calls that the host answered with
    // an error.
    static int CallsOf(const std::string& name)
    {
        // Held in a local so that begin and end below belong to the same vector.
        const std::vector<HostSim::HostCall> calls = Record().Calls();
        return static_cast<int>(
            std::count_if(calls.begin(), calls.end(), [&name](const HostSim::HostCall& c) { return c.name == name; }));
    }

    // Nothing created, no undo step, no block left allocated.
    static void ExpectNothingChanged()
    {
        // The three checks cover different leftovers: an element in the project, an empty or
        // half-done undo step, and memory still held after an early return.
        EXPECT_TRUE(Project().meshes.empty());
        EXPECT_TRUE(Project().undoSteps.empty());
        EXPECT_EQ(HostSim::TheHost().memory.LiveCount(), 0u);
    }
};

TEST_F(MeshBuilderTest, SquareWithItsCentreGivesTheMemoAndTheSummary)
{
    // Default options mean automatic placement. This survey lies close to the origin, so it isn't
    // shifted and the memo holds the survey coordinates unchanged.
    const MeshResult r = TRN::BuildMesh(SquareWithCentre(), MeshOptions{});

    ASSERT_EQ(r.error, 0) << r.message;
    EXPECT_EQ(r.message, "Mesh created on the layer \u201CTerrain\u201D.\n"
                         "5 survey points \u2192 4 on the boundary, 0 ridge lines, 1 single point.\n"
                         "Survey Point set to X 0.000, Y 0.000, Z 0.000.");
    // Here the counts add up, 4 + 1 = 5, because no point is a duplicate. That isn't a general
    // rule: dropped points still count as survey points.
    EXPECT_EQ(r.surveyPoints, 5);
    EXPECT_EQ(r.boundaryPoints, 4);
    EXPECT_EQ(r.ridgeLines, 0);
    EXPECT_EQ(r.singlePoints, 1);
    EXPECT_FALSE(r.trimmed);
    EXPECT_FALSE(r.hullUsed);
    EXPECT_EQ(r.layerName, "Terrain");

    ASSERT_EQ(Project().meshes.size(), 1u);
    const HostSim::ProjectMesh& mesh = Project().meshes[0];
    // Clockwise from the hull's last corner, closed by a copy of the first entry.
    EXPECT_EQ(Outline(mesh), (std::vector<Xyz>{{0, 10, 4}, {10, 10, 3}, {10, 0, 2}, {0, 0, 1}, {0, 10, 4}}));
    EXPECT_EQ(LevelLines(mesh), (std::vector<std::vector<Xyz>>{{{5, 5, 5}}}));
    // The entries are running end positions in the level point array, not lengths. One line of one
    // point gives {1}.
    EXPECT_EQ(mesh.levelEnds, (std::vector<std::int32_t>{1}));
    // The count includes the closing entry, so it is one more than the boundary points in the
    // summary.
    EXPECT_EQ(mesh.record.poly.nCoords, 5);
    EXPECT_EQ(mesh.record.levelLines.nCoords, 1);
    EXPECT_EQ(mesh.record.levelLines.nSubLines, 1);
    EXPECT_EQ(mesh.layerName, "Terrain");
    // On the current story, heights as project elevations, no skirt, no top link.
    EXPECT_EQ(mesh.record.floorInd, 1);
    // The level is relative to the story. Story 1 lies at 3.5, so -3.5 puts the mesh's base at
    // project zero, and the heights in the memo can be read as elevations.
    EXPECT_EQ(mesh.record.level, -3.5);
    EXPECT_EQ(mesh.record.skirt, 2);
    EXPECT_EQ(mesh.record.skirtLevel, 0);
    EXPECT_EQ(mesh.record.linkedStory, 0);
    EXPECT_EQ(mesh.record.linkedToStory, 0);

    // The mesh and the Survey Point are two separate steps, in this order, so a user can undo them
    // one at a time.
    EXPECT_EQ(UndoNames(), (std::vector<std::string>{"Terranel - Create Mesh", "Terranel - Set Survey Point"}));
    EXPECT_EQ(Project().undoSteps[0].changes.size(), 1u);
    EXPECT_EQ(Project().undoSteps[1].changes, (std::vector<std::string>{"set the geolocation"}));
    // An empty report also means that the check of the Survey Point's mapping, which runs after
    // the write, found no deviation.
    EXPECT_EQ(Report(), "");
    EXPECT_EQ(HostSim::TheHost().memory.LiveCount(), 0u); // memo and story list released
    EXPECT_EQ(CallsOf("DisposeElemMemoHdls"), 1);
}

TEST_F(MeshBuilderTest, RidgeVertexRepeatsAndEdgePointsAreSortedOut)
{
    MeshOptions options;
    options.ridgeLayers = {"R"};
    // The ridge comes first in the survey and takes part in the hull: three of the outline's four
    // corners are its vertices, and only (0, 10) comes from a point.
    std::vector<DxfEntity> survey = {Ridge({{0, 0, 1}, {10, 0, 1}, {10, 10, 1}})};
    // On the ridge's vertex: dropped. An outline corner: not a level point. The
    // middle of a hull edge: no corner, so a level point. A repeat of it: dropped.
    for (const DxfEntity& e : Points({{10, 0, 9}, {0, 10, 2}, {5, 10, 3}, {5, 10, 8}}))
        survey.push_back(e);

    const MeshResult r = TRN::BuildMesh(survey, options);

    ASSERT_EQ(r.error, 0) << r.message;
    // Cut off before the placement line, which other tests cover. The 7 counts 3 ridge vertices
    // and 4 points, including the two that are dropped as repeats.
    EXPECT_EQ(r.message.substr(0, r.message.find("\nSurvey Point")),
              "Mesh created on the layer \u201CTerrain\u201D.\n"
              "7 survey points \u2192 4 on the boundary, 1 ridge line, 1 single point.");
    ASSERT_EQ(Project().meshes.size(), 1u);
    const HostSim::ProjectMesh& mesh = Project().meshes[0];
    // The corner (10, 0) has height 1 from the ridge, not 9 from the later point: the first entity
    // at a position decides the height.
    EXPECT_EQ(Outline(mesh), (std::vector<Xyz>{{0, 10, 2}, {10, 10, 1}, {10, 0, 1}, {0, 0, 1}, {0, 10, 2}}));
    // Ridge lines come before the single points. A ridge keeps all its vertices, even those that
    // are outline corners too, so that its line isn't broken.
    EXPECT_EQ(LevelLines(mesh), (std::vector<std::vector<Xyz>>{{{0, 0, 1}, {10, 0, 1}, {10, 10, 1}}, {{5, 10, 3}}}));
    // The ridge's three points end at 3, the single point after it at 4.
    EXPECT_EQ(mesh.levelEnds, (std::vector<std::int32_t>{3, 4}));
}

TEST_F(MeshBuilderTest, SurveysThatMakeNoMeshAreRefusedWithNothingChanged)
{
    // The last case has a valid survey and fails only in the placement, so it shows that the
    // Survey Point is read before anything is created.
    struct Case {
        const char* name;
        std::vector<DxfEntity> survey;
        TRN::PlacementMode placement;
        bool geolocationFails;
        GSErrCode error;
        const char* message;
    };
    // The first and third cases end at two usable points but by different checks. Three points
    // pass the minimum and then shrink to two, because X and Y alone decide what a duplicate is;
    // two points don't get that far.
    const std::vector<Case> cases = {
        {"two of three share X and Y", Points({{0, 0, 1}, {0, 0, 2}, {5, 5, 1}}), TRN::PlacementMode::Automatic, false,
         APIERR_BADPOLY, "Not enough unique XY points after deduplication."},
        {"four on a line", Points({{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {5, 5, 1}}), TRN::PlacementMode::Automatic, false,
         APIERR_BADPOLY, "All points are collinear, so they can't make a mesh polygon."},
        {"two points", Points({{0, 0, 1}, {1, 1, 1}}), TRN::PlacementMode::Automatic, false, APIERR_BADPOLY,
         "Not enough points after filtering (need at least 3)."},
        {"Survey Point placement without the Survey Point", SquareWithCentre(), TRN::PlacementMode::SurveyPoint, true,
         APIERR_GENERAL, "Couldn't read the project's Survey Point. Use Automatic or Offset placement."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.geolocationFails)
            Record().FailCall("GetGeoLocation", APIERR_GENERAL);
        MeshOptions options;
        options.placement = c.placement;
        const MeshResult r = TRN::BuildMesh(c.survey, options);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.message, c.message);
        // Zero calls is stricter than an unchanged project: the builder must refuse before it asks
        // the host to create anything, not clean up afterwards.
        EXPECT_EQ(CallsOf("CreateElement"), 0);
        EXPECT_EQ(CallsOf("SetGeoLocation"), 0);
        ExpectNothingChanged();
    }
}

TEST_F(MeshBuilderTest, TrimmingOnlyCountsWhenItRemovesSomething)
{
    MeshOptions options;
    options.trimBays = true;
    // This placement doesn't write the Survey Point, so the message ends after the counts and can
    // be compared whole.
    options.placement = TRN::PlacementMode::SurveyPoint;

    // A square's hull has no empty bay: the hull is placed.
    MeshResult r = TRN::BuildMesh(SquareWithCentre(), options);
    ASSERT_EQ(r.error, 0) << r.message;
    EXPECT_FALSE(r.trimmed);
    // The hull is placed here as well, but hullUsed stays false: it marks only the fallback after
    // the host refused a trimmed outline.
    EXPECT_FALSE(r.hullUsed);
    EXPECT_EQ(r.message, "Mesh created on the layer \u201CTerrain\u201D.\n"
                         "5 survey points \u2192 4 on the boundary, 0 ridge lines, 1 single point.");

    // The L's bay goes.
    SetUp();
    // The limit decides where the bay's edge lies. From (7, 9) to (9, 7) is 2.83 m and allowed;
    // one grid step further out, (7, 10) to (10, 7) is 4.24 m and too long.
    options.trimMaxEdge = 3.0;
    r = TRN::BuildMesh(LShape(), options);
    ASSERT_EQ(r.error, 0) << r.message;
    EXPECT_TRUE(r.trimmed);
    // Seven corners without the closing copy, so the outline below has eight entries.
    EXPECT_EQ(r.boundaryPoints, 7);
    EXPECT_NE(r.message.find(" on the boundary (empty bays trimmed), "), std::string::npos) << r.message;
    ASSERT_EQ(Project().meshes.size(), 1u);
    // Clockwise, the bay cut along the 3 m limit, no collinear vertex left.
    EXPECT_EQ(Outline(Project().meshes[0]), (std::vector<Xyz>{{7, 19, 102.6},
                                                              {7, 9, 101.6},
                                                              {9, 7, 101.6},
                                                              {19, 7, 102.6},
                                                              {19, 0, 101.9},
                                                              {0, 0, 100},
                                                              {0, 19, 101.9},
                                                              {7, 19, 102.6}}));
    EXPECT_EQ(Report(), "");
}

TEST_F(MeshBuilderTest, HostRefusingTheTrimmedOutlineGetsTheHull)
{
    MeshOptions options;
    options.trimBays = true;
    options.trimMaxEdge = 3.0;
    options.placement = TRN::PlacementMode::SurveyPoint;
    // A first run finds out how many corners the trimmed outline has, so that the failure below
    // can be aimed at that outline without a fixed number.
    const MeshResult trimmed = TRN::BuildMesh(LShape(), options);
    ASSERT_TRUE(trimmed.trimmed);

    SetUp();
    // The third argument limits the failure to calls with matching arguments. The trimmed outline
    // has 7 + 1 = 8 entries and is refused; the hull has 5 + 1 = 6, doesn't match and goes
    // through.
    Record().FailCall("CreateElement", APIERR_BADPOLY, "Mesh " + std::to_string(trimmed.boundaryPoints + 1));
    const MeshResult r = TRN::BuildMesh(LShape(), options);

    ASSERT_EQ(r.error, 0) << r.message;
    EXPECT_FALSE(r.trimmed);
    EXPECT_TRUE(r.hullUsed);
    // The hull bridges the bay with one edge from (19, 7) to (7, 19). The points along the inner
    // sides are no longer corners and become level points: 256 - 5 = 251.
    EXPECT_EQ(r.boundaryPoints, 5);
    EXPECT_EQ(Report(), "MeshBuilder: Archicad didn't accept the trimmed boundary (error -2130313111) - placing "
                        "the convex hull\n");
    EXPECT_EQ(r.message, "Mesh created on the layer \u201CTerrain\u201D.\n"
                         "256 survey points \u2192 5 on the boundary, 0 ridge lines, 251 single points.\n"
                         "Archicad didn\u2019t take the trimmed boundary, so the mesh has the full outline "
                         "(convex hull).");
    ASSERT_EQ(Project().meshes.size(), 1u);
    EXPECT_EQ(Outline(Project().meshes[0]),
              (std::vector<Xyz>{
                  {0, 19, 101.9}, {7, 19, 102.6}, {19, 7, 102.6}, {19, 0, 101.9}, {0, 0, 100}, {0, 19, 101.9}}));
    // The refused first attempt must leave no undo step of its own, although CreateElement ran
    // twice.
    EXPECT_EQ(UndoNames(), (std::vector<std::string>{"Terranel - Create Mesh"}));
    EXPECT_EQ(CallsOf("CreateElement"), 2);
    // Each attempt needs its own memo, and the first one has to be released although its call
    // failed.
    EXPECT_EQ(HostSim::TheHost().memory.LiveCount(), 0u);
}

TEST_F(MeshBuilderTest, HostRefusingTheMeshChangesNothing)
{
    // The call field may carry an argument after a space, to fail only calls with that argument.
    // The report is empty where the error reaches the user in the message alone.
    struct Case {
        const char* call;
        GSErrCode code;
        const char* message;
        const char* report;
    };
    // Only a bad polygon gets an explanation in words; the other codes are shown as a number. The
    // last case fails when the outline's block is already held, so it checks that a partly filled
    // memo is released.
    const std::vector<Case> cases = {
        {"CreateElement", APIERR_BADPOLY,
         "Archicad couldn't create the mesh (error -2130313111): the boundary polygon is invalid, for example "
         "because points overlap or lie on one line. Nothing was changed.",
         ""},
        {"CallUndoableCommand", APIERR_REFUSEDCMD,
         "Archicad couldn't create the mesh (error -2130312312). Nothing "
         "was changed.",
         ""},
        {"GetElementDefaults", APIERR_GENERAL,
         "Archicad couldn't create the mesh (error -2130313215). Nothing was changed.",
         "MeshBuilder: GetDefaults failed (-2130313215)\n"},
        // Every block, or only the level points' block after the outline's.
        {"AllocateHandle", APIERR_MEMFULL,
         "Archicad couldn't create the mesh (error -2130313214). Nothing was changed.", ""},
        {"AllocateHandle 32", APIERR_MEMFULL,
         "Archicad couldn't create the mesh (error -2130313214). Nothing was changed.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        SetUp();
        const std::string call = c.call;
        const std::size_t space = call.find(' ');
        // Without a space every call of that name fails. With one, "AllocateHandle 32" is split
        // into the name and the argument "32".
        if (space == std::string::npos)
            Record().FailCall(call, c.code);
        else
            Record().FailCall(call.substr(0, space), c.code, call.substr(space + 1));
        const MeshResult r = TRN::BuildMesh(SquareWithCentre(), MeshOptions{});
        EXPECT_EQ(r.error, c.code);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(Report(), c.report);
        // The Survey Point may move only once there is a mesh. Otherwise a failed build would
        // shift the project's coordinates for nothing.
        EXPECT_EQ(CallsOf("SetGeoLocation"), 0);
        ExpectNothingChanged();
    }
}

TEST_F(MeshBuilderTest, LayerAndStoryReadsThatFailKeepTheDefaults)
{
    struct Case {
        const char* name;
        bool readFails;
        bool noStories;
        std::int16_t currentStory;
        bool reported;
    };
    // An empty story list is reported like a failed read. A current story that isn't in the list
    // keeps the defaults too, but silently.
    const std::vector<Case> cases = {
        {"story settings unreadable", true, false, 1, true},
        {"no stories", false, true, 1, true},
        {"current story not listed", false, false, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.readFails)
            Record().FailCall("GetStorySettings", APIERR_GENERAL);
        if (c.noStories)
            Project().stories.clear();
        Project().currentStory = c.currentStory;
        const MeshResult r = TRN::BuildMesh(SquareWithCentre(), MeshOptions{});
        ASSERT_EQ(r.error, 0) << r.message;
        EXPECT_EQ(Report(), c.reported ? "MeshBuilder: GetStorySettings failed - Mesh tool defaults kept for story "
                                         "and elevation\n"
                                       : "");
        ASSERT_EQ(Project().meshes.size(), 1u);
        const API_MeshType& mesh = Project().meshes[0].record;
        // Story, level and links are kept or replaced together, since a level only makes sense
        // relative to its story.
        EXPECT_EQ(mesh.floorInd, 0);
        EXPECT_EQ(mesh.level, 0.25);
        EXPECT_EQ(mesh.linkedStory, 1);
        EXPECT_EQ(mesh.linkedToStory, 1);
        // The skirt doesn't depend on the story, so it is overwritten even when the story data is
        // missing.
        EXPECT_EQ(mesh.skirt, 2);
        EXPECT_EQ(mesh.skirtLevel, 0);
        EXPECT_EQ(HostSim::TheHost().memory.LiveCount(), 0u);
    }

    // The layer's name can't be read.
    SetUp();
    // The name is needed for the text only, so this failure must not stop the mesh. The summary
    // then says "unknown".
    Record().FailCall("GetAttribute", APIERR_DELETED);
    const MeshResult r = TRN::BuildMesh(SquareWithCentre(), MeshOptions{});
    ASSERT_EQ(r.error, 0) << r.message;
    EXPECT_EQ(r.layerName, "unknown");
    EXPECT_EQ(r.message.substr(0, r.message.find('\n')), "Mesh created on the layer \u201Cunknown\u201D.");
}

TEST_F(MeshBuilderTest, OffsetPlacementSetsTheSurveyPointToTheOffset)
{
    struct Case {
        const char* name;
        API_SurveyPointPosition before;
        const char* lastLines;
    };
    // The second case starts with a Survey Point away from zero. Its old position must be named in
    // the message, because the text tells the user that Undo won't restore it.
    const std::vector<Case> cases = {
        {"from the origin", {0, 0, 0}, "\nSurvey Point set to X 100.000, Y 200.000, Z 5.000."},
        {"from elsewhere",
         {1, -2, 3},
         "\nSurvey Point set to X 100.000, Y 200.000, Z 5.000.\n"
         "It was X 1.000, Y \u22122.000, Z 3.000 before; Undo doesn\u2019t bring that back."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A quarter turn is the unturned project north, so the offset is applied without a
        // rotation.
        Project().geolocation.projectNorth = std::numbers::pi / 2;
        Project().geolocation.surveyPoint = c.before;
        MeshOptions options;
        options.placement = TRN::PlacementMode::Offset;
        options.offsetX = 100;
        options.offsetY = 200;
        options.offsetZ = 5;
        const MeshResult r = TRN::BuildMesh(SquareWithCentre(), options);
        ASSERT_EQ(r.error, 0) << r.message;
        EXPECT_EQ(r.message, std::string("Mesh created on the layer \u201CTerrain\u201D.\n"
                                         "5 survey points \u2192 4 on the boundary, 0 ridge lines, 1 single point.") +
                                 c.lastLines);
        const API_SurveyPointPosition& sp = Project().geolocation.surveyPoint;
        EXPECT_EQ(sp.eastings, 100);
        EXPECT_EQ(sp.northings, 200);
        EXPECT_EQ(sp.elevation, 5);
        // The first entry is the hull's last corner (0, 10, 4), moved by the offset (100, 200, 5).
        EXPECT_EQ(Outline(Project().meshes[0])[0], (Xyz{100, 210, 9}));
        EXPECT_EQ(Report(), "");
    }
}

TEST_F(MeshBuilderTest, AutomaticPlacementFarAwaySetsTheSurveyPointToMinusTheMean)
{
    // The means are 2016010 / 3 = 672003.333 for X, 241003.333 for Y and 501 for Z. Subtracting
    // them moves the mesh close to the origin, and the Survey Point takes the same values with a
    // minus sign.
    const MeshResult r =
        TRN::BuildMesh(Points({{672000, 241000, 500}, {672010, 241000, 501}, {672000, 241010, 502}}), MeshOptions{});
    ASSERT_EQ(r.error, 0) << r.message;
    EXPECT_EQ(r.message, "Mesh created on the layer \u201CTerrain\u201D.\n"
                         "3 survey points \u2192 3 on the boundary, 0 ridge lines, 0 single points.\n"
                         "Survey Point set to X \u2212672003.333, Y \u2212241003.333, Z \u2212501.000.");
    const API_SurveyPointPosition& sp = Project().geolocation.surveyPoint;
    // The expected values are cut after seven decimals, hence a tolerance instead of an exact
    // comparison.
    EXPECT_NEAR(sp.eastings, -672003.3333333, 1e-6);
    EXPECT_NEAR(sp.northings, -241003.3333333, 1e-6);
    EXPECT_NEAR(sp.elevation, -501, 1e-9);
    // The mesh sits around the origin; the Survey Point maps it back.
    EXPECT_NEAR(Project().meshes[0].coords[0].x, -3.3333333, 1e-6);
    EXPECT_EQ(Report(), "");
}

TEST_F(MeshBuilderTest, TurnedProjectNorthNamesTheTurnedSurveyPoint)
{
    // 0.4 rad is 22.9183 degrees, so the text must show 90 + 22.9183 = 112.9183. With a turned
    // north the message also switches from X, Y, Z to Easting, Northing, Elevation.
    Project().geolocation.projectNorth = std::numbers::pi / 2 + 0.4;
    const MeshResult r = TRN::BuildMesh(SquareWithCentre(), MeshOptions{});
    ASSERT_EQ(r.error, 0) << r.message;
    const std::string tail = "\nSurvey Point set to Easting 0.000, Northing 0.000, Elevation 0.000 (Location "
                             "Settings, Project North 112.9183\u00B0).";
    // Must stop the test here: with a shorter message the unsigned subtraction below would wrap
    // around and substr would throw.
    ASSERT_GE(r.message.size(), tail.size());
    EXPECT_EQ(r.message.substr(r.message.size() - tail.size()), tail);
    EXPECT_EQ(Report(), ""); // the host's transformation maps the turned mesh back
}

TEST_F(MeshBuilderTest, SurveyPointPlacementLeavesTheSurveyPoint)
{
    // The opposite of the first survey point, so that point lands on the origin: 1000 - 1000, 2000
    // - 2000, 10 - 10.
    Project().geolocation.surveyPoint = {-1000, -2000, -10};
    MeshOptions options;
    options.placement = TRN::PlacementMode::SurveyPoint;
    const MeshResult r = TRN::BuildMesh(Points({{1000, 2000, 10}, {1010, 2000, 11}, {1000, 2010, 12}}), options);

    ASSERT_EQ(r.error, 0) << r.message;
    EXPECT_EQ(r.message, "Mesh created on the layer \u201CTerrain\u201D.\n"
                         "3 survey points \u2192 3 on the boundary, 0 ridge lines, 0 single points.");
    // The existing Survey Point already maps the mesh back to the survey, so there is neither a
    // write nor a second undo step.
    EXPECT_EQ(CallsOf("SetGeoLocation"), 0);
    EXPECT_EQ(CallsOf("GetSurveyPointTransformation"), 1); // the preparation's, no mapping check
    EXPECT_EQ(UndoNames(), (std::vector<std::string>{"Terranel - Create Mesh"}));
    EXPECT_EQ(Project().geolocation.surveyPoint.eastings, -1000);
    EXPECT_EQ(Outline(Project().meshes[0]), (std::vector<Xyz>{{0, 10, 2}, {10, 0, 1}, {0, 0, 0}, {0, 10, 2}}));
}

TEST_F(MeshBuilderTest, LockedSurveyPointIsUnlockedWrittenAndLockedInOneStep)
{
    Project().geolocation.surveyPointLocked = true;
    MeshOptions options;
    options.placement = TRN::PlacementMode::Offset;
    options.offsetX = 100;
    const MeshResult r = TRN::BuildMesh(SquareWithCentre(), options);

    ASSERT_EQ(r.error, 0) << r.message;
    EXPECT_NE(r.message.find("\nSurvey Point set to X 100.000, Y 0.000, Z 0.000."), std::string::npos) << r.message;
    EXPECT_TRUE(Project().geolocation.surveyPointLocked);
    EXPECT_EQ(Project().geolocation.surveyPoint.eastings, 100);
    ASSERT_EQ(UndoNames(), (std::vector<std::string>{"Terranel - Create Mesh", "Terranel - Set Survey Point"}));
    // All three changes share one step, so a single Undo can't leave the Survey Point unlocked.
    EXPECT_EQ(
        Project().undoSteps[1].changes,
        (std::vector<std::string>{"unlocked the Survey Point", "set the geolocation", "locked the Survey Point"}));

    std::vector<std::string> calls;
    // Set at the undoable command and not cleared again, so the list holds everything after it,
    // including the transformation read for the mapping check.
    bool inside = false;
    for (const HostSim::HostCall& call : Record().Calls()) {
        if (call.Signature() == "CallUndoableCommand(\"Terranel - Set Survey Point\")")
            inside = true;
        else if (inside)
            calls.push_back(call.Text());
    }
    // The lock is queried only after a write was refused, so an unlocked project needs a single
    // call. The second write repeats the same values, and the lock is put back before the check.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "SetGeoLocation(1.5707963267948966, 100, 0, 0) = -2130313009",
                         "IsSurveyPointLocked() = 0",
                         "SetSurveyPointLocked(false) = 0",
                         "SetGeoLocation(1.5707963267948966, 100, 0, 0) = 0",
                         "SetSurveyPointLocked(true) = 0",
                         "GetSurveyPointTransformation() = 0",
                     }));
}

TEST_F(MeshBuilderTest, SurveyPointNotMovedStillReportsTheMesh)
{
    struct Case {
        const char* name;
        const char* failCall;
        GSErrCode code;
        bool locked;
        const char* error;
        const char* report;
    };
    // In the last case the lock query fails with one code, but the user sees the code of the
    // refused write, which is the actual reason the point didn't move.
    const std::vector<Case> cases = {
        {"geolocation unreadable", "GetGeoLocation", APIERR_GENERAL, false, "-2130313215",
         "MeshBuilder: GetGeoLocation failed (-2130313215)\n"},
        {"write refused", "SetGeoLocation", APIERR_NOTEDITABLE, false, "-2130313009",
         "MeshBuilder: SetGeoLocation failed (-2130313009)\n"},
        {"lock unreadable", "IsSurveyPointLocked", APIERR_GENERAL, true, "-2130313009",
         "MeshBuilder: SetGeoLocation failed (-2130313009)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Project().geolocation.surveyPointLocked = c.locked;
        Record().FailCall(c.failCall, c.code);
        const MeshResult r = TRN::BuildMesh(SquareWithCentre(), MeshOptions{});
        // The mesh exists, so the result counts as a success. The message gives the target
        // coordinates for setting the point by hand.
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(r.message, std::string("Mesh created on the layer \u201CTerrain\u201D, but the Survey Point "
                                         "couldn't be moved (error ") +
                                 c.error + "). Set it by hand to X 0.000, Y 0.000, Z 0.000.");
        EXPECT_EQ(Report(), c.report);
        EXPECT_EQ(Project().meshes.size(), 1u);
        // The failed second command must not leave an empty step in the undo list.
        EXPECT_EQ(UndoNames(), (std::vector<std::string>{"Terranel - Create Mesh"}));
        EXPECT_EQ(Project().geolocation.surveyPointLocked, c.locked);
    }
}

TEST_F(MeshBuilderTest, SurveyPointMappingThatMissesIsReported)
{
    // A transformation of the host's own that is off by 0.5 m in plan and 0.25 m
    // in height, whatever the Survey Point says.
    API_Tranmat off;
    // The plan error is the length of the two shifts: sqrt(0.3² + 0.4²) = 0.5. The height error is
    // kept apart from it.
    off.tmx[3] = 0.3;
    off.tmx[7] = 0.4;
    off.tmx[11] = 0.25;
    Project().geolocation.transformation = off;
    const MeshResult r = TRN::BuildMesh(SquareWithCentre(), MeshOptions{});
    ASSERT_EQ(r.error, 0) << r.message;
    EXPECT_EQ(Report(), "MeshBuilder: the Survey Point maps the mesh heights back 0.250 m off\n"
                        "MeshBuilder: the Survey Point maps the mesh back to the survey 0.500 m off\n");
    // Only the plan deviation reaches the user's message; the height deviation goes to the report
    // alone.
    const std::string tail = "\nSurvey Point set to X 0.000, Y 0.000, Z 0.000.\nCheck the Survey Point in Location "
                             "Settings: it maps the mesh back to the survey coordinates 0.500 m off.";
    ASSERT_GE(r.message.size(), tail.size());
    EXPECT_EQ(r.message.substr(r.message.size() - tail.size()), tail);

    // The transformation can't be read for the check.
    SetUp();
    // SetUp has removed the faulty transformation. Now the check itself can't run, which is
    // reported but adds no warning to the message.
    Record().FailCall("GetSurveyPointTransformation", APIERR_GENERAL);
    const MeshResult unchecked = TRN::BuildMesh(SquareWithCentre(), MeshOptions{});
    ASSERT_EQ(unchecked.error, 0) << unchecked.message;
    EXPECT_EQ(Report(), "MeshBuilder: couldn't read the Survey Point transformation to check it\n");
    // From the last line break on, so any warning line after the Survey Point line would make this
    // fail.
    EXPECT_EQ(unchecked.message.substr(unchecked.message.rfind('\n')),
              "\nSurvey Point set to X 0.000, Y 0.000, Z 0.000.");
}

TEST(MeshBuilderTexts, CountText)
{
    // Zero takes the plural and only one takes the singular. Large numbers get no digit grouping.
    EXPECT_EQ(TRN::MeshBuilder::CountText(0, "ridge line", "ridge lines"), "0 ridge lines");
    EXPECT_EQ(TRN::MeshBuilder::CountText(1, "ridge line", "ridge lines"), "1 ridge line");
    EXPECT_EQ(TRN::MeshBuilder::CountText(1234, "ridge line", "ridge lines"), "1234 ridge lines");
}

} // namespace
