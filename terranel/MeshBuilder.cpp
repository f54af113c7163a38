/*
 * Turns survey entities into the host's Mesh element and reports the outcome in a MeshResult.
 * BuildMesh runs in a fixed order: prepare the points, drop repeats, find the outline, collect the
 * level lines for that outline, create the element, then move the Survey Point where the placement
 * calls for it. No state is kept between calls; the PreparedSurvey and the result pass from step
 * to step. Failures in the preparation return before the project is touched. A refused trimmed
 * outline leads to one more attempt with the convex hull. Once the Mesh exists, a Survey Point
 * that can't be set is told in the message but isn't an error.
 */
#include "terranel/MeshBuilder.hpp"

#include "core/TextConvert.hpp"
#include "host/api/AddOnApi.hpp"
#include "terranel/ConvexHull.hpp"
#include "terranel/FlatHash.hpp"
#include "terranel/LevelLines.hpp"
#include "terranel/SurveyPreparation.hpp"
#include "terranel/TextFormat.hpp"
#include "terranel/Triangulation.hpp"
#include "terranel/Trimming.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace TRN {

namespace {

using Outline = std::vector<MeshPoint>;

// A zero-filled block of `count` entries of T from the host's memory manager.
template <typename T>
T** AllocateBlock(std::size_t count)
{
    // The size is in bytes, `count` times the size of one entry. A handle is a pointer to a
    // pointer, so the result is dereferenced once to reach the entries.
    return reinterpret_cast<T**>(BMAllocateHandle(static_cast<std::int64_t>(count * sizeof(T)), true));
}

template <typename T>
void KillBlock(T**& block)
{
    // The kill call takes the address of a handle, so it gets a local copy; the caller's own
    // pointer is cleared separately below, which keeps it from being used or released again.
    GSMemHandle handle = reinterpret_cast<GSMemHandle>(block);
    BMKillHandle(&handle);
    block = nullptr;
}

// Drops the single points that repeat, in X and Y, a level-line point or an
// earlier single point; the others keep their order.
void DropRepeatedSinglePoints(PreparedSurvey& prepared)
{
    std::size_t count = prepared.singlePoints.size();
    for (const std::vector<MeshPoint>& line : prepared.levelLines)
        count += line.size();
    // The set is sized for every point that may go in. Level-line points go in first, so a single
    // point at the same place loses to them, while the lines themselves stay as they are. With (1,
    // 2) on a line and the singles (1, 2), (3, 4), (3, 4), only the first (3, 4) is new and `kept`
    // ends at 1.
    PlanPositionSet seen(count);
    for (const std::vector<MeshPoint>& line : prepared.levelLines)
        for (const MeshPoint& p : line)
            seen.Insert(p.x, p.y);
    std::vector<MeshPoint>& singles = prepared.singlePoints;
    std::size_t kept = 0;
    // Compacts in place: `kept` never passes `i`, so no entry is overwritten before it has been
    // read.
    for (std::size_t i = 0; i < singles.size(); ++i)
        if (seen.Insert(singles[i].x, singles[i].y))
            singles[kept++] = singles[i];
    singles.resize(kept);
}

// The trimmed outline, clockwise; empty when trimming removes nothing or its
// ring is refused (`hullUsed` is then set).
Outline TrimmedOutline(const PreparedSurvey& prepared, const MeshOptions& options, bool& hullUsed)
{
    const Triangulation t = MeshTriangulation(prepared);
    const TrimResult trim = TrimEmptyBays(t, TrimOptions{true, options.trimMaxEdge, options.trimMinAngle});
    if (!trim.applied)
        return {};
    if (!IsSimpleRing(t, trim.ring)) {
        MeshBuilder::LogReport("MeshBuilder: the trimmed boundary isn't one simple ring - placing the convex hull");
        hullUsed = true;
        return {};
    }
    Outline outline;
    // The ring holds indices into `t.points`. Walking it backwards gives the clockwise order that
    // CreateMeshElement takes.
    for (auto it = trim.ring.rbegin(); it != trim.ring.rend(); ++it)
        outline.push_back(t.points[static_cast<std::size_t>(*it)]);
    return outline;
}

// The name of the Mesh tool's default layer; "unknown" when it can't be read.
std::string DefaultLayerName()
{
    API_Element defaults{};
    defaults.header.type = API_MeshID;
    std::string name;
    if (ACAPI_Element_GetDefaults(&defaults, nullptr) == NoError) {
        API_Attribute layer;
        layer.typeID = API_LayerID;
        layer.index = defaults.mesh.layer;
        if (ACAPI_Attribute_Get(&layer) == NoError)
            name = layer.name.ToUtf8();
    }
    return name.empty() ? "unknown" : name;
}

// Puts the Mesh on the current story, with its heights as project elevations.
// False when the story settings can't be read.
bool PlaceOnCurrentStory(API_MeshType& mesh)
{
    API_StoryInfo info{};
    const GSErrCode err = ACAPI_ProjectSetting_GetStorySettings(&info);
    const bool read = err == NoError && info.data != nullptr && *info.data != nullptr;
    if (read) {
        // The count is worked out in 64 bits, so the subtraction can't overflow. Stories -1 to 2
        // give 2 + 1 + 1 = 4 entries. The loop below also stops at the number of entries the block
        // really holds, so it doesn't read past the end.
        const std::int64_t listed = std::int64_t{info.lastStory} - info.firstStory + 1;
        const std::int64_t held = BMGetHandleSize(reinterpret_cast<GSMemHandle>(info.data)) /
                                  static_cast<std::int64_t>(sizeof(API_StoryType));
        const API_StoryType* stories = *info.data;
        for (std::int64_t i = 0; i < std::min(listed, held); ++i) {
            if (stories[i].index != info.actStory)
                continue;
            mesh.floorInd = stories[i].index;
            mesh.linkedStory = 0;
            mesh.linkedToStory = 0;
            // The level is relative to the story, so the story's own elevation is taken off: on a
            // story at 3.0 m the level is -3.0, which puts the Mesh's reference at project zero
            // and lets the point heights stand unchanged. If no entry matches the current story,
            // the tool defaults stay and the result is still true.
            mesh.level = -stories[i].level;
            break;
        }
    }
    // The story block belongs to the caller once the host has filled it in, so it is released on
    // both the read and the failed path.
    KillBlock(info.data);
    return read;
}

std::string ErrorText(int code)
{
    return std::to_string(static_cast<std::int32_t>(code));
}

} // namespace

