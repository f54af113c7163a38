/*
 * Gives the version, build and host constants, and asks the host at run time where the add-on's
 * own file lies.
 */
#include "core/BuildFacts.hpp"

#include "host/api/AddOnApi.hpp"

namespace Core {

GS::UniString VersionText()
{
    return GS::UniString::FromUtf8("1.2.0.0");
}

GS::UniString BuildId()
{
    return GS::UniString::FromUtf8("4a3bdba");
}

unsigned HostMajorVersion()
{
    return 30;
}

std::string OwnAddOnFile()
{
    IO::Location location;
    if (ACAPI_GetOwnLocation(&location) != NoError)
        return {};
    GS::UniString pathText;
    if (location.ToPath(&pathText) != NoError)
        return {};
    std::string path = pathText.ToUtf8();
    // Trailing slashes go, but a lone "/" stays: "/a/b//" becomes "/a/b".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace Core
