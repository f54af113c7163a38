#pragma once
// The host process: the full path of its executable file, as the module file
// name of the process reads it. In this build the environment variable
// TALVERO_HOST_EXE stands for the host's installed executable when it is set;
// otherwise the running program's own file is given.
#include <cstddef>
#include <string>

namespace Platform {

// The executable's path in UTF-16, cut to `capacity` units when longer (as
// into a buffer of that size: a result of `capacity` units may be cut short).
// Empty when it can't be read.
std::u16string HostExecutableFileName(std::size_t capacity);

} // namespace Platform
