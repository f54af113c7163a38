/*
 * Turns the host's draw-order walk into a numbered stack and works out from it where a selection
 * lies and what is above or below it. Select Above and Select Below build a fresh stack on every
 * call, so they follow the order as it is at that moment. Type names come from a fixed table, then
 * from a cache filled from MEP domains or the host; icon classes come from a second table, with
 * MEP types decided by domain. The five order commands share one undoable path.
 */
#include "overmont/DrawOrderUtils.hpp"

#include "host/api/AddOnApi.hpp"
#include "host/api/ModelApi.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_set>

namespace OVT::DrawOrderUtils {

namespace {

struct TypeName {
    std::int32_t id;
    const char* name;
};
// Matched on typeID alone, so variation and class make no difference to these names. A type listed
// here never reaches the cache or the host's own name.
constexpr TypeName kTypeNames[] = {
    {1, "Wall"},
    {2, "Column"},
    {3, "Beam"},
    {4, "Window"},
    {5, "Door"},
    {6, "Object"},
    {7, "Lamp"},
    {8, "Slab"},
    {9, "Roof"},
    {10, "Mesh"},
    {11, "Dimension"},
    {12, "Radial Dimension"},
    {13, "Level Dimension"},
    {14, "Angle Dimension"},
    {15, "Text"},
    {16, "Label"},
    {17, "Zone"},
    {18, "Fill"},
    {19, "Line"},
    {20, "Polyline"},
    {21, "Arc"},
    {22, "Circle"},
    {23, "Spline"},
    {24, "Hotspot"},
    {25, "Section"},
    {26, "Camera"},
    {31, "Picture"},
    {32, "Detail"},
    {33, "Elevation"},
    {34, "Interior Elevation"},
    {35, "Worksheet"},
    {37, "Curtain Wall"},
    {43, "Shell"},
    {45, "Morph"},
    {46, "Change Marker"},
    {47, "Stair"},
    {51, "Railing"},
    {72, "Opening"},
};

struct IconClassOf {
    std::int32_t id;
    int iconClass;
};
// Classes 20 to 22 are absent because ElementIconClass computes them for MEP domains; an id
// missing here gets kOtherIconClass.
constexpr IconClassOf kIconClasses[] = {
    {16, 0},  {15, 1},  {11, 2},  {12, 2},  {13, 2},  {14, 2},  {19, 3},  {20, 3},  {21, 3},  {22, 3},
    {23, 3},  {18, 4},  {1, 5},   {2, 6},   {3, 7},   {5, 8},   {4, 9},   {6, 10},  {7, 10},  {8, 11},
    {43, 11}, {45, 11}, {17, 12}, {37, 13}, {47, 14}, {51, 15}, {25, 16}, {26, 16}, {32, 16}, {33, 16},
    {34, 16}, {35, 16}, {46, 16}, {31, 17}, {24, 18}, {9, 23},  {10, 24},
};
constexpr int kOtherIconClass = 19;

// Orders types by all three fields. With typeID alone, a duct and a pipe that differ only in
// classID would share one cache entry and show the same name.
struct TypeLess {
    bool operator()(const API_ElemType& a, const API_ElemType& b) const
    {
        if (a.typeID != b.typeID)
            return a.typeID < b.typeID;
        if (a.variationID != b.variationID)
            return a.variationID < b.variationID;
        return a.classID < b.classID;
    }
};

// Names of the types outside the fixed table, made once per type.
std::map<API_ElemType, GS::UniString, TypeLess>& NameCache()
{
    static std::map<API_ElemType, GS::UniString, TypeLess> cache;
    return cache;
}

using GuidSet = std::unordered_set<GS::Guid, GS::GuidHash>;

} // namespace

std::vector<StackItem> BuildDrawOrderStack()
{
    std::vector<StackItem> stack;
    if (ACAPI_DrawOrder_DrawOrderInit() != NoError)
        return stack;
    API_ElementHeader header;
    while (ACAPI_DrawOrder_DrawOrderGetNext(APIFilt_DrawOrderWalk, &header) == NoError) {
        const std::int32_t id = header.type.typeID;
        // Objects and texts are left out of the stack unless they pass the workspace filter; other
        // types are taken as they come. Skipping here, before numbering, keeps the positions free
        // of gaps.
        if ((id == 6 || id == 15) && !ACAPI_Element_Filter(header.guid, APIFilt_InMyWorkspace, 0, GS::NULLGuid))
            continue;
        StackItem item;
        item.guid = header.guid;
        item.type = header.type;
        item.name = ElementTypeName(header.type);
        stack.push_back(std::move(item));
    }
    // Reached only after a successful init, so every walk that was started is also ended.
    ACAPI_DrawOrder_DrawOrderTerm();
    // The walk delivers the bottom element first, while position 1 means the top. Walked as A, B,
    // C, the stack becomes C 1, B 2, A 3. The last position therefore equals the stack's size,
    // which ElementsBeyond relies on.
    std::reverse(stack.begin(), stack.end());
    for (std::size_t i = 0; i < stack.size(); ++i)
        stack[i].position = static_cast<std::int32_t>(i + 1);
    return stack;
}

ElementSummary ReadElementSummary(const GS::Guid& guid)
{
    ElementSummary summary;
    API_ElementRecord element;
    element.header.guid = guid;
    // On failure `found` stays false and the name empty, so callers must test `found` before using
    // the rest.
    if (ACAPI_Element_Get(&element) != NoError)
        return summary;
    summary.found = true;
    summary.type = element.header.type;
    summary.name = ElementTypeName(element.header.type);
    return summary;
}

void SelectionStackRange(const std::vector<StackItem>& stack, const std::vector<GS::Guid>& guids, std::int32_t& minPos,
                         std::int32_t& maxPos)
{
    minPos = 0;
    maxPos = 0;
    if (guids.empty() || stack.empty())
        return;
    // The set lets one pass over the stack suffice, however large the selection. Guids that are
    // not in the stack simply never match.
    const GuidSet set(guids.begin(), guids.end());
    for (const StackItem& item : stack) {
        if (set.count(item.guid) == 0)
            continue;
        // 0 stands for "none found yet", since real positions start at 1; without that test the
        // minimum would stay 0.
        if (minPos == 0 || minPos > item.position)
            minPos = item.position;
        if (item.position > maxPos)
            maxPos = item.position;
    }
}

GS::UniString ElementTypeName(const API_ElemType& type)
{
    for (const TypeName& entry : kTypeNames)
        if (entry.id == type.typeID)
            return GS::UniString::FromUtf8(entry.name);
    return ElementDisplayName(type);
}

GS::UniString ElementDisplayName(const API_ElemType& type)
{
    auto& cache = NameCache();
    if (const auto it = cache.find(type); it != cache.end())
        return it->second;
    std::string name;
    // A route whose domain is 0 leaves the name empty and falls through to the host's name below.
    if (IsMepRoute(type)) {
        switch (MepDomain(type)) {
        case 1: name = "Duct"; break;
        case 2: name = "Pipe"; break;
        case 3: name = "Cable Carrier"; break;
        default: break;
        }
    }
    GS::UniString text = GS::UniString::FromUtf8(name);
    if (name.empty()) {
        GS::UniString hostName;
        if (ACAPI_Element_GetElemTypeName(type, &hostName) == NoError && hostName.GetLength() > 0)
            text = hostName;
        else
            text = GS::UniString::FromUtf8("Element");
    }
    // The fallback "Element" is cached like any other name, so the host is asked at most once for
    // each type.
    cache.emplace(type, text);
    return text;
}

bool IsMepRoute(const API_ElemType& type)
{
    // The class is examined only once the type is known to be MEP.
    return type.typeID == API_MepElemTypeID && ACAPI::MEP::IsRoutingElement(type.classID);
}

int MepDomain(const API_ElemType& type)
{
    if (type.typeID != API_MepElemTypeID)
        return 0;
    if (ACAPI::MEP::IsVentilation(type.classID))
        return 1;
    if (ACAPI::MEP::IsPiping(type.classID))
        return 2;
    if (ACAPI::MEP::IsCableCarrier(type.classID))
        return 3;
    return 0;
}

int ElementIconClass(const API_ElemType& type)
{
    if (type.typeID == API_MepElemTypeID) {
        const int domain = MepDomain(type);
        // Domains 1, 2 and 3 give classes 20, 21 and 22; a piping element, domain 2, gets 21.
        return domain == 0 ? kOtherIconClass : 19 + domain;
    }
    for (const IconClassOf& entry : kIconClasses)
        if (entry.id == type.typeID)
            return entry.iconClass;
    return kOtherIconClass;
}

std::uint16_t ListIconId(int iconClass)
{
    return static_cast<std::uint16_t>(30120 + iconClass);
}

// Classes 0 to 24 map to 30150 to 30174, just below kMultipleCardIcon at 30175; the list icons end
// at 30144, so the two ranges do not overlap.
std::uint16_t CardIconId(int iconClass)
{
    return static_cast<std::uint16_t>(30150 + iconClass);
}

std::uint16_t DrawLevelOf(const GS::Guid& guid)
{
    API_ElementHeader header;
    header.guid = guid;
    if (ACAPI_Element_GetHeader(&header) != NoError)
        return 0;
    const int d = header.drawIndex;
    // The index runs opposite to the level: index 1 is level 14 and index 14 is level 1. Anything
    // outside 1 to 14 gives 0, the same as an element that cannot be read.
    return d >= 1 && d <= 14 ? static_cast<std::uint16_t>(15 - d) : 0;
}

GS::UniString LevelsText(const std::vector<GS::Guid>& guids)
{
    if (guids.empty() || guids.size() > 300)
        return {};
    std::uint16_t low = 0;
    std::uint16_t high = 0;
    for (const GS::Guid& guid : guids) {
        const std::uint16_t level = DrawLevelOf(guid);
        if (level == 0)
            return {};
        // 0 marks `low` as unset, which is unambiguous because level 0 has already returned. Draw
        // indices 8, 12 and 6 are levels 7, 3 and 9, which read as "Levels 3–9".
        low = low == 0 ? level : std::min(low, level);
        high = std::max(high, level);
    }
    if (low == high)
        return GS::UniString::FromUtf8(" \xC2\xB7 Level " + std::to_string(low));
    return GS::UniString::FromUtf8(" \xC2\xB7 Levels " + std::to_string(low) + "\xE2\x80\x93" + std::to_string(high));
}

int ExecuteDrawOrderCmd(const std::vector<GS::Guid>& elements, std::int32_t code, const char* undoLabel)
{
    if (elements.empty())
        return 0;
    // The tool call runs inside the command, so the whole list is undone in one step and its error
    // code becomes the command's result.
    return ACAPI_CallUndoableCommand(GS::UniString::FromUtf8(undoLabel),
                                     [&]() -> GSErrCode { return ACAPI_Element_Tool(elements, code, nullptr); });
}

int BringToFront(const std::vector<GS::Guid>& elements)
{
    return ExecuteDrawOrderCmd(elements, APITool_BringToFront, "Bring to Front");
}

int BringForward(const std::vector<GS::Guid>& elements)
{
    return ExecuteDrawOrderCmd(elements, APITool_BringForward, "Bring Forward");
}

int SendBackward(const std::vector<GS::Guid>& elements)
{
    return ExecuteDrawOrderCmd(elements, APITool_SendBackward, "Send Backward");
}

int SendToBack(const std::vector<GS::Guid>& elements)
{
    return ExecuteDrawOrderCmd(elements, APITool_SendToBack, "Send to Back");
}

int ResetDefaultOrder(const std::vector<GS::Guid>& elements)
{
    return ExecuteDrawOrderCmd(elements, APITool_ResetOrder, "Reset Default Order");
}

namespace {

// The guids of the stack items above (`above`) the top-most selected element
// or below the bottom-most, in stack order.
std::vector<GS::Guid> ElementsBeyond(const std::vector<GS::Guid>& selection, bool above)
{
    std::vector<GS::Guid> out;
    if (selection.empty())
        return out;
    const std::vector<StackItem> stack = BuildDrawOrderStack();
    std::int32_t minPos = 0;
    std::int32_t maxPos = 0;
    SelectionStackRange(stack, selection, minPos, maxPos);
    // `minPos > 1` rules out both a selection that is not in the stack (0) and one already on top
    // (1). In a stack of 5 with positions 2 and 4 selected, above yields item 1 and below item 5;
    // item 3, between them, is in neither.
    const bool any = above ? minPos > 1 : maxPos != 0 && maxPos < static_cast<std::int32_t>(stack.size());
    if (any)
        for (const StackItem& item : stack)
            if (above ? item.position < minPos : item.position > maxPos)
                out.push_back(item.guid);
    return out;
}

} // namespace

std::vector<GS::Guid> ElementsAbove(const std::vector<GS::Guid>& selection)
{
    return ElementsBeyond(selection, true);
}

std::vector<GS::Guid> ElementsBelow(const std::vector<GS::Guid>& selection)
{
    return ElementsBeyond(selection, false);
}

std::vector<GS::Guid> CurrentSelection()
{
    std::vector<GS::Guid> out;
    API_SelectionInfo info;
    std::vector<API_Neig> neigs;
    if (ACAPI_Selection_Get(&info, &neigs, false, true, 0) != NoError || info.typeID == 0)
        return out;
    GuidSet seen;
    // insert().second is true only for a guid's first appearance, which drops repeats and keeps
    // the host's order.
    for (const API_Neig& neig : neigs)
        if (seen.insert(neig.guid).second)
            out.push_back(neig.guid);
    return out;
}

int SelectElements(const std::vector<GS::Guid>& guids)
{
    // Done before the empty check, so an empty list clears the selection.
    ACAPI_Selection_DeselectAll();
    if (guids.empty())
        return 0;
    std::vector<API_Neig> neigs;
    neigs.reserve(guids.size());
    for (const GS::Guid& guid : guids) {
        API_Neig neig;
        // An element the host cannot turn into a selection entry is skipped, and the others are
        // still selected.
        if (ACAPI_Selection_NeigFromGuid(guid, &neig) == NoError)
            neigs.push_back(neig);
    }
    if (neigs.empty())
        return 0;
    return ACAPI_Selection_Select(neigs, true);
}

} // namespace OVT::DrawOrderUtils
