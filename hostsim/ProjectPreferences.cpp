/*
 * Answers a request for project preferences by copying one struct of the project model into the
 * caller's buffer, and logs the call with its arguments and result in the host's call record.
 */
#include "hostsim/ProjectPreferences.hpp"

#include "host/api/ErrorCodes.hpp"
#include "host/api/ModelTypes.hpp"
#include "host/api/Preferences.hpp"
#include "hostsim/Host.hpp"

#include <string>

namespace HostSim {

GSErrCode GetPreferences(void* prefs, std::int32_t kind)
{
    CallRecord& record = TheHost().record;
    std::vector<std::string> args = {std::to_string(kind)};
    const GSErrCode injected = record.InjectedFailure("GetPreferences", args);
    // The injected failure is looked up first, because Begin takes the arguments by move.
    const std::size_t index = record.Begin("GetPreferences", std::move(args), PhaseName(TheHost().phase));
    if (injected != NoError) {
        record.Finish(index, injected, true);
        return injected;
    }
    GSErrCode result = NoError;
    // The kind alone decides the type written through prefs.
    if (prefs != nullptr && kind == APIPrefs_FloorPlanCutPlaneDefID)
        *static_cast<API_FloorPlanCutPlaneDef*>(prefs) = TheHost().project.drawing.cutPlane;
    else if (prefs == nullptr || kind != APIPrefs_WorkingUnitsID)
        result = APIERR_BADPARS;
    else
        *static_cast<API_WorkingUnitPrefs*>(prefs) = TheHost().project.workingUnits;
    record.Finish(index, result);
    return result;
}

} // namespace HostSim
