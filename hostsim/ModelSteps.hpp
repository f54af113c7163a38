#pragma once
// Session steps that build the project's elements and views and check the
// project dump:
//
//   model-load <file>               the project's elements and views from a JSON file
//                                   (relative to the script's folder)
//   model-build <count>             a project of that many elements of every kind
//   model-select <element...>|none  the user selects elements (GUIDs, or numbers of
//                                   the elements in the order they were made, from 1)
//   model-window <kind>             the current window: floor-plan, section, detail, 3d, elevation
//   model-story <index>             the current story
//   expect-project <text...>        the project dump contains the text
#include "hostsim/SessionScript.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace HostSim {

bool IsModelVerb(std::string_view verb);
// Why the step's arguments are wrong; empty when they are right.
std::string CheckModelStep(const SessionStep& step);
// Carries the step out: true with what it did in `text`, false with why not.
bool RunModelStep(const SessionStep& step, const std::filesystem::path& scriptFolder, std::string* text);

} // namespace HostSim
