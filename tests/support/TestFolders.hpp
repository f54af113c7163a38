#pragma once
// Where a test program finds the source tree and the build folder. The folders
// are written into the program when it is linked (TestFolders.cpp, made by
// CMake in the build folder), not into each test's compilation: so that two
// clones of the tree in different folders compile their tests alike and share
// a compiler cache's results. Every test program's sources see this header
// first; the macros are defined for each test program:
//   TALVERO_SOURCE_DIR  the source tree
//   TALVERO_TEST_DATA   its tests/<folder>/data of the program's folder
//   TALVERO_APX, TALVERO_HOST (end to end)  the add-on library and talvero-host
#include <string>

namespace TalveroTest {

// The source tree's root, without a separator at the end.
std::string SourceDir();

// <source tree>/<relative> and <build folder>/<relative>.
std::string SourcePath(const char* relative);
std::string BuildPath(const char* relative);

// The stand-in Windows folder whose System32 holds the stand-in system
// programs (the value for SystemRoot); built by the target talvero_system_folder.
std::string SystemRoot();

} // namespace TalveroTest
