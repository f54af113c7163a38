/*
 * Takes the host's font for the codes and resizes it only when `points` is positive and differs by
 * more than 1e-8.
 */
#include "terranel/UiFont.hpp"

#include "host/dg/Drawing.hpp"

#include <cmath>

namespace TRN {

TE::Font UiFont(std::int32_t sizeCode, std::int32_t styleCode, double points)
{
    TE::Font font = DG::GetFont(sizeCode, styleCode);
    if (points > 0.0 && std::fabs(font.GetSize() - points) > 1e-8)
        font.SetSize(points);
    return font;
}

} // namespace TRN
