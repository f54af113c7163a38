#pragma once
// Text at the host boundary.
#include "host/gs/UniString.hpp"

namespace Core {

// The host string of a zero-terminated UTF-8 text (null gives an empty string).
GS::UniString UniStringFromUtf8(const char* utf8);

} // namespace Core
