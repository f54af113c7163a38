/*
 * Keeps the drawing's elements in one list that runs from back to front, sorted by draw level, and
 * answers lookups by guid through an index that is rebuilt when it no longer fits. Reorder
 * commands change draw indexes and positions among the elements of the current view, then sort the
 * levels again. ReorderTakingBack wraps such a command and returns a function that undoes it.
 * AddElement fills in what a new element lacks, and its serial later tells ResetOrder where the
 * element belongs.
 */
#include "hostsim/ModelElements.hpp"

#include "hostsim/ProjectModel.hpp"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

namespace HostSim {

namespace {

// The first two bytes are shared and the last one tells the classes apart, so a class has the same
// guid in every run. Each n may be used once only, or FindMepClass would find just the first of
// the two.
GS::Guid ClassGuid(std::uint8_t n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = 0x3E;
    bytes[1] = 0x9C;
    bytes[15] = n;
    return GS::Guid::FromBytes(bytes);
}

// The first point replaces the box instead of widening it. Otherwise the zeros of an unset box
// would count as a point: for x values 5 and 7, xMin would stay 0 and not become 5.
void GrowBox(API_Box3D& box, bool& first, double x, double y, double z)
{
    if (first) {
        box = API_Box3D{x, y, z, x, y, z};
        first = false;
        return;
    }
    box.xMin = std::min(box.xMin, x);
    box.yMin = std::min(box.yMin, y);
    box.zMin = std::min(box.zMin, z);
    box.xMax = std::max(box.xMax, x);
    box.yMax = std::max(box.yMax, y);
    box.zMax = std::max(box.zMax, z);
}

// Looks at x and y only, so a box that has just a height still counts as unset and AddElement
// works it out.
bool BoxIsEmpty(const API_Box3D& box)
{
    return box.xMin == 0.0 && box.xMax == 0.0 && box.yMin == 0.0 && box.yMax == 0.0;
}

} // namespace

// The list is static and never changed, so pointers from FindMepClass stay valid. After the flags
// come the domain number that MepClassTest compares, 0 for none, and the type name shown to users.
const std::vector<MepClass>& MepClasses()
{
    //                          routing fitting branch terminal accessory equipment flexible takeOff
    static const std::vector<MepClass> classes = {
        {"DuctRoute", ClassGuid(1), true, false, false, false, false, false, false, false, 1, "Duct"},
        {"PipeRoute", ClassGuid(2), true, false, false, false, false, false, false, false, 2, "Pipe"},
        {"CableCarrierRoute", ClassGuid(3), true, false, false, false, false, false, false, false, 3, "Cable Carrier"},
        {"DuctFitting", ClassGuid(4), false, true, false, false, false, false, false, false, 1, "Duct Fitting"},
        {"PipeFitting", ClassGuid(5), false, true, false, false, false, false, false, false, 2, "Pipe Fitting"},
        {"DuctTerminal", ClassGuid(6), false, false, false, true, false, false, false, false, 1, "Duct Terminal"},
        {"PipeAccessory", ClassGuid(7), false, false, false, false, true, false, false, false, 2, "Pipe Accessory"},
        {"Equipment", ClassGuid(8), false, false, false, false, false, true, false, false, 0, "MEP Equipment"},
        {"PipeBranch", ClassGuid(9), false, false, true, false, false, false, false, false, 2, "Pipe Branch"},
        {"FlexibleDuct", ClassGuid(10), false, false, false, false, false, false, true, false, 1, "Flexible Duct"},
        {"DuctTakeOff", ClassGuid(11), false, false, false, false, false, false, false, true, 1, "Duct Take-Off"},
        {"RouteUnknownDomain", ClassGuid(12), true, false, false, false, false, false, false, false, 0, "Route"},
        {"Unclassified", ClassGuid(13), false, false, false, false, false, false, false, false, 0, "MEP Element"},
    };
    return classes;
}

const MepClass* FindMepClass(const GS::Guid& classID)
{
    for (const MepClass& c : MepClasses())
        if (c.classID == classID)
            return &c;
    return nullptr;
}

const MepClass* FindMepClass(const std::string& name)
{
    for (const MepClass& c : MepClasses())
        if (name == c.name)
            return &c;
    return nullptr;
}

// Compares with a default-constructed model, so the defaults stay in one place. One difference is
// enough for true.
bool DrawingInUse(const DrawingModel& model)
{
    const DrawingModel fresh;
    return !model.elements.empty() || !model.renovationFilters.empty() || !model.layerCombinations.empty() ||
           !model.hiddenLayers.empty() || model.windowType != fresh.windowType ||
           model.cutPlane.currCutLevel != fresh.cutPlane.currCutLevel ||
           model.structureDisplay != fresh.structureDisplay || model.rebuilds != 0;
}

// places is only a hint: a hit counts if the element at that position still has the guid, so code
// that reorders the list needn't update the index. Otherwise the index is rebuilt, which makes a
// search for an unknown guid cost a full pass each time. The pointer holds until the list grows or
// is reordered.
ModelElement* FindElement(DrawingModel& model, const GS::Guid& guid)
{
    auto valid = [&](std::size_t at) { return at < model.elements.size() && model.elements[at].guid == guid; };
    if (const auto it = model.places.find(guid); it != model.places.end() && valid(it->second))
        return &model.elements[it->second];
    model.places.clear();
    model.places.reserve(model.elements.size());
    for (std::size_t i = 0; i < model.elements.size(); ++i)
        model.places.emplace(model.elements[i].guid, i);
    const auto it = model.places.find(guid);
    return it == model.places.end() ? nullptr : &model.elements[it->second];
}

const ModelElement* FindElement(const DrawingModel& model, const GS::Guid& guid)
{
    // The const form also refreshes the index, so even a read-only lookup may write to places.
    return FindElement(const_cast<DrawingModel&>(model), guid);
}

bool IsEditable(const ProjectModel& project, const ModelElement& element)
{
    if (!element.editable)
        return false;
    for (const ProjectLayer& layer : project.layers)
        if (layer.index == element.layer)
            return !layer.locked;
    // A layer that isn't in the project can't be locked, so the element's own flag decides.
    return true;
}

bool InCurrentView(const ProjectModel& project, const ModelElement& element)
{
    if (project.drawing.hiddenLayers.count(element.layer) != 0)
        return false;
    // The story matters on the floor plan only; other windows show elements of all stories.
    return project.drawing.windowType != APIWind_FloorPlanID || element.story == project.currentStory;
}

// Turns the index round so that a higher level lies nearer the front: index 1 gives 14 and index
// 14 gives 1. Anything outside 1 to 14 gives 0 and sorts behind all the rest.
int DrawLevel(std::int8_t drawIndex)
{
    return drawIndex >= 1 && drawIndex <= 14 ? 15 - drawIndex : 0;
}

namespace {

// Puts the elements into the order of `order` (indices, each once), and each
// level into the order it has there; every element is moved at most once.
void ApplyOrder(DrawingModel& model, std::vector<std::size_t> order)
{
    std::vector<ModelElement>& elements = model.elements;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return DrawLevel(elements[a].drawIndex) < DrawLevel(elements[b].drawIndex);
    });
    // The leading elements already in place are skipped. As order holds each index once, the
    // remaining ones all lie at or after first: {0, 2, 1} leaves only places 1 and 2 to fill.
    std::size_t first = 0;
    while (first < order.size() && order[first] == first)
        ++first;
    if (first == order.size())
        return;
    std::vector<ModelElement> tail;
    tail.reserve(order.size() - first);
    // All of them are moved out before any is moved back, so no element is overwritten while still
    // needed.
    for (std::size_t k = first; k < order.size(); ++k)
        tail.push_back(std::move(elements[order[k]]));
    std::move(tail.begin(), tail.end(), elements.begin() + static_cast<std::ptrdiff_t>(first));
}

