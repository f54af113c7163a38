/*
 * Joins program and parameters with one space, unquoted, and passes them to ShellOpen.
 */
#include "platform/ShellProgram.hpp"

#include "platform/ShellOpen.hpp"

namespace Platform {

void ShellOpenProgram(const std::u16string& program, const std::u16string& parameters)
{
    ShellOpen(program + u" " + parameters);
}

} // namespace Platform
