#pragma once
// The host error code's symbolic name, for reports.
#include "host/gs/Types.hpp"

namespace Core {

// "APIERR_..." for the 73 published codes; "Unknown Error" for any other code.
const char* ApiErrorName(GSErrCode code);

} // namespace Core
