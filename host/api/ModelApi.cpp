/*
 * Forwards the add-on's calls about elements, selection, view state and MEP data to function
 * pointers in the host's model table. Wrappers that need a pointer argument test it first and
 * answer APIERR_BADPARS before the table is looked up. MODEL_CALL then calls the entry and hands
 * its code back unchanged, or answers APIERR_NOTSUPPORTED when the table or the entry is null. The
 * bool tests have no error code to return, so they answer false in that case. The MEP Get
 * functions turn a filled data record, or the error, into a Result.
 */
#include "host/api/ModelApi.hpp"

#include "host/api/AddOnApi.hpp"

namespace {

// Asks HostApi again on each call instead of keeping the pointer. Null stands for two cases, no
// host table at all and a host table without a model table, and callers treat both alike.
const ModelFunctionTable* Model()
{
    const HostFunctionTable* table = HostApi::GetHostTable();
    return table == nullptr ? nullptr : table->model;
}

} // namespace

// The host's model table is read once per call.
#define MODEL_CALL(entry, ...)                                                                                         \
    [&]() -> GSErrCode {                                                                                               \
        const ModelFunctionTable* model = Model();                                                                     \
        return model == nullptr || model->entry == nullptr ? APIERR_NOTSUPPORTED : model->entry(__VA_ARGS__);          \
    }()

GSErrCode ACAPI_DrawOrder_DrawOrderInit()
{
    // The macro pastes the entry name after model->, so it must be spelled as the field of
    // ModelFunctionTable, not as the ACAPI function. Arguments are evaluated inside the lambda,
    // and only when the entry exists. With none, as here, the call becomes model->DrawOrderInit().
    return MODEL_CALL(DrawOrderInit);
}

