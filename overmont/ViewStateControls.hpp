#pragma once
// The View State controls of the Overmont page: the floor-plan cut-plane
// height, the partial structure display, the renovation filter and the layer
// combination, each filled from the host and applied to it. Main thread only.
#include "host/api/ModelTypes.hpp"
#include "host/dg/Edits.hpp"
#include "host/dg/PopUp.hpp"

#include <cstdint>
#include <vector>

namespace OVT {

// The cut-plane field and what it showed last.
struct CutPlaneField {
    explicit CutPlaneField(DG::LengthEdit& field) : edit(&field) {}
    DG::LengthEdit* edit;
    bool enabled = false;
    double value = 0.0;
    GS::UniString text; // the height with its unit, empty when unreadable
};

// 0 when the height is now the field's value (or already was); the host's
// error, or APIERR_REFUSEDPAR when the host did not keep the value. The field
// shows the host's value afterwards.
GSErrCode ApplyCutPlaneHeight(CutPlaneField& field);
// True when the field's value, state or text changed.
bool RefreshCutPlaneField(CutPlaneField& field, bool force);

// The four structure display choices and the host's value of each.
std::int32_t StructureDisplayValue(std::int16_t item); // -1 for none
void RefreshStructureDisplayPopUp(DG::PopUp& popUp);
// Writes the chosen display only after the host's record was read.
void ApplyStructureDisplay(DG::PopUp& popUp);

struct GuidPopUp {
    explicit GuidPopUp(DG::PopUp& p) : popUp(&p) {}
    DG::PopUp* popUp;
    std::vector<GS::Guid> guids; // entry i - 1 for item i
};
void FillRenovationFilterPopUp(GuidPopUp& popUp);
void ApplyRenovationFilter(GuidPopUp& popUp);

struct AttributePopUp {
    explicit AttributePopUp(DG::PopUp& p) : popUp(&p) {}
    DG::PopUp* popUp;
    std::vector<std::int32_t> indices;
};
void FillLayerCombinationPopUp(AttributePopUp& popUp);
void ApplyLayerCombination(AttributePopUp& popUp);

// The name of an attribute as the pop-ups show it.
GS::UniString AttributeName(const API_AttributeEntry& attribute, const char* unnamed);

} // namespace OVT
