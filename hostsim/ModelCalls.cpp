// The host's entries for the elements of the current view and the view's
// state, over the project's DrawingModel. Every entry is recorded under its
// table name and can be told to fail.
#include "host/api/ErrorCodes.hpp"
#include "host/api/Preferences.hpp"
#include "hostsim/CallScope.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/ModelElements.hpp"
#include "hostsim/UndoSteps.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace HostSim {

namespace {

using Call = CallScope;

// Looks the model up through TheHost() on every call, so no entry holds on to a drawing from one
// call to the next.
DrawingModel& Drawing()
{
    return TheHost().project.drawing;
}

// A guid argument, written out only when the record is read.
CallArg Arg(const GS::Guid& guid)
{
    return CallArg::Guid(guid);
}

std::string Num(double value)
{
    return JsonNumber(value);
}

GSErrCode DrawOrderInit()
{
    // The scope is built before any check, so a refused call is recorded as well. Injected() comes
    // next in every entry here, ahead of the argument checks and of any change: a call told to
    // fail leaves the model and the output arguments as they were.
    Call call("DrawOrderInit", {});
    if (call.Injected())
        return call.Fail();
    ProjectModel& project = TheHost().project;
    DrawingModel& d = project.drawing;
    // A walk left open (its end refused or never asked for) gives way to the new one.
    d.walk.clear();
    // The walk stores positions in d.elements, not guids, and follows list order, which runs from
    // back to front. The list must keep its order and size until the walk ends, or the stored
    // positions would name other elements.
    for (std::size_t i = 0; i < d.elements.size(); ++i)
        if (InCurrentView(project, d.elements[i]))
            d.walk.push_back(i);
    d.walkNext = 0;
    // A view without elements still opens a walk: the first DrawOrderGetNext then answers
    // APIERR_NOMORE, while without this flag it would answer APIERR_GENERAL.
    d.walking = true;
    return call.Done(NoError);
}

GSErrCode DrawOrderGetNext(std::uint32_t filterBits, API_ElementHeader* header)
{
    Call call("DrawOrderGetNext", {HexText(filterBits)});
    if (call.Injected())
        return call.Fail();
    DrawingModel& d = Drawing();
    // Neither refusal advances walkNext, so a call with a null header skips no element.
    if (!d.walking || header == nullptr)
        return call.Done(APIERR_GENERAL);
    // walkNext stays at the end, so further calls keep answering APIERR_NOMORE until the walk is
    // ended or started again.
    if (d.walkNext >= d.walk.size())
        return call.Done(APIERR_NOMORE);
    const ModelElement& e = d.elements[d.walk[d.walkNext++]];
    *header = API_ElementHeader{e.guid, e.type, e.layer, e.story, e.drawIndex};
    return call.Done(NoError);
}

GSErrCode DrawOrderTerm()
{
    Call call("DrawOrderTerm", {});
    if (call.Injected())
        return call.Fail();
    DrawingModel& d = Drawing();
    // The old state is read before it is cleared, because it decides the result: a second
    // DrawOrderTerm in a row, or one without a walk, gets APIERR_GENERAL.
    const bool was = d.walking;
    d.walking = false;
    d.walk.clear();
    return call.Done(was ? NoError : APIERR_GENERAL);
}

// The result is a plain bool, so the caller can't tell an injected failure or an unknown guid from
// an element that was filtered out. The error code passed to the scope is where they differ.
bool FilterElement(const GS::Guid& guid, std::uint32_t filterBits, std::int32_t variation,
                   const GS::Guid& renovationFilter)
{
    Call call("FilterElement", {Arg(guid), HexText(filterBits), std::to_string(variation), Arg(renovationFilter)});
    if (call.Injected()) {
        call.Fail();
        return false;
    }
    const ModelElement* e = FindElement(Drawing(), guid);
    bool pass = e != nullptr;
    // An existing element passes unless the workspace bit is set and the element lies outside the
    // workspace. With filterBits 0 it passes whatever its workspace.
    if (pass && (filterBits & APIFilt_InMyWorkspace) != 0)
        pass = e->inWorkspace;
    call.Done(pass ? NoError : APIERR_GENERAL);
    return pass;
}

GSErrCode GetElement(API_ElementRecord* element)
{
    Call call("GetElement", {element == nullptr ? CallArg("null") : Arg(element->header.guid)});
    if (call.Injected())
        return call.Fail();
    // The guid in the caller's header is the search key and the rest of the header is output. A
    // null record and an unknown guid both end in APIERR_BADID, with nothing written.
    const ModelElement* e = element == nullptr ? nullptr : FindElement(Drawing(), element->header.guid);
    if (e == nullptr)
        return call.Done(APIERR_BADID);
    element->header = API_ElementHeader{e->guid, e->type, e->layer, e->story, e->drawIndex};
    return call.Done(NoError);
}

GSErrCode GetElementHeader(API_ElementHeader* header)
{
    Call call("GetElementHeader", {header == nullptr ? CallArg("null") : Arg(header->guid)});
    if (call.Injected())
        return call.Fail();
    const ModelElement* e = header == nullptr ? nullptr : FindElement(Drawing(), header->guid);
    if (e == nullptr)
        return call.Done(APIERR_BADID);
    *header = API_ElementHeader{e->guid, e->type, e->layer, e->story, e->drawIndex};
    return call.Done(NoError);
}

GSErrCode CalcBounds(const API_ElementHeader* header, API_Box3D* box)
{
    Call call("CalcBounds", {header == nullptr ? CallArg("null") : Arg(header->guid)});
    if (call.Injected())
        return call.Fail();
    const ModelElement* e = header == nullptr ? nullptr : FindElement(Drawing(), header->guid);
    if (e == nullptr || box == nullptr)
        return call.Done(APIERR_BADID);
    *box = e->box;
    return call.Done(NoError);
}

GSErrCode GetElementMemo(const GS::Guid& guid, API_ElementPolygon* polygon, std::uint64_t mask)
{
    Call call("GetElementMemo", {Arg(guid), HexText(static_cast<std::uint32_t>(mask))});
    if (call.Injected())
        return call.Fail();
    const ModelElement* e = FindElement(Drawing(), guid);
    if (e == nullptr || polygon == nullptr)
        return call.Done(APIERR_BADID);
    // A known element without a polygon, or a mask that doesn't ask for one, gives APIERR_BADPARS,
    // so the caller can tell it from an unknown guid, which gives APIERR_BADID.
    if ((mask & APIMemoMask_Polygon) == 0 || !e->hasPolygon)
        return call.Done(APIERR_BADPARS);
    *polygon = e->polygon;
    return call.Done(NoError);
}

GSErrCode GetElemTypeName(const API_ElemType& type, GS::UniString* name)
{
    Call call("GetElemTypeName", {std::to_string(type.typeID), std::to_string(type.variationID), Arg(type.classID)});
    if (call.Injected())
        return call.Fail();
    std::string text;
    // MEP names come from the fixed class list, so they are found even when the drawing holds no
    // element of that class.
    if (type.typeID == API_MepElemTypeID) {
        if (const MepClass* c = FindMepClass(type.classID))
            text = c->typeName;
    }
    // For other types, and for MEP classes not in that list, the name comes from the first element
    // of exactly this type that has one. A type that no element in the drawing uses therefore has
    // no name here.
    if (text.empty())
        for (const ModelElement& e : Drawing().elements)
            if (e.type == type && !e.typeName.empty()) {
                text = e.typeName;
                break;
            }
    if (text.empty() || name == nullptr)
        return call.Done(APIERR_BADID);
    *name = GS::UniString::FromUtf8(text);
    return call.Done(NoError);
}

// Falls back to the index as text, so the description of an undo step can always be written, even
// for an element whose layer isn't in the project.
std::string LayerNameOf(std::int32_t index)
{
    for (const ProjectLayer& layer : TheHost().project.layers)
        if (layer.index == index)
            return layer.name;
    return std::to_string(index);
}

GSErrCode ChangeElement(API_ElementRecord* element, std::uint64_t mask)
{
    Call call("ChangeElement", {element == nullptr ? CallArg("null") : Arg(element->header.guid),
                                HexText(static_cast<std::uint32_t>(mask))});
    if (call.Injected())
        return call.Fail();
    if (!InUndoableCommand())
        return call.Done(APIERR_NEEDSUNDOSCOPE);
    ModelElement* e = element == nullptr ? nullptr : FindElement(Drawing(), element->header.guid);
    if (e == nullptr)
        return call.Done(APIERR_BADID);
    // The lock that counts is that of the layer the element is on now, since element->header.layer
    // has not been applied yet.
    if (!IsEditable(TheHost().project, *e))
        return call.Done(APIERR_NOTEDITABLE);
    // The mask must be exactly the layer bit. A mask that adds other bits is refused as a whole,
    // not applied in part.
    if (mask != APIElemMask_HeaderLayer)
        return call.Done(APIERR_BADPARS);
    // The target layer is checked before the change is noted, so a bad index leaves neither a
    // changed element nor an undo step.
    bool layerExists = false;
    for (const ProjectLayer& layer : TheHost().project.layers)
        layerExists = layerExists || layer.index == element->header.layer;
    if (!layerExists)
        return call.Done(APIERR_BADINDEX);
    // This has to come before the assignment below: the text and the captured `before` both read
    // the old layer from e. The undo searches by guid and doesn't keep e, because a later reorder
    // can put another element at that address.
    NoteUndoableChange("layer of " + e->guid.ToString() + ": " + LayerNameOf(e->layer) + " -> " +
                           LayerNameOf(element->header.layer),
                       [guid = e->guid, before = e->layer] {
                           if (ModelElement* changed = FindElement(Drawing(), guid))
                               changed->layer = before;
                       });
    e->layer = element->header.layer;
    return call.Done(NoError);
}

// Checks everything first, then lets ReorderTakingBack do the reordering and hand back its undo in
// one go. The change is therefore noted after it was made, the other way round from ChangeElement.
GSErrCode ElementTool(const std::vector<GS::Guid>& guids, std::int32_t code, const void* params)
{
    Call call("ElementTool",
              {FourCharText(code), std::to_string(guids.size()) + " elements", params == nullptr ? "null" : "params"});
    if (call.Injected())
        return call.Fail();
    if (!InUndoableCommand())
        return call.Done(APIERR_NEEDSUNDOSCOPE);
    if (code != APITool_BringToFront && code != APITool_BringForward && code != APITool_SendBackward &&
        code != APITool_SendToBack && code != APITool_ResetOrder)
        return call.Done(APIERR_BADPARS);
    // Locked elements, and those on a locked layer, are left where they are.
    ProjectModel& project = TheHost().project;
    std::vector<GS::Guid> editable;
    editable.reserve(guids.size());
    for (const GS::Guid& guid : guids) {
        // One unknown guid refuses the whole command, before any element has moved. A locked
        // element is merely dropped: with three guids of which one is locked, the other two are
        // reordered.
        const ModelElement* e = FindElement(Drawing(), guid);
        if (e == nullptr)
            return call.Done(APIERR_BADID);
        if (IsEditable(project, *e))
            editable.push_back(guid);
    }
    // Reached with nothing left when every element is locked, and also when the caller passes no
    // guids at all.
    if (editable.empty())
        return call.Done(APIERR_NOTEDITABLE);
    // Elements outside the view, or already where the command would put
    // them, change nothing: no change to note, so no undo step either.
    if (std::function<void()> takeBack = ReorderTakingBack(project, editable, code))
        NoteUndoableChange("draw order " + FourCharText(code) + " of " + std::to_string(editable.size()) + " elements",
                           std::move(takeBack));
    return call.Done(NoError);
}

GSErrCode GetSelection(API_SelectionInfo* info, std::vector<API_Neig>* neigs, bool onlyEditable,
                       bool ignorePartialSelection, std::int32_t relativePosition)
{
    Call call("GetSelection", {onlyEditable ? "true" : "false", ignorePartialSelection ? "true" : "false",
                               std::to_string(relativePosition)});
    if (call.Injected())
        return call.Fail();
    if (info == nullptr || neigs == nullptr)
        return call.Done(APIERR_BADPARS);
    // Cleared only after the argument checks, so a refused call leaves the caller's old list alone
    // and a successful one never mixes old and new entries.
    neigs->clear();
    for (const GS::Guid& guid : Drawing().selection) {
        const ModelElement* e = FindElement(Drawing(), guid);
        if (onlyEditable && e != nullptr && !IsEditable(TheHost().project, *e))
            continue;
        neigs->push_back(API_Neig{guid});
    }
    // Both fields follow the filtered list, not the stored selection. If onlyEditable is set and
    // every selected element is locked, the caller sees typeID 0 and a count of 0, as for an empty
    // selection.
    info->typeID = neigs->empty() ? 0 : 1;
    info->sel_nElem = static_cast<std::int32_t>(neigs->size());
    return call.Done(NoError);
}

GSErrCode DeselectAll()
{
    Call call("DeselectAll", {});
    if (call.Injected())
        return call.Fail();
    // An empty selection posts nothing, so listeners aren't told of a change that didn't happen.
    if (!Drawing().selection.empty()) {
        Drawing().selection.clear();
        PostSelectionChange();
    }
    return call.Done(NoError);
}

GSErrCode Select(const std::vector<API_Neig>& neigs, bool add)
{
    Call call("Select", {std::to_string(neigs.size()) + " elements", add ? "add" : "remove"});
    if (call.Injected())
        return call.Fail();
    DrawingModel& d = Drawing();
    // The first pass only checks. One unknown guid refuses the whole call, so the selection is
    // never changed in part.
    for (const API_Neig& neig : neigs)
        if (FindElement(d, neig.guid) == nullptr)
            return call.Done(APIERR_BADID);
    for (const API_Neig& neig : neigs) {
        // Adding a selected element and removing an unselected one do nothing, which keeps this
        // entry from putting a guid in twice. New guids go to the end, so the front one, which
        // PostSelectionChange reports, stays the same while elements are added.
        auto it = std::find(d.selection.begin(), d.selection.end(), neig.guid);
        if (add && it == d.selection.end())
            d.selection.push_back(neig.guid);
        else if (!add && it != d.selection.end())
            d.selection.erase(it);
    }
    // Posted even when the loop above changed nothing, unlike in DeselectAll.
    PostSelectionChange();
    return call.Done(NoError);
}

GSErrCode NeigFromGuid(const GS::Guid& guid, API_Neig* neig)
{
    Call call("NeigFromGuid", {Arg(guid)});
    if (call.Injected())
        return call.Fail();
    // Only elements of the drawing get a neig, so a guid that passes here is also accepted by
    // Select, as long as the element stays in the drawing.
    if (neig == nullptr || FindElement(Drawing(), guid) == nullptr)
        return call.Done(APIERR_BADID);
    neig->guid = guid;
    return call.Done(NoError);
}

GSErrCode GetWindowInfo(API_WindowInfo* info)
{
    Call call("GetWindowInfo", {});
    if (call.Injected())
        return call.Fail();
    if (info == nullptr)
        return call.Done(APIERR_BADPARS);
    info->typeID = Drawing().windowType;
    return call.Done(NoError);
}

GSErrCode SetPreferences(const void* prefs, std::int32_t kind)
{
    Call call("SetPreferences", {std::to_string(kind)});
    if (call.Injected())
        return call.Fail();
    // prefs has no type of its own; kind is what says what it points to. It must be tested before
    // the cast below, which would otherwise read some other structure as a cut plane.
    if (prefs == nullptr || kind != APIPrefs_FloorPlanCutPlaneDefID)
        return call.Done(APIERR_BADPARS);
    DrawingModel& d = Drawing();
    // The whole definition is taken over and then only the height is clamped, so the stored height
    // can differ from the one passed in. std::clamp needs cutPlaneMin to be no greater than
    // cutPlaneMax.
    d.cutPlane = *static_cast<const API_FloorPlanCutPlaneDef*>(prefs);
    // The host keeps the height within its limits.
    d.cutPlane.currCutLevel = std::clamp(d.cutPlane.currCutLevel, d.cutPlaneMin, d.cutPlaneMax);
    return call.Done(NoError);
}

GSErrCode Rebuild()
{
    Call call("Rebuild", {});
    if (call.Injected())
        return call.Fail();
    // A rebuild is just counted. DrawingInUse takes any count other than 0 as a sign that the
    // drawing is in use.
    ++Drawing().rebuilds;
    return call.Done(NoError);
}

GSErrCode GetStructureDisplay(API_StructureDisplay* display)
{
    Call call("GetStructureDisplay", {});
    if (call.Injected())
        return call.Fail();
    if (display == nullptr)
        return call.Done(APIERR_BADPARS);
    display->structureDisplay = Drawing().structureDisplay;
    return call.Done(NoError);
}

GSErrCode ChangeStructureDisplay(const API_StructureDisplay* display)
{
    Call call("ChangeStructureDisplay", {display == nullptr ? "null" : std::to_string(display->structureDisplay)});
    if (call.Injected())
        return call.Fail();
    // Accepts 0 to 3, both included; anything else leaves the current setting as it is.
    if (display == nullptr || display->structureDisplay < 0 || display->structureDisplay > 3)
        return call.Done(APIERR_BADPARS);
    Drawing().structureDisplay = display->structureDisplay;
    return call.Done(NoError);
}

// The result points into renovationFilters and holds only until that list changes. An unknown guid
// gives null, which the entries below turn into their own error codes.
const ModelRenovationFilter* FindFilter(const GS::Guid& guid)
{
    for (const ModelRenovationFilter& f : Drawing().renovationFilters)
        if (f.guid == guid)
            return &f;
    return nullptr;
}

GSErrCode GetRenovationFilters(std::vector<GS::Guid>* filters)
{
    Call call("GetRenovationFilters", {});
    if (call.Injected())
        return call.Fail();
    if (filters == nullptr)
        return call.Done(APIERR_BADPARS);
    filters->clear();
    for (const ModelRenovationFilter& f : Drawing().renovationFilters)
        filters->push_back(f.guid);
    return call.Done(NoError);
}

GSErrCode GetRenovationFilterName(const GS::Guid& filter, GS::UniString* name)
{
    Call call("GetRenovationFilterName", {Arg(filter)});
    if (call.Injected())
        return call.Fail();
    const ModelRenovationFilter* f = FindFilter(filter);
    if (f == nullptr || name == nullptr)
        return call.Done(APIERR_BADID);
    // A filter that exists but has no name gets its own code, so the caller can tell it from an
    // unknown guid.
    if (!f->hasName)
        return call.Done(APIERR_BADNAME);
    *name = GS::UniString::FromUtf8(f->name);
    return call.Done(NoError);
}

GSErrCode GetActualRenovationFilter(GS::Guid* filter)
{
    Call call("GetActualRenovationFilter", {});
    if (call.Injected())
        return call.Fail();
    // The stored guid is looked up again before it is handed out, so a guid that is unset or names
    // no filter in the list comes back as an error.
    if (filter == nullptr || FindFilter(Drawing().activeRenovationFilter) == nullptr)
        return call.Done(APIERR_GENERAL);
    *filter = Drawing().activeRenovationFilter;
    return call.Done(NoError);
}

GSErrCode SetActualRenovationFilter(const GS::Guid& filter)
{
    Call call("SetActualRenovationFilter", {Arg(filter)});
    if (call.Injected())
        return call.Fail();
    // Checked before the assignment, so an unknown guid leaves the active filter in place.
    if (FindFilter(filter) == nullptr)
        return call.Done(APIERR_BADID);
    Drawing().activeRenovationFilter = filter;
    return call.Done(NoError);
}

GSErrCode GetAttributesOfType(std::int32_t typeID, std::vector<API_AttributeEntry>* attributes)
{
    Call call("GetAttributesOfType", {std::to_string(typeID)});
    if (call.Injected())
        return call.Fail();
    if (attributes == nullptr)
        return call.Done(APIERR_BADPARS);
    // Emptied before the type is tested, so a call with an unsupported typeID returns
    // APIERR_BADPARS and an empty list.
    attributes->clear();
    if (typeID == API_LayerID) {
        for (const ProjectLayer& layer : TheHost().project.layers)
            attributes->push_back({layer.index, GS::UniString::FromUtf8(layer.name), layer.name});
    } else if (typeID == API_LayerCombID) {
        for (const ModelLayerCombination& c : Drawing().layerCombinations)
            attributes->push_back({c.index, GS::UniString(), c.name});
    } else {
        return call.Done(APIERR_BADPARS);
    }
    return call.Done(NoError);
}

GSErrCode GetCurrentLayerCombination(std::int32_t* index)
{
    Call call("GetCurrentLayerCombination", {});
    if (call.Injected())
        return call.Fail();
    // Index 0 stands for having no current combination and is reported as an error, with the
    // output left untouched.
    if (index == nullptr || Drawing().currentLayerCombination == 0)
        return call.Done(APIERR_GENERAL);
    *index = Drawing().currentLayerCombination;
    return call.Done(NoError);
}

GSErrCode ChangeCurrentLayerCombination(std::int32_t index)
{
    Call call("ChangeCurrentLayerCombination", {std::to_string(index)});
    if (call.Injected())
        return call.Fail();
    DrawingModel& d = Drawing();
    for (const ModelLayerCombination& c : d.layerCombinations)
        if (c.index == index) {
            // The hidden layers are replaced, not added to those of the combination before.
            // InCurrentView reads them, so the next DrawOrderInit and reorder command work on the
            // new set of visible elements. An unknown index changes nothing.
            d.currentLayerCombination = index;
            d.hiddenLayers = c.hidden;
            return call.Done(NoError);
        }
    return call.Done(APIERR_BADINDEX);
}

// Copies into a fixed buffer and cuts off what doesn't fit, keeping one place for the closing
// zero: a capacity of 8 takes at most 7 characters. The capacity must be at least 1, since the
// zero is written in any case.
void CopyText(const std::string& utf8, char16_t* out, std::size_t capacity)
{
    const GS::UniString text = GS::UniString::FromUtf8(utf8);
    std::size_t n = 0;
    for (; n + 1 < capacity && n < text.GetLength(); ++n)
        out[n] = text[n];
    out[n] = 0;
}

// A length in the working units: value text and unit text.
std::pair<std::string, std::string> LengthTexts(double metres, const API_WorkingUnitPrefs& units)
{
    // The factor is the number of units in one metre, so a length is multiplied by it.
    struct Unit {
        std::int32_t id;
        double factor;
        const char* name;
    };
    static const Unit kUnits[] = {
        {API_Meter, 1.0, "m"},          {API_Decimeter, 10.0, "dm"},     {API_Centimeter, 100.0, "cm"},
        {API_Millimeter, 1000.0, "mm"}, {API_DecFoot, 1 / 0.3048, "ft"}, {API_DecInch, 1 / 0.0254, "in"},
        {API_Kilometer, 0.001, "km"},   {API_Yard, 1 / 0.9144, "yd"},
    };
    char buf[64];
    for (const Unit& u : kUnits)
        if (u.id == units.lengthUnit) {
            // With API_Centimeter and one decimal, 2.5 metres becomes 2.5 * 100 and prints as
            // "250.0" with the unit "cm".
            std::snprintf(buf, sizeof buf, "%.*f", units.lengthDecimals, metres * u.factor);
            return {buf, u.name};
        }
    // Feet and inches: the inches to the decimals asked for, no unit text.
    const double inches = std::fabs(metres) / 0.0254;
    // The cast drops the fraction, leaving whole feet. It works on the absolute value so that the
    // sign can be written once, in front. For -1 metre, 39.37 inches give 3 feet and 3.37 inches.
    const int feet = static_cast<int>(inches / 12.0);
    // That example prints as -3'-3.37" with two decimals; the second dash is only a separator.
    // API_FracInch always gets whole inches, whatever lengthDecimals says.
    std::snprintf(buf, sizeof buf, "%s%d'-%.*f\"", metres < 0 ? "-" : "", feet,
                  units.lengthUnit == API_FracInch ? 0 : units.lengthDecimals, inches - feet * 12.0);
    return {buf, ""};
}

GSErrCode ConvertLength(API_LengthConversion* conversion)
{
    Call call("ConvertLength", {conversion == nullptr ? "null" : Num(conversion->value)});
    if (call.Injected())
        return call.Fail();
    // NaN and infinity are refused here because LengthTexts casts feet to int, which is undefined
    // for values that int can't hold.
    if (conversion == nullptr || !std::isfinite(conversion->value))
        return call.Done(APIERR_BADPARS);
    const auto [value, unit] = LengthTexts(conversion->value, TheHost().project.workingUnits);
    CopyText(value, conversion->valueText.data(), conversion->valueText.size());
    CopyText(unit, conversion->unitText.data(), conversion->unitText.size());
    return call.Done(NoError);
}

// The scripted user answers with "answer point <x> <y>" or "answer point cancel".
GSErrCode GetPoint(const GS::UniString& prompt, API_Coord3D* point)
{
    Call call("GetPoint", {JsonQuote(prompt.ToUtf8())});
    if (call.Injected())
        return call.Fail();
    if (point == nullptr)
        return call.Done(APIERR_BADPARS);
    Host& host = TheHost();
    // Reached only after the checks above, so a refused call doesn't use up a scripted answer.
    const std::optional<std::string> answer = host.TakeAnswer("point");
    if (!answer) {
        // A missing answer is reported as a failure of the script, while a scripted "cancel" below
        // is a normal outcome. The caller gets APIERR_CANCEL for both.
        host.UserFailure("point input \"" + prompt.ToUtf8() + "\" without an answer; cancelled");
        return call.Done(APIERR_CANCEL);
    }
    if (*answer == "cancel")
        return call.Done(APIERR_CANCEL);
    double x = 0.0, y = 0.0;
    char extra = 0;
    // The extra %c catches text after the second number: "1.5 2" converts two items and passes,
    // "1.5 2 m" converts three and "1.5" one, so both are refused. Blanks at the end do no harm,
    // as the space before %c skips them.
    if (std::sscanf(answer->c_str(), "%lf %lf %c", &x, &y, &extra) != 2) {
        host.UserFailure("point answer \"" + *answer + "\" is not two numbers; cancelled");
        return call.Done(APIERR_CANCEL);
    }
    *point = API_Coord3D{x, y, 0.0};
    return call.Done(NoError);
}

// Gives null for an unknown guid, for an element of another type and for an MEP element marked
// unreadable, so the entries below answer all three with APIERR_BADID.
const ModelElement* MepElement(const GS::Guid& guid)
{
    const ModelElement* e = FindElement(Drawing(), guid);
    return e != nullptr && e->type.typeID == API_MepElemTypeID && e->mepReadable ? e : nullptr;
}

GSErrCode MepGetElement(const GS::Guid& guid, API_MepElementData* data)
{
    Call call("MepGetElement", {Arg(guid)});
    if (call.Injected())
        return call.Fail();
    const ModelElement* e = MepElement(guid);
    if (e == nullptr || data == nullptr)
        return call.Done(APIERR_BADID);
    // An element with a route is anchored at its first point; the stored anchor counts only when
    // there is no route.
    data->anchor = e->route.empty() ? e->anchor : e->route.front();
    return call.Done(NoError);
}

GSErrCode MepGetRoutingElement(const GS::Guid& guid, API_MepRoutingData* data)
{
    Call call("MepGetRoutingElement", {Arg(guid)});
    if (call.Injected())
        return call.Fail();
    const ModelElement* e = MepElement(guid);
    // Routing data depends on the class, not on the route being filled in: a fitting is refused
    // even if it has points, and a routing class without points returns an empty polyline.
    const MepClass* c = e == nullptr ? nullptr : FindMepClass(e->type.classID);
    if (c == nullptr || !c->routing || data == nullptr)
        return call.Done(APIERR_BADID);
    data->polyline = e->route;
    data->segmentIds = e->segments;
    data->offsetFromHomeStory = e->offsetFromHomeStory;
    return call.Done(NoError);
}

GSErrCode MepGetRoutingSegment(const GS::Guid& segment, API_MepSegmentData* data)
{
    Call call("MepGetRoutingSegment", {Arg(segment)});
    if (call.Injected())
        return call.Fail();
    for (const ModelElement& e : Drawing().elements)
        for (std::size_t i = 0; i < e.segments.size(); ++i)
            if (e.segments[i] == segment) {
                // widths runs parallel to segments, so a segment can lack a width when that list
                // is shorter. The first segment with this guid settles the result; later elements
                // aren't searched.
                if (i >= e.widths.size() || data == nullptr || !e.mepReadable)
                    return call.Done(APIERR_BADID);
                data->crossSectionWidth = e.widths[i];
                return call.Done(NoError);
            }
    return call.Done(APIERR_BADID);
}

// Like FilterElement, returns false for an injected failure as well as for an unknown class; the
// scope gets the code.
bool MepClassTest(const GS::Guid& classID, API_MepClassTest test)
{
    Call call("MepClassTest", {Arg(classID), std::to_string(static_cast<int>(test))});
    if (call.Injected()) {
        call.Fail();
        return false;
    }
    const MepClass* c = FindMepClass(classID);
    bool pass = false;
    if (c != nullptr) {
        // The last three cases compare one domain number, so a class passes at most one of them,
        // and a class with domain 0 passes none. A test value outside the enum leaves pass false.
        switch (test) {
        case API_MepClassTest::RoutingElement: pass = c->routing; break;
        case API_MepClassTest::Fitting: pass = c->fitting; break;
        case API_MepClassTest::Branch: pass = c->branch; break;
        case API_MepClassTest::Terminal: pass = c->terminal; break;
        case API_MepClassTest::Accessory: pass = c->accessory; break;
        case API_MepClassTest::Equipment: pass = c->equipment; break;
        case API_MepClassTest::FlexibleSegment: pass = c->flexible; break;
        case API_MepClassTest::TakeOff: pass = c->takeOff; break;
        case API_MepClassTest::Ventilation: pass = c->domain == 1; break;
        case API_MepClassTest::Piping: pass = c->domain == 2; break;
        case API_MepClassTest::CableCarrier: pass = c->domain == 3; break;
        }
    }
    call.Done(pass ? NoError : APIERR_GENERAL);
    return pass;
}

ModelFunctionTable MakeModelTable()
{
    // Entries are assigned by field name, so the order of the fields in the table type doesn't
    // matter. A new entry needs a line here to be reachable through ModelTable().
    ModelFunctionTable t;
    t.DrawOrderInit = &DrawOrderInit;
    t.DrawOrderGetNext = &DrawOrderGetNext;
    t.DrawOrderTerm = &DrawOrderTerm;
    t.FilterElement = &FilterElement;
    t.GetElement = &GetElement;
    t.GetElementHeader = &GetElementHeader;
    t.CalcBounds = &CalcBounds;
    t.GetElementMemo = &GetElementMemo;
    t.GetElemTypeName = &GetElemTypeName;
    t.ChangeElement = &ChangeElement;
    t.ElementTool = &ElementTool;
    t.GetSelection = &GetSelection;
    t.DeselectAll = &DeselectAll;
    t.Select = &Select;
    t.NeigFromGuid = &NeigFromGuid;
    t.GetWindowInfo = &GetWindowInfo;
    t.SetPreferences = &SetPreferences;
    t.Rebuild = &Rebuild;
    t.GetStructureDisplay = &GetStructureDisplay;
    t.ChangeStructureDisplay = &ChangeStructureDisplay;
    t.GetRenovationFilters = &GetRenovationFilters;
    t.GetRenovationFilterName = &GetRenovationFilterName;
    t.GetActualRenovationFilter = &GetActualRenovationFilter;
    t.SetActualRenovationFilter = &SetActualRenovationFilter;
    t.GetAttributesOfType = &GetAttributesOfType;
    t.GetCurrentLayerCombination = &GetCurrentLayerCombination;
    t.ChangeCurrentLayerCombination = &ChangeCurrentLayerCombination;
    t.ConvertLength = &ConvertLength;
    t.GetPoint = &GetPoint;
    t.MepGetElement = &MepGetElement;
    t.MepGetRoutingElement = &MepGetRoutingElement;
    t.MepGetRoutingSegment = &MepGetRoutingSegment;
    t.MepClassTest = &MepClassTest;
    return t;
}

} // namespace

// Joins several selection changes into one notification: while one is pending, further calls
// return at once. The selection is read when the posted job runs, so listeners hear of the final
// state and not of the steps in between.
void PostSelectionChange()
{
    DrawingModel& d = Drawing();
    if (d.selectionNotePending)
        return;
    d.selectionNotePending = true;
    TheHost().loop.Post([] {
        Host& host = TheHost();
        // Cleared before sending, so a selection change made while the notification is being
        // handled posts a new one and isn't lost.
        host.project.drawing.selectionNotePending = false;
        // A reference, not a copy: the pointer sent below leads into the live selection. Only the
        // first guid is passed on, or null when nothing is selected.
        const std::vector<GS::Guid>& selection = host.project.drawing.selection;
        host.notifications.SendSelectionChange(selection.empty() ? nullptr : &selection.front());
    });
}

const ModelFunctionTable& ModelTable()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const ModelFunctionTable table = MakeModelTable();
    return table;
}

} // namespace HostSim
