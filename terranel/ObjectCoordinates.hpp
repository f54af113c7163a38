#pragma once
// Object coordinate systems of DXF entities: the plane of a planar entity is given
// by its extrusion direction (groups 210, 220, 230), and its coordinates are taken
// to world coordinates by the arbitrary-axis rule.
namespace TRN {

struct DxfExtrusion {
    double x = 0.0;
    double y = 0.0;
    double z = 1.0;

    // True for the world Z axis as written (0, 0, 1): object and world
    // coordinates are then the same.
    bool IsWorldZ() const { return x == 0.0 && y == 0.0 && z == 1.0; }
};

// Takes the object coordinates (x, y, z) of an entity with extrusion `n` to world
// coordinates, in place. A zero-length extrusion counts as the world Z axis.
void ObjectToWorld(const DxfExtrusion& n, double& x, double& y, double& z);

} // namespace TRN
