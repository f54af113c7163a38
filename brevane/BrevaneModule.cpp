#include "brevane/BrevaneModule.hpp"

#include "core/ToolTable.hpp"
#include "resources/ResourceIds.hpp"

namespace BRV {

namespace {

// Start, Stop and Open keep the defaults until the tool's page and commands
// arrive; the tool's page is not made yet.
class ModuleImpl final : public Shell::Module {
public:
    std::int16_t Id() const override { return Core::Brevane; }
    std::int16_t IconId() const override { return Resources::kBrevaneIcon; }
    bool StandaloneIndex(std::int32_t& index) const override
    {
        index = 3;
        return true;
    }
    Shell::Page* CreatePage(Shell::PageHost& /*host*/, DG::TabControl& /*tabControl*/,
                            std::int16_t /*tabItem*/) override
    {
        return nullptr;
    }
};

} // namespace

Shell::Module& BrevaneModuleInstance()
{
    static ModuleImpl instance;
    return instance;
}

} // namespace BRV
