/*
 * Turns CGAL's answer into something the tests can compare with ==: a sorted list of vertex-index
 * triples. A vertex carries the index of its grid point in info(), so the triples use the
 * numbering of the given triangulation and not CGAL's handles. CgalDelaunay and CgalConstrained
 * build a CGAL triangulation from t.x and t.y, and both hand it to FiniteFaces to read the
 * triangles back. The info() values must be set before that last step.
 */
#pragma once
// CGAL's Delaunay and constrained Delaunay triangulations of a triangulation's
// own grid points, the reference the triangulation tests compare against.
// CGAL's containers trip the optimiser's null-dereference analysis.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "terranel/Triangulation.hpp"
#include "tests/terranel/TriangulationSupport.hpp"

namespace TrnTest {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

// Works for both CGAL triangulation types, since it needs no more than their finite faces and an
// info() on the vertices. Faces that touch CGAL's infinite vertex are skipped; they stand for the
// outside of the hull.
template <class Tr>
std::vector<Triple> FiniteFaces(const Tr& tr)
{
    std::vector<Triple> out;
    for (auto f = tr.finite_faces_begin(); f != tr.finite_faces_end(); ++f) {
        out.push_back(Normalised(f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()));
    }
    // CGAL promises no useful order of its faces, so without sorting two equal triangulations
    // could compare as different.
    std::sort(out.begin(), out.end());
    return out;
}

// CGAL's Delaunay triangulation of the triangulation's own grid points.
inline std::vector<Triple> CgalDelaunay(const TRN::Triangulation& t)
{
    using Vb = CGAL::Triangulation_vertex_base_with_info_2<std::int32_t, Kernel>;
    using Tds = CGAL::Triangulation_data_structure_2<Vb>;
    using Dt = CGAL::Delaunay_triangulation_2<Kernel, Tds>;
    // Point and index travel as a pair because CGAL reorders a range before inserting it;
    // numbering the vertices afterwards would mix them up.
    std::vector<std::pair<Kernel::Point_2, std::int32_t>> input;
    for (std::size_t i = 0; i < t.x.size(); ++i) {
        input.emplace_back(Kernel::Point_2(static_cast<double>(t.x[i]), static_cast<double>(t.y[i])),
                           static_cast<std::int32_t>(i));
    }
    Dt dt(input.begin(), input.end());
    return FiniteFaces(dt);
}

// CGAL's constrained Delaunay triangulation with the given vertex pairs as constraints.
inline std::vector<Triple> CgalConstrained(const TRN::Triangulation& t,
                                           const std::vector<std::pair<std::int32_t, std::int32_t>>& segments)
{
    using Vb = CGAL::Triangulation_vertex_base_with_info_2<std::int32_t, Kernel>;
    using Fb = CGAL::Constrained_triangulation_face_base_2<Kernel>;
    using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
    using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::Exact_predicates_tag>;
    Cdt cdt;
    std::vector<Cdt::Vertex_handle> handles;
    for (std::size_t i = 0; i < t.x.size(); ++i) {
        // Inserting one by one keeps handles[i] the vertex of point i, which the constraints below
        // rely on. For a position already present CGAL returns the existing vertex, and its info()
        // would then take the later index.
        auto v = cdt.insert(Kernel::Point_2(static_cast<double>(t.x[i]), static_cast<double>(t.y[i])));
        v->info() = static_cast<std::int32_t>(i);
        handles.push_back(v);
    }
    for (const auto& [a, b] : segments) {
        // The segments must not cross between their ends: with this intersection tag CGAL adds a
        // vertex at a crossing, and nothing here would give that vertex an index.
        cdt.insert_constraint(handles[Ix(a)], handles[Ix(b)]);
    }
    return FiniteFaces(cdt);
}

} // namespace TrnTest
