#pragma once
// The shell's "open" verb on a program with a parameter text (normal window,
// no working folder), as Explorer is asked to show a file selected:
// ShellOpenProgram(u"explorer.exe", u"/select,\"C:\\x\\y.apx\""). In this
// build nothing runs: the request is recorded with the other shell requests
// (ShellOpen.hpp) as the program, a blank and the parameters.
#include <string>

namespace Platform {

void ShellOpenProgram(const std::u16string& program, const std::u16string& parameters);

} // namespace Platform
