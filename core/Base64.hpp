#pragma once
// Strict standard Base64.
#include <string>
#include <string_view>

namespace Core {

// True and out = the decoded bytes when text is strict standard Base64: length a
// multiple of 4, the alphabet A-Z a-z 0-9 + /, and "=" only as the third and
// fourth character of the last group. No line breaks, spaces or URL-safe letters.
// On false, out holds whatever was decoded before the fault and must not be used.
bool Base64Decode(std::string_view text, std::string& out);

// The bytes in standard Base64 with "=" padding and no line breaks.
std::string Base64Encode(std::string_view bytes);

} // namespace Core
