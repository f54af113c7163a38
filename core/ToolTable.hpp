#pragma once
// The four tools and their names.
#include <cstdint>

namespace Core {

enum ToolId : std::int32_t {
    Terranel = 0,
    Overmont = 1,
    Brevane = 2,
    Korvane = 3,
};

// An id outside 0..3 selects the Terranel row.
const char* ToolName(std::int32_t toolId);        // display name: logs, titles
const char* ToolProductName(std::int32_t toolId); // the message audience's product name
const char* ToolFolderName(std::int32_t toolId);  // the tool's data folder

} // namespace Core
