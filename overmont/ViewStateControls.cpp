/*
 * Moves view settings between the host and dialog controls. Refresh and fill functions read the
 * host and set the control; apply functions take the control's choice and write it to the host.
 * The cut-plane and structure paths then read the host again, so the control shows what it holds,
 * while the two list pop-ups are not refilled after a choice. Those pop-ups rely on a parallel
 * list of ids built during filling, so filling must come before applying.
 */
#include "overmont/ViewStateControls.hpp"

#include "host/api/AddOnApi.hpp"
#include "host/api/ModelApi.hpp"
#include "overmont/StackAtPoint.hpp"

#include <cmath>

namespace OVT {

namespace {

// Items 2 and 3 are swapped against the host's values: item 2 gives 2, item 3 gives 1.
constexpr std::int32_t kStructureValues[] = {0, 2, 1, 3}; // items 1..4

GSErrCode ReadCutPlane(API_FloorPlanCutPlaneDef& def)
{
    return ACAPI_ProjectSetting_GetPreferences(&def, APIPrefs_FloorPlanCutPlaneDefID);
}

} // namespace

GSErrCode ApplyCutPlaneHeight(CutPlaneField& field)
{
    const double value = field.edit->GetValue();
    GSErrCode result = NoError;
    API_FloorPlanCutPlaneDef def;
    result = ReadCutPlane(def);
    // A difference of up to 1e-6 m counts as no change, so nothing is written and the plan is not
    // rebuilt.
    if (result == NoError && std::fabs(value - def.currCutLevel) > 1e-6) {
        def.currCutLevel = value;
        result = ACAPI_ProjectSetting_SetPreferences(&def, APIPrefs_FloorPlanCutPlaneDefID);
        if (result == NoError) {
            API_FloorPlanCutPlaneDef again;
            // Success from the write is not proof that the height was kept, so it is read back. If
            // this second read fails, the write still counts as done.
            if (ReadCutPlane(again) == NoError && std::fabs(again.currCutLevel - value) > 1e-6)
                result = APIERR_REFUSEDPAR;
            else if (IsFloorPlanWindow())
                ACAPI_View_Rebuild();
        }
    }
    // Forced because the edit may hold a typed height the host didn't take: with 1.0 stored, 1.5
    // typed and the write refused, the stored value hasn't changed, and an unforced refresh would
    // leave 1.5 showing.
    RefreshCutPlaneField(field, true);
    return result;
}

bool RefreshCutPlaneField(CutPlaneField& field, bool force)
{
    API_FloorPlanCutPlaneDef def;
    const bool readable = ReadCutPlane(def) == NoError;
    const double x = readable ? def.currCutLevel : 0.0;
    const GS::UniString newText = readable ? FormatLength(x, true) : GS::UniString();
    bool changed = true;
    bool valueChanged = true;
    if (readable == field.enabled && (!readable || std::fabs(x - field.value) <= 1e-6)) {
        valueChanged = false;
        // The same height can still read differently, for instance after the working units change,
        // so the text is compared on its own.
        changed = !(newText == field.text);
    }
    if (readable && (force || valueChanged))
        field.edit->SetValue(x);
    if (field.edit->IsEnabled() != readable)
        field.edit->SetStatus(readable);
    field.enabled = readable;
    field.value = x;
    field.text = newText;
    return changed;
}

std::int32_t StructureDisplayValue(std::int16_t item)
{
    return item >= 1 && item <= 4 ? kStructureValues[item - 1] : -1;
}

void RefreshStructureDisplayPopUp(DG::PopUp& popUp)
{
    API_StructureDisplay display;
    if (ACAPI_View_GetStructureDisplay(&display) != NoError)
        return;
    // A host value that matches none of the four items leaves the selection as it was.
    for (std::int16_t item = 1; item <= 4; ++item)
        if (StructureDisplayValue(item) == display.structureDisplay) {
            popUp.SelectItem(item);
            return;
        }
}

void ApplyStructureDisplay(DG::PopUp& popUp)
{
    const std::int32_t value = StructureDisplayValue(popUp.GetSelectedItem());
    if (value < 0)
        return;
    // The record is handed back only when it was read: a failed read leaves
    // nothing to write back.
    API_StructureDisplay display;
    if (ACAPI_View_GetStructureDisplay(&display) == NoError) {
        // Only this member changes; the rest of the record goes back as read.
        display.structureDisplay = value;
        ACAPI_View_ChangeStructureDisplay(&display);
    }
    RefreshStructureDisplayPopUp(popUp);
}

void FillRenovationFilterPopUp(GuidPopUp& p)
{
    p.popUp->DeleteAllItems();
    p.guids.clear();
    std::vector<GS::Guid> filters;
    if (ACAPI_Renovation_GetRenovationFilters(&filters) != NoError)
        return;
    for (const GS::Guid& guid : filters) {
        GS::UniString name;
        // A filter without a readable name still gets an item, which keeps item i matched to
        // guids[i - 1].
        if (ACAPI_Renovation_GetRenovationFilterName(guid, &name) != NoError)
            name = GS::UniString::FromUtf8("(unnamed filter)");
        p.popUp->AppendItem(name);
        p.guids.push_back(guid);
    }
    GS::Guid active;
    if (ACAPI_Renovation_GetActualRenovationFilter(&active) != NoError)
        return;
    for (std::size_t i = 0; i < p.guids.size(); ++i)
        if (p.guids[i] == active) {
            p.popUp->SelectItem(static_cast<std::int16_t>(i + 1));
            return;
        }
}

void ApplyRenovationFilter(GuidPopUp& p)
{
    const std::int16_t item = p.popUp->GetSelectedItem();
    if (item >= 1 && static_cast<std::size_t>(item) <= p.guids.size())
        ACAPI_Renovation_SetActualRenovationFilter(p.guids[static_cast<std::size_t>(item) - 1]);
}

GS::UniString AttributeName(const API_AttributeEntry& attribute, const char* unnamed)
{
    if (attribute.uniName.GetLength() > 0)
        return attribute.uniName;
    if (!attribute.name.empty())
        return GS::UniString::FromUtf8(attribute.name);
    return GS::UniString::FromUtf8(unnamed);
}

void FillLayerCombinationPopUp(AttributePopUp& p)
{
    p.popUp->DeleteAllItems();
    p.indices.clear();
    std::vector<API_AttributeEntry> combinations;
    if (ACAPI_Attribute_GetAttributesByType(API_LayerCombID, &combinations) != NoError)
        return;
    for (const API_AttributeEntry& c : combinations) {
        p.popUp->AppendItem(AttributeName(c, "(unnamed)"));
        p.indices.push_back(c.index);
    }
    std::int32_t current = 0;
    if (ACAPI_Navigator_GetCurrentLayerCombination(&current) != NoError)
        return;
    // The host names the current combination by attribute index, not by position: with indices {3,
    // 7} and current 7, i is 1 and item 2 is selected.
    for (std::size_t i = 0; i < p.indices.size(); ++i)
        if (p.indices[i] == current) {
            p.popUp->SelectItem(static_cast<std::int16_t>(i + 1));
            return;
        }
}

void ApplyLayerCombination(AttributePopUp& p)
{
    const std::int16_t item = p.popUp->GetSelectedItem();
    // An item below 1 or past the list changes nothing.
    if (item >= 1 && static_cast<std::size_t>(item) <= p.indices.size())
        ACAPI_Navigator_ChangeCurrentLayerCombination(p.indices[static_cast<std::size_t>(item) - 1]);
}

} // namespace OVT