MeshResult MeshBuilder::BuildMesh(const std::vector<DxfEntity>& entities, const MeshOptions& options)
{
    // Both overloads share one path. The pointers refer to the caller's entities, which must stay
    // in place until the call returns.
    return BuildMesh(EntityPointers(entities), options);
}

MeshResult MeshBuilder::BuildMesh(const std::vector<const DxfEntity*>& entities, const MeshOptions& options)
{
    MeshResult result;
    PreparedSurvey prepared = PreparePoints(entities, options);
    result.surveyPoints = prepared.pointCount;
    // Checked before the general error, so that a missing Survey Point gets the message that names
    // the placements that work without it.
    if (options.placement == PlacementMode::SurveyPoint && !prepared.surveyPointRead) {
        result.error = APIERR_GENERAL;
        result.message = "Couldn't read the project's Survey Point. Use Automatic or Offset placement.";
        return result;
    }
    if (prepared.error != 0) {
        result.error = prepared.error;
        result.message = prepared.message;
        return result;
    }

    // Must come before the outline, the triangulation and the level lines, because they all read
    // the single points from `prepared`.
    DropRepeatedSinglePoints(prepared);
    std::vector<MeshPoint> allPoints;
    // A negative count would turn into a huge size in the conversion, so it reserves nothing
    // instead.
    allPoints.reserve(prepared.pointCount > 0 ? static_cast<std::size_t>(prepared.pointCount) : 0);
    for (const std::vector<MeshPoint>& line : prepared.levelLines)
        allPoints.insert(allPoints.end(), line.begin(), line.end());
    allPoints.insert(allPoints.end(), prepared.singlePoints.begin(), prepared.singlePoints.end());
    if (allPoints.size() < 3) {
        result.error = APIERR_BADPOLY;
        result.message = "Not enough unique XY points after deduplication.";
        return result;
    }
    // The hull is a list of indices into `allPoints`, so that vector must keep its order until
    // `hullOutline` has been filled. Fewer than three indices means that the points span no area.
    const std::vector<int> hull = ConvexHull(allPoints);
    if (hull.size() < 3) {
        result.error = APIERR_BADPOLY;
        result.message = "All points are collinear, so they can't make a mesh polygon.";
        return result;
    }
    Outline hullOutline;
    for (auto it = hull.rbegin(); it != hull.rend(); ++it)
        hullOutline.push_back(allPoints[static_cast<std::size_t>(*it)]);

    // Empty in three cases: trimming is switched off, it removed nothing, or its ring was refused.
    // Only the last sets `hullUsed`. In each of them the hull outline is used from the start and
    // there is no second attempt.
    const Outline trimmedOutline = options.trimBays ? TrimmedOutline(prepared, options, result.hullUsed) : Outline{};
    const bool triedTrimmed = !trimmedOutline.empty();
    result.ridgeLines = static_cast<int>(prepared.levelLines.size());
    result.layerName = DefaultLayerName();
    const std::string layerText = "the layer \u201C" + result.layerName + "\u201D";

    const Outline* outline = triedTrimmed ? &trimmedOutline : &hullOutline;
    int singleCount = 0;
    PointLines levelLines = LevelLines(prepared, prepared.singlePoints, *outline, singleCount);
    int created = CreateMeshElement(*outline, levelLines);
    // Any error on the trimmed outline leads here, not just a bad polygon. The level lines depend
    // on the outline, so they are collected again for the hull, and `singleCount` is then the
    // number for the outline that was tried last. An error on the hull itself isn't retried.
    if (created != NoError && triedTrimmed) {
        ACAPI_WriteReportFormat(false,
                                "MeshBuilder: Archicad didn't accept the trimmed boundary (error %d) - placing the "
                                "convex hull",
                                created);
        result.hullUsed = true;
        outline = &hullOutline;
        levelLines = LevelLines(prepared, prepared.singlePoints, *outline, singleCount);
        created = CreateMeshElement(*outline, levelLines);
    }
    // True only if the trimmed outline was tried and also accepted; `hullUsed` is set by the retry
    // above.
    result.trimmed = triedTrimmed && !result.hullUsed;
    result.boundaryPoints = static_cast<int>(outline->size());
    result.singlePoints = singleCount;
    if (created != NoError) {
        result.error = created;
        result.message = "Archicad couldn't create the mesh (error " + ErrorText(created) + ")" +
                         (created == APIERR_BADPOLY
                              ? ": the boundary polygon is invalid, for example because points overlap or lie on "
                                "one line"
                              : "") +
                         ". Nothing was changed.";
        return result;
    }

    std::string extra;
    // SurveyPoint placement skips the move through the short circuit. When the move fails,
    // `message` already tells of it and `error` is 0, so the summary below must not overwrite it.
    // On success `extra` holds the lines that the summary ends with.
    if (options.placement != PlacementMode::SurveyPoint && !MoveSurveyPoint(prepared, layerText, result, extra))
        return result;

    result.message = "Mesh created on " + layerText + ".\n" +
                     CountText(result.surveyPoints, "survey point", "survey points") + " \u2192 " +
                     std::to_string(result.boundaryPoints) +
                     (result.trimmed ? " on the boundary (empty bays trimmed), " : " on the boundary, ") +
                     CountText(result.ridgeLines, "ridge line", "ridge lines") + ", " +
                     CountText(result.singlePoints, "single point", "single points") + "." +
                     (result.hullUsed ? "\nArchicad didn\u2019t take the trimmed boundary, so the mesh has the full "
                                        "outline (convex hull)."
                                      : "") +
                     (prepared.farLeftOut > 0 ? "\n" + FarLeftOutText(prepared) : std::string()) + extra;
    result.error = 0;
    return result;
}

