#pragma once
// Text at the host boundary: UTF-8 std::string inside, GS::UniString at the host
// and dialog calls.
#include "host/gs/UniString.hpp"

#include <string>

namespace Core {

// The host string of a zero-terminated UTF-8 text (null gives an empty string).
GS::UniString UniStringFromUtf8(const char* utf8);
// The host string of a UTF-8 text.
GS::UniString UniStringFromUtf8(const std::string& utf8);

// The UTF-8 text of a host string, up to its first NUL if it holds one.
std::string Utf8FromUniString(const GS::UniString& text);

} // namespace Core
