#pragma once
// The Brevane tool's module: entry 2 of the module table.
#include "shell/kit/Module.hpp"

namespace BRV {

// The one module object, made on first use.
UiKit::Module& BrevaneModuleInstance();

} // namespace BRV
