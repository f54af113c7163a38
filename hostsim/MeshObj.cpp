#include "hostsim/MeshObj.hpp"

// CGAL's containers trip the optimiser's null-dereference analysis.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Constrained_triangulation_face_base_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_data_structure_2.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#pragma GCC diagnostic pop

#include <cstddef>
#include <deque>

namespace HostSim {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<int, Kernel>; // index into the surface's vertices
using FaceInfo = CGAL::Triangulation_face_base_with_info_2<int, Kernel>;     // constraints crossed from outside
using FaceBase = CGAL::Constrained_triangulation_face_base_2<Kernel, FaceInfo>;
using Tds = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::Exact_predicates_tag>;

// Adds (x, y, z) unless a vertex is there already; its handle.
Cdt::Vertex_handle AddVertex(Cdt& cdt, MeshSurface& surface, double x, double y, double z)
{
    const std::size_t before = cdt.number_of_vertices();
    const Cdt::Vertex_handle v = cdt.insert(Cdt::Point(x, y));
    if (cdt.number_of_vertices() > before) {
        v->info() = static_cast<int>(surface.vertices.size());
        surface.vertices.push_back({x, y, z});
    }
    return v;
}

// Marks every face with the number of constraints crossed on the way from the
// outside: faces with an odd count lie inside the outline.
void MarkNesting(Cdt& cdt)
{
    for (Cdt::Face_handle f : cdt.all_face_handles())
        f->info() = -1;
    std::deque<Cdt::Face_handle> queue;
    cdt.infinite_face()->info() = 0;
    queue.push_back(cdt.infinite_face());
    // Breadth first within one level; faces across a constraint start the next.
    std::deque<Cdt::Face_handle> next;
    int level = 0;
    while (!queue.empty()) {
        while (!queue.empty()) {
            const Cdt::Face_handle f = queue.front();
            queue.pop_front();
            for (int i = 0; i < 3; ++i) {
                const Cdt::Face_handle g = f->neighbor(i);
                if (g->info() != -1)
                    continue;
                if (cdt.is_constrained(Cdt::Edge(f, i))) {
                    next.push_back(g);
                } else {
                    g->info() = level;
                    queue.push_back(g);
                }
            }
        }
        ++level;
        for (const Cdt::Face_handle g : next)
            if (g->info() == -1) {
                g->info() = level;
                queue.push_back(g);
            }
        next.clear();
    }
}

} // namespace

MeshSurface TriangulateMesh(const ProjectMesh& mesh)
{
    MeshSurface surface;
    Cdt cdt;
    // The memo's outline ends with a copy of its first entry.
    const std::size_t n = mesh.coords.size() > 1 ? mesh.coords.size() - 1 : 0;
    std::vector<Cdt::Vertex_handle> outline;
    for (std::size_t i = 0; i < n; ++i) {
        const double z = i < mesh.z.size() ? mesh.z[i] : 0.0;
        outline.push_back(AddVertex(cdt, surface, mesh.coords[i].x, mesh.coords[i].y, z));
    }
    for (std::size_t i = 0; i < outline.size() && outline.size() >= 3; ++i)
        cdt.insert_constraint(outline[i], outline[(i + 1) % outline.size()]);
    for (const API_MeshLevelCoord& p : mesh.levelPoints)
        AddVertex(cdt, surface, p.x, p.y, p.z);
    if (cdt.dimension() < 2)
        return surface;

    MarkNesting(cdt);
    for (Cdt::Face_handle f : cdt.finite_face_handles()) {
        if (f->info() % 2 != 1)
            continue;
        surface.triangles.push_back({f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()});
    }
    return surface;
}

std::string MeshesObj(const ProjectModel& project)
{
    std::string out = "# the project's Meshes: " + std::to_string(project.meshes.size()) + "\n";
    std::size_t base = 1;
    for (const ProjectMesh& mesh : project.meshes) {
        const MeshSurface surface = TriangulateMesh(mesh);
        out += "o " + mesh.guid + "\n";
        for (const std::array<double, 3>& v : surface.vertices)
            out += "v " + JsonNumber(v[0]) + " " + JsonNumber(v[1]) + " " + JsonNumber(v[2]) + "\n";
        for (const std::array<int, 3>& t : surface.triangles) {
            out += "f";
            for (const int i : t)
                out += " " + std::to_string(base + static_cast<std::size_t>(i));
            out += "\n";
        }
        base += surface.vertices.size();
    }
    return out;
}

} // namespace HostSim