std::vector<std::size_t> Identity(std::size_t count)
{
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = i;
    return order;
}

} // namespace

void KeepLevelOrder(DrawingModel& model)
{
    ApplyOrder(model, Identity(model.elements.size()));
}

// Returns false only for an unknown code, with nothing changed. True doesn't mean that anything
// moved; ReorderTakingBack finds that out by comparing.
bool ReorderElements(ProjectModel& project, const std::vector<GS::Guid>& guids, std::int32_t code)
{
    DrawingModel& model = project.drawing;
    std::vector<ModelElement>& elements = model.elements;
    const std::unordered_set<GS::Guid, GS::GuidHash> chosen(guids.begin(), guids.end());
    auto isChosen = [&](std::size_t i) { return chosen.count(elements[i].guid) != 0; };
    if (code == APITool_BringForward || code == APITool_SendBackward) {
        // A step up or down a level; the order within each level stays.
        for (std::size_t i = 0; i < elements.size(); ++i) {
            // Forward lowers the index, so 5 becomes 4, while 1 stays 1; backward stops at 14 in
            // the same way. Elements with an index outside that range are left alone.
            ModelElement& e = elements[i];
            if (isChosen(i) && InCurrentView(project, e) && e.drawIndex >= 1 && e.drawIndex <= 14)
                e.drawIndex = static_cast<std::int8_t>(code == APITool_BringForward ? std::max(1, e.drawIndex - 1)
                                                                                    : std::min(14, e.drawIndex + 1));
        }
        KeepLevelOrder(model);
        return true;
    }
    // The other commands work on the order of the current view: its elements
    // are reordered within the view's own slots; then each level keeps that
    // order.
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (InCurrentView(project, elements[i]))
            slots.push_back(i);
    std::vector<std::size_t> seq = slots;
    if (code == APITool_BringToFront) {
        // The end of the list is the front, so the chosen elements go last and keep their order
        // among themselves.
        std::stable_partition(seq.begin(), seq.end(), [&](std::size_t i) { return !isChosen(i); });
        for (std::size_t i : seq)
            if (isChosen(i))
                elements[i].drawIndex = 1;
    } else if (code == APITool_SendToBack) {
        std::stable_partition(seq.begin(), seq.end(), isChosen);
        for (std::size_t i : seq)
            if (isChosen(i))
                elements[i].drawIndex = 14;
    } else if (code == APITool_ResetOrder) {
        // Each chosen element goes back before the first other element made
        // after it, with its default draw index.
        std::vector<std::size_t> moved;
        std::vector<std::size_t> rest;
        for (std::size_t i : seq)
            (isChosen(i) ? moved : rest).push_back(i);
        std::sort(moved.begin(), moved.end(),
                  [&](std::size_t a, std::size_t b) { return elements[a].serial < elements[b].serial; });
        for (std::size_t i : moved) {
            elements[i].drawIndex = elements[i].defaultDrawIndex;
            // With serials 1, 3, 5 in rest, an element with serial 2 goes in before 3. When
            // nothing was made later, find_if gives the end and the element is placed in front of
            // the others.
            auto at = std::find_if(rest.begin(), rest.end(),
                                   [&](std::size_t r) { return elements[r].serial > elements[i].serial; });
            rest.insert(at, i);
        }
        seq = std::move(rest);
    } else {
        return false;
    }
    // Elements outside the view keep their slots. With five elements, slots {1, 3, 4} and seq {1,
    // 4, 3}, order becomes {0, 1, 2, 4, 3}; ApplyOrder then sorts it by level.
    std::vector<std::size_t> order = Identity(elements.size());
    for (std::size_t k = 0; k < slots.size(); ++k)
        order[slots[k]] = seq[k];
    ApplyOrder(model, std::move(order));
    return true;
}

