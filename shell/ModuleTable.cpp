/*
 * Holds the one module table, copied in by InstallModules and read through the two accessors.
 */
#include "shell/ModuleTable.hpp"

namespace Shell {

namespace {
ModuleTable gModules{};
} // namespace

void InstallModules(const ModuleTable& modules)
{
    gModules = modules;
}

const ModuleTable& AllModules()
{
    return gModules;
}

UiKit::Module& ModuleAt(std::int32_t toolId)
{
    const auto index = static_cast<std::uint16_t>(toolId);
    // As an unsigned 16-bit number -1 is 65535, so it gives entry 0, just as 4 does.
    return *gModules[index > 3 ? 0 : index];
}

} // namespace Shell