bool MeshBuilder::MoveSurveyPoint(const PreparedSurvey& prepared, const std::string& layerText, MeshResult& result,
                                  std::string& extra)
{
    // Where the mean was subtracted from the points, the survey's origin lies at minus the mean in
    // the project: a mean X of 500 gives `e` = -500. Otherwise the origin worked out by the
    // preparation is taken.
    const double e = prepared.meanSubtracted ? -prepared.meanX : prepared.turnedOrigin[0];
    const double n = prepared.meanSubtracted ? -prepared.meanY : prepared.turnedOrigin[1];
    const double z = prepared.meanSubtracted ? -prepared.meanZ : prepared.turnedOrigin[2];
    const double c = prepared.cosTurn;
    const double s = prepared.sinTurn;
    // Only the text is turned to Project North; SetSurveyPoint below gets the unturned `e` and
    // `n`. With a cosine of 0 and a sine of 1, (10, 0) is shown as easting 0, northing -10. The
    // height is the same in both.
    const std::string newText = prepared.turned
                                    ? EastingNorthingText(MeshPoint{c * e + s * n, c * n - s * e, z, -1}) +
                                          " (Location Settings, Project North " + AngleText(prepared.north) + ")"
                                    : XYZText(e, n, z);
    const bool moved = WouldMoveSurveyPoint(prepared);
    const MeshPoint& old = prepared.surveyPoint.surveyPoint;
    const std::string oldText =
        prepared.turned ? EastingNorthingText(prepared.surveyPoint.surveyPointTurned) : XYZText(old.x, old.y, old.z);
    const int set = SetSurveyPoint(e, n, z);
    if (set != NoError) {
        // The Mesh is already in the project at this point, so the build counts as done and the
        // message gives the position to enter by hand.
        result.error = 0;
        result.message = "Mesh created on " + layerText + ", but the Survey Point couldn't be moved (error " +
                         ErrorText(set) + "). Set it by hand to " + newText + ".";
        return false;
    }
    extra = "\nSurvey Point set to " + newText + ".";
    if (moved)
        extra += "\nIt was " + oldText + " before; Undo doesn\u2019t bring that back.";
    // Checked after the write, since the check reads the transformation that the host now has. The
    // -1 for "not checked" is below any tolerance, so it skips the warning and only leaves a note
    // in the report.
    double tolerance = 0.0;
    const double deviation = CheckSurveyPointMapping(prepared, tolerance);
    if (deviation > tolerance) {
        ACAPI_WriteReportFormat(false, "MeshBuilder: the Survey Point maps the mesh back to the survey %.3f m off",
                                deviation);
        extra += "\nCheck the Survey Point in Location Settings: it maps the mesh back to the survey "
                 "coordinates " +
                 MetresText(deviation) + " m off.";
    }
    if (deviation < 0.0)
        LogReport("MeshBuilder: couldn't read the Survey Point transformation to check it");
    return true;
}

