#pragma once
// The Terranel dialog's Top view: the prepared survey from above with its level
// lines, dropped points, hull and trimmed outline, a legend, the north arrow,
// the survey origin and the lit layer's name. Nothing is kept between two
// redraws.
#include "host/draw/NativeContext.hpp"
#include "terranel/PreviewTheme.hpp"

namespace TRN {

struct PreviewModel;
struct PreviewViewState;

// The whole pane; width and height are the user item's client size.
void DrawTopView(NewDisplay::NativeContext& context, double width, double height, const PreviewTheme& theme,
                 const PreviewModel& model, const PreviewViewState& view);

} // namespace TRN
