#pragma once
// The Korvane page's module: entry 3 of the module table.
#include "shell/kit/Module.hpp"

namespace Korvane {

// The one module object, made on first use.
UiKit::Module& KorvaneModuleInstance();

} // namespace Korvane
