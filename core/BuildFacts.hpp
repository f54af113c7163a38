#pragma once
// Facts of this build.
#include "host/gs/UniString.hpp"

#include <string>

namespace Core {

GS::UniString VersionText(); // "1.2.0.0"
GS::UniString BuildId();     // seven hexadecimal digits
unsigned HostMajorVersion(); // the Archicad major version the build is for
std::string OwnAddOnFile();  // UTF-8 path of the add-on's own file; "" on failure

} // namespace Core
