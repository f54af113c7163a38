// The stand-in host's OBJ surface of a Mesh built from a survey file, read back
// by a reader of its own (obj_summary.py): one triangle per the count a
// polygon with level points inside must have, no stray vertex, the triangles
// covering exactly the area inside the outline, and every ridge segment an edge.
#include "hostsim/MeshObj.hpp"
#include "host/api/AddOnApi.hpp"
#include "hostsim/FunctionTable.hpp"
#include "hostsim/Host.hpp"
#include "terranel/DxfData.hpp"
#include "terranel/MeshBuilder.hpp"
#include "tests/support/ExternalTools.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace {

// The -1 defaults can't occur in a real summary, so a value missing from the reader's output fails
// the test instead of passing as zero.
struct ObjSummary {
    int objects = -1;
    int triangles = -1;
    int bad = -1;
    double area = -1.0;
    std::vector<std::array<double, 3>> vertices;
};

// Reads word by word and skips words it doesn't know, so line breaks and extra output don't
// matter.
ObjSummary ReadSummary(const std::string& text)
{
    ObjSummary s;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        if (word == "objects")
            in >> s.objects;
        else if (word == "triangles")
            in >> s.triangles;
        else if (word == "bad")
            in >> s.bad;
        else if (word == "area")
            in >> s.area;
        else if (word == "v") {
            // Read as text and converted by strtod, because the test looks the vertices up by
            // exact equality.
            std::array<std::string, 3> c;
            in >> c[0] >> c[1] >> c[2];
            s.vertices.push_back({std::strtod(c[0].c_str(), nullptr), std::strtod(c[1].c_str(), nullptr),
                                  std::strtod(c[2].c_str(), nullptr)});
        }
    }
    return s;
}

TEST(MeshObj, SurveyMeshReadsBackAsItsTriangulatedSurface)
{
    TALVERO_REQUIRE_PROGRAM("python3");
    HostSim::ResetHost();
    // There is no fixture here, so the table is set and cleared by hand. The built project is read
    // from the host object afterwards, which needs no table.
    HostApi::SetHostTable(&HostSim::FunctionTable());
    TRN::DxfData dxf;
    ASSERT_TRUE(dxf.ReadDxf(std::string(TALVERO_TEST_DATA) + "/ezdxf_mesh_survey.dxf"));
    TRN::MeshOptions options;
    options.ridgeLayers = {"Ridge"};
    const TRN::MeshResult r = TRN::BuildMesh(dxf.entities, options);
    HostApi::SetHostTable(nullptr);
    ASSERT_EQ(r.error, 0) << r.message;
    EXPECT_EQ(r.ridgeLines, 1);
    ASSERT_EQ(HostSim::TheHost().project.meshes.size(), 1u);
    const HostSim::ProjectMesh& mesh = HostSim::TheHost().project.meshes[0];

    // What the surface must be made of: the outline's corners and the distinct
    // level points inside.
    std::set<std::array<double, 3>> expected;
    std::set<std::pair<double, double>> outlineXY;
    double outlineArea = 0.0;
    // The number of corners without the closing copy. That copy still serves as coords[i + 1] for
    // the last corner, so the area sum needs no wrap-around.
    const std::size_t b = mesh.coords.size() - 1;
    for (std::size_t i = 0; i < b; ++i) {
        expected.insert({mesh.coords[i].x, mesh.coords[i].y, mesh.z[i]});
        outlineXY.emplace(mesh.coords[i].x, mesh.coords[i].y);
        // Gives twice the signed area, negative for a clockwise outline; hence fabs and the
        // division by two below.
        outlineArea += mesh.coords[i].x * mesh.coords[i + 1].y - mesh.coords[i + 1].x * mesh.coords[i].y;
    }
    std::set<std::pair<double, double>> interior;
    // Ridge vertices on outline corners are already expected, and of several points at one
    // position only the first counts, with its height.
    for (const API_MeshLevelCoord& p : mesh.levelPoints)
        if (outlineXY.count({p.x, p.y}) == 0 && interior.emplace(p.x, p.y).second)
            expected.insert({p.x, p.y, p.z});
    // Keeps the checks below from passing on a nearly empty mesh.
    ASSERT_GE(interior.size(), 30u);

    TestSupport::TempDir dir;
    const std::string obj = HostSim::MeshesObj(HostSim::TheHost().project);
    {
        // The inner scope closes the file, so its content is written out before the reader starts.
        std::ofstream out(dir.File("project.obj"), std::ios::binary);
        out << obj;
    }
    const TestSupport::CommandResult run = TestSupport::RunCommand("python3 '" + std::string(TALVERO_TEST_DATA) +
                                                                   "/obj_summary.py' " + dir.File("project.obj"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const ObjSummary s = ReadSummary(run.output);

    EXPECT_EQ(s.objects, 1);
    // A polygon with b corners and n points inside splits into b + 2n - 2 triangles. A square with
    // its centre gives 4 + 2 - 2 = 4.
    EXPECT_EQ(s.triangles, static_cast<int>(b + 2 * interior.size() - 2));
    EXPECT_EQ(s.bad, 0);
    // With the right number of triangles, an equal area rules out gaps and overlaps that the count
    // alone would miss.
    EXPECT_NEAR(s.area, std::fabs(outlineArea) / 2.0, 1e-6);
    EXPECT_EQ(s.vertices.size(), expected.size());
    for (const std::array<double, 3>& v : s.vertices)
        EXPECT_EQ(expected.count(v), 1u) << v[0] << " " << v[1] << " " << v[2];

    // The surface follows the ridge line: each of its segments is an edge of
    // the OBJ's triangles.
    std::vector<std::pair<double, double>> positions;
    // The smaller endpoint comes first in each pair, so an edge has one key whichever way a
    // triangle runs along it.
    std::set<std::pair<std::pair<double, double>, std::pair<double, double>>> edges;
    std::istringstream in(obj);
    std::string word;
    while (in >> word) {
        if (word == "v") {
            double x = 0, y = 0, z = 0;
            in >> x >> y >> z;
            positions.emplace_back(x, y);
        } else if (word == "f") {
            std::size_t f[3] = {0, 0, 0};
            in >> f[0] >> f[1] >> f[2];
            for (int k = 0; k < 3; ++k) {
                // OBJ indices start at 1. An index of 0 would wrap to a huge value, and at()
                // throws instead of reading outside the vector.
                const auto a = positions.at(f[k] - 1);
                const auto c = positions.at(f[(k + 1) % 3] - 1);
                edges.insert({std::min(a, c), std::max(a, c)});
            }
        }
    }
    int ridgeSegments = 0;
    // Single points are lines of length one and add no segment, so only ridge lines are checked
    // here.
    for (const auto& line : mesh.LevelLines())
        for (std::size_t k = 1; k < line.size(); ++k) {
            const std::pair<double, double> a{line[k - 1].x, line[k - 1].y};
            const std::pair<double, double> c{line[k].x, line[k].y};
            ++ridgeSegments;
            EXPECT_EQ(edges.count({std::min(a, c), std::max(a, c)}), 1u)
                << "(" << a.first << ", " << a.second << ") to (" << c.first << ", " << c.second << ")";
        }
    // Without a minimum, a mesh that lost its ridge would pass the loop unchecked.
    EXPECT_GE(ridgeSegments, 3);
}

} // namespace
