#pragma once
// The project's preferences the add-on reads: the working units.
#include "host/api/ApiTypes.hpp"

#include <cstdint>

namespace HostSim {

// "GetPreferences(<kind>)": the working units of the project for
// APIPrefs_WorkingUnitsID, the floor-plan cut plane for
// APIPrefs_FloorPlanCutPlaneDefID; any other kind answers APIERR_BADPARS.
GSErrCode GetPreferences(void* prefs, std::int32_t kind);

} // namespace HostSim
