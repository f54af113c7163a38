#include "shell/ModuleTable.hpp"

#include "brevane/BrevaneModule.hpp"
#include "overmont/OvermontModule.hpp"
#include "shell/KorvaneModule.hpp"
#include "terranel/TerranelModule.hpp"

namespace Shell {

const ModuleTable& AllModules()
{
    static const ModuleTable table = {
        &TRN::TerranelModuleInstance(),
        &OVT::OvermontModuleInstance(),
        &BRV::BrevaneModuleInstance(),
        &Korvane::KorvaneModuleInstance(),
    };
    return table;
}

Module& ModuleAt(std::int32_t toolId)
{
    const auto index = static_cast<std::uint16_t>(toolId);
    return *AllModules()[index > 3 ? 0 : index];
}

} // namespace Shell
