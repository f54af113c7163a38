#pragma once
// What the Terranel dialog's two previews draw: the prepared survey, the points
// the Z filters dropped, the hull, the level lines, the preview triangulation
// with its trimmed outline, and the layers' names and colours. Built by the
// dialog's pipeline on every change of a choice; the previews only read it.
#include "terranel/MeshPoint.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace TRN {

struct PreviewModel {
    bool hasData = false;                           // a DXF file is loaded
    std::vector<MeshPoint> points;                  // level-line vertices in order, then the single points
    std::vector<MeshPoint> removedPoints;           // dropped by the Z filters
    std::vector<std::int32_t> hullRing;             // convex hull, indices into points
    std::vector<std::vector<MeshPoint>> levelLines; // the ridge layers' runs, each in drawing order
    std::vector<MeshPoint> meshVertices;            // the preview triangulation's vertices
    std::vector<std::int32_t> triangles;            // three indices into meshVertices per kept triangle
    std::vector<std::int32_t> outlineRing;          // outline of the kept triangles, indices into meshVertices
    bool trimmed = false;                           // trimming was applied
    double trimmedFraction = 0.0;                   // 1 − kept area ÷ area before trimming
    std::vector<std::int32_t> layerColourIndex;     // DXF colour index per layer, in layer order
    std::vector<std::string> layerNames;            // UTF-8, in layer order
    std::int32_t pointCount = 0;                    // distinct plan positions among points
    double northX = 0.0;                            // unit vector of north in the shown coordinates
    double northY = 1.0;
    double zLow = 0.0;    // lowest height of points as in the file
    double zHigh = 0.0;   // highest height of points as in the file
    double zOffset = 0.0; // added to a shown height to give the file's height
};

} // namespace TRN
