#include "shell/kit/Module.hpp"

namespace Shell {

namespace {
ModuleHooks gHooks;
} // namespace

void SetModuleHooks(const ModuleHooks& hooks)
{
    gHooks = hooks;
}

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
    if (!StandaloneIndex(index) || gHooks.standaloneActive == nullptr)
        return false;
    return gHooks.standaloneActive(index);
}

GS::UniString Module::ExtraText() const
{
    return {};
}

void Module::Open()
{
    if (gHooks.showPaletteOnTool != nullptr)
        gHooks.showPaletteOnTool(Id());
}

} // namespace Shell
