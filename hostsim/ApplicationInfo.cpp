/*
 * Answers the add-on's query for application information inside one CallScope, so every way out
 * finishes the recorded call: a failure asked for comes first, then the parameter check, and only
 * then is the caller's record written.
 */
#include "hostsim/ApplicationInfo.hpp"

#include "host/api/Environment.hpp"
#include "host/api/ErrorCodes.hpp"
#include "hostsim/CallScope.hpp"
#include "hostsim/FunctionTable.hpp"

namespace HostSim {

GSErrCode GetEnvironment(std::int32_t selector, void* record)
{
    CallScope call("GetEnvironment", {FourCharText(selector)});
    if (call.Injected())
        return call.Fail();
    if (selector != APIEnv_ApplicationID || record == nullptr)
        return call.Done(APIERR_BADPARS);
    auto* info = static_cast<API_ApplicationInfo*>(record);
    info->majorVersion = 30;
    info->language = GS::UniString::FromUtf8(TheHost().applicationLanguage);
    return call.Done(NoError);
}

} // namespace HostSim
