#pragma once
// The elements of the stand-in host's project as a plan shows them, and the
// views' state: every element with its guid, type, layer, home story,
// draw-index byte, bounds, polygon with arcs and, for MEP elements, the MEP
// data; the draw order (the element list itself, bottom first); the
// selection; the current window, the floor-plan cut plane, the partial
// structure display, renovation filters, hidden layers and layer
// combinations. The host's entries (ModelCalls.cpp) read and change it; a
// project is built by a session or loaded from a JSON file of elements.
#include "host/api/ModelFunctionTable.hpp"
#include "host/api/ModelTypes.hpp"
#include "host/gs/Guid.hpp"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace HostSim {

struct ProjectModel;

struct ModelElement {
    GS::Guid guid;
    API_ElemType type;
    std::int32_t layer = 1;
    std::int16_t story = 0;
    std::int8_t drawIndex = 0;        // the draw-index byte, 1..14 (0: none)
    std::int8_t defaultDrawIndex = 0; // what Reset Default Order brings back
    std::uint64_t serial = 0;         // creation order: Reset Default Order's place
    API_Box3D box;
    bool hasPolygon = false;
    API_ElementPolygon polygon;
    bool inWorkspace = true;        // the element filter test (objects and texts)
    bool editable = true;           // false: the element itself is locked (see IsEditable)
    std::string typeName;           // the host's name of a type outside its own list
    std::string mepClass;           // the MEP class (MepClasses), empty for others
    bool mepReadable = true;        // the MEP reads answer an error when false
    API_Coord3D anchor;             // MEP: the anchor point
    std::vector<API_Coord3D> route; // MEP routes: the centre line
    std::vector<GS::Guid> segments; // MEP routes: their segments' ids
    std::vector<double> widths;     // MEP routes: the segments' cross-section widths
    double offsetFromHomeStory = 0.0;
};

struct ModelRenovationFilter {
    GS::Guid guid;
    std::string name;
    bool hasName = true;
};

struct ModelLayerCombination {
    std::int32_t index = 0;
    std::string name;
    std::set<std::int32_t> hidden; // the layers it hides
};

struct DrawingModel {
    std::vector<ModelElement> elements; // the draw order, the bottom first
    std::vector<GS::Guid> selection;    // in the order selected
    std::int32_t windowType = APIWind_FloorPlanID;
    API_FloorPlanCutPlaneDef cutPlane;
    double cutPlaneMin = -10000.0; // heights outside these are clamped by the host
    double cutPlaneMax = 10000.0;
    std::int32_t structureDisplay = 0;
    std::vector<ModelRenovationFilter> renovationFilters;
    GS::Guid activeRenovationFilter;
    std::set<std::int32_t> hiddenLayers;
    std::vector<ModelLayerCombination> layerCombinations;
    std::int32_t currentLayerCombination = 0; // 0: none
    std::int32_t rebuilds = 0;                // 'RBLD' calls
    std::uint64_t nextSerial = 1;
    bool selectionNotePending = false; // a selection change is posted to the event loop
    // Where each guid was last seen in `elements`; checked at every look-up
    // and made again when the elements moved.
    mutable std::unordered_map<GS::Guid, std::size_t, GS::GuidHash> places;
    // The draw-order walk in progress: the elements of the view, bottom first.
    bool walking = false;
    std::vector<std::size_t> walk;
    std::size_t walkNext = 0;
};

// An MEP class: its name in project files, its class guid, the class tests it
// passes and its domain (1 ventilation, 2 piping, 3 cable carrier, 0 none).
struct MepClass {
    const char* name;
    GS::Guid classID;
    bool routing, fitting, branch, terminal, accessory, equipment, flexible, takeOff;
    int domain;
    const char* typeName; // the host's type name
};
const std::vector<MepClass>& MepClasses();
const MepClass* FindMepClass(const GS::Guid& classID);
const MepClass* FindMepClass(const std::string& name);

// The element of `guid`, null when there is none.
ModelElement* FindElement(DrawingModel& model, const GS::Guid& guid);
const ModelElement* FindElement(const DrawingModel& model, const GS::Guid& guid);
// Whether the element is drawn in the current view: a visible layer, and in a
// floor plan on the current story.
bool InCurrentView(const ProjectModel& project, const ModelElement& element);
// Whether the host lets the element be changed: neither it nor its layer is
// locked.
bool IsEditable(const ProjectModel& project, const ModelElement& element);
// The draw level of a draw-index byte: 15 - d for 1..14, else 0 (none).
int DrawLevel(std::int8_t drawIndex);
// The host draws level by level: a higher level always above a lower one,
// and within a level the elements in their order. Brings the element list
// (the draw order, bottom first) into that form, keeping the order within
// each level.
void KeepLevelOrder(DrawingModel& model);
// The five draw-order commands on the elements of `guids` (codes of
// ModelTypes.hpp), as far as they are in the current view: Bring Forward and
// Send Backward move them one level, Bring to Front and Send to Back to the
// top and bottom level, at the top and bottom of the view's order; false for
// an unknown code.
bool ReorderElements(ProjectModel& project, const std::vector<GS::Guid>& guids, std::int32_t code);
// ReorderElements, and what puts the draw order back as it was: the stretch
// of the order that changed and the draw indices in it, nothing else. Empty
// when nothing changed (or the code is unknown).
std::function<void()> ReorderTakingBack(ProjectModel& project, const std::vector<GS::Guid>& guids, std::int32_t code);

// Adds an element at the top of the draw order, with a serial and a guid when
// it has none; its bounds from its polygon or route when they are empty. The
// caller brings the order into levels after adding (KeepLevelOrder).
ModelElement& AddElement(DrawingModel& model, ModelElement element);

// Loads a project of elements (see ModelProject.cpp for the format); false
// with the reason in `why`, leaving the project as it was.
bool LoadDrawingProject(ProjectModel& project, const std::string& jsonText, std::string* why);
// A project of `count` elements of every kind on two stories and three
// layers, the same for the same count.
void BuildDrawingProject(ProjectModel& project, std::size_t count);
// Whether the project has any of it: elements, filters, combinations, or a
// view state changed from a new project's.
bool DrawingInUse(const DrawingModel& model);
// The dump's "drawing" member: the draw order of the current view, the
// elements, the selection and the view state.
std::string DrawingJson(const ProjectModel& project);

// The host's entries of the model table (ModelFunctionTable.hpp).
const ModelFunctionTable& ModelTable();
// The selection changed: the host tells the add-on from its event loop, once
// for a burst of changes.
void PostSelectionChange();

} // namespace HostSim
