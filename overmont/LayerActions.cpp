/*
 * Fills the layer pop-up and moves the selection to the layer picked there. Fill keeps the
 * inherited `indices` in step with the pop-up's items, and ApplyToSelection uses that pairing to
 * find the layer, so Fill has to run first. The counts come from ChangeElementsLayer and are
 * corrected when the command as a whole fails.
 */
#include "overmont/LayerActions.hpp"

#include "host/api/AddOnApi.hpp"
#include "host/api/ModelApi.hpp"

namespace OVT {

LayerMove ChangeElementsLayer(const std::vector<GS::Guid>& guids, std::int32_t layer)
{
    LayerMove move;
    move.layer = layer;
    for (const GS::Guid& guid : guids) {
        API_ElementRecord element;
        element.header.guid = guid;
        if (ACAPI_Element_Get(&element) != NoError) {
            ++move.failed;
            continue;
        }
        element.header.layer = layer;
        // The mask limits the change to the layer, so the other values read above are not written
        // back.
        if (ACAPI_Element_Change(&element, APIElemMask_HeaderLayer) == NoError)
            ++move.moved;
        else
            ++move.failed;
    }
    return move;
}

void LayerActions::Fill()
{
    popUp->DeleteAllItems();
    indices.clear();
    popUp->AppendItem(GS::UniString::FromUtf8("\xE2\x80\x94 pick a layer \xE2\x80\x94"));
    std::vector<API_AttributeEntry> layers;
    if (ACAPI_Attribute_GetAttributesByType(API_LayerID, &layers) != NoError)
        return;
    for (const API_AttributeEntry& layer : layers) {
        popUp->AppendItem(AttributeName(layer, "(unnamed layer)"));
        indices.push_back(layer.index);
    }
    popUp->SelectItem(1);
}

LayerMove LayerActions::ApplyToSelection(const std::vector<GS::Guid>& selection)
{
    LayerMove move;
    const std::int16_t item = popUp->GetSelectedItem();
    // Items count from 1 and item 1 is the prompt, so item 3 is indices[1]. Testing `item < 2`
    // first keeps the unsigned subtraction from wrapping.
    if (selection.empty() || item < 2 || static_cast<std::size_t>(item) - 2 >= indices.size())
        return move;
    const std::int32_t layer = indices[static_cast<std::size_t>(item) - 2];
    const GS::UniString layerName = popUp->GetItemText(item);
    move.commandResult = ACAPI_CallUndoableCommand(GS::UniString::FromUtf8("Move to Layer"), [&]() -> GSErrCode {
        // This replaces the whole of `move`, which is why `ran` and the layer's name are set only
        // after the command.
        move = ChangeElementsLayer(selection, layer);
        // Nothing moved: the command fails, so that it leaves no empty undo step.
        return move.moved == 0 ? APIERR_GENERAL : NoError;
    });
    move.ran = true;
    move.layer = layer;
    move.layerName = layerName;
    if (move.commandResult != NoError && move.moved > 0) {
        // The command itself was refused: nothing moved.
        move.failed += move.moved;
        // With 3 moved and 1 failed, a refused command reports 0 moved and 4 failed.
        move.moved = 0;
    } else if (move.commandResult != NoError && move.moved == 0 && move.failed == 0) {
        // Both counts at 0 mean the body never ran, so the whole selection counts as failed.
        move.failed = static_cast<std::int32_t>(selection.size());
    }
    popUp->SelectItem(1);
    return move;
}

} // namespace OVT
