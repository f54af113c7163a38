#pragma once
// The host's environment query: the application information the add-on asks
// for with 'APPL' (its major version and its user-interface language code).
#include "host/api/ApiTypes.hpp"

#include <cstdint>

namespace HostSim {

// The host's entry (recorded as "GetEnvironment('APPL')"; it can be made to
// fail). Other selectors answer APIERR_BADPARS.
GSErrCode GetEnvironment(std::int32_t selector, void* record);

} // namespace HostSim
