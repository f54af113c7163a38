#pragma once
// Move Selection to Layer: the pop-up of the project's layers after a prompt,
// and the undoable command that moves the selected elements to the chosen
// layer, counting what moved and what did not. Main thread only.
#include "overmont/ViewStateControls.hpp"

#include <cstdint>
#include <vector>

namespace OVT {

// What one Move to Layer did.
struct LayerMove {
    bool ran = false;       // a layer was chosen and the selection was not empty
    std::int32_t layer = 0; // its index
    GS::UniString layerName;
    std::int32_t moved = 0;
    std::int32_t failed = 0;     // elements that could not be read or changed
    GSErrCode commandResult = 0; // the undoable command's result
};

// Sets each element's layer (a change of the header's layer alone); counts
// the elements changed and those the host refused.
LayerMove ChangeElementsLayer(const std::vector<GS::Guid>& guids, std::int32_t layer);

class LayerActions : public AttributePopUp {
public:
    explicit LayerActions(DG::PopUp& layers) : AttributePopUp(layers) {}
    // "— pick a layer —", then every layer.
    void Fill();
    // Runs "Move to Layer" for the chosen layer, then shows the prompt again;
    // nothing for an empty selection or the prompt.
    LayerMove ApplyToSelection(const std::vector<GS::Guid>& selection);
};

} // namespace OVT
