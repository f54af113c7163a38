#pragma once
// Opening a URL or a file with the shell.
#include "host/gs/UniString.hpp"

namespace Core {

// Asks the shell to open `target` with the verb "open"; the result is ignored.
void OpenWithShell(const GS::UniString& target);

} // namespace Core
