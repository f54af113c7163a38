#pragma once
// Layer colours in the previews and the layer list: a DXF colour index as a
// colour, made readable on the pane background, and dimmed while another layer
// is lit.
#include "terranel/PreviewTheme.hpp"

#include <cstdint>
#include <vector>

namespace TRN {

struct PreviewModel;

// A DXF colour index as red, green and blue: the nine named colours 1 to 9,
// greys 250 to 255, a hue-value rule for 10 to 249, and white with alpha 255
// for any other index.
Rgba AciToRgb(std::int32_t index);
// Relative luminance of the sRGB colour, 0 (black) to 1 (white).
double RelativeLuminance(const Rgba& colour);
// Index 7 is the theme's point colour; any other index starts from AciToRgb
// and moves 18 % toward white (dark theme) or black (light theme), at most 8
// times, until its contrast to the pane background is at least 3.
Rgba ContrastingColour(std::int32_t index, const PreviewTheme& theme);
// a + (b − a) × f per channel, rounded halves away from zero; opaque.
Rgba BlendColour(const Rgba& a, const Rgba& b, double f);

// The colours of one drawing pass: the theme, the lit layer (-1 for none) and
// the ContrastingColour of each layer of the model.
struct LayerColours {
    LayerColours(const PreviewModel& model, const PreviewTheme& theme, std::int32_t litLayer);

    PreviewTheme theme;
    std::int32_t litLayer;
    std::vector<Rgba> colours;
};

// The layer's colour (the point colour for a negative layer or one beyond the
// list); dimmed toward the pane background while another layer is lit.
Rgba LayerColourFor(const LayerColours& layerColours, std::int32_t layer);

} // namespace TRN
