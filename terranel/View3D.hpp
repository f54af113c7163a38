#pragma once
// The Terranel dialog's 3D view: the survey and the mesh Generate would make in
// an oblique parallel view, as points and level lines (Wireframe), grey
// triangles lit from the north-west (Shaded) or seven height colours (Height
// map); with the north arrow, the lit layer's name, the height range and the
// clickable Z scale label. Nothing is kept between two redraws.
#include "host/draw/NativeContext.hpp"
#include "terranel/Picking.hpp"
#include "terranel/PreviewTheme.hpp"
#include "terranel/View3DCamera.hpp"

namespace TRN {

struct PreviewModel;
struct PreviewViewState;

// The whole pane; width and height are the user item's client size.
void DrawView3D(NewDisplay::NativeContext& context, double width, double height, const PreviewTheme& theme,
                const PreviewModel& model, const PreviewViewState& view);

// The pick among the points and level lines as the fit draws them; dropped
// points are never candidates.
PickResult PickView3D(const PreviewModel& model, double mouseX, double mouseY, const PickOptions& options,
                      const View3DFit& fit);
// The pick of a mouse position over the 3D view of that size: 6 and 4 pixels,
// 3 and 2 when zoomed in. Over a surface only the lit layer's points can be
// hit (none while no layer is lit); level lines always can.
PickResult PickView3DAt(const PreviewModel& model, const PreviewViewState& view, double width, double height,
                        double mouseX, double mouseY);

} // namespace TRN
