#pragma once
// The fixed table of the four tool modules, in the order of Core::ToolId:
// Terranel, Overmont, Brevane, Korvane. The shell names no tool: the
// composition root installs the table once, before anything asks for a module.
#include "shell/kit/Module.hpp"

#include <array>
#include <cstdint>

namespace Shell {

using ModuleTable = std::array<UiKit::Module*, 4>;

// Main thread, at start-up; every entry must be set.
void InstallModules(const ModuleTable& modules);
// The installed table (all null before InstallModules).
const ModuleTable& AllModules();
// The module of `toolId`, read as an unsigned 16-bit number: a value above 3
// (a negative id too) gives Terranel's.
UiKit::Module& ModuleAt(std::int32_t toolId);

} // namespace Shell
