// Projects of elements: loaded from a JSON file, built by count, and the
// project dump's "drawing" member.
//
//     {"stories": [{"index": 0, "level": 0.0, "name": "Ground Floor"}], "currentStory": 0,
//      "layers": [{"index": 1, "name": "Structure", "hidden": false, "locked": false}],
//      "layerCombinations": [{"index": 1, "name": "All", "hidden": [3]}], "currentLayerCombination": 1,
//      "renovationFilters": [{"guid": "...", "name": "Existing Plan"}], "activeRenovationFilter": "...",
//      "window": "floor plan" | "section" | "detail" | "3d" | "elevation",
//      "cutPlane": 1.1, "cutPlaneRange": [-10000, 10000], "structureDisplay": 0,
//      "workingUnits": {"length": 2, "decimals": 1},
//      "elements": [{"guid": "...", "type": 8, "variation": 0, "mep": "DuctRoute", "layer": 1, "story": 0,
//                    "drawIndex": 7, "box": [xMin, yMin, zMin, xMax, yMax, zMax],
//                    "polygon": {"coords": [[x, y], ...], "pends": [0, 5], "arcs": [[1, 2, 0.5]]},
//                    "outline": [[x, y], ...], "inWorkspace": true, "editable": true, "typeName": "...",
//                    "anchor": [x, y, z], "route": [[x, y, z], ...], "segments": 1, "widths": [0.4],
//                    "offset": 0.0,
//                    "mepReadable": true}],
//      "selection": ["...", ...]}
//
// Everything is optional. "outline" is a polygon of one contour, closed by the
// host; "polygon" gives the memo as it stands (1-based, entry 0 added here).
// The bounds default to those of the polygon (with its arcs) or of the route.
// Stories may come in any order and need not be consecutive; each index once.
// The elements are drawn level by level, in their order within each level.
#include "hostsim/ModelElements.hpp"
#include "hostsim/ProjectModel.hpp"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace HostSim {

namespace {

using Value = rapidjson::Value;

// The one table for both directions: ReadViewState looks a window up by name, WindowText by type.
// A window added to kWindows can therefore be loaded and dumped without other changes here.
struct WindowName {
    std::int32_t type;
    const char* name;
};
constexpr WindowName kWindows[] = {
    {APIWind_FloorPlanID, "floor plan"}, {APIWind_SectionID, "section"},     {APIWind_DetailID, "detail"},
    {APIWind_3DModelID, "3d"},           {APIWind_ElevationID, "elevation"},
};

// A type outside the table gives "other", which ReadViewState does not accept as a window name.
const char* WindowText(std::int32_t type)
{
    for (const WindowName& w : kWindows)
        if (w.type == type)
            return w.name;
    return "other";
}

// Checks the values of a project file and remembers whether one was wrong. A failed read hands
// back a harmless value (0, a null guid, an empty list) instead of stopping, so a caller may read
// several members in a row and ask Ok() once at the end. Nothing sets ok_ back to true, so a
// reader serves one load.
class Reader {
public:
    explicit Reader(std::string* why) : why_(why) {}
    // Returns false always, so that a bool function can leave with "return r.Fail(...)".
    bool Fail(const std::string& text)
    {
        if (why_ != nullptr && ok_)
            *why_ = text;
        ok_ = false;
        return false;
    }
    bool Ok() const { return ok_; }

