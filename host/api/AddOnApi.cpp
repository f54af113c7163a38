#include "host/api/AddOnApi.hpp"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {
const HostFunctionTable* gTable = nullptr;
}

namespace HostApi {
void SetHostTable(const HostFunctionTable* table)
{
    gTable = table;
}
const HostFunctionTable* GetHostTable()
{
    return gTable;
}
} // namespace HostApi

GSErrCode ACAPI_GetOwnLocation(IO::Location* ownFileLoc)
{
    if (ownFileLoc == nullptr)
        return APIERR_BADPARS;
    if (gTable == nullptr || gTable->GetOwnLocation == nullptr)
        return APIERR_NOTSUPPORTED;
    return gTable->GetOwnLocation(ownFileLoc);
}

void DBPrintf(const char* format, ...)
{
    if (gTable == nullptr || gTable->DebugPrint == nullptr || format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n >= 0) {
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<std::size_t>(n));
        gTable->DebugPrint(text.c_str());
    }
    va_end(args);
}
