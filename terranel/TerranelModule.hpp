#pragma once
// The Terranel tool's module: entry 0 of the module table.
#include "shell/kit/Module.hpp"

namespace TRN {

// The one module object, made on first use.
UiKit::Module& TerranelModuleInstance();

} // namespace TRN
