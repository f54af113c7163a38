#pragma once
// The pieces both preview panes draw: the frame and title, a centred message,
// the lit layer's label, the north arrow, point markers and dots with a halo,
// the survey origin's marker and closed rings. Coordinates are pane pixels,
// y downwards; text positions are baselines.
#include "host/draw/Font.hpp"
#include "host/draw/NativeContext.hpp"
#include "terranel/PreviewTheme.hpp"
#include "terranel/ViewTransform.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TRN {

struct MeshPoint;
struct PreviewModel;

// The small bold dialog font at 11 points: pane titles.
TE::Font PaneTitleFont();
// The small plain dialog font at 11 points: legends, hints, extents, names.
TE::Font PaneTextFont();
// The large plain dialog font at 12 points: the centred pane message.
TE::Font PaneMessageFont();

// The whole pane in the pane background, its frame, and the title at (10, 18).
void DrawPaneFrame(NewDisplay::NativeContext& context, double width, double height, const PreviewTheme& theme,
                   const std::string& title);
// The pane's title at the top left.
void DrawPaneTitle(NewDisplay::NativeContext& context, const PreviewTheme& theme, const std::string& title);
// The pane's label bands, its top and its foot, in the pane's ground: what is
// drawn on them afterwards (the title, the extent, the north arrow, the
// legend) stands over the survey's marks.
inline constexpr double kLabelBandTop = 28;
inline constexpr double kLabelBandBottom = 26;
void DrawLabelBands(NewDisplay::NativeContext& context, double width, double height, const PreviewTheme& theme);
// A message centred on the pane.
void DrawPaneMessage(NewDisplay::NativeContext& context, double width, double height, const PreviewTheme& theme,
                     const std::string& text);
// After the title: a swatch and the name of the lit layer, shortened to end
// before `rightLimit`; nothing when no layer is lit or fewer than 30 pixels
// are left.
void DrawLitLayerLabel(NewDisplay::NativeContext& context, const PreviewTheme& theme, const PreviewModel& model,
                       std::int32_t litLayer, const std::string& title, double rightLimit);
// An arrow at (x, y) pointing along (dx, dy), a direction with y to the north,
// and the letter "N" beside it.
void DrawNorthArrow(NewDisplay::NativeContext& context, const PreviewTheme& theme, double x, double y, double dx,
                    double dy);

struct PaneMarker {
    float x = 0.0f;
    float y = 0.0f;
    Rgba colour;
};

// Crosses with a small square, each on a halo of `halo`; larger when `large`.
void DrawPointMarkers(NewDisplay::NativeContext& context, const std::vector<PaneMarker>& markers, const Rgba& halo,
                      bool large);
// Filled dots of radius 2.75, each on a halo disc of radius 4.
void DrawPointDots(NewDisplay::NativeContext& context, const std::vector<PaneMarker>& dots, const Rgba& halo);
// The lit layer's points: every s-th of them so that about 5,000 are drawn,
// those inside the pane, in `colour`; as dots on `halo` once the layer is
// selected, else as large markers. `project` gives a point's pane position.
void DrawLitLayerPoints(NewDisplay::NativeContext& context, const std::vector<MeshPoint>& points, std::int32_t lit,
                        const Rgba& colour, const Rgba& halo, bool selected, double width, double height,
                        const std::function<PanePoint(const MeshPoint&)>& project);
// A cross with a small circle: the survey's origin.
void DrawOriginMarker(NewDisplay::NativeContext& context, const PreviewTheme& theme, double x, double y);
// The closed outline through `positions` in the order of `ring`, in the
// current colour, width and dash pattern; nothing when an index is outside
// `positions`.
void DrawRing(NewDisplay::NativeContext& context, const std::vector<PanePoint>& positions,
              const std::vector<std::int32_t>& ring);
void DrawRing(NewDisplay::NativeContext& context, const ViewTransform& transform,
              const std::vector<MeshPoint>& vertices, const std::vector<std::int32_t>& ring);
// The rectangle's outline through its four corners.
void StrokeRectangle(NewDisplay::NativeContext& context, double left, double top, double right, double bottom);

// Points are drawn only within 4 pixels around the pane.
bool InsidePane(const PanePoint& p, double width, double height);
// Every s-th of `count` items is drawn so that about `cap` are: 1 up to cap,
// else (count + cap − 1) ÷ cap.
std::size_t DrawStride(std::size_t count, std::size_t cap);

} // namespace TRN
