#include "core/TextConvert.hpp"

namespace Core {

GS::UniString UniStringFromUtf8(const char* utf8)
{
    if (utf8 == nullptr)
        return {};
    return GS::UniString::FromUtf8(utf8);
}

} // namespace Core
