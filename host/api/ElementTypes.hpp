#pragma once
// Element, attribute and story records of the host's add-on interface, as far
// as the add-on creates Mesh elements: the Mesh record with its polygon and
// level-line counts, the memo of coordinate blocks that goes with it, the layer
// attribute, and the story settings. Blocks of a memo or a story list are
// relocatable blocks of the host's memory manager (GSMemHandle).
#include "host/api/ApiTypes.hpp"

#include <cstdint>

// A relocatable block: the pointer to the block's own pointer.
using GSMemHandle = char**;

enum API_ElemTypeID : std::int32_t {
    API_ZombieElemID = 0,
    API_MeshID = 23,
};

enum API_AttrTypeID : std::int32_t {
    API_ZombieAttrID = 0,
    API_LayerID = 1,
};

// A plan position, metres.
struct API_Coord {
    double x = 0.0;
    double y = 0.0;
};

// A level point of a Mesh: x, y, z in metres and an identifier the host keeps
// (0 for new points).
struct API_MeshLevelCoord {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    std::int64_t vertexId = 0;
};

// The counts of a polygon's memo blocks: coordinates (closing one included),
// sub-polygons and arcs.
struct API_Polygon {
    std::int32_t nCoords = 0;
    std::int32_t nSubPolys = 0;
    std::int32_t nArcs = 0;
};

// The counts of a Mesh's level-line blocks.
struct API_MeshLevel {
    std::int32_t nCoords = 0;
    std::int32_t nSubLines = 0;
};

struct API_MeshType {
    std::int16_t floorInd = 0;      // home story index
    std::int32_t layer = 0;         // layer attribute index
    double level = 0.0;             // the level the vertex heights are measured from, relative to the home story
    std::uint8_t skirt = 0;         // how the sides are built: 2 = the surface's own edges, no skirt
    std::int16_t skirtLevel = 0;    // the skirt's depth setting; 0 with skirt 2
    std::int16_t linkedStory = 0;   // story the top is linked to, relative to the home story; 0 = none
    std::uint8_t linkedToStory = 0; // 1 when the top follows linkedStory
    API_Polygon poly;
    API_MeshLevel levelLines;
};

// The element record; the add-on uses only the Mesh.
struct API_Element {
    API_ElemHead header; // the element's type (API_MeshID); the guid the host gives a new element
    API_MeshType mesh;
};

// The blocks of an element's memo. Indices as the host expects: entry 0 of
// coords, pends and meshPolyZ is left zero, entries 1..n hold the polygon.
struct API_ElementMemo {
    API_Coord** coords = nullptr;                   // nCoords + 1 entries
    std::int32_t** pends = nullptr;                 // nSubPolys + 1 entries: end index of each sub-polygon
    double** meshPolyZ = nullptr;                   // nCoords + 1 entries: the vertex heights
    API_MeshLevelCoord** meshLevelCoords = nullptr; // levelLines.nCoords entries
    std::int32_t** meshLevelEnds = nullptr;         // levelLines.nSubLines entries: running point counts
};

struct API_Attribute {
    API_AttrTypeID typeID = API_ZombieAttrID;
    std::int32_t index = 0;
    GS::UniString name; // filled by the host
};

struct API_StoryType {
    std::int16_t index = 0;
    double level = 0.0; // metres above the project zero
};

// The story settings: the stories firstStory..lastStory in data (a block of
// API_StoryType the caller releases with BMKillHandle), and the current story.
struct API_StoryInfo {
    std::int16_t firstStory = 0;
    std::int16_t lastStory = 0;
    std::int16_t actStory = 0;
    API_StoryType** data = nullptr;
};
