/*
 * Declares the calls through which the add-on reads and changes elements, selection and view
 * state, plus typed MEP readers. The plain functions return a GSErrCode and write results through
 * pointers, while the MEP Get functions return a Result that must be checked before it is
 * unwrapped. A routing element leads to its segments: RoutingElement::Get, then
 * GetRoutingSegmentIds, then RoutingSegment::Get for each id. The MEP objects hold their own copy
 * of the data, so their getters do not go back to the host and do not see later model changes.
 */
#pragma once
// The host's interface for the elements of the current view and the view's
// state, as the add-on calls it (through the model table of the host's
// function table), and the host's MEP interface.
#include "host/api/ModelTypes.hpp"

#include <optional>
#include <vector>

// Starts the walk; call it before the first DrawOrderGetNext, and finish with DrawOrderTerm.
GSErrCode ACAPI_DrawOrder_DrawOrderInit();
GSErrCode ACAPI_DrawOrder_DrawOrderGetNext(std::uint32_t filterBits, API_ElementHeader* header);
GSErrCode ACAPI_DrawOrder_DrawOrderTerm();
// Returns a plain bool, with false also covering a host that lacks the test.
bool ACAPI_Element_Filter(const GS::Guid& guid, std::uint32_t filterBits, std::int32_t variation,
                          const GS::Guid& renovationFilter);

GSErrCode ACAPI_Element_Get(API_ElementRecord* element);
GSErrCode ACAPI_Element_GetHeader(API_ElementHeader* header);
GSErrCode ACAPI_Element_CalcBounds(const API_ElementHeader* header, API_Box3D* box);
// The mask selects the memo parts wanted; APIMemoMask_Polygon asks for the polygon.
GSErrCode ACAPI_Element_GetMemo(const GS::Guid& guid, API_ElementPolygon* polygon, std::uint64_t mask);
GSErrCode ACAPI_Element_GetElemTypeName(const API_ElemType& type, GS::UniString* name);
GSErrCode ACAPI_Element_Change(API_ElementRecord* element, std::uint64_t mask);
GSErrCode ACAPI_Element_Tool(const std::vector<GS::Guid>& guids, std::int32_t code, const void* params);

GSErrCode ACAPI_Selection_Get(API_SelectionInfo* info, std::vector<API_Neig>* neigs, bool onlyEditable,
                              bool ignorePartialSelection, std::int32_t relativePosition);
GSErrCode ACAPI_Selection_DeselectAll();
GSErrCode ACAPI_Selection_Select(const std::vector<API_Neig>& neigs, bool add);
GSErrCode ACAPI_Selection_NeigFromGuid(const GS::Guid& guid, API_Neig* neig);

GSErrCode ACAPI_Window_GetCurrentWindow(API_WindowInfo* info);
GSErrCode ACAPI_ProjectSetting_SetPreferences(const void* prefs, std::int32_t kind);
GSErrCode ACAPI_View_Rebuild();
GSErrCode ACAPI_View_GetStructureDisplay(API_StructureDisplay* display);
GSErrCode ACAPI_View_ChangeStructureDisplay(const API_StructureDisplay* display);
GSErrCode ACAPI_Renovation_GetRenovationFilters(std::vector<GS::Guid>* filters);
GSErrCode ACAPI_Renovation_GetRenovationFilterName(const GS::Guid& filter, GS::UniString* name);
GSErrCode ACAPI_Renovation_GetActualRenovationFilter(GS::Guid* filter);
GSErrCode ACAPI_Renovation_SetActualRenovationFilter(const GS::Guid& filter);
GSErrCode ACAPI_Attribute_GetAttributesByType(std::int32_t typeID, std::vector<API_AttributeEntry>* attributes);
GSErrCode ACAPI_Navigator_GetCurrentLayerCombination(std::int32_t* index);
GSErrCode ACAPI_Navigator_ChangeCurrentLayerCombination(std::int32_t index);
GSErrCode ACAPI_Conversion_ConvertLength(API_LengthConversion* conversion);
GSErrCode ACAPI_UserInput_GetPoint(const GS::UniString& prompt, API_Coord3D* point);

namespace ACAPI::MEP {

// An element's id for the MEP interface: the add-on's token and the guid.
struct UniqueID {
    // Carried along with the guid but not read by the Get functions; ids from GetRoutingSegmentIds
    // have it null.
    const void* token = nullptr;
    GS::Guid guid;
};
UniqueID MakeUniqueID(const void* token, const GS::Guid& guid);

// A read's result: the object, or the host's error.
template <typename T>
class Result {
public:
    // Both constructors are implicit so that a Get function can return either an object or an
    // error code directly. T therefore cannot be GSErrCode itself, as the two constructors would
    // have the same signature.
    Result(T value) : value_(std::move(value)) {}
    Result(GSErrCode error) : error_(error) {}
    bool IsOk() const { return value_.has_value(); }
    // Success is judged by whether a value is present, not by the error code, so a Result built
    // from a code counts as an error even if that code is 0.
    bool IsErr() const { return !value_.has_value(); }
    // Call only after IsOk; dereferencing an empty optional is undefined behaviour. The reference
    // points into this Result and is valid no longer than it.
    const T& Unwrap() const { return *value_; }
    // Stays 0 when a value is held.
    GSErrCode Error() const { return error_; }

private:
    std::optional<T> value_;
    GSErrCode error_ = 0;
};

class ElementBase {
public:
    explicit ElementBase(const API_MepElementData& data) : data_(data) {}
    API_Coord3D GetAnchorPoint() const { return data_.anchor; }

private:
    API_MepElementData data_;
};

// Adds only the host read; the inherited constructor is what lets Get build an Element from the
// filled record.
class Element : public ElementBase {
public:
    using ElementBase::ElementBase;
    static Result<Element> Get(const UniqueID& id);
};

class RoutingSegment {
public:
    explicit RoutingSegment(const API_MepSegmentData& data) : data_(data) {}
    static Result<RoutingSegment> Get(const UniqueID& id);
    double GetCrossSectionWidth() const { return data_.crossSectionWidth; }

private:
    API_MepSegmentData data_;
};

class RoutingElement {
public:
    // Takes the record by value and moves it on, so a caller passing an rvalue avoids copying the
    // two vectors.
    explicit RoutingElement(API_MepRoutingData data) : data_(std::move(data)) {}
    static Result<RoutingElement> Get(const UniqueID& id);
    // Refers to the vector inside this object, so keep the object, or the Result it was unwrapped
    // from, alive while using it.
    const std::vector<API_Coord3D>& GetPolyLine() const { return data_.polyline; }
    std::vector<UniqueID> GetRoutingSegmentIds() const;
    double GetOffsetFromHomeStory() const { return data_.offsetFromHomeStory; }

private:
    API_MepRoutingData data_;
};

// The class tests take a class guid and answer false both for no match and for a host without the
// test entry.
bool IsRoutingElement(const GS::Guid& classID);
bool IsFitting(const GS::Guid& classID);
bool IsBranch(const GS::Guid& classID);
bool IsTerminal(const GS::Guid& classID);
bool IsAccessory(const GS::Guid& classID);
bool IsEquipment(const GS::Guid& classID);
bool IsFlexibleSegment(const GS::Guid& classID);
bool IsTakeOff(const GS::Guid& classID);
bool IsVentilation(const GS::Guid& classID);
bool IsPiping(const GS::Guid& classID);
bool IsCableCarrier(const GS::Guid& classID);

} // namespace ACAPI::MEP
