#pragma once
// The two functions an add-on library exports, and the record through which
// the host gets the add-on's entry points. Both sides compile this header.
#include "host/api/ApiTypes.hpp"
#include "host/api/HostFunctionTable.hpp"

#include <cstdint>

using APICheckEnvironmentProc = API_AddonType (*)(API_EnvirParams* envir);
using APIEntryProc = GSErrCode (*)();

// Filled by GetExportedFuncAddrs. New entries go at the end.
struct AddOnExportTable {
    std::uint32_t size = sizeof(AddOnExportTable);
    APICheckEnvironmentProc checkEnvironment = nullptr;
    APIEntryProc registerInterface = nullptr;
    APIEntryProc initialize = nullptr;
    APIEntryProc freeData = nullptr;
};

// The exported names, as the host looks them up.
inline constexpr const char* kGetExportedFuncAddrsName = "GetExportedFuncAddrs";
inline constexpr const char* kSetImportedFuncAddrsName = "SetImportedFuncAddrs";

using GetExportedFuncAddrsProc = GSErrCode (*)(AddOnExportTable* table);
using SetImportedFuncAddrsProc = GSErrCode (*)(const HostFunctionTable* table);

extern "C" {
// Fills `table` with the add-on's entry points; `table->size` says how much of
// the record the caller has (a smaller record gets its leading entries only).
__attribute__((visibility("default"))) GSErrCode GetExportedFuncAddrs(AddOnExportTable* table);
// Takes over the host's function table. The add-on keeps its own copy: entries
// beyond the host's `size` stay null, so calls through them answer
// APIERR_NOTSUPPORTED. Null removes the table.
__attribute__((visibility("default"))) GSErrCode SetImportedFuncAddrs(const HostFunctionTable* table);
}
