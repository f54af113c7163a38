#include "terranel/ObjectCoordinates.hpp"

#include <cmath>

namespace TRN {
namespace {

struct Vec3 {
    double x, y, z;
};

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// `v` scaled to length 1; false when it has no length (or no finite one).
bool Normalise(Vec3& v)
{
    const double length = std::hypot(v.x, v.y, v.z);
    if (!(length > 0.0) || !std::isfinite(length))
        return false;
    v = {v.x / length, v.y / length, v.z / length};
    return true;
}

} // namespace

void ObjectToWorld(const DxfExtrusion& n, double& x, double& y, double& z)
{
    if (n.IsWorldZ())
        return;
    Vec3 az{n.x, n.y, n.z};
    if (!Normalise(az))
        return;
    // The object X axis: world Y (or, unless the extrusion is close to the world
    // Z axis, world Z) crossed with the extrusion; the object Y axis completes
    // the right-handed frame.
    constexpr double kNearZ = 1.0 / 64.0;
    Vec3 ax = (std::fabs(az.x) < kNearZ && std::fabs(az.y) < kNearZ) ? Cross({0.0, 1.0, 0.0}, az)
                                                                     : Cross({0.0, 0.0, 1.0}, az);
    Normalise(ax);
    Vec3 ay = Cross(az, ax);
    Normalise(ay);
    const double ox = x, oy = y, oz = z;
    x = ox * ax.x + oy * ay.x + oz * az.x;
    y = ox * ax.y + oy * ay.y + oz * az.y;
    z = ox * ax.z + oy * ay.z + oz * az.z;
}

} // namespace TRN