    double Number(const Value& v, const char* what)
    {
        if (!v.IsNumber()) {
            Fail(std::string(what) + " must be a number");
            return 0.0;
        }
        // Whole numbers in the file are accepted too and converted, so a level may be written 3 or
        // 3.0.
        return v.GetDouble();
    }
    std::int64_t Integer(const Value& v, const char* what, std::int64_t lo, std::int64_t hi)
    {
        // The type test must come first, since GetInt64 may only be called on a value that holds
        // one. A number written with a fraction, such as 2.0, is refused. The limits are
        // inclusive, and callers pass those of the type they cast to, so their narrowing casts
        // lose nothing.
        if (!v.IsInt64() || v.GetInt64() < lo || v.GetInt64() > hi) {
            Fail(std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " +
                 std::to_string(hi));
            return 0;
        }
        return v.GetInt64();
    }
    // Anything but a string holding a GUID fails and gives a null guid; callers go on with it
    // until they look at Ok().
    GS::Guid Guid(const Value& v, const char* what)
    {
        std::optional<GS::Guid> guid;
        if (v.IsString())
            guid = GS::Guid::FromString(v.GetString());
        if (!guid) {
            Fail(std::string(what) + " must be a GUID");
            return {};
        }
        return *guid;
    }
    // A `count` of 0 takes an array of any length, even an empty one. With another count a wrong
    // length gives an empty list, so callers test the size before they index. An item that is no
    // number is recorded as a failure but still adds 0.0, which keeps the size as expected.
    std::vector<double> Numbers(const Value& v, const char* what, std::size_t count)
    {
        std::vector<double> out;
        if (!v.IsArray() || (count != 0 && v.Size() != count)) {
            Fail(std::string(what) + " must be an array of " + (count ? std::to_string(count) + " " : "") + "numbers");
            return out;
        }
        for (const Value& item : v.GetArray())
            out.push_back(Number(item, what));
        return out;
    }

private:
    std::string* why_;
    bool ok_ = true;
};

// The member's value, or null when the key is absent; a JSON null is a value and gives a pointer.
// `object` must be a JSON object, which is why callers test IsObject() first. The pointer leads
// into the document and lives only as long as it does.
const Value* Member(const Value& object, const char* key)
{
    const auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// A guid that depends only on its arguments: ("5A000000", 2) gives
// 5A000000-0000-4000-8000-000000000002. The prefix must be eight hex digits and `n` must fit in
// twelve, because the parsed result is used without a test. Different prefixes keep the number
// ranges of filters and segments apart.
GS::Guid SerialGuid(const char* prefix, std::size_t n)
{
    char text[40];
    std::snprintf(text, sizeof text, "%s-0000-4000-8000-%012zX", prefix, n);
    return *GS::Guid::FromString(text);
}

constexpr double kPi = 3.14159265358979323846;

// Sets the bounds from the polygon's points and the bulges of its arcs, with both heights at 0.
// Without a point the box stays as it was. Coordinates and arcs must be complete before the call.
void PolygonBox(ModelElement& e)
{
    bool first = true;
    auto grow = [&](double x, double y) {
        // The first point replaces the box entirely; growing from the default box would pull its
        // corner into the bounds.
        if (first) {
            e.box = API_Box3D{x, y, 0.0, x, y, 0.0};
            first = false;
        }
        e.box.xMin = std::min(e.box.xMin, x);
        e.box.yMin = std::min(e.box.yMin, y);
        e.box.xMax = std::max(e.box.xMax, x);
        e.box.yMax = std::max(e.box.yMax, y);
    };
    const auto& c = e.polygon.coords;
    // Starts at 1 because entry 0 of the coordinates is a filler and no point of the contour.
    for (std::size_t i = 1; i < c.size(); ++i)
        grow(c[i].x, c[i].y);
    for (const API_PolyArc& arc : e.polygon.arcs) {
        // Passes over arcs whose ends are not among the points, and angles for which the centre
        // below has no use or no value: near 0 the tangent goes to 0 and the division blows up,
        // and a full turn or more has no chord to build on.
        if (arc.begIndex < 1 || arc.endIndex < 1 || arc.begIndex >= static_cast<std::int32_t>(c.size()) ||
            arc.endIndex >= static_cast<std::int32_t>(c.size()) || std::fabs(arc.arcAngle) <= 1e-9 ||
            std::fabs(arc.arcAngle) >= 2.0 * kPi)
            continue;
        // The arc's extremes: its ends (above) and every point where it
        // passes straight east, north, west or south of its centre.
        const API_Coord& a = c[static_cast<std::size_t>(arc.begIndex)];
        const API_Coord& b = c[static_cast<std::size_t>(arc.endIndex)];
        // The centre lies on the perpendicular through the chord's middle, k chord lengths to the
        // left of a to b. From (0,0) to (1,0) with a quarter turn, k is 0.5 and the centre (0.5,
        // 0.5). A negative angle makes k negative and puts the centre on the other side.
        const double k = 0.5 / std::tan(arc.arcAngle / 2.0);
        const double cx = (a.x + b.x) / 2.0 - (b.y - a.y) * k, cy = (a.y + b.y) / 2.0 + (b.x - a.x) * k;
        const double radius = std::hypot(a.x - cx, a.y - cy);
        // The sweep counter-clockwise from `from` by `sweep`.
        const double start = std::atan2(a.y - cy, a.x - cx);
        // A negative angle runs clockwise from a to b, so the same arc is taken counter-clockwise
        // from b, whose direction is start + arcAngle.
        const double from = arc.arcAngle > 0 ? start : start + arc.arcAngle;
        const double sweep = std::fabs(arc.arcAngle);
        for (int quarter = 0; quarter < 4; ++quarter) {
            const double direction = quarter * kPi / 2.0;
            // How far counter-clockwise `direction` lies past `from`, brought into 0 to one full
            // turn; the inner fmod can be negative, hence the added turn and the second fmod. In
            // the quarter-turn example `from` is -135 degrees, so south (270) lies 45 past it,
            // within the sweep of 90, and yMin becomes 0.5 - 0.707 = -0.207. The other three
            // directions lie 135, 225 and 315 past and are left out.
            const double past = std::fmod(std::fmod(direction - from, 2.0 * kPi) + 2.0 * kPi, 2.0 * kPi);
            if (past < sweep)
                grow(cx + radius * std::cos(direction), cy + radius * std::sin(direction));
        }
    }
}

// Fills `e` from one entry of "elements". A wrong structure returns at once, while a wrong number
// or guid is noted in the reader and reported by the Ok() at the end. The segment count goes out
// separately, because the segments' ids need the serial that the element gets only in AddElement.
bool ReadElement(Reader& r, const Value& v, ModelElement& e, std::int64_t& segments)
{
    if (!v.IsObject())
        return r.Fail("each element must be an object");
    if (const Value* m = Member(v, "guid"))
        e.guid = r.Guid(*m, "guid");
    if (const Value* m = Member(v, "type"))
        e.type.typeID = static_cast<std::int32_t>(r.Integer(*m, "type", 0, 1000));
    if (const Value* m = Member(v, "variation"))
        e.type.variationID = static_cast<std::int32_t>(r.Integer(*m, "variation", INT32_MIN, INT32_MAX));
    // Read after "type" and "variation", so that an MEP class overrides the given type number. A
    // value that is no string counts as an unknown class.
    if (const Value* m = Member(v, "mep")) {
        const MepClass* c = m->IsString() ? FindMepClass(std::string(m->GetString())) : nullptr;
        if (c == nullptr)
            return r.Fail("unknown MEP class");
        e.mepClass = c->name;
        e.type.typeID = API_MepElemTypeID;
        e.type.classID = c->classID;
    }
    if (const Value* m = Member(v, "layer"))
        e.layer = static_cast<std::int32_t>(r.Integer(*m, "layer", 0, INT32_MAX));
    if (const Value* m = Member(v, "story"))
        e.story = static_cast<std::int16_t>(r.Integer(*m, "story", INT16_MIN, INT16_MAX));
    if (const Value* m = Member(v, "drawIndex"))
        e.drawIndex = static_cast<std::int8_t>(r.Integer(*m, "drawIndex", INT8_MIN, INT8_MAX));
    // The flags and the type name keep their defaults when the value has the wrong kind; unlike
    // the numbers, that is no error.
    if (const Value* m = Member(v, "inWorkspace"); m != nullptr && m->IsBool())
        e.inWorkspace = m->GetBool();
    if (const Value* m = Member(v, "editable"); m != nullptr && m->IsBool())
        e.editable = m->GetBool();
    if (const Value* m = Member(v, "mepReadable"); m != nullptr && m->IsBool())
        e.mepReadable = m->GetBool();
    if (const Value* m = Member(v, "typeName"); m != nullptr && m->IsString())
        e.typeName = m->GetString();
    if (const Value* m = Member(v, "outline")) {
        if (!m->IsArray() || m->Size() < 3)
            return r.Fail("an outline needs three points or more");
        e.hasPolygon = true;
        // One filler entry, so that the points count from 1 as the contour ends and arcs do.
        e.polygon.coords.assign(1, API_Coord{});
        for (const Value& p : m->GetArray()) {
            const std::vector<double> xy = r.Numbers(p, "an outline point", 2);
            if (xy.size() == 2)
                e.polygon.coords.push_back({xy[0], xy[1]});
        }
        e.polygon.coords.push_back(e.polygon.coords[1]);
        // The single contour ends at the last entry. Four points give six entries, the filler, the
        // corners and the first corner again, and pends of 0 and 5.
        e.polygon.pends = {0, static_cast<std::int32_t>(e.polygon.coords.size() - 1)};
    }
    if (const Value* m = Member(v, "polygon")) {
        if (!m->IsObject())
            return r.Fail("polygon must be an object");
        e.hasPolygon = true;
        e.polygon.coords.assign(1, API_Coord{});
        if (const Value* c = Member(*m, "coords"); c != nullptr && c->IsArray())
            for (const Value& p : c->GetArray()) {
                const std::vector<double> xy = r.Numbers(p, "a polygon point", 2);
                if (xy.size() == 2)
                    e.polygon.coords.push_back({xy[0], xy[1]});
            }
        // Contour ends and arc indices are not compared with the points here; PolygonBox passes
        // over an arc whose ends do not exist.
        if (const Value* p = Member(*m, "pends"); p != nullptr && p->IsArray())
            for (const Value& n : p->GetArray())
                e.polygon.pends.push_back(static_cast<std::int32_t>(r.Integer(n, "pends", INT32_MIN, INT32_MAX)));
        if (const Value* a = Member(*m, "arcs"); a != nullptr && a->IsArray())
            for (const Value& arc : a->GetArray()) {
                const std::vector<double> bea = r.Numbers(arc, "an arc", 3);
                // The begin index, the end index and the angle in radians: [1, 2, 0.5] bends the
                // edge from point 1 to point 2, counter-clockwise for a positive angle.
                if (bea.size() == 3)
                    e.polygon.arcs.push_back(
                        {static_cast<std::int32_t>(bea[0]), static_cast<std::int32_t>(bea[1]), bea[2]});
            }
    }
    if (const Value* m = Member(v, "anchor")) {
        const std::vector<double> p = r.Numbers(*m, "anchor", 3);
        if (p.size() == 3)
            e.anchor = {p[0], p[1], p[2]};
    }
    if (const Value* m = Member(v, "route")) {
        if (!m->IsArray())
            return r.Fail("route must be an array of points");
        for (const Value& p : m->GetArray()) {
            const std::vector<double> xyz = r.Numbers(p, "a route point", 3);
            if (xyz.size() == 3)
                e.route.push_back({xyz[0], xyz[1], xyz[2]});
        }
    }
    // The limit of 1000 belongs to the id scheme in ReadElements, which gives each serial a block
    // of 1000 numbers. A higher limit here would let the ids of neighbouring elements meet.
    if (const Value* m = Member(v, "segments"))
        segments = r.Integer(*m, "segments", 0, 1000);
    if (const Value* m = Member(v, "widths"))
        e.widths = r.Numbers(*m, "widths", 0);
    if (const Value* m = Member(v, "offset"))
        e.offsetFromHomeStory = r.Number(*m, "offset");
    // Comes last because the defaults need the polygon, the route and the anchor already read. A
    // given box wins over all of them; an element with a route but no polygon keeps an empty box
    // here, which AddElement fills from the route.
    if (const Value* m = Member(v, "box")) {
        const std::vector<double> b = r.Numbers(*m, "box", 6);
        if (b.size() == 6)
            e.box = API_Box3D{b[0], b[1], b[2], b[3], b[4], b[5]};
    } else if (e.hasPolygon) {
        PolygonBox(e);
    } else if (e.route.empty()) {
        // An element without a shape of its own: a small box around its anchor.
        e.box = API_Box3D{e.anchor.x - 0.25, e.anchor.y - 0.25, e.anchor.z,
                          e.anchor.x + 0.25, e.anchor.y + 0.25, e.anchor.z + 0.5};
    }
    return r.Ok();
}

// The stories, in the order of their indices, and the current story.
bool ReadStories(Reader& r, const Value& doc, ProjectModel& next)
{
    if (const Value* m = Member(doc, "stories")) {
        next.stories.clear();
        if (m->IsArray())
            for (const Value& s : m->GetArray()) {
                if (!s.IsObject())
                    return r.Fail("each story must be an object");
                ProjectStory story;
                if (const Value* i = Member(s, "index"))
                    story.index = static_cast<std::int16_t>(r.Integer(*i, "story index", INT16_MIN, INT16_MAX));
                if (const Value* l = Member(s, "level"))
                    story.level = r.Number(*l, "story level");
                if (const Value* n = Member(s, "name"); n != nullptr && n->IsString())
                    story.name = n->GetString();
                // Tested before the story joins the list. Leaving out the index does not get round
                // it: two stories without one share the default and are refused.
                for (const ProjectStory& other : next.stories)
                    if (other.index == story.index)
                        return r.Fail("the story index " + std::to_string(story.index) + " is used twice");
                next.stories.push_back(story);
            }
        // The indices are unique by now, so the sorted order does not depend on the order in the
        // file.
        std::sort(next.stories.begin(), next.stories.end(),
                  [](const ProjectStory& a, const ProjectStory& b) { return a.index < b.index; });
    }
    if (const Value* m = Member(doc, "currentStory"))
        next.currentStory = static_cast<std::int16_t>(r.Integer(*m, "currentStory", INT16_MIN, INT16_MAX));
    return r.Ok();
}

// The layers, the layer combinations and the renovation filters.
bool ReadLayers(Reader& r, const Value& doc, ProjectModel& next)
{
    DrawingModel& d = next.drawing;
    if (const Value* m = Member(doc, "layers"); m != nullptr && m->IsArray()) {
        next.layers.clear();
        for (const Value& l : m->GetArray()) {
            if (!l.IsObject())
                return r.Fail("each layer must be an object");
            ProjectLayer layer;
            if (const Value* i = Member(l, "index"))
                layer.index = static_cast<std::int32_t>(r.Integer(*i, "layer index", 1, INT32_MAX));
            if (const Value* n = Member(l, "name"); n != nullptr && n->IsString())
                layer.name = n->GetString();
            // Visibility is view state and goes into the drawing's set, while the lock stays with
            // the layer. The index must have been read before this line, as it is the key in the
            // set.
            if (const Value* h = Member(l, "hidden"); h != nullptr && h->IsBool() && h->GetBool())
                d.hiddenLayers.insert(layer.index);
            if (const Value* k = Member(l, "locked"); k != nullptr && k->IsBool())
                layer.locked = k->GetBool();
            next.layers.push_back(layer);
        }
    }
    if (const Value* m = Member(doc, "layerCombinations"); m != nullptr && m->IsArray())
        for (const Value& c : m->GetArray()) {
            if (!c.IsObject())
                return r.Fail("each layer combination must be an object");
            ModelLayerCombination combination;
            if (const Value* i = Member(c, "index"))
                combination.index = static_cast<std::int32_t>(r.Integer(*i, "layer combination index", 1, INT32_MAX));
            if (const Value* n = Member(c, "name"); n != nullptr && n->IsString())
                combination.name = n->GetString();
            if (const Value* h = Member(c, "hidden"); h != nullptr && h->IsArray())
                for (const Value& i : h->GetArray())
                    combination.hidden.insert(static_cast<std::int32_t>(r.Integer(i, "hidden layer", 1, INT32_MAX)));
            d.layerCombinations.push_back(combination);
        }
    // Only the number is stored. Choosing a combination here hides nothing: the hidden layers come
    // from the "hidden" flags of the layers above. 0 stands for none.
    if (const Value* m = Member(doc, "currentLayerCombination"))
        d.currentLayerCombination = static_cast<std::int32_t>(r.Integer(*m, "currentLayerCombination", 0, INT32_MAX));
    if (const Value* m = Member(doc, "renovationFilters"); m != nullptr && m->IsArray())
        for (const Value& f : m->GetArray()) {
            if (!f.IsObject())
                return r.Fail("each renovation filter must be an object");
            ModelRenovationFilter filter;
            if (const Value* g = Member(f, "guid"))
                filter.guid = r.Guid(*g, "renovation filter guid");
            const Value* n = Member(f, "name");
            // A filter without a name is valid and is remembered as such; DrawingJson then shows
            // its guid.
            filter.hasName = n != nullptr && n->IsString();
            if (filter.hasName)
                filter.name = n->GetString();
            d.renovationFilters.push_back(filter);
        }
    if (const Value* m = Member(doc, "activeRenovationFilter"))
        d.activeRenovationFilter = r.Guid(*m, "activeRenovationFilter");
    return r.Ok();
}

// The window, the cut plane, the structure display and the working units.
bool ReadViewState(Reader& r, const Value& doc, ProjectModel& next)
{
    DrawingModel& d = next.drawing;
    if (const Value* m = Member(doc, "window")) {
        // Stays false for an unlisted name and for a value that is no string, so both end in the
        // same error.
        bool found = false;
        for (const WindowName& w : kWindows)
            if (m->IsString() && std::string(m->GetString()) == w.name) {
                d.windowType = w.type;
                found = true;
            }
        if (!found)
            return r.Fail("unknown window");
    }
    if (const Value* m = Member(doc, "cutPlane"))
        d.cutPlane.currCutLevel = r.Number(*m, "cutPlane");
    if (const Value* m = Member(doc, "cutPlaneRange")) {
        // The lower limit first, then the upper; both must be given.
        const std::vector<double> range = r.Numbers(*m, "cutPlaneRange", 2);
        if (range.size() == 2) {
            d.cutPlaneMin = range[0];
            d.cutPlaneMax = range[1];
        }
    }
    if (const Value* m = Member(doc, "structureDisplay"))
        d.structureDisplay = static_cast<std::int32_t>(r.Integer(*m, "structureDisplay", INT32_MIN, INT32_MAX));
    if (const Value* m = Member(doc, "workingUnits"); m != nullptr && m->IsObject()) {
        if (const Value* l = Member(*m, "length"))
            next.workingUnits.lengthUnit = static_cast<std::int32_t>(r.Integer(*l, "length unit", 0, 10));
        if (const Value* n = Member(*m, "decimals"))
            next.workingUnits.lengthDecimals = static_cast<std::int16_t>(r.Integer(*n, "decimals", 0, 6));
    }
    return r.Ok();
}

// The elements and the selection.
bool ReadElements(Reader& r, const Value& doc, ProjectModel& next)
{
    DrawingModel& d = next.drawing;
    if (const Value* m = Member(doc, "elements")) {
        if (!m->IsArray())
            return r.Fail("elements must be an array");
        for (const Value& v : m->GetArray()) {
            ModelElement e;
            std::int64_t segments = 0;
            if (!ReadElement(r, v, e, segments))
                return false;
            // A null guid is not compared, since several elements may leave theirs out and
            // AddElement then gives each its own.
            if (!e.guid.IsNull() && FindElement(d, e.guid) != nullptr)
                return r.Fail("the guid " + e.guid.ToString() + " is used twice");
            // The reference points into the element list and may dangle once another element is
            // added, so it is used only within this pass.
            ModelElement& added = AddElement(d, std::move(e));
            // The ids are numbered serial * 1000 + k: an element with serial 3 and two segments
            // gets 3000 and 3001, written in hex as ...0BB8 and ...0BB9. They repeat from load to
            // load, as serials start again with each new drawing.
            for (std::int64_t k = 0; k < segments; ++k)
                added.segments.push_back(SerialGuid(
                    "5E000000", static_cast<std::size_t>(added.serial * 1000 + static_cast<std::uint64_t>(k))));
        }
    }
    if (const Value* m = Member(doc, "selection"); m != nullptr && m->IsArray())
        for (const Value& g : m->GetArray()) {
            const GS::Guid guid = r.Guid(g, "selection");
            // After a bad guid there is nothing to look up; its failure is already noted and the
            // return below reports it.
            if (r.Ok() && FindElement(d, guid) == nullptr)
                return r.Fail("the selection names an element that is not there: " + guid.ToString());
            d.selection.push_back(guid);
        }
    return r.Ok();
}

} // namespace

// Everything is read into a copy, and `project` is assigned only after the last reader has
// succeeded, so any failure leaves it untouched.
bool LoadDrawingProject(ProjectModel& project, const std::string& jsonText, std::string* why)
{
    rapidjson::Document doc;
    doc.Parse(jsonText.c_str(), jsonText.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        if (why != nullptr)
            *why = "not a JSON object";
        return false;
    }
    Reader r(why);
    ProjectModel next = project;
    // The drawing starts anew rather than as a copy: no element, selection, filter or hidden layer
    // of the old project survives a load, even when the file does not mention them.
    next.drawing = DrawingModel{};
    if (!ReadStories(r, doc, next) || !ReadLayers(r, doc, next) || !ReadViewState(r, doc, next) ||
        !ReadElements(r, doc, next))
        return false;
    // Once, after all elements are in: AddElement puts each at the top whatever its draw index.
    KeepLevelOrder(next.drawing);
    project = std::move(next);
    return true;
}

// Replaces stories, layers and the whole drawing. Each value follows from the position i alone,
// with nothing random, so equal counts give equal plans; a count of 0 gives the stories, layers
// and filters without elements.
void BuildDrawingProject(ProjectModel& project, std::size_t count)
{
    project.stories = {{0, 0.0, "Ground Floor"}, {1, 3.2, "First Floor"}};
    project.currentStory = 0;
    // The layer column of `kinds` and the hidden lists of the combinations below refer to these
    // numbers, so they must change together.
    project.layers = {{1, "Structure"}, {2, "Interior"}, {3, "MEP"}, {4, "Annotation"}};
    DrawingModel& d = project.drawing;
    d = DrawingModel{};
    d.layerCombinations = {{1, "All Layers", {}}, {2, "Structure Only", {2, 3, 4}}, {3, "No Annotation", {4}}};
    d.currentLayerCombination = 1;
    // The third filter has no name; the second is made the active one.
    d.renovationFilters = {{SerialGuid("5A000000", 1), "Existing Plan", true},
                           {SerialGuid("5A000000", 2), "Planned Status", true},
                           {SerialGuid("5A000000", 3), "", false}};
    d.activeRenovationFilter = d.renovationFilters[1].guid;

    // A repeating plan of 20 kinds: slabs and fills under walls and objects,
    // MEP runs above them, annotation on top.
    struct Kind {
        std::int32_t type;
        const char* mep;
        std::int32_t layer;
        std::int8_t drawIndex;
    };
    static const Kind kinds[] = {
        {8, nullptr, 1, 12},      {18, nullptr, 2, 11},       {10, nullptr, 1, 13},
        {17, nullptr, 2, 10},     {1, nullptr, 1, 8},         {2, nullptr, 1, 8},
        {3, nullptr, 1, 8},       {9, nullptr, 1, 9},         {5, nullptr, 2, 7},
        {4, nullptr, 2, 7},       {6, nullptr, 2, 6},         {150, "DuctRoute", 3, 5},
        {150, "PipeRoute", 3, 5}, {150, "PipeFitting", 3, 5}, {150, "CableCarrierRoute", 3, 5},
        {19, nullptr, 4, 3},      {21, nullptr, 4, 3},        {20, nullptr, 4, 3},
        {11, nullptr, 4, 2},      {15, nullptr, 4, 1},
    };
    constexpr std::size_t kKinds = sizeof kinds / sizeof kinds[0];
    for (std::size_t i = 0; i < count; ++i) {
        // The remainder picks the kind and the quotient the block: element 45 is kind 5 of block
        // 2.
        const Kind& k = kinds[i % kKinds];
        const std::size_t block = i / kKinds;
        // Blocks of 8 m squares, 10 to a row; every fifth block on the upper story.
        const double bx = static_cast<double>(block % 10) * 8.0;
        // A whole-number division gives the row: block 23 is column 3 of row 2, at (24, 16).
        const double by = static_cast<double>(block / 10) * 8.0;
        ModelElement e;
        e.type.typeID = k.type;
        e.layer = k.layer;
        e.story = static_cast<std::int16_t>(block % 5 == 4 ? 1 : 0);
        e.drawIndex = k.drawIndex;
        // Shifts each kind a little further, from 0 to 2.85 m, so that the elements of a block do
        // not lie exactly on one another.
        const double o = static_cast<double>(i % kKinds) * 0.15;
        if (k.mep != nullptr) {
            // Used without a null test, so every MEP name in `kinds` must be in MepClasses.
            const MepClass* c = FindMepClass(std::string(k.mep));
            e.mepClass = c->name;
            e.type.classID = c->classID;
            if (c->routing) {
                const double z = 2.6 + o * 0.2;
                // No box is set for a route; AddElement takes the bounds from these points. Three
                // points make two segments, hence two ids and two widths.
                e.route = {{bx + 0.5, by + 1.0 + o, z}, {bx + 4.0, by + 1.0 + o, z}, {bx + 7.5, by + 4.0 + o, z + 0.3}};
                // Two numbers for each position, so no two elements share one: element 11 gets 23
                // and 24, element 12 gets 25 and 26.
                e.segments = {SerialGuid("5E000000", i * 2 + 1), SerialGuid("5E000000", i * 2 + 2)};
                e.widths = {c->domain == 1 ? 0.4 : 0.1, c->domain == 1 ? 0.4 : 0.1};
                e.offsetFromHomeStory = 2.6;
            } else {
                // A fitting has neither polygon nor route to take bounds from, so it gets a box of
                // 0.4 m each way with the anchor at its centre.
                e.anchor = {bx + 4.0, by + 1.0 + o, 2.7};
                e.box = API_Box3D{bx + 3.8, by + 0.8 + o, 2.5, bx + 4.2, by + 1.2 + o, 2.9};
            }
        } else if (k.type == 8 || k.type == 18 || k.type == 10 || k.type == 17 || k.type == 9) {
            e.hasPolygon = true;
            // The inset from the block's edge. It must stay below 4 m, half a block, or the
            // corners would change sides; the largest used here is 1.35 m, for the kind at place
            // 7.
            const double s = 0.3 + o;
            e.polygon.coords = {{},
                                {bx + s, by + s},
                                {bx + 8 - s, by + s},
                                {bx + 8 - s, by + 8 - s},
                                {bx + s, by + 8 - s},
                                {bx + s, by + s}};
            // Index 5 is the closing point, the first corner repeated.
            e.polygon.pends = {0, 5};
            if (k.type == 17)
                e.polygon.arcs = {{2, 3, 0.6}};
            // After the arcs are set, or the bulge would be missing from the bounds.
            PolygonBox(e);
        } else {
            e.box = API_Box3D{bx + 1.0 + o, by + 2.0 + o, 0.0, bx + 6.0 + o, by + 2.4 + o, 2.7};
        }
        AddElement(d, std::move(e));
    }
    // Needed because the kinds are not listed by level and every block starts again with low ones;
    // without it a slab-level element of block 1 would lie above the annotation of block 0.
    KeepLevelOrder(d);
}

// Builds the text of one JSON object. The draw order lists only what the current view shows, while
// "elements" counts the whole project, so the two numbers may differ.
std::string DrawingJson(const ProjectModel& project)
{
    const DrawingModel& d = project.drawing;
    // "?" stands for a number without a layer, which can happen because the loader does not
    // compare the elements' layers with the list.
    auto layerName = [&](std::int32_t index) -> std::string {
        for (const ProjectLayer& l : project.layers)
            if (l.index == index)
                return l.name;
        return "?";
    };
    std::string order;
    std::size_t shown = 0;
    // Runs backwards, since the list is kept bottom first and the dump names the topmost element
    // as number 1. The test before the decrement lets the unsigned index end after 0 and skips an
    // empty list.
    for (std::size_t i = d.elements.size(); i-- > 0;) {
        const ModelElement& e = d.elements[i];
        if (!InCurrentView(project, e))
            continue;
        // Counts only the elements in the view, so the numbers have no gaps where others were
        // passed over.
        ++shown;
        char line[160];
        // A line longer than 159 characters, from a long layer name for instance, is cut there.
        // Quoting follows afterwards, so the cut cannot split an escape.
        std::snprintf(line, sizeof line, "%zu %s type %d%s%s, layer %s, story %d, draw index %d", shown,
                      e.guid.ToString().c_str(), e.type.typeID, e.mepClass.empty() ? "" : " ", e.mepClass.c_str(),
                      layerName(e.layer).c_str(), e.story, e.drawIndex);
        order += (shown > 1 ? ",\n      " : "\n      ") + JsonQuote(line);
    }
    std::string selection;
    for (std::size_t i = 0; i < d.selection.size(); ++i)
        selection += (i > 0 ? ", " : "") + JsonQuote(d.selection[i].ToString());
    std::string hidden;
    for (std::int32_t l : d.hiddenLayers)
        hidden += (hidden.empty() ? "" : ", ") + JsonQuote(layerName(l));
    // Remains "none" when the active guid matches no filter in the list.
    std::string filter = "none";
    for (const ModelRenovationFilter& f : d.renovationFilters)
        if (f.guid == d.activeRenovationFilter)
            filter = f.hasName ? f.name : f.guid.ToString();
    std::string combination = "none";
    for (const ModelLayerCombination& c : d.layerCombinations)
        if (c.index == d.currentLayerCombination)
            combination = c.name;

    std::string out = "{\n";
    out += "    \"window\": " + JsonQuote(WindowText(d.windowType)) + ",\n";
    out += "    \"cutPlane\": " + JsonNumber(d.cutPlane.currCutLevel) + ",\n";
    out += "    \"rebuilds\": " + std::to_string(d.rebuilds) + ",\n";
    out += "    \"structureDisplay\": " + std::to_string(d.structureDisplay) + ",\n";
    out += "    \"renovationFilter\": " + JsonQuote(filter) + ",\n";
    out += "    \"layerCombination\": " + JsonQuote(combination) + ",\n";
    out += "    \"hiddenLayers\": [" + hidden + "],\n";
    out += "    \"elements\": " + std::to_string(d.elements.size()) + ",\n";
    out += "    \"selection\": [" + selection + "],\n";
    // The last member, without a comma after it; new members go above. An empty order closes on
    // the same line as "[]".
    out += "    \"drawOrder\": [" + order + (order.empty() ? "]\n" : "\n    ]\n");
    // The closing brace is indented for the member this object is the value of, and no line break
    // follows, leaving a comma or line end to the caller.
    return out + "  }";
}

} // namespace HostSim
