/*
 * Hands the target's text units to the platform's shell call.
 */
#include "core/ShellOpen.hpp"

#include "platform/ShellOpen.hpp"

namespace Core {

void OpenWithShell(const GS::UniString& target)
{
    Platform::ShellOpen(target.Units());
}

} // namespace Core
