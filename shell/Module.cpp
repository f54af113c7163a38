/*
 * Gives tool modules their defaults: no standalone add-on, nothing to start or stop, no extra
 * text, and opening shows the palette on the module's page.
 */
#include "shell/Module.hpp"

#include "shell/OnePalette.hpp"
#include "updates/LegacyScan.hpp"

namespace Shell {

Module::~Module() = default;

bool Module::StandaloneIndex(std::int32_t& /*index*/) const
{
    return false;
}

void Module::Start() {}

void Module::Stop() {}

bool Module::IsPausedForStandalone() const
{
    std::int32_t index = 0;
    if (!StandaloneIndex(index))
        return false;
    const Core::LegacyTool& row = Core::LegacyToolAt(index);
    // An add-on that was found but disabled at start does not pause the tool.
    return row.found && !row.disabledAtStart;
}

GS::UniString Module::ExtraText() const
{
    return {};
}

void Module::Open()
{
    ShowPaletteOnTool(Id());
}

} // namespace Shell
