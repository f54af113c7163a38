#pragma once
// The Overmont tool's module: entry 1 of the module table.
#include "shell/kit/Module.hpp"

namespace OVT {

// The one module object, made on first use.
UiKit::Module& OvermontModuleInstance();

} // namespace OVT
