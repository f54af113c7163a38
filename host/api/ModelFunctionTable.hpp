#pragma once
// The host's functions for the elements of the current view and its state,
// a table of its own that the host function table points to. Both sides
// compile this header; a missing entry makes the add-on's call answer
// APIERR_NOTSUPPORTED (false for the tests). New entries go at the end.
#include "host/api/ModelTypes.hpp"

#include <cstdint>
#include <vector>

struct ModelFunctionTable {
    std::uint32_t size = sizeof(ModelFunctionTable);

    // The draw-order walk ('DORI', 'DOGN', 'DORT'): every drawable element of
    // the current view once, from the bottom of the order to the top; 'DOGN'
    // answers APIERR_NOMORE after the last.
    GSErrCode (*DrawOrderInit)() = nullptr;
    GSErrCode (*DrawOrderGetNext)(std::uint32_t filterBits, API_ElementHeader* header) = nullptr;
    GSErrCode (*DrawOrderTerm)() = nullptr;
    // The element filter test.
    bool (*FilterElement)(const GS::Guid& guid, std::uint32_t filterBits, std::int32_t variation,
                          const GS::Guid& renovationFilter) = nullptr;

    // Elements by guid (element->header.guid): the record, the header, the
    // bounds ('CABO'), the polygon memo; the type's name; the change of a record
    // by a mask (inside an undoable command).
    GSErrCode (*GetElement)(API_ElementRecord* element) = nullptr;
    GSErrCode (*GetElementHeader)(API_ElementHeader* header) = nullptr;
    GSErrCode (*CalcBounds)(const API_ElementHeader* header, API_Box3D* box) = nullptr;
    GSErrCode (*GetElementMemo)(const GS::Guid& guid, API_ElementPolygon* polygon, std::uint64_t mask) = nullptr;
    GSErrCode (*GetElemTypeName)(const API_ElemType& type, GS::UniString* name) = nullptr;
    GSErrCode (*ChangeElement)(API_ElementRecord* element, std::uint64_t mask) = nullptr;
    // An element tool command (the draw-order codes) on the elements, inside an
    // undoable command.
    GSErrCode (*ElementTool)(const std::vector<GS::Guid>& guids, std::int32_t code, const void* params) = nullptr;

    // The selection: read, deselect all, select (adding to the selection) and
    // the selection record of a guid ('SSEL').
    GSErrCode (*GetSelection)(API_SelectionInfo* info, std::vector<API_Neig>* neigs, bool onlyEditable,
                              bool ignorePartialSelection, std::int32_t relativePosition) = nullptr;
    GSErrCode (*DeselectAll)() = nullptr;
    GSErrCode (*Select)(const std::vector<API_Neig>& neigs, bool add) = nullptr;
    GSErrCode (*NeigFromGuid)(const GS::Guid& guid, API_Neig* neig) = nullptr;

    // The current window ('GWIN'), writing preferences ('SPRF'; reading is
    // GetPreferences of the host table), rebuilding the window ('RBLD').
    GSErrCode (*GetWindowInfo)(API_WindowInfo* info) = nullptr;
    GSErrCode (*SetPreferences)(const void* prefs, std::int32_t kind) = nullptr;
    GSErrCode (*Rebuild)() = nullptr;
    // Partial structure display ('GSTD', 'CSTD').
    GSErrCode (*GetStructureDisplay)(API_StructureDisplay* display) = nullptr;
    GSErrCode (*ChangeStructureDisplay)(const API_StructureDisplay* display) = nullptr;
    // Renovation filters ('GRFL', 'GRFN', 'GARF', 'SARF').
    GSErrCode (*GetRenovationFilters)(std::vector<GS::Guid>* filters) = nullptr;
    GSErrCode (*GetRenovationFilterName)(const GS::Guid& filter, GS::UniString* name) = nullptr;
    GSErrCode (*GetActualRenovationFilter)(GS::Guid* filter) = nullptr;
    GSErrCode (*SetActualRenovationFilter)(const GS::Guid& filter) = nullptr;
    // Attributes of a type (1 layers, 6 layer combinations), the current layer
    // combination and its change.
    GSErrCode (*GetAttributesOfType)(std::int32_t typeID, std::vector<API_AttributeEntry>* attributes) = nullptr;
    GSErrCode (*GetCurrentLayerCombination)(std::int32_t* index) = nullptr;
    GSErrCode (*ChangeCurrentLayerCombination)(std::int32_t index) = nullptr;

    // A length as texts in the working units ('GCUV'); a plan point from the
    // user ('IPOI', APIERR_CANCEL when the user cancels).
    GSErrCode (*ConvertLength)(API_LengthConversion* conversion) = nullptr;
    GSErrCode (*GetPoint)(const GS::UniString& prompt, API_Coord3D* point) = nullptr;

    // MEP reads and the class tests of an MEP type's class guid.
    GSErrCode (*MepGetElement)(const GS::Guid& guid, API_MepElementData* data) = nullptr;
    GSErrCode (*MepGetRoutingElement)(const GS::Guid& guid, API_MepRoutingData* data) = nullptr;
    GSErrCode (*MepGetRoutingSegment)(const GS::Guid& segment, API_MepSegmentData* data) = nullptr;
    bool (*MepClassTest)(const GS::Guid& classID, API_MepClassTest test) = nullptr;
};
