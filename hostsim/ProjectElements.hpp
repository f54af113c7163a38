#pragma once
// Elements, layers and stories of the stand-in host's project, and the host's
// entries that read and create them. A created Mesh is kept whole: its record
// and every entry of its memo, so that the project dump and the OBJ writer show
// exactly what the add-on handed over.
#include "host/api/ElementTypes.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace HostSim {

struct ProjectLayer {
    std::int32_t index = 0;
    std::string name;
    bool locked = false; // its elements can't be changed
};

struct ProjectStory {
    std::int16_t index = 0;
    double level = 0.0; // metres above the project zero
    std::string name;
};

struct ProjectMesh {
    std::string guid;
    API_MeshType record;                         // as created
    std::string layerName;                       // of record.layer when it was created
    std::vector<API_Coord> coords;               // memo entries 1..nCoords (the closing copy included)
    std::vector<double> z;                       // the vertex heights of the same entries
    std::vector<API_MeshLevelCoord> levelPoints; // every level point, line after line
    std::vector<std::int32_t> levelEnds;         // running point count at the end of each level line

    // The level lines, each its points.
    std::vector<std::vector<API_MeshLevelCoord>> LevelLines() const;
};

// The host's entries. "GetElementDefaults(Mesh)" answers the project's Mesh
// tool settings; "CreateElement(Mesh <coords>, <level points>, <level lines>)"
// checks the record and the memo (APIERR_BADPOLY for a polygon that is not
// closed, repeats a vertex, has no area or crosses itself) and is accepted only
// inside an undoable command; "DisposeElemMemoHdls(<blocks>)";
// "GetAttribute(Layer, <index>)"; "GetStorySettings()" hands out the story block
// (none when the project has no stories): every index from the lowest to the
// highest, in order.
GSErrCode GetElementDefaults(API_Element* element, API_ElementMemo* memo);
GSErrCode CreateElement(API_Element* element, API_ElementMemo* memo);
GSErrCode DisposeElemMemoHdls(API_ElementMemo* memo);
GSErrCode GetAttribute(API_Attribute* attribute);
GSErrCode GetStorySettings(API_StoryInfo* info);

} // namespace HostSim
