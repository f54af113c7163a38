#include "shell/KorvaneModule.hpp"

#include "core/ToolTable.hpp"
#include "resources/ResourceIds.hpp"
#include "shell/KorvanePage.hpp"

namespace Korvane {

namespace {

// No standalone add-on, never paused; Start, Stop and Open keep the defaults.
class ModuleImpl final : public UiKit::Module {
public:
    std::int16_t Id() const override { return Core::Korvane; }
    std::int16_t IconId() const override { return Resources::kKorvaneIcon; }
    UiKit::Page* CreatePage(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem) override
    {
        return new KorvanePage(host, tabControl, tabItem);
    }
};

} // namespace

UiKit::Module& KorvaneModuleInstance()
{
    static ModuleImpl instance;
    return instance;
}

} // namespace Korvane
