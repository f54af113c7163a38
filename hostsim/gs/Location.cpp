/*
 * Hands out a location's stored path; a null target or empty path gives -1 and writes nothing.
 */
#include "host/gs/Location.hpp"

namespace IO {

GSErrCode Location::ToPath(GS::UniString* out) const
{
    constexpr GSErrCode kBadLocation = -1;
    if (out == nullptr || path_.IsEmpty())
        return kBadLocation;
    *out = path_;
    return NoError;
}

} // namespace IO
