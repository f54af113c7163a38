#pragma once
// The fixed table of the four tool modules, in the order of Core::ToolId:
// Terranel, Overmont, Brevane, Korvane.
#include "shell/Module.hpp"

#include <array>
#include <cstdint>

namespace Shell {

using ModuleTable = std::array<Module*, 4>;

// The table, filled once on first use (safe against concurrent first calls).
const ModuleTable& AllModules();
// The module of `toolId`, read as an unsigned 16-bit number: a value above 3
// (a negative id too) gives Terranel's.
Module& ModuleAt(std::int32_t toolId);

} // namespace Shell
