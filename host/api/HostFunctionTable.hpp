#pragma once
// The table of host functions that the host hands to the add-on through
// SetImportedFuncAddrs. Both sides compile this header; a missing entry (null)
// makes the add-on's call answer APIERR_NOTSUPPORTED.
#include "host/gs/Location.hpp"
#include "host/gs/Types.hpp"

#include <cstdint>

struct HostFunctionTable {
    std::uint32_t size = sizeof(HostFunctionTable);

    GSErrCode (*GetOwnLocation)(IO::Location* ownFile) = nullptr;
    void (*DebugPrint)(const char* text) = nullptr;
};
