#pragma once
// The project open in the host, as far as the add-on can see and change it.
// Grows with what the tools read and write; every change goes through the host
// calls, so that notifications fire as they do in the host.
#include "core/Text.hpp"
#include "host/api/ElementTypes.hpp"
#include "host/api/Preferences.hpp"
#include "hostsim/ModelElements.hpp"
#include "hostsim/ProjectElements.hpp"
#include "hostsim/ProjectGeolocation.hpp"
#include "hostsim/ProjectInfo.hpp"
#include "hostsim/UndoSteps.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace HostSim {

// The Mesh tool's settings of a new project.
API_MeshType DefaultMeshSettings();

struct ProjectModel {
    std::string name = "Untitled";
    bool open = true;
    ProjectGeolocation geolocation; // Project North, the Survey Point and its lock

    std::vector<ProjectLayer> layers = {{1, "Site"}};
    std::vector<ProjectStory> stories = {{0, 0.0, "Ground Floor"}}; // each index once, in any order
    std::int16_t currentStory = 0;
    API_WorkingUnitPrefs workingUnits;                 // meter with 2 decimals unless set
    API_MeshType meshDefaults = DefaultMeshSettings(); // what the Mesh tool's defaults answer
    std::vector<ProjectMesh> meshes;                   // created Meshes, oldest first
    std::vector<UndoStep> undoSteps;                   // oldest first
    int undoDepth = 0;                                 // undoable commands running
    std::vector<std::function<void()>> takeBacks;      // the running command's changes taken back, in order
    std::size_t elementSerial = 0;                     // numbers the guids of new elements
    std::string filePath;                              // the project's file; empty while untitled
    ProjectInfoModel info = StandardProjectInfo();     // Project Info groups, fields and values
    ProjectTeamwork teamwork;                          // not shared unless set
    int commandDepth = 0;                              // commands without undo running
    std::vector<std::string> commands;                 // names of the commands without undo, oldest first
    DrawingModel drawing; // the plan's elements in their draw order, the selection, the view state

    // The model as a JSON document (an object), ending in a line feed. Project
    // Info is shown once it differs from a new project's.
    std::string ToJson() const;
};

// `text` as a JSON string literal, quotes included: \" \\ \t \n \r, the other
// bytes below 0x20 as \u00xx.
using Core::JsonQuote;
// `value` in the shortest text that reads back to it; null when not finite.
std::string JsonNumber(double value);

} // namespace HostSim
