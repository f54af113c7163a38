/*
 * Finds which elements of the draw order stack lie under a plan point and gives MEP elements a
 * height above the current story. Candidates pass from a bounding box test to a polygon test and,
 * for routes in a floor plan, to a distance test against the route's line and width. Geometry that
 * cannot be read counts as undecided and keeps the element, except for missing bounds, which drop
 * it. Heights combine the story levels with a route's offset and its rise at the point, or with
 * another element's anchor. Nothing is cached: stack, levels and geometry are read from the host
 * on each call.
 */
#include "overmont/StackAtPoint.hpp"

#include "host/api/AddOnApi.hpp"
#include "host/api/ModelApi.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace OVT {

using DrawOrderUtils::StackItem;

namespace {

// The add-on's token for the MEP interface's element ids.
const char kMepToken = 0;

ACAPI::MEP::UniqueID MepId(const GS::Guid& guid)
{
    return ACAPI::MEP::MakeUniqueID(&kMepToken, guid);
}

struct Pt {
    double x;
    double y;
};

// Handles one edge of a polygon: flips inside when a ray from the point towards larger x crosses
// it, and keeps the smallest distance in best. The comparison in y is half open, so a corner
// shared by two edges is not counted twice, and a horizontal edge fails it before the division by
// zero.
void EdgeTest(const Pt& p, const Pt& q, double x, double y, bool& inside, double& best)
{
    if ((y < p.y) != (y < q.y) && x < p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y))
        inside = !inside;
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    const double len2 = dx * dx + dy * dy;
    double t = 0.0;
    // Clamping keeps the nearest point on the edge itself. For an edge of almost no length t stays
    // 0 and the distance is taken to p.
    if (len2 > 1e-9)
        t = std::clamp(((x - p.x) * dx + (y - p.y) * dy) / len2, 0.0, 1.0);
    best = std::min(best, std::hypot(x - (p.x + t * dx), y - (p.y + t * dy)));
}

GS::UniString FromUnits(const char16_t* units, std::size_t capacity)
{
    // Stops at the first zero unit or at the capacity, so a full buffer without a terminator is
    // not read past its end.
    std::size_t n = 0;
    while (n < capacity && units[n] != 0)
        ++n;
    return GS::UniString(std::u16string(units, n));
}

} // namespace

// Copies the levels so that levels[i] belongs to story first + i. The result keeps ok false when
// the settings cannot be read or hold no level, and StackItemHeight then gives no height.
StoryLevels ReadStoryLevels()
{
    StoryLevels out;
    API_StoryInfo info;
    if (ACAPI_ProjectSetting_GetStorySettings(&info) != NoError)
        return out;
    if (info.data != nullptr) {
        const std::int64_t count = BMGetHandleSize(reinterpret_cast<GSMemHandle>(info.data)) /
                                   static_cast<std::int64_t>(sizeof(API_StoryType));
        // Stories -1 to 2 make four levels. The smaller of this and what the handle really holds
        // limits the loop.
        const std::int64_t wanted = info.lastStory - info.firstStory + 1;
        for (std::int64_t i = 0; i < std::min(count, wanted); ++i)
            out.levels.push_back((*info.data)[i].level);
        out.ok = !out.levels.empty();
        out.first = info.firstStory;
        out.current = info.actStory;
        // The handle is released here, after the levels were copied out of it.
        GSMemHandle handle = reinterpret_cast<GSMemHandle>(info.data);
        BMKillHandle(&handle);
    }
    return out;
}

// Writes x and y only on success, so a cancelled pick leaves the caller's point as it was.
GSErrCode PickInspectPoint(double& x, double& y)
{
    API_Coord3D point;
    const GSErrCode err =
        ACAPI_UserInput_GetPoint(GS::UniString::FromUtf8("OVT: click a point to inspect the stack"), &point);
    if (err == NoError) {
        x = point.x;
        y = point.y;
    }
    return err;
}

bool IsFloorPlanWindow()
{
    API_WindowInfo info;
    return ACAPI_Window_GetCurrentWindow(&info) == NoError && info.typeID == APIWind_FloorPlanID;
}

