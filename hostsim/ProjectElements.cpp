/*
 * Answers an add-on's calls for Mesh elements, layers and stories from the project held by
 * TheHost(). Each call opens a CallScope with a short text of its arguments, yields to an injected
 * failure, then checks its input and leaves through Done with the code to return. CreateElement is
 * the one that adds to the project: it copies the caller's handle blocks into a ProjectMesh,
 * validates that copy, and stores it together with its undo action. Handles stay the caller's
 * until DisposeElemMemoHdls releases them.
 */
#include "hostsim/ProjectElements.hpp"

#include "host/api/ErrorCodes.hpp"
#include "hostsim/CallScope.hpp"
#include "hostsim/UndoSteps.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace HostSim {

namespace {

std::string Num(std::int64_t value)
{
    return std::to_string(value);
}

std::string TypeText(std::int32_t type)
{
    return type == API_MeshID ? "Mesh" : "type " + Num(type);
}

// The block behind `handle` holds at least `count` entries of T.
template <typename T>
bool Holds(T** handle, std::int64_t count)
{
    // A count of zero or less passes without a look at the handle, so callers must rule out
    // negative counts themselves.
    if (count <= 0)
        return true;
    if (handle == nullptr || *handle == nullptr)
        return false;
    const std::int64_t size = TheHost().memory.Size(reinterpret_cast<GSMemHandle>(handle));
    return size >= count * static_cast<std::int64_t>(sizeof(T));
}

double Cross(const API_Coord& a, const API_Coord& b, const API_Coord& c)
{
    // Positive when c lies to the left of the line from a to b, negative to the right, zero on it:
    // for (0,0), (1,0), (0,1) it is 1.
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool Same(const API_Coord& a, const API_Coord& b)
{
    return a.x == b.x && a.y == b.y;
}

bool Within(const API_Coord& a, const API_Coord& b, const API_Coord& p)
{
    // Tests only the bounding box of ab, so it means "on the segment" just for a point already
    // known to be on the line.
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

int Sign(double v)
{
    return (v > 0.0) - (v < 0.0);
}

// Segments ab and cd meet, touching included.
bool SegmentsMeet(const API_Coord& a, const API_Coord& b, const API_Coord& c, const API_Coord& d)
{
    // Signs are multiplied instead of the raw values, so two tiny products cannot underflow to
    // zero. For (0,0)-(2,2) against (0,2)-(2,0) the signs are 1, -1, -1, 1: each segment has the
    // other's ends on opposite sides, and they cross.
    const int d1 = Sign(Cross(a, b, c));
    const int d2 = Sign(Cross(a, b, d));
    const int d3 = Sign(Cross(c, d, a));
    const int d4 = Sign(Cross(c, d, b));
    if (d1 * d2 < 0 && d3 * d4 < 0)
        return true;
    // A zero sign puts an end on the other segment's line; the box test then decides whether it
    // touches the segment itself. This also covers overlapping segments on one line.
    return (d1 == 0 && Within(a, b, c)) || (d2 == 0 && Within(a, b, d)) || (d3 == 0 && Within(c, d, a)) ||
           (d4 == 0 && Within(c, d, b));
}

// `ring` is closed (its last entry repeats the first): at least 3 distinct
// vertices, none repeated, some area, no two edges meeting but neighbours.
bool IsMeshPolygon(const std::vector<API_Coord>& ring)
{
    if (ring.size() < 4 || !Same(ring.front(), ring.back()))
        return false;
    // The closing entry is left out, otherwise it would count as a repeated vertex. It still
    // serves as ring[i + 1] for the last edge.
    const std::size_t n = ring.size() - 1;
    std::vector<std::pair<double, double>> vertices;
    for (std::size_t i = 0; i < n; ++i)
        vertices.emplace_back(ring[i].x, ring[i].y);
    // Sorting brings equal vertices together, so comparing neighbours is enough to find a repeat.
    std::sort(vertices.begin(), vertices.end());
    if (std::adjacent_find(vertices.begin(), vertices.end()) != vertices.end())
        return false;
    // The shoelace sum gives twice the signed area. Only zero is refused, so both directions of
    // travel are accepted.
    double area = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        area += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    if (area == 0.0)
        return false;
    // Starting at i + 2 skips the following edge, which shares a vertex. The first and last edges
    // share one as well, hence the exception inside: for a square the pairs tested are 0 with 2
    // and 1 with 3.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue;
            if (SegmentsMeet(ring[i], ring[i + 1], ring[j], ring[j + 1]))
                return false;
        }
    return true;
}

// The pointer leads into the project's own list, so it holds only until that list changes.
const ProjectLayer* FindLayer(std::int32_t index)
{
    for (const ProjectLayer& layer : TheHost().project.layers)
        if (layer.index == index)
            return &layer;
    return nullptr;
}

bool StoryExists(std::int16_t index)
{
    const std::vector<ProjectStory>& stories = TheHost().project.stories;
    // A project without stories (a test's) takes any.
    return stories.empty() ||
           std::any_of(stories.begin(), stories.end(), [index](const ProjectStory& s) { return s.index == index; });
}

// Reads the Mesh of `record` and `memo` into `mesh`; the host's error code.
GSErrCode ReadMesh(const API_MeshType& record, const API_ElementMemo& memo, ProjectMesh& mesh)
{
    // Widened to 64 bits so that adding 1 or multiplying by an entry size cannot overflow.
    const std::int64_t nCoords = record.poly.nCoords;
    const std::int64_t nSubPolys = record.poly.nSubPolys;
    // Must precede the handle checks: an nCoords of -1 would ask Holds for 0 entries and pass.
    if (nCoords < 1 || nSubPolys < 1 || record.poly.nArcs < 0 || record.levelLines.nCoords < 0 ||
        record.levelLines.nSubLines < 0)
        return APIERR_BADPARS;
    // The polygon arrays are used from entry 1, so each needs one entry more than its count. A
    // square has nCoords 5 with the closing point, and its coords block must hold 6.
    if (!Holds(memo.coords, nCoords + 1) || !Holds(memo.pends, nSubPolys + 1) || !Holds(memo.meshPolyZ, nCoords + 1))
        return APIERR_BADPARS;
    // Entry 1 of pends is read only after Holds has confirmed the block; it must name the closing
    // point as the end of the polygon.
    if (nSubPolys != 1 || record.poly.nArcs != 0 || (*memo.pends)[1] != nCoords)
        return APIERR_BADPOLY; // one polygon without holes or arcs
    mesh.record = record;
    // Entry 0 is skipped here, so the stored coords and z count from 0 and still include the
    // closing point.
    mesh.coords.assign(*memo.coords + 1, *memo.coords + 1 + nCoords);
    mesh.z.assign(*memo.meshPolyZ + 1, *memo.meshPolyZ + 1 + nCoords);
    if (!IsMeshPolygon(mesh.coords))
        return APIERR_BADPOLY;

    const std::int64_t nLevel = record.levelLines.nCoords;
    const std::int64_t nLines = record.levelLines.nSubLines;
    // Level points and level lines come together or not at all.
    if ((nLevel == 0) != (nLines == 0))
        return APIERR_BADPARS;
    if (nLevel > 0) {
        // Unlike the polygon arrays, these two start at entry 0 and need no extra entry.
        if (!Holds(memo.meshLevelCoords, nLevel) || !Holds(memo.meshLevelEnds, nLines))
            return APIERR_BADPARS;
        mesh.levelPoints.assign(*memo.meshLevelCoords, *memo.meshLevelCoords + nLevel);
        mesh.levelEnds.assign(*memo.meshLevelEnds, *memo.meshLevelEnds + nLines);
        std::int32_t previous = 0;
        // Each end is the position just past a line's last point. Ends must rise strictly, so no
        // line is empty, and the last must use up all points: with 5 points, {3, 5} is valid while
        // {3, 3} and {3, 4} are refused.
        for (const std::int32_t end : mesh.levelEnds) {
            if (end <= previous || end > nLevel)
                return APIERR_BADPARS;
            previous = end;
        }
        if (previous != nLevel)
            return APIERR_BADPARS;
    }
    return NoError;
}

std::string NewGuid()
{
    // Raised before use, so the first mesh after a serial of 0 gets 1. The serial is written as 12
    // hexadecimal digits: 10 ends in 00000000000A.
    const std::size_t serial = ++TheHost().project.elementSerial;
    char text[40];
    std::snprintf(text, sizeof text, "4D455348-0000-4000-8000-%012zX", serial);
    return text;
}

} // namespace

// Cuts the flat point list at the stored ends: {3, 5} gives lines of 3 and 2 points. Ends are
// clamped, so one beyond the list stops at its last point and one that goes backwards gives an
// empty line.
std::vector<std::vector<API_MeshLevelCoord>> ProjectMesh::LevelLines() const
{
    std::vector<std::vector<API_MeshLevelCoord>> lines;
    std::size_t begin = 0;
    for (const std::int32_t end : levelEnds) {
        const std::size_t stop = std::min(static_cast<std::size_t>(end), levelPoints.size());
        lines.emplace_back(levelPoints.begin() + static_cast<std::ptrdiff_t>(std::min(begin, stop)),
                           levelPoints.begin() + static_cast<std::ptrdiff_t>(stop));
        begin = stop;
    }
    return lines;
}

GSErrCode GetElementDefaults(API_Element* element, API_ElementMemo* memo)
{
    CallScope call("GetElementDefaults", {element == nullptr ? "null" : TypeText(element->header.type)});
    if (call.Injected())
        return call.Fail();
    if (element == nullptr)
        return call.Done(APIERR_BADPARS);
    // The caller chooses the type in the header beforehand; the call reads it and fills in the
    // rest.
    if (element->header.type != API_MeshID)
        return call.Done(APIERR_BADELEMENTTYPE);
    element->header.guid = GS::Guid();
    element->mesh = TheHost().project.meshDefaults;
    // The memo is overwritten without releasing its handles, so a memo in use has to be disposed
    // of first.
    if (memo != nullptr)
        *memo = API_ElementMemo{};
    return call.Done(NoError);
}

GSErrCode CreateElement(API_Element* element, API_ElementMemo* memo)
{
    // Built before the null checks because the call is recorded even when it is refused. A square
    // without level lines is noted as "Mesh 5", "0", "0".
    std::vector<std::string> args = {"null"};
    if (element != nullptr) {
        args = {TypeText(element->header.type)};
        if (element->header.type == API_MeshID)
            args = {"Mesh " + Num(element->mesh.poly.nCoords), Num(element->mesh.levelLines.nCoords),
                    Num(element->mesh.levelLines.nSubLines)};
    }
    CallScope call("CreateElement", std::move(args));
    if (call.Injected())
        return call.Fail();
    if (element == nullptr || memo == nullptr)
        return call.Done(APIERR_BADPARS);
    if (element->header.type != API_MeshID)
        return call.Done(APIERR_BADELEMENTTYPE);
    // Comes before the mesh is read, so outside an undoable command even a malformed polygon
    // yields APIERR_NEEDSUNDOSCOPE.
    if (!InUndoableCommand())
        return call.Done(APIERR_NEEDSUNDOSCOPE);
    ProjectMesh mesh;
    const GSErrCode read = ReadMesh(element->mesh, *memo, mesh);
    if (read != NoError)
        return call.Done(read);
    const ProjectLayer* layer = FindLayer(element->mesh.layer);
    if (layer == nullptr)
        return call.Done(APIERR_BADINDEX);
    if (!StoryExists(element->mesh.floorInd))
        return call.Done(APIERR_INVALFLOOR);
    // The layer's name is copied, so the mesh keeps the name as it was at creation.
    mesh.layerName = layer->name;
    // Taken only after all checks passed, so a refused mesh uses up no serial.
    mesh.guid = NewGuid();
    element->header.guid = *GS::Guid::FromString(mesh.guid);
    // Noted before the push because the text needs mesh.guid, which the move below gives away. The
    // undo action removes the last mesh, so changes have to be undone newest first.
    NoteUndoableChange("created Mesh " + mesh.guid, [] { TheHost().project.meshes.pop_back(); });
    TheHost().project.meshes.push_back(std::move(mesh));
    return call.Done(NoError);
}

GSErrCode DisposeElemMemoHdls(API_ElementMemo* memo)
{
    // Counted before anything is released, since the number of non-null handles is part of the
    // recorded call.
    int blocks = 0;
    if (memo != nullptr)
        for (const void* h :
             {static_cast<const void*>(memo->coords), static_cast<const void*>(memo->pends),
              static_cast<const void*>(memo->meshPolyZ), static_cast<const void*>(memo->meshLevelCoords),
              static_cast<const void*>(memo->meshLevelEnds)})
            blocks += h != nullptr ? 1 : 0;
    CallScope call("DisposeElemMemoHdls", {memo == nullptr ? "null" : Num(blocks)});
    if (call.Injected())
        return call.Fail();
    if (memo == nullptr)
        return call.Done(APIERR_BADPARS);
    MemoryHandles& memory = TheHost().memory;
    // Takes the handle by reference so that the memo's own field becomes null; disposing of the
    // same memo twice then releases nothing the second time. An injected failure returns earlier
    // and leaves the handles with the caller.
    const auto release = [&memory](auto*& handle) {
        if (handle != nullptr)
            memory.Release(reinterpret_cast<GSMemHandle>(handle));
        handle = nullptr;
    };
    release(memo->coords);
    release(memo->pends);
    release(memo->meshPolyZ);
    release(memo->meshLevelCoords);
    release(memo->meshLevelEnds);
    return call.Done(NoError);
}

GSErrCode GetAttribute(API_Attribute* attribute)
{
    std::vector<std::string> args = {"null"};
    if (attribute != nullptr)
        args = {attribute->typeID == API_LayerID ? "Layer" : "type " + Num(attribute->typeID), Num(attribute->index)};
    CallScope call("GetAttribute", std::move(args));
    if (call.Injected())
        return call.Fail();
    if (attribute == nullptr)
        return call.Done(APIERR_BADPARS);
    if (attribute->typeID != API_LayerID)
        return call.Done(APIERR_BADID);
    // A layer index the project does not know is answered as deleted, whereas a type other than
    // layer is a bad ID.
    const ProjectLayer* layer = FindLayer(attribute->index);
    if (layer == nullptr)
        return call.Done(APIERR_DELETED);
    attribute->name = GS::UniString::FromUtf8(layer->name);
    return call.Done(NoError);
}

GSErrCode GetStorySettings(API_StoryInfo* info)
{
    CallScope call("GetStorySettings", {});
    if (call.Injected())
        return call.Fail();
    if (info == nullptr)
        return call.Done(APIERR_BADPARS);
    const ProjectModel& project = TheHost().project;
    *info = API_StoryInfo{};
    // Set before the early return, so a project without stories still reports its current story;
    // the other fields keep their defaults.
    info->actStory = project.currentStory;
    if (project.stories.empty())
        return call.Done(NoError);
    // The host numbers its stories without gaps from the lowest up: the
    // project's stories in the order of their indices, and an index the
    // project skips as a story of no height at the level of the one below.
    std::vector<ProjectStory> sorted = project.stories;
    std::sort(sorted.begin(), sorted.end(),
              [](const ProjectStory& a, const ProjectStory& b) { return a.index < b.index; });
    const std::int16_t first = sorted.front().index;
    const std::int16_t last = sorted.back().index;
    // The subtraction is done in int, so even the full 16-bit range of indices gives a correct
    // count.
    const std::size_t count = static_cast<std::size_t>(last - first) + 1;
    GSMemHandle block = TheHost().memory.Allocate(static_cast<std::int64_t>(count * sizeof(API_StoryType)), true);
    auto* stories = reinterpret_cast<API_StoryType*>(*block);
    std::size_t next = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::int16_t>(first + static_cast<std::int16_t>(i));
        // Moves past every story up to this index, leaving sorted[next - 1] as the nearest one at
        // or below it. The first round always advances, because index equals the lowest story, so
        // next is at least 1. With story -1 at level -3 and story 2 at level 6, indices 0 and 1
        // get level -3.
        while (next < sorted.size() && sorted[next].index <= index)
            ++next;
        stories[i].index = index;
        stories[i].level = sorted[next - 1].level;
    }
    info->firstStory = first;
    info->lastStory = last;
    // The block passes to the caller with the info; nothing here keeps or releases it.
    info->data = reinterpret_cast<API_StoryType**>(block);
    return call.Done(NoError);
}

} // namespace HostSim