std::function<void()> ReorderTakingBack(ProjectModel& project, const std::vector<GS::Guid>& guids, std::int32_t code)
{
    struct Place {
        GS::Guid guid;
        std::int8_t drawIndex;
        bool operator==(const Place&) const = default;
    };
    std::vector<ModelElement>& elements = project.drawing.elements;
    std::vector<Place> before;
    before.reserve(elements.size());
    for (const ModelElement& e : elements)
        before.push_back(Place{e.guid, e.drawIndex});
    if (!ReorderElements(project, guids, code))
        return {};
    // Trims the equal places at both ends so the undo stores only the stretch that changed: if
    // places 4 to 6 of ten differ, low is 4, high is 7 and three places are kept.
    std::size_t low = 0;
    std::size_t high = before.size();
    auto same = [&](std::size_t i) { return before[i] == Place{elements[i].guid, elements[i].drawIndex}; };
    while (low < high && same(low))
        ++low;
    while (high > low && same(high - 1))
        --high;
    if (low == high)
        return {};
    std::vector<Place> changed(before.begin() + static_cast<std::ptrdiff_t>(low),
                               before.begin() + static_cast<std::ptrdiff_t>(high));
    // Holds a reference to the element list, so the project must outlive the function. It works by
    // position from low, so later changes to the order must be undone first.
    return [&elements, low, changed = std::move(changed)] {
        // The stretch holds the same elements as before, in another order.
        std::vector<ModelElement>& now = elements;
        std::unordered_map<GS::Guid, ModelElement, GS::GuidHash> moved;
        for (std::size_t k = 0; k < changed.size() && low + k < now.size(); ++k)
            moved.emplace(now[low + k].guid, std::move(now[low + k]));
        for (std::size_t k = 0; k < changed.size() && low + k < now.size(); ++k) {
            const auto it = moved.find(changed[k].guid);
            if (it == moved.end())
                continue;
            now[low + k] = std::move(it->second);
            now[low + k].drawIndex = changed[k].drawIndex;
        }
    };
}

ModelElement& AddElement(DrawingModel& model, ModelElement element)
{
    element.serial = model.nextSerial++;
    // An element without a guid gets one made from its serial, so a drawing built in the same
    // order has the same guids each time. Serial 10 ends in 00000000000A.
    if (element.guid.IsNull()) {
        char text[40];
        std::snprintf(text, sizeof text, "0E000000-0000-4000-8000-%012llX",
                      static_cast<unsigned long long>(element.serial));
        element.guid = *GS::Guid::FromString(text);
    }
    // A default of 0 means none was given; the element's first index is then what ResetOrder
    // returns it to.
    if (element.defaultDrawIndex == 0)
        element.defaultDrawIndex = element.drawIndex;
    if (BoxIsEmpty(element.box)) {
        bool first = true;
        if (element.hasPolygon)
            for (std::size_t i = 1; i < element.polygon.coords.size(); ++i)
                GrowBox(element.box, first, element.polygon.coords[i].x, element.polygon.coords[i].y, 0.0);
        // Half the largest width is added around every route point: widths 0.2 and 0.4 give 0.2,
        // so a point at x = 1 spans 0.8 to 1.2.
        double half = 0.0;
        for (double w : element.widths)
            half = std::max(half, w / 2.0);
        for (const API_Coord3D& p : element.route) {
            GrowBox(element.box, first, p.x - half, p.y - half, p.z - half);
            GrowBox(element.box, first, p.x + half, p.y + half, p.z + half);
        }
    }
    // The element goes to the end whatever its level; KeepLevelOrder is what sorts it in. The
    // returned reference holds only until the list changes again.
    model.elements.push_back(std::move(element));
    return model.elements.back();
}

} // namespace HostSim
