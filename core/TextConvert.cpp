/*
 * Converts between UTF-8 text and host strings through GS::UniString's own conversions, adding a
 * null check on the way in and a cut on the way out.
 */
#include "core/TextConvert.hpp"

namespace Core {

GS::UniString UniStringFromUtf8(const char* utf8)
{
    if (utf8 == nullptr)
        return {};
    return GS::UniString::FromUtf8(utf8);
}

GS::UniString UniStringFromUtf8(const std::string& utf8)
{
    return GS::UniString::FromUtf8(utf8);
}

std::string Utf8FromUniString(const GS::UniString& text)
{
    std::string utf8 = text.ToUtf8();
    // A NUL ends the result early: "ab", NUL, "cd" comes back as "ab".
    const std::size_t nul = utf8.find('\0');
    if (nul != std::string::npos)
        utf8.resize(nul);
    return utf8;
}

} // namespace Core
