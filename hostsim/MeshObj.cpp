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

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <unordered_map>
#include <utility>

namespace HostSim {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<int, Kernel>; // index into the surface's vertices
using FaceInfo = CGAL::Triangulation_face_base_with_info_2<int, Kernel>;     // constraints crossed from outside
using FaceBase = CGAL::Constrained_triangulation_face_base_2<Kernel, FaceInfo>;
using Tds = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::Exact_predicates_tag>;

struct PositionHash {
    std::size_t operator()(const std::pair<double, double>& p) const
    {
        const std::size_t x = std::hash<double>()(p.first);
        return x ^ (std::hash<double>()(p.second) + 0x9e3779b97f4a7c15ull + (x << 6) + (x >> 2));
    }
};
using PositionIndex = std::unordered_map<std::pair<double, double>, int, PositionHash>;

// Adds (x, y, z) unless a vertex is there already; its index.
int AddVertex(PositionIndex& index, MeshSurface& surface, double x, double y, double z)
{
    // -0 and +0 are one position.
    const auto [at, added] = index.try_emplace({x + 0.0, y + 0.0}, static_cast<int>(surface.vertices.size()));
    if (added)
        surface.vertices.push_back({x, y, z});
    return at->second;
}

// Marks every face with the number of constraints crossed on the way from the
// outside: 0 outside the outline, 1 or more inside it.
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
    PositionIndex index;
    index.reserve(mesh.coords.size() + mesh.levelPoints.size());
    // The memo's outline ends with a copy of its first entry.
    const std::size_t n = mesh.coords.size() > 1 ? mesh.coords.size() - 1 : 0;
    std::vector<int> outline;
    for (std::size_t i = 0; i < n; ++i) {
        const double z = i < mesh.z.size() ? mesh.z[i] : 0.0;
        outline.push_back(AddVertex(index, surface, mesh.coords[i].x, mesh.coords[i].y, z));
    }
    std::vector<std::pair<std::size_t, std::size_t>> segments;
    for (std::size_t i = 0; i < outline.size() && outline.size() >= 3; ++i)
        segments.emplace_back(outline[i], outline[(i + 1) % outline.size()]);
    // The level lines are constraints too: the surface follows each of their
    // segments, as the host's does.
    std::size_t start = 0;
    for (std::size_t line = 0; line < mesh.levelEnds.size(); ++line) {
        const auto end = std::min(static_cast<std::size_t>(std::max(mesh.levelEnds[line], 0)), mesh.levelPoints.size());
        int previous = -1;
        for (std::size_t k = start; k < end; ++k) {
            const API_MeshLevelCoord& p = mesh.levelPoints[k];
            const int v = AddVertex(index, surface, p.x, p.y, p.z);
            if (previous >= 0 && previous != v)
                segments.emplace_back(previous, v);
            previous = v;
        }
        start = std::max(start, end);
    }
    for (std::size_t k = start; k < mesh.levelPoints.size(); ++k) {
        const API_MeshLevelCoord& p = mesh.levelPoints[k];
        AddVertex(index, surface, p.x, p.y, p.z);
    }
    for (std::pair<std::size_t, std::size_t>& segment : segments)
        if (segment.first > segment.second)
            std::swap(segment.first, segment.second);
    std::sort(segments.begin(), segments.end());
    segments.erase(std::unique(segments.begin(), segments.end()), segments.end());

    // All at once: the points are sorted along a space-filling curve first.
    std::vector<Cdt::Point> points;
    points.reserve(surface.vertices.size());
    for (const std::array<double, 3>& v : surface.vertices)
        points.emplace_back(v[0], v[1]);
    Cdt cdt;
    cdt.insert_constraints(points.begin(), points.end(), segments.begin(), segments.end());
    if (cdt.dimension() < 2)
        return surface;
    // Each vertex finds its index by its position; where two constraints
    // cross, the new vertex takes the mean height of its neighbours.
    std::vector<Cdt::Vertex_handle> crossings;
    for (Cdt::Vertex_handle v : cdt.finite_vertex_handles()) {
        const auto found = index.find({v->point().x() + 0.0, v->point().y() + 0.0});
        v->info() = found == index.end() ? -1 : found->second;
        if (found == index.end())
            crossings.push_back(v);
    }
    for (Cdt::Vertex_handle v : crossings) {
        double sum = 0.0;
        int count = 0;
        Cdt::Vertex_circulator around = cdt.incident_vertices(v);
        const Cdt::Vertex_circulator first = around;
        do {
            if (!cdt.is_infinite(around) && around->info() >= 0) {
                sum += surface.vertices[static_cast<std::size_t>(around->info())][2];
                ++count;
            }
        } while (++around != first);
        v->info() = static_cast<int>(surface.vertices.size());
        surface.vertices.push_back({v->point().x(), v->point().y(), count > 0 ? sum / count : 0.0});
    }

    // Inside the outline: every face that can't be reached from the outside
    // without crossing a constraint (the level lines lie inside).
    MarkNesting(cdt);
    for (Cdt::Face_handle f : cdt.finite_face_handles()) {
        if (f->info() < 1)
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
