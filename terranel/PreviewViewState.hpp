#pragma once
// How the two previews are zoomed, centred, turned and highlighted. A member of
// the Terranel dialog, which changes it; the drawing only reads it.
#include <cstdint>
#include <string>

namespace TRN {

enum class DisplayMode : std::int16_t { Wireframe = 0, HeightMap = 1, Shaded = 2 };

struct PreviewViewState {
    double topZoom = 1.0;    // 1 to 32
    bool topCentred = false; // a click on the zoomed Top view set the centre
    double topCentreX = 0.0; // survey coordinates
    double topCentreY = 0.0;
    double view3dZoom = 1.0;
    bool view3dCentred = false;
    double view3dCentreX = 0.0; // in the 3D view's projected plane
    double view3dCentreY = 0.0;
    std::int32_t azimuthStep = 0; // 3D turn in steps of 30 degrees
    DisplayMode displayMode = DisplayMode::Wireframe;
    std::int32_t litLayer = -1;  // the layer highlighted in both previews, -1 for none
    bool layerSelected = false;  // selected by a click, not only hovered
    double zScale = 0.0;         // 3D height stretch, 0 for automatic
    bool pickOrigin = false;     // Pick origin mode
    std::int32_t pickHover = -1; // index into the model's points under the mouse while picking
    std::string pickHint;        // UTF-8; empty for the default hint
};

} // namespace TRN
