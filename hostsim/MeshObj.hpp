#pragma once
// The project's Meshes as a Wavefront OBJ surface, triangulated the way the host
// builds a Mesh's surface: the outline as the boundary, the level points inside
// it as vertices, the segments of its level lines as edges the surface follows,
// a constrained Delaunay triangulation of all of them, and only the triangles
// inside the outline kept.
#include "hostsim/ProjectModel.hpp"

#include <array>
#include <string>
#include <vector>

namespace HostSim {

struct MeshSurface {
    std::vector<std::array<double, 3>> vertices; // x, y, z in metres; the outline's first
    std::vector<std::array<int, 3>> triangles;   // counter-clockwise, indices into vertices
};

// The surface of one Mesh. A level point on an outline vertex or on another
// level point adds no vertex (the first height stays); where two level lines
// cross, the crossing is a vertex at the height of the lines there (each line's
// segment taken between its ends; the mean where the lines differ).
MeshSurface TriangulateMesh(const ProjectMesh& mesh);

// Every Mesh of the project as an object named by its guid ("o <guid>"), its
// vertices ("v x y z") and triangles ("f a b c", counted from 1 across the file).
std::string MeshesObj(const ProjectModel& project);

} // namespace HostSim
