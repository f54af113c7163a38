// The DXF reader on any bytes. Checks what every reading holds: each entity has
// the vertices of its kind, its layer index names its layer, the flat vertex
// list is the entities' vertices in order, every coordinate is finite, and the
// table colours lie in 1..255. The Z band over the reading is then worked out
// as well (it sorts the file's Z values).
#include "terranel/DxfData.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool Finite(const TRN::DxfVertex& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TRN::DxfData dxf;
    dxf.ReadDxfBytes(std::string_view(reinterpret_cast<const char*>(data), size));

    std::size_t flat = 0;
    for (const TRN::DxfEntity& e : dxf.entities) {
        const std::size_t n = e.vertices.size();
        Check(e.kind >= TRN::kDxfPoint && e.kind <= TRN::kDxfSymbol);
        Check(e.kind == TRN::kDxfPolyline ? n >= 2 : n == (e.kind == TRN::kDxfLine ? 2u : 1u));
        if (e.layer.empty()) {
            Check(e.layerIndex == -1);
        } else {
            Check(e.layerIndex >= 0 && static_cast<std::size_t>(e.layerIndex) < dxf.layerNames.size());
            Check(dxf.layerNames[static_cast<std::size_t>(e.layerIndex)] == e.layer);
        }
        for (const TRN::DxfVertex& v : e.vertices) {
            Check(Finite(v));
            Check(flat < dxf.vertices.size());
            const TRN::DxfVertex& copy = dxf.vertices[flat++];
            Check(copy.x == v.x && copy.y == v.y && copy.z == v.z && copy.layer == v.layer);
        }
    }
    Check(flat == dxf.vertices.size());
    for (const TRN::DxfLayer& layer : dxf.layers)
        Check(!layer.name.empty() && layer.colour >= 1 && layer.colour <= 255);

    double lo = 0.0, hi = 0.0;
    dxf.ZOutlierBand(size % 2 == 0, lo, hi);
    Check(!(lo > hi));
    return 0;
}
