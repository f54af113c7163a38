#pragma once
// The host's add-on interface as the add-on calls it. Every call goes through
// the table installed by SetImportedFuncAddrs.
#include "host/api/ErrorCodes.hpp"
#include "host/api/HostFunctionTable.hpp"
#include "host/gs/Location.hpp"

namespace HostApi {
// Installs the host's table (null removes it). Called by SetImportedFuncAddrs;
// tests install their own.
void SetHostTable(const HostFunctionTable* table);
const HostFunctionTable* GetHostTable();
} // namespace HostApi

// The location of the add-on's own file.
GSErrCode ACAPI_GetOwnLocation(IO::Location* ownFileLoc);

// The host's debug print (printf-style).
void DBPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
