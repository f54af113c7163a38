#include "terranel/PointFilters.hpp"

#include "platform/Memory.hpp"
#include "terranel/DxfData.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace TRN {

bool PassesZFilters(double z, const MeshOptions& options)
{
    if (options.ignoreZeroZ && z == 0.0)
        return false;
    if (options.ignoreFarZ)
        return options.zMin <= z && z <= options.zMax;
    return true;
}

// The band reaches five interquartile ranges below the first quartile and above
// the third; files with fewer than four Z values, or no spread between the
// quartiles, give no band.
void DxfData::ZOutlierBand(bool ignoreZeroZ, double& lo, double& hi) const
{
    lo = -std::numeric_limits<double>::infinity();
    hi = std::numeric_limits<double>::infinity();
    std::vector<double> z;
    Platform::ReserveLarge(z, vertices.size()); // every entity's vertices, as a rule
    for (const DxfEntity& e : entities)
        for (const DxfVertex& v : e.vertices)
            if (!(ignoreZeroZ && v.z == 0.0))
                z.push_back(v.z);
    if (z.size() < 4)
        return;
    // The two quartiles, each the value a full sort would put at its place.
    const auto first = z.begin() + static_cast<std::ptrdiff_t>(z.size() / 4);
    const auto third = z.begin() + static_cast<std::ptrdiff_t>(3 * z.size() / 4);
    std::nth_element(z.begin(), third, z.end());
    std::nth_element(z.begin(), first, third);
    const double q1 = *first;
    const double q3 = *third;
    const double spread = q3 - q1;
    if (spread > 0.0) {
        lo = q1 - 5.0 * spread;
        hi = q3 + 5.0 * spread;
    }
}

} // namespace TRN
