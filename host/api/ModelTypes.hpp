#pragma once
// Records of the host's add-on interface for the elements of the current view
// and the view's state: element headers with their full type, draw order,
// bounds and polygon memos, the selection, the window, the floor-plan cut
// plane, structure display, renovation filters, layers and layer
// combinations, length conversion, point input and the MEP reads.
#include "host/api/ApiTypes.hpp"
#include "host/api/ElementTypes.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// An element's type: the type id, its variation and, for MEP elements, the
// class of the element.
struct API_ElemType {
    std::int32_t typeID = 0;
    std::int32_t variationID = 0;
    GS::Guid classID;
    friend bool operator==(const API_ElemType&, const API_ElemType&) = default;
};

inline constexpr std::int32_t API_MepElemTypeID = 150;

// The header of an element: its guid and type, layer, home story and the
// draw-index byte (1 to 14; 0 when the element has none).
struct API_ElementHeader {
    GS::Guid guid;
    API_ElemType type;
    std::int32_t layer = 0;
    std::int16_t floorInd = 0;
    std::int8_t drawIndex = 0;
};

// The full element record, as far as the add-on reads and changes it.
struct API_ElementRecord {
    API_ElementHeader header;
};

// Bits of an element change mask: which fields of the record are handed back.
inline constexpr std::uint64_t APIElemMask_HeaderLayer = 0x1;

// Filter bits of the draw-order walk and of the element filter test.
inline constexpr std::uint32_t APIFilt_DrawOrderWalk = 0x3406;
inline constexpr std::uint32_t APIFilt_InMyWorkspace = 0x20;

// Element tool commands.
inline constexpr std::int32_t APITool_BringToFront = FourCharCode("OFR0");
inline constexpr std::int32_t APITool_BringForward = FourCharCode("OFR1");
inline constexpr std::int32_t APITool_SendBackward = FourCharCode("OBA1");
inline constexpr std::int32_t APITool_SendToBack = FourCharCode("OBA0");
inline constexpr std::int32_t APITool_ResetOrder = FourCharCode("ORST");

struct API_Box3D {
    double xMin = 0.0;
    double yMin = 0.0;
    double zMin = 0.0;
    double xMax = 0.0;
    double yMax = 0.0;
    double zMax = 0.0;
};

struct API_Coord3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// An arc edge of a polygon: from coordinate begIndex to endIndex, turning by
// arcAngle (radians, positive counter-clockwise).
struct API_PolyArc {
    std::int32_t begIndex = 0;
    std::int32_t endIndex = 0;
    double arcAngle = 0.0;
};

// The polygon part of an element's memo. Entry 0 of coords and pends is not a
// point: coords 1..n, pends[0] = 0 and pends[k] the last coordinate of
// contour k.
struct API_ElementPolygon {
    std::vector<API_Coord> coords;
    std::vector<std::int32_t> pends;
    std::vector<API_PolyArc> arcs;
};
inline constexpr std::uint64_t APIMemoMask_Polygon = 0x1;

// The selection: typeID 0 when nothing is selected, 1 for elements.
struct API_SelectionInfo {
    std::int32_t typeID = 0;
    std::int32_t sel_nElem = 0;
};

enum API_WindowTypeID : std::int32_t {
    APIWind_FloorPlanID = 1,
    APIWind_SectionID = 2,
    APIWind_DetailID = 3,
    APIWind_3DModelID = 4,
    APIWind_ElevationID = 5,
};

struct API_WindowInfo {
    std::int32_t typeID = 0;
    GS::Guid databaseUnId;
};

// Preferences of kind 9: the floor-plan cut plane; the height comes first.
inline constexpr std::int32_t APIPrefs_FloorPlanCutPlaneDefID = 9;
struct API_FloorPlanCutPlaneDef {
    double currCutLevel = 1.1; // metres above the current story
    double topCutLevel = 3.0;  // metres above topCutBaseStoryRelativeIndex
    std::int16_t topCutBaseStoryRelativeIndex = 1;
    double bottomCutLevel = 0.0;
    std::int16_t bottomCutBaseStoryRelativeIndex = 0;
    double fixLevel1 = 0.0;
    double fixLevel2 = 2.0;
};

// Partial structure display: 0 entire model, 1 core only, 2 without
// finishes, 3 core of load-bearing elements only.
struct API_StructureDisplay {
    std::int32_t structureDisplay = 0;
};

// Attribute types of the attribute lists.
inline constexpr std::int32_t API_LayerCombID = 6;

// One attribute of a list: its index and name (the Unicode name when it has
// one, and the 8-bit name).
struct API_AttributeEntry {
    std::int32_t index = 0;
    GS::UniString uniName;
    std::string name;
};

// A length in the user's working units ('GCUV'): the value, a flag word the
// caller passes as 0, then the two texts the host fills.
struct API_LengthConversion {
    double value = 0.0;
    std::int32_t flags = 0;
    std::array<char16_t, 64> valueText{};
    std::array<char16_t, 32> unitText{};
};

// MEP reads: an element's anchor point; a routing element's polyline, segment
// ids and offset from its home story; a segment's cross-section width.
struct API_MepElementData {
    API_Coord3D anchor;
};
struct API_MepRoutingData {
    std::vector<API_Coord3D> polyline;
    std::vector<GS::Guid> segmentIds;
    double offsetFromHomeStory = 0.0;
};
struct API_MepSegmentData {
    double crossSectionWidth = 0.0;
};

// The class tests of an MEP element type, by its class guid.
enum class API_MepClassTest : std::int32_t {
    RoutingElement = 0,
    Fitting = 1,
    Branch = 2,
    Terminal = 3,
    Accessory = 4,
    Equipment = 5,
    FlexibleSegment = 6,
    TakeOff = 7,
    Ventilation = 8,
    Piping = 9,
    CableCarrier = 10,
};
