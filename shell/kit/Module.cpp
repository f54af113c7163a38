/*
 * Default behaviour of a tool's module: the pause check and Open go through one shared copy of the
 * hooks.
 */
#include "shell/kit/Module.hpp"

namespace UiKit {

namespace {
ModuleHooks gHooks;
} // namespace

void SetModuleHooks(const ModuleHooks& hooks)
{
    gHooks = hooks;
}

Module::~Module() = default;

bool Module::StandaloneIndex(LegacyKind& /*kind*/) const
{
    return false;
}

void Module::Start() {}

void Module::Stop() {}

bool Module::IsPausedForStandalone() const
{
    LegacyKind kind = LegacyKind::None;
    // A tool without a legacy kind returns here, so the hook is asked only with a kind
    // StandaloneIndex supplied.
    if (!StandaloneIndex(kind) || gHooks.standaloneActive == nullptr)
        return false;
    return gHooks.standaloneActive(kind);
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

} // namespace UiKit