double MeshBuilder::CheckSurveyPointMapping(const PreparedSurvey& prepared, double& tolerance)
{
    // Set before the early return, so the caller has a valid tolerance even when nothing can be
    // checked.
    tolerance = 0.002;
    API_Tranmat transformation;
    if (prepared.samples.empty() || ACAPI_SurveyPoint_GetSurveyPointTransformation(&transformation) != NoError)
        return -1.0;
    const double* m = transformation.tmx;
    double largestPlan = 0.0;
    double largestHeight = 0.0;
    double largestRadius = 0.0;
    // `m` is a matrix of three rows by four columns, stored row by row; entries 3, 7 and 11 are
    // the shifts. Each placed point is mapped back and compared with its survey point, and the
    // largest differences are kept, in plan and in height apart.
    for (const auto& [survey, placed] : prepared.samples) {
        const double x = m[0] * placed.x + m[1] * placed.y + m[2] * placed.z + m[3];
        const double y = m[4] * placed.x + m[5] * placed.y + m[6] * placed.z + m[7];
        const double z = m[8] * placed.x + m[9] * placed.y + m[10] * placed.z + m[11];
        largestPlan = std::max(largestPlan, std::hypot(x - survey.x, y - survey.y));
        largestHeight = std::max(largestHeight, std::fabs(z - survey.z));
        largestRadius = std::max(largestRadius, std::hypot(survey.x, survey.y));
    }
    // Without a turn, the tolerance grows by 1 mm for each kilometre from the survey's origin:
    // samples up to 500 000 m away allow 0.002 + 0.5 = 0.502 m. With a turn it stays at 2 mm.
    if (!prepared.turned)
        tolerance += largestRadius * 1e-6;
    // A height difference goes to the report only; the returned deviation is the one in plan, so
    // it doesn't lead to the user's warning.
    if (largestHeight > 0.002)
        ACAPI_WriteReportFormat(false, "MeshBuilder: the Survey Point maps the mesh heights back %.3f m off",
                                largestHeight);
    return largestPlan;
}

