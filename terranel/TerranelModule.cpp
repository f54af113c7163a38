#include "terranel/TerranelModule.hpp"

#include "core/ToolTable.hpp"
#include "resources/ResourceIds.hpp"
#include "terranel/DialogRun.hpp"
#include "terranel/TerranelPage.hpp"

namespace TRN {

namespace {

// Start, Stop, the pause for the standalone add-on and the extra text keep
// the defaults.
class ModuleImpl final : public UiKit::Module {
public:
    std::int16_t Id() const override { return Core::Terranel; }
    std::int16_t IconId() const override { return Resources::kTerranelIcon; }
    bool StandaloneIndex(UiKit::LegacyKind& kind) const override
    {
        kind = UiKit::LegacyKind::Terranel;
        return true;
    }
    UiKit::Page* CreatePage(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem) override
    {
        return new TRNPage(host, tabControl, tabItem);
    }
    // While the former standalone add-on is active the palette shows the
    // tool's tab; otherwise the dialog opens without a file.
    void Open() override
    {
        if (IsPausedForStandalone())
            UiKit::Module::Open();
        else
            OpenDialog({});
    }
};

} // namespace

UiKit::Module& TerranelModuleInstance()
{
    static ModuleImpl instance;
    return instance;
}

} // namespace TRN