// Returns copies of the stack items at the point, in stack order and with their stack positions.
// The cheap box test comes first to spare most elements the reading of polygon or route.
std::vector<StackItem> StackAtPoint(double x, double y)
{
    std::vector<StackItem> rows;
    const std::vector<StackItem> stack = DrawOrderUtils::BuildDrawOrderStack();
    const bool floorPlan = IsFloorPlanWindow();
    const StoryLevels levels = ReadStoryLevels();
    for (const StackItem& item : stack) {
        API_ElementHeader header;
        header.guid = item.guid;
        header.type = item.type;
        API_Box3D box;
        if (ACAPI_Element_CalcBounds(&header, &box) != NoError)
            continue;
        if (x < box.xMin || x > box.xMax || y < box.yMin || y > box.yMax)
            continue;
        // Only a definite outside drops the element; an undecided 0 leaves it in on the strength
        // of its box.
        if (HitTestElementPolygon(header, x, y) == 2)
            continue;
        StackItem row = item;
        if (floorPlan) {
            double rise = 0.0;
            if (DrawOrderUtils::IsMepRoute(item.type)) {
                const RouteAtPoint r = RouteHeightAtPoint(item.guid, box, x, y);
                // A route is dropped only if its line was read and the point lies beyond its
                // width. An unreadable route stays, with a rise of 0.
                if (r.ok && !r.within)
                    continue;
                if (r.ok)
                    rise = r.rise;
            }
            row.hasHeight = StackItemHeight(levels, row, rise, row.height);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Sets heights for the full list, where no point is given: the rise is 0, so a route shows its
// offset alone. Outside a floor plan the rows are left untouched.
void ComputeStackHeights(std::vector<StackItem>& rows)
{
    if (!IsFloorPlanWindow())
        return;
    // Only MEP rows can have a height: the story levels are read once, and
    // only when one is there.
    bool anyMep = false;
    for (const StackItem& row : rows)
        anyMep = anyMep || row.type.typeID == API_MepElemTypeID;
    if (!anyMep)
        return;
    const StoryLevels levels = ReadStoryLevels();
    for (StackItem& row : rows)
        row.hasHeight = StackItemHeight(levels, row, 0.0, row.height);
}

// Recomputes one row's height and tells whether its cell needs new text. Differences up to 1e-6
// are taken as rounding. The rise at the point counts only while inspecting; otherwise it is 0, as
// in ComputeStackHeights.
bool RefreshItemHeightAtPoint(StackItem& row, bool inspecting, double x, double y)
{
    if (!IsFloorPlanWindow())
        return false;
    double rise = 0.0;
    if (inspecting && DrawOrderUtils::IsMepRoute(row.type)) {
        API_ElementHeader header;
        header.guid = row.guid;
        header.type = row.type;
        API_Box3D box;
        if (ACAPI_Element_CalcBounds(&header, &box) == NoError) {
            const RouteAtPoint r = RouteHeightAtPoint(row.guid, box, x, y);
            if (r.ok)
                rise = r.rise;
        }
    }
    double h = 0.0;
    const bool has = StackItemHeight(ReadStoryLevels(), row, rise, h);
    const bool changed = has != row.hasHeight || (has && std::fabs(h - row.height) > 1e-6);
    row.hasHeight = has;
    if (has)
        row.height = h;
    return changed;
}

bool StackItemHeight(const StoryLevels& levels, const StackItem& row, double rise, double& height)
{
    if (row.type.typeID != API_MepElemTypeID || !levels.ok)
        return false;
    // Guards levelOf, which indexes without a check: with first at -1, story 1 is index 2.
    auto usable = [&](std::int32_t s) {
        const std::int32_t k = s - levels.first;
        return k >= 0 && k < static_cast<std::int32_t>(levels.levels.size());
    };
    auto levelOf = [&](std::int32_t s) { return levels.levels[static_cast<std::size_t>(s - levels.first)]; };
    if (!usable(levels.current))
        return false;
    const double curLevel = levelOf(levels.current);
    if (!DrawOrderUtils::IsMepRoute(row.type)) {
        double z = 0.0;
        // The anchor's z is taken as absolute, so only the current level is subtracted; the home
        // story plays no part here.
        if (IsMepElement(row.type) && MepAnchorHeight(row.guid, z)) {
            height = z - curLevel;
            return true;
        }
        return false;
    }
    double offset = 0.0;
    if (!RouteOffsetFromHomeStory(row.guid, offset))
        return false;
    // The header is read for the home story's index, which must also lie within the levels.
    API_ElementHeader header;
    header.guid = row.guid;
    if (ACAPI_Element_GetHeader(&header) != NoError || !usable(header.floorInd))
        return false;
    height = levelOf(header.floorInd) + offset + rise - curLevel;
    return true;
}

// Answers 0 for undecided, 1 for inside or on the edge and 2 for outside. Types other than these
// five, and elements without a readable polygon, are undecided.
int HitTestElementPolygon(const API_ElementHeader& header, double x, double y)
{
    const std::int32_t id = header.type.typeID;
    if (id != 8 && id != 9 && id != 10 && id != 17 && id != 18)
        return 0;
    API_ElementPolygon polygon;
    if (ACAPI_Element_GetMemo(header.guid, &polygon, APIMemoMask_Polygon) != NoError)
        return 0;
    return ClassifyPointInPolygon(polygon, x, y);
}

// Contours lie one after another in coords from index 1, and pends holds the last index of each,
// whose point repeats the contour's first. A square has coords 1 to 5 and pends {0, 5}, which
// gives the edges 1-2 to 4-5. Data that breaks this layout gives 0 before anything is indexed by
// it.
int ClassifyPointInPolygon(const API_ElementPolygon& polygon, double x, double y)
{
    const auto& coords = polygon.coords;
    const auto& pends = polygon.pends;
    if (coords.empty() || pends.empty())
        return 0;
    const std::int32_t count = static_cast<std::int32_t>(coords.size()) - 1;
    if (count < 3 || pends.size() < 2 || pends.front() != 0 || pends.back() != count)
        return 0;
    for (std::size_t k = 1; k < pends.size(); ++k)
        if (pends[k] - pends[k - 1] < 3)
            return 0;
    std::vector<double> arcAngle(coords.size(), 0.0);
    for (const API_PolyArc& arc : polygon.arcs) {
        // An arc must join two neighbouring points; its angle is then stored at the first, where
        // the edge loop looks it up.
        if (arc.begIndex < 1 || arc.begIndex >= count || arc.endIndex != arc.begIndex + 1)
            return 0;
        arcAngle[static_cast<std::size_t>(arc.begIndex)] = arc.arcAngle;
    }

    // The parity runs on over all contours, so a point in a hole is flipped twice and ends up
    // outside.
    bool inside = false;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t k = 1; k < pends.size(); ++k) {
        for (std::int32_t i = pends[k - 1] + 1; i < pends[k]; ++i) {
            const API_Coord& a = coords[static_cast<std::size_t>(i)];
            const API_Coord& b = coords[static_cast<std::size_t>(i + 1)];
            const double angle = arcAngle[static_cast<std::size_t>(i)];
            const double chord2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
            // Near a zero angle the tangent below would approach zero and the centre run off to
            // infinity, so such edges are taken as straight.
            if (angle == 0.0 || chord2 < 1e-9 || std::fabs(angle) < 1e-9) {
                EdgeTest({a.x, a.y}, {b.x, b.y}, x, y, inside, best);
                continue;
            }
            // Each chord spans at most 0.035 radians, about two degrees: a quarter circle becomes
            // 45 chords.
            const int n = std::max(2, static_cast<int>(std::ceil(std::fabs(angle) / 0.035)));
            // The centre lies on the perpendicular through the chord's middle. From (1, 0) to (0,
            // 1) with a quarter turn k2 is 0.5 and the centre (0, 0); a positive angle turns
            // counterclockwise.
            const double k2 = 0.5 / std::tan(angle / 2.0);
            const double cx = (a.x + b.x) / 2.0 - (b.y - a.y) * k2;
            const double cy = (a.y + b.y) / 2.0 + (b.x - a.x) * k2;
            Pt prev{a.x, a.y};
            for (int j = 1; j <= n; ++j) {
                // The last chord ends exactly at b, not at a rotated point, so rounding leaves no
                // gap that could upset the parity.
                Pt next{b.x, b.y};
                if (j < n) {
                    const double t = angle * j / n;
                    const double dx = a.x - cx;
                    const double dy = a.y - cy;
                    next = {cx + dx * std::cos(t) - dy * std::sin(t), cy + dx * std::sin(t) + dy * std::cos(t)};
                }
                EdgeTest(prev, next, x, y, inside, best);
                prev = next;
            }
        }
    }
    // Points within 0.01 of an edge count as inside, whatever the parity says.
    if (best <= 0.01)
        return 1;
    return inside ? 1 : 2;
}

// Finds the piece of the route nearest to the point in plan. When ok is true, within tells whether
// the point lies on the route's width and rise is the height there above the lowest point of the
// line.
RouteAtPoint RouteHeightAtPoint(const GS::Guid& guid, const API_Box3D& box, double x, double y)
{
    RouteAtPoint out;
    const auto route = ACAPI::MEP::RoutingElement::Get(MepId(guid));
    if (route.IsErr())
        return out;
    const std::vector<API_Coord3D>& line = route.Unwrap().GetPolyLine();
    if (line.size() < 2)
        return out;
    double zLow = line.front().z;
    for (const API_Coord3D& p : line) {
        // A line that leaves the element's box by more than 0.01 does not agree with it, and the
        // result stays undecided.
        if (p.x < box.xMin - 0.01 || p.x > box.xMax + 0.01 || p.y < box.yMin - 0.01 || p.y > box.yMax + 0.01)
            return out;
        zLow = std::min(zLow, p.z);
    }
    std::vector<double> widths;
    for (const ACAPI::MEP::UniqueID& id : route.Unwrap().GetRoutingSegmentIds()) {
        const auto segment = ACAPI::MEP::RoutingSegment::Get(id);
        if (segment.IsErr())
            return out;
        widths.push_back(segment.Unwrap().GetCrossSectionWidth());
    }
    if (widths.empty())
        return out;
    const double maxWidth = *std::max_element(widths.begin(), widths.end());
    const std::size_t edges = line.size() - 1;
    double bestClearance = std::numeric_limits<double>::infinity();
    double bestZ = 0.0;
    for (std::size_t i = 0; i < edges; ++i) {
        const API_Coord3D& a = line[i];
        const API_Coord3D& b = line[i + 1];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double len2 = dx * dx + dy * dy;
        double t = 0.0;
        if (len2 >= 1e-12)
            t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0);
        const double d = std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
        // Widths belong to edges one by one only when their counts match; otherwise the widest
        // serves for all edges, so that no part of the route is missed.
        const double w = widths.size() == edges ? widths[i] : maxWidth;
        // Pieces compete by clearance, not distance: one 0.3 away and 0.8 wide has -0.1 and beats
        // one 0.2 away and 0.2 wide, which has 0.1.
        const double clearance = d - w / 2.0;
        if (clearance < bestClearance) {
            bestClearance = clearance;
            // A vertical piece is a single point in plan and has no height of its own there, so
            // its lower end is used.
            bestZ = len2 < 1e-12 ? std::min(a.z, b.z) : a.z + t * (b.z - a.z);
        }
    }
    out.ok = true;
    out.within = bestClearance <= 0.01;
    out.rise = bestZ - zLow;
    return out;
}

bool IsMepElement(const API_ElemType& type)
{
    if (type.typeID != API_MepElemTypeID)
        return false;
    const GS::Guid& c = type.classID;
    return ACAPI::MEP::IsRoutingElement(c) || ACAPI::MEP::IsFitting(c) || ACAPI::MEP::IsBranch(c) ||
           ACAPI::MEP::IsTerminal(c) || ACAPI::MEP::IsAccessory(c) || ACAPI::MEP::IsEquipment(c) ||
           ACAPI::MEP::IsFlexibleSegment(c) || ACAPI::MEP::IsTakeOff(c);
}

bool MepAnchorHeight(const GS::Guid& guid, double& z)
{
    const auto element = ACAPI::MEP::Element::Get(MepId(guid));
    if (element.IsErr())
        return false;
    z = element.Unwrap().GetAnchorPoint().z;
    return true;
}

bool RouteOffsetFromHomeStory(const GS::Guid& guid, double& offset)
{
    const auto route = ACAPI::MEP::RoutingElement::Get(MepId(guid));
    if (route.IsErr())
        return false;
    offset = route.Unwrap().GetOffsetFromHomeStory();
    return true;
}

// Formats by the host's length conversion. A failed conversion gives empty text, and the unit is
// added only if there is one, so no trailing space appears.
GS::UniString FormatLength(double value, bool withUnit)
{
    API_LengthConversion conversion;
    conversion.value = value;
    conversion.flags = 0;
    if (ACAPI_Conversion_ConvertLength(&conversion) != NoError)
        return {};
    GS::UniString text = FromUnits(conversion.valueText.data(), conversion.valueText.size());
    const GS::UniString unit = FromUnits(conversion.unitText.data(), conversion.unitText.size());
    if (withUnit && unit.GetLength() > 0)
        text = text + GS::UniString(u" ") + unit;
    return text;
}

} // namespace OVT