std::string MeshBuilder::CountText(int count, const std::string& singular, const std::string& plural)
{
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

void MeshBuilder::LogReport(const std::string& text)
{
    ACAPI_WriteReport(Core::UniStringFromUtf8(text.c_str()), false);
}

int MeshBuilder::CreateMeshElement(const std::vector<MeshPoint>& outline, const PointLines& levelLines)
{
    if (outline.size() < 3)
        return APIERR_BADPOLY;
    API_Element element{};
    element.header.type = API_MeshID;
    const GSErrCode defaults = ACAPI_Element_GetDefaults(&element, nullptr);
    if (defaults != NoError) {
        ACAPI_WriteReportFormat(false, "MeshBuilder: GetDefaults failed (%d)", defaults);
        return defaults;
    }
    API_MeshType& mesh = element.mesh;
    mesh.skirt = 2;
    mesh.skirtLevel = 0;
    if (!PlaceOnCurrentStory(mesh))
        LogReport("MeshBuilder: GetStorySettings failed - Mesh tool defaults kept for story and elevation");

    const std::size_t n = outline.size();
    const std::size_t levelPoints = levelLines.Points().size();
    // Empty lines are left out of the count, as they are left out of the line ends written below.
    // The two must agree, because this count sizes the block of ends.
    std::size_t lineCount = 0;
    for (std::size_t i = 0; i < levelLines.size(); ++i)
        if (!levelLines[i].empty())
            ++lineCount;
    API_ElementMemo memo{};
    // Outline entries are counted from 1 and entry 0 stays zero, and the first vertex is repeated
    // at the end, hence n + 2. Four vertices take six entries: 0 unused, 1 to 4 the corners, 5 the
    // closing point, with the contour's end at 5.
    memo.coords = AllocateBlock<API_Coord>(n + 2);
    memo.pends = AllocateBlock<std::int32_t>(2);
    memo.meshPolyZ = AllocateBlock<double>(n + 2);
    if (levelPoints > 0) {
        memo.meshLevelCoords = AllocateBlock<API_MeshLevelCoord>(levelPoints);
        memo.meshLevelEnds = AllocateBlock<std::int32_t>(lineCount);
    }
    // A single failed allocation gives up all the blocks and returns before the host is asked to
    // create anything.
    if (memo.coords == nullptr || memo.pends == nullptr || memo.meshPolyZ == nullptr ||
        (levelPoints > 0 && (memo.meshLevelCoords == nullptr || memo.meshLevelEnds == nullptr))) {
        KillBlock(memo.coords);
        KillBlock(memo.pends);
        KillBlock(memo.meshPolyZ);
        KillBlock(memo.meshLevelCoords);
        KillBlock(memo.meshLevelEnds);
        return APIERR_MEMFULL;
    }

    API_Coord* coords = *memo.coords;
    double* heights = *memo.meshPolyZ;
    for (std::size_t i = 0; i < n; ++i) {
        coords[i + 1] = API_Coord{outline[i].x, outline[i].y};
        heights[i + 1] = outline[i].z;
    }
    // The closing point repeats the first vertex in plan and in height, so the two arrays stay
    // parallel.
    coords[n + 1] = coords[1];
    heights[n + 1] = heights[1];
    (*memo.pends)[1] = static_cast<std::int32_t>(n + 1);
    std::size_t point = 0;
    for (const MeshPoint& p : levelLines.Points())
        (*memo.meshLevelCoords)[point++] = API_MeshLevelCoord{p.x, p.y, p.z, 0};
    // Unlike the outline, level points and line ends are counted from 0. Each end is the running
    // total of points up to and including its line: lines of 3, 0 and 2 points give the ends 3 and
    // 5.
    std::size_t lineIndex = 0;
    std::size_t end = 0;
    for (std::size_t i = 0; i < levelLines.size(); ++i) {
        end += levelLines[i].size();
        if (!levelLines[i].empty())
            (*memo.meshLevelEnds)[lineIndex++] = static_cast<std::int32_t>(end);
    }
    // One contour of n + 1 points, closing point included, and no arcs.
    mesh.poly = API_Polygon{static_cast<std::int32_t>(n + 1), 1, 0};
    mesh.levelLines = API_MeshLevel{static_cast<std::int32_t>(levelPoints), static_cast<std::int32_t>(lineCount)};

    const GSErrCode result =
        ACAPI_CallUndoableCommand(Core::UniStringFromUtf8("Terranel - Create Mesh"),
                                  [&element, &memo] { return ACAPI_Element_Create(&element, &memo); });
    // The blocks are released after the command whether it succeeded or not, so the lambda's
    // references to them must not be used later.
    ACAPI_DisposeElemMemoHdls(&memo);
    return result;
}

int MeshBuilder::SetSurveyPoint(double easting, double northing, double elevation)
{
    API_GeoLocation geo;
    const GSErrCode read = ACAPI_GeoLocation_GetGeoLocation(&geo);
    if (read != NoError) {
        ACAPI_WriteReportFormat(false, "MeshBuilder: GetGeoLocation failed (%d)", read);
        return read;
    }
    // Only the position is replaced. The rest of the location was read from the project just
    // before and is written back unchanged.
    geo.surveyPointPosition = API_SurveyPointPosition{easting, northing, elevation};
    const GSErrCode result =
        ACAPI_CallUndoableCommand(Core::UniStringFromUtf8("Terranel - Set Survey Point"), [&geo]() -> GSErrCode {
            GSErrCode r = ACAPI_GeoLocation_SetGeoLocation(&geo);
            if (r != APIERR_NOTEDITABLE)
                return r;
            // A second attempt is made only if the refusal goes with a Survey Point that is known
            // to be locked; otherwise the first error stands.
            bool locked = false;
            if (ACAPI_SurveyPoint_IsSurveyPointLocked(&locked) != NoError || !locked)
                return r;
            // The lock is put back whatever the second write returns, and that write's code is the
            // one passed on. All of it runs inside the same undoable command.
            ACAPI_SurveyPoint_SetSurveyPointLocked(false);
            r = ACAPI_GeoLocation_SetGeoLocation(&geo);
            ACAPI_SurveyPoint_SetSurveyPointLocked(true);
            return r;
        });
    if (result != NoError)
        ACAPI_WriteReportFormat(false, "MeshBuilder: SetGeoLocation failed (%d)", result);
    return result;
}

} // namespace TRN
