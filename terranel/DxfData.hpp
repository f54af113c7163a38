#pragma once
// The in-memory form of a survey read from an ASCII DXF file: the kept entities
// (points, symbols, lines, polylines) with their layers and world coordinates, a
// flat copy of all their vertices, the entity layer names in order of first use,
// and the LAYER table with each layer's colour. Text is the file's own bytes.
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

namespace TRN {

// Entity kinds of DxfEntity::kind.
constexpr int kDxfPoint = 0;    // POINT
constexpr int kDxfLine = 1;     // LINE
constexpr int kDxfPolyline = 2; // LWPOLYLINE or POLYLINE
constexpr int kDxfSymbol = 3;   // INSERT (its insertion point)

// The layer of an entity whose record names none.
inline constexpr std::string_view kDxfDefaultLayer = "0";

// The colour of a layer the table does not give one for.
constexpr int kDxfDefaultColour = 7;

struct DxfVertex {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    std::string layer; // layer of the record the vertex came from
};

struct DxfEntity {
    int kind = kDxfPoint;
    std::string layer;
    // 1 vertex for points and symbols, 2 for lines, 2 or more for polylines (a
    // closed polyline ends with a copy of its first vertex). The reader places
    // them in its file's vertex store; a copy of an entity has its own.
    std::pmr::vector<DxfVertex> vertices;
    int layerIndex = -1; // index of `layer` in DxfData::layerNames; -1 when `layer` is empty
};

struct DxfLayer {
    std::string name;
    int colour = kDxfDefaultColour; // colour index 1..255
};

// One block for the vertices of a file's entities, one after another, in
// place of a block of their own for each entity: a large survey's entities are
// mostly points of one vertex each.
struct DxfVertexStore {
    explicit DxfVertexStore(std::size_t bytes);
    std::unique_ptr<std::byte[]> block;
    std::pmr::monotonic_buffer_resource resource;
};

struct DxfData {
    DxfData() = default;
    DxfData(const DxfData&) = default;
    DxfData(DxfData&&) = default;
    // The lists first, then the store, so that no entity keeps vertices in a
    // store this data has let go of.
    DxfData& operator=(const DxfData& other);
    DxfData& operator=(DxfData&& other) noexcept;
    ~DxfData() = default;

    // Where the reader put the entities' vertices (copies of the data keep
    // theirs elsewhere). First, so that it outlives the lists below.
    std::shared_ptr<DxfVertexStore> vertexStore;

    std::vector<DxfEntity> entities;     // kept entities in file order
    std::vector<DxfVertex> vertices;     // every vertex of every entity, entity by entity
    std::vector<std::string> layerNames; // distinct non-empty entity layers, in order of first use
    std::vector<DxfLayer> layers;        // LAYER table rows in file order, duplicates kept

    // Empties the lists and reads the file at `utf8Path`. False when the file
    // can't be read (the lists stay empty); true otherwise, whatever it holds.
    bool ReadDxf(const std::string& utf8Path);

    // Empties the lists and reads `bytes` as the content of a DXF file.
    void ReadDxfBytes(std::string_view bytes);

    void ClearDxf();

    // The colour of the first table row named `name`; 7 when there is none.
    int LayerColourOf(const std::string& name) const;

    // The Z band of the far-Z filter over every vertex of every entity: lo and hi
    // are minus and plus infinity when the file's Z values give no band. Z values
    // exactly 0 are left out when `ignoreZeroZ`.
    void ZOutlierBand(bool ignoreZeroZ, double& lo, double& hi) const;
};

} // namespace TRN
