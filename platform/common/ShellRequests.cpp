/*
 * Holds the two process-wide recorders of shell requests, one for "open" and one for "runas", and
 * answers the public queries and resets from them.
 */
#include "platform/Elevation.hpp"
#include "platform/ShellOpen.hpp"
#include "platform/common/RequestRecorder.hpp"

namespace Platform {

Common::RequestRecorder<std::string>& Common::ShellOpenRecorder()
{
    // Built at the first call, which the language makes thread-safe; later calls share the same
    // recorder and its list.
    static RequestRecorder<std::string> recorder("TALVERO_SHELL_LOG");
    return recorder;
}

Common::RequestRecorder<ElevationRequest>& Common::ElevationRecorder()
{
    static RequestRecorder<ElevationRequest> recorder("TALVERO_ELEVATION_LOG");
    return recorder;
}

std::vector<std::string> ShellOpenRequests()
{
    return Common::ShellOpenRecorder().Requests();
}

void ClearShellOpenRequests()
{
    Common::ShellOpenRecorder().Clear();
}

std::vector<ElevationRequest> ElevationRequests()
{
    return Common::ElevationRecorder().Requests();
}

void ClearElevationRequests()
{
    Common::ElevationRecorder().Clear();
}

} // namespace Platform
