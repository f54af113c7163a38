#include "terranel/PointFilters.hpp"

#include "terranel/DxfData.hpp"

#include <algorithm>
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
    for (const DxfEntity& e : entities)
        for (const DxfVertex& v : e.vertices)
            if (!(ignoreZeroZ && v.z == 0.0))
                z.push_back(v.z);
    if (z.size() < 4)
        return;
    std::sort(z.begin(), z.end());
    const double q1 = z[z.size() / 4];
    const double q3 = z[3 * z.size() / 4];
    const double spread = q3 - q1;
    if (spread > 0.0) {
        lo = q1 - 5.0 * spread;
        hi = q3 + 5.0 * spread;
    }
}

} // namespace TRN
