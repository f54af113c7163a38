/*
 * Maps between a plane and a pane: FitTransform makes the transform, ToPane applies it and
 * FromPane inverts it, with the y axis flipped both ways.
 */
#include "terranel/ViewTransform.hpp"

#include <algorithm>
#include <cmath>

namespace TRN {

PanePoint ToPane(const ViewTransform& t, double x, double y)
{
    return {static_cast<float>((x - t.centreX) * t.scale + t.paneX),
            static_cast<float>(t.paneY - (y - t.centreY) * t.scale)};
}

std::optional<PlanePosition> FromPane(const ViewTransform& t, double px, double py)
{
    if (!(t.scale > 0.0) || !std::isfinite(t.scale))
        return std::nullopt;
    return PlanePosition{(px - t.paneX) / t.scale + t.centreX, t.centreY - (py - t.paneY) / t.scale};
}

ViewTransform FitTransform(double minX, double maxX, double minY, double maxY, double left, double top, double right,
                           double bottom)
{
    ViewTransform t;
    t.centreX = (minX + maxX) / 2;
    t.centreY = (minY + maxY) / 2;
    t.paneX = (left + right) / 2;
    t.paneY = (top + bottom) / 2;
    // The tighter direction sets the scale: a box 10 wide and 2 high in 100 by 100 pixels gets
    // min(50, 10), so 10 pixels per unit.
    t.scale = std::min((bottom - top) / std::max(1e-6, maxY - minY), (right - left) / std::max(1e-6, maxX - minX));
    return t;
}

} // namespace TRN
