#pragma once
// A survey point as Terranel handles it: metres in the project's plan, and the
// index of the DXF entity layer it came from.

namespace TRN {

struct MeshPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    int tag = -1; // index of the source layer among the file's entity layer names, or -1
};

} // namespace TRN
