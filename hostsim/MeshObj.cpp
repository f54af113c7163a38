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
#include <cmath>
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

// The vertices joined to `v` by a constrained edge.
std::vector<Cdt::Vertex_handle> ConstrainedNeighbours(const Cdt& cdt, Cdt::Vertex_handle v)
{
    std::vector<Cdt::Vertex_handle> out;
    Cdt::Edge_circulator edge = cdt.incident_edges(v);
    const Cdt::Edge_circulator first = edge;
    if (edge == nullptr)
        return out;
    do {
        if (!cdt.is_infinite(*edge) && cdt.is_constrained(*edge)) {
            const Cdt::Face_handle f = edge->first;
            const Cdt::Vertex_handle a = f->vertex(Cdt::cw(edge->second));
            out.push_back(a == v ? f->vertex(Cdt::ccw(edge->second)) : a);
        }
    } while (++edge != first);
    return out;
}

double Cross(const Cdt::Point& o, const Cdt::Point& a, const Cdt::Point& b)
{
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

double Dot(const Cdt::Point& o, const Cdt::Point& a, const Cdt::Point& b)
{
    return (a.x() - o.x()) * (b.x() - o.x()) + (a.y() - o.y()) * (b.y() - o.y());
}

double Distance(const Cdt::Point& a, const Cdt::Point& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Whether a -> o -> b runs straight on through o.
bool StraightThrough(const Cdt::Point& a, const Cdt::Point& o, const Cdt::Point& b)
{
    const double scale = Distance(a, o) * Distance(o, b);
    return scale > 0.0 && Dot(o, a, b) < 0.0 && std::fabs(Cross(o, a, b)) <= 1e-9 * scale;
}

// From `from` through `to` along the constraint on to the first vertex that
// is one of the surface's own (not a crossing); null when the line can't be
// followed.
Cdt::Vertex_handle FollowConstraint(const Cdt& cdt, Cdt::Vertex_handle from, Cdt::Vertex_handle to)
{
    for (std::size_t steps = 0; steps <= cdt.number_of_vertices() && to->info() < 0; ++steps) {
        Cdt::Vertex_handle next = nullptr;
        for (const Cdt::Vertex_handle u : ConstrainedNeighbours(cdt, to))
            if (u != from && StraightThrough(from->point(), to->point(), u->point()))
                next = u;
        if (next == nullptr)
            return nullptr;
        from = to;
        to = next;
    }
    return to->info() >= 0 ? to : nullptr;
}

// The height of a crossing of level lines: along each line through it, the
// height of the line's segment there (from its two ends, by distance); the
// mean of those when the lines differ. Without any line to follow, the mean
// height of its neighbours.
double CrossingHeight(const Cdt& cdt, const MeshSurface& surface, Cdt::Vertex_handle v)
{
    const std::vector<Cdt::Vertex_handle> around = ConstrainedNeighbours(cdt, v);
    auto z = [&](Cdt::Vertex_handle w) { return surface.vertices[static_cast<std::size_t>(w->info())][2]; };
    double sum = 0.0;
    int lines = 0;
    for (std::size_t i = 0; i < around.size(); ++i)
        for (std::size_t j = i + 1; j < around.size(); ++j) {
            if (!StraightThrough(around[i]->point(), v->point(), around[j]->point()))
                continue;
            const Cdt::Vertex_handle a = FollowConstraint(cdt, v, around[i]);
            const Cdt::Vertex_handle b = FollowConstraint(cdt, v, around[j]);
            if (a == nullptr || b == nullptr)
                continue;
            const double toA = Distance(v->point(), a->point());
            const double toB = Distance(v->point(), b->point());
            if (toA + toB <= 0.0)
                continue;
            sum += z(a) + (z(b) - z(a)) * toA / (toA + toB);
            ++lines;
        }
    if (lines > 0)
        return sum / lines;
    int count = 0;
    Cdt::Vertex_circulator w = cdt.incident_vertices(v);
    const Cdt::Vertex_circulator first = w;
    do {
        if (!cdt.is_infinite(w) && w->info() >= 0) {
            sum += z(w);
            ++count;
        }
    } while (++w != first);
    return count > 0 ? sum / count : 0.0;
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
    // cross, the new vertex takes its height from the lines that cross there.
    std::vector<Cdt::Vertex_handle> crossings;
    for (Cdt::Vertex_handle v : cdt.finite_vertex_handles()) {
        const auto found = index.find({v->point().x() + 0.0, v->point().y() + 0.0});
        v->info() = found == index.end() ? -1 : found->second;
        if (found == index.end())
            crossings.push_back(v);
    }
    std::vector<double> heights;
    heights.reserve(crossings.size());
    for (Cdt::Vertex_handle v : crossings)
        heights.push_back(CrossingHeight(cdt, surface, v));
    for (std::size_t k = 0; k < crossings.size(); ++k) {
        const Cdt::Vertex_handle v = crossings[k];
        v->info() = static_cast<int>(surface.vertices.size());
        surface.vertices.push_back({v->point().x(), v->point().y(), heights[k]});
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