// Belongs between DrawOrderInit and DrawOrderTerm, called repeatedly until it answers
// APIERR_NOMORE. That code comes through as an ordinary return value, so a caller's loop has to
// tell the end of the walk from a real error.
GSErrCode ACAPI_DrawOrder_DrawOrderGetNext(std::uint32_t filterBits, API_ElementHeader* header)
{
    if (header == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(DrawOrderGetNext, filterBits, header);
}

GSErrCode ACAPI_DrawOrder_DrawOrderTerm()
{
    return MODEL_CALL(DrawOrderTerm);
}

// False means either that the element fails the filter or that the host has no such test; a caller
// cannot tell the two apart. The && chain keeps the null checks ahead of the call.
bool ACAPI_Element_Filter(const GS::Guid& guid, std::uint32_t filterBits, std::int32_t variation,
                          const GS::Guid& renovationFilter)
{
    const ModelFunctionTable* model = Model();
    return model != nullptr && model->FilterElement != nullptr &&
           model->FilterElement(guid, filterBits, variation, renovationFilter);
}

// The record is input and output at once: the caller sets element->header.guid to choose the
// element, and the host fills in the rest.
GSErrCode ACAPI_Element_Get(API_ElementRecord* element)
{
    if (element == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(GetElement, element);
}

GSErrCode ACAPI_Element_GetHeader(API_ElementHeader* header)
{
    if (header == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(GetElementHeader, header);
}

// The header names the element and is only read; the result goes to box. Both pointers are
// required, so one null is enough for APIERR_BADPARS.
GSErrCode ACAPI_Element_CalcBounds(const API_ElementHeader* header, API_Box3D* box)
{
    if (header == nullptr || box == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(CalcBounds, header, box);
}

GSErrCode ACAPI_Element_GetMemo(const GS::Guid& guid, API_ElementPolygon* polygon, std::uint64_t mask)
{
    if (polygon == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(GetElementMemo, guid, polygon, mask);
}

GSErrCode ACAPI_Element_GetElemTypeName(const API_ElemType& type, GS::UniString* name)
{
    if (name == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(GetElemTypeName, type, name);
}

// The mask tells the host which fields to take from the record. With APIElemMask_HeaderLayer
// (0x1), for example, a changed header.layer is handed back. The call has to run inside an
// undoable command, which this wrapper does not open.
GSErrCode ACAPI_Element_Change(API_ElementRecord* element, std::uint64_t mask)
{
    if (element == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(ChangeElement, element, mask);
}

// The code is one of the APITool_ constants. Neither an empty guid list nor a null params is
// stopped here; both reach the host as given. Like ACAPI_Element_Change, it needs an undoable
// command around it.
GSErrCode ACAPI_Element_Tool(const std::vector<GS::Guid>& guids, std::int32_t code, const void* params)
{
    return MODEL_CALL(ElementTool, guids, code, params);
}

// Both outputs are required even if the caller wants just one of them. An empty selection is
// reported through info->typeID being 0.
GSErrCode ACAPI_Selection_Get(API_SelectionInfo* info, std::vector<API_Neig>* neigs, bool onlyEditable,
                              bool ignorePartialSelection, std::int32_t relativePosition)
{
    if (info == nullptr || neigs == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(GetSelection, info, neigs, onlyEditable, ignorePartialSelection, relativePosition);
}

GSErrCode ACAPI_Selection_DeselectAll()
{
    return MODEL_CALL(DeselectAll);
}

GSErrCode ACAPI_Selection_Select(const std::vector<API_Neig>& neigs, bool add)
{
    return MODEL_CALL(Select, neigs, add);
}

// Produces the record form that ACAPI_Selection_Select takes, so selecting by guid means
// converting each guid here first.
GSErrCode ACAPI_Selection_NeigFromGuid(const GS::Guid& guid, API_Neig* neig)
{
    if (neig == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(NeigFromGuid, guid, neig);
}

GSErrCode ACAPI_Window_GetCurrentWindow(API_WindowInfo* info)
{
    if (info == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(GetWindowInfo, info);
}

// The pointer is untyped, so kind alone tells the host how to read the memory. The two must match:
// kind 9 goes with an API_FloorPlanCutPlaneDef.
GSErrCode ACAPI_ProjectSetting_SetPreferences(const void* prefs, std::int32_t kind)
{
    if (prefs == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(SetPreferences, prefs, kind);
}

GSErrCode ACAPI_View_Rebuild()
{
    return MODEL_CALL(Rebuild);
}

GSErrCode ACAPI_View_GetStructureDisplay(API_StructureDisplay* display)
{
    if (display == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(GetStructureDisplay, display);
}

GSErrCode ACAPI_View_ChangeStructureDisplay(const API_StructureDisplay* display)
{
    if (display == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(ChangeStructureDisplay, display);
}

GSErrCode ACAPI_Renovation_GetRenovationFilters(std::vector<GS::Guid>* filters)
{
    if (filters == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(GetRenovationFilters, filters);
}

GSErrCode ACAPI_Renovation_GetRenovationFilterName(const GS::Guid& filter, GS::UniString* name)
{
    if (name == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(GetRenovationFilterName, filter, name);
}

GSErrCode ACAPI_Renovation_GetActualRenovationFilter(GS::Guid* filter)
{
    if (filter == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(GetActualRenovationFilter, filter);
}

GSErrCode ACAPI_Renovation_SetActualRenovationFilter(const GS::Guid& filter)
{
    return MODEL_CALL(SetActualRenovationFilter, filter);
}

GSErrCode ACAPI_Attribute_GetAttributesByType(std::int32_t typeID, std::vector<API_AttributeEntry>* attributes)
{
    if (attributes == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(GetAttributesOfType, typeID, attributes);
}

GSErrCode ACAPI_Navigator_GetCurrentLayerCombination(std::int32_t* index)
{
    if (index == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(GetCurrentLayerCombination, index);
}

GSErrCode ACAPI_Navigator_ChangeCurrentLayerCombination(std::int32_t index)
{
    return MODEL_CALL(ChangeCurrentLayerCombination, index);
}

// The caller sets value and leaves flags at 0; the host writes valueText and unitText into the
// same record.
GSErrCode ACAPI_Conversion_ConvertLength(API_LengthConversion* conversion)
{
    if (conversion == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(ConvertLength, conversion);
}

// A user who cancels shows up as APIERR_CANCEL in the return value, so callers should read point
// only after NoError.
GSErrCode ACAPI_UserInput_GetPoint(const GS::UniString& prompt, API_Coord3D* point)
{
    if (point == nullptr)
        return APIERR_BADPARS;
    return MODEL_CALL(GetPoint, prompt, point);
}

namespace ACAPI::MEP {

UniqueID MakeUniqueID(const void* token, const GS::Guid& guid)
{
    return UniqueID{token, guid};
}

// Only id.guid reaches the host; the token plays no part in the read. On failure the local record
// is dropped and err converts implicitly to a Result holding the error.
Result<Element> Element::Get(const UniqueID& id)
{
    API_MepElementData data;
    const GSErrCode err = MODEL_CALL(MepGetElement, id.guid, &data);
    if (err != NoError)
        return err;
    return Element(data);
}

Result<RoutingSegment> RoutingSegment::Get(const UniqueID& id)
{
    API_MepSegmentData data;
    const GSErrCode err = MODEL_CALL(MepGetRoutingSegment, id.guid, &data);
    if (err != NoError)
        return err;
    return RoutingSegment(data);
}

Result<RoutingElement> RoutingElement::Get(const UniqueID& id)
{
    API_MepRoutingData data;
    const GSErrCode err = MODEL_CALL(MepGetRoutingElement, id.guid, &data);
    if (err != NoError)
        return err;
    // Moving hands the polyline and segment id vectors over without copying their contents; data
    // must not be read after this.
    return RoutingElement(std::move(data));
}

// Wraps the guids already fetched by Get, in the same order, without calling the host. The tokens
// are null, which RoutingSegment::Get accepts because it uses just the guid.
std::vector<UniqueID> RoutingElement::GetRoutingSegmentIds() const
{
    std::vector<UniqueID> ids;
    ids.reserve(data_.segmentIds.size());
    for (const GS::Guid& guid : data_.segmentIds)
        ids.push_back(UniqueID{nullptr, guid});
    return ids;
}

namespace {
// Shared by the class tests below, which differ only in the enum value they send. A missing table
// or entry gives false, the same answer as a class that does not match.
bool Test(const GS::Guid& classID, API_MepClassTest test)
{
    const ModelFunctionTable* model = Model();
    return model != nullptr && model->MepClassTest != nullptr && model->MepClassTest(classID, test);
}
} // namespace

// The class guid is the classID of an element's API_ElemType, not the guid of the element itself.
bool IsRoutingElement(const GS::Guid& c)
{
    return Test(c, API_MepClassTest::RoutingElement);
}
bool IsFitting(const GS::Guid& c)
{
    return Test(c, API_MepClassTest::Fitting);
}
bool IsBranch(const GS::Guid& c)
{
    return Test(c, API_MepClassTest::Branch);
}
bool IsTerminal(const GS::Guid& c)
{
    return Test(c, API_MepClassTest::Terminal);
}
bool IsAccessory(const GS::Guid& c)
{
    return Test(c, API_MepClassTest::Accessory);
}
bool IsEquipment(const GS::Guid& c)
{
    return Test(c, API_MepClassTest::Equipment);
}
bool IsFlexibleSegment(const GS::Guid& c)
{
    return Test(c, API_MepClassTest::FlexibleSegment);
}
bool IsTakeOff(const GS::Guid& c)
{
    return Test(c, API_MepClassTest::TakeOff);
}
// Each test is a separate question to the host, so nothing here makes a true answer to one rule
// out a true answer to another.
bool IsVentilation(const GS::Guid& c)
{
    return Test(c, API_MepClassTest::Ventilation);
}
bool IsPiping(const GS::Guid& c)
{
    return Test(c, API_MepClassTest::Piping);
}
bool IsCableCarrier(const GS::Guid& c)
{
    return Test(c, API_MepClassTest::CableCarrier);
}

} // namespace ACAPI::MEP
