/*
 * Exchanges function tables between host and add-on when their records may differ in length. Each
 * direction copies only the leading bytes both sides know, relying on new entries being appended.
 * The host's table is kept in one static copy, whose address goes to HostApi::SetHostTable.
 */
#include "host/api/Export.hpp"

#include "host/api/AddOnApi.hpp"
#include "host/api/EntryPoints.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

HostFunctionTable gHostTable;

// How many bytes of a record both sides know: the smaller of the two sizes.
template <typename Record>
std::size_t CommonSize(std::uint32_t otherSize)
{
    return std::min<std::size_t>(otherSize, sizeof(Record));
}

} // namespace

extern "C" GSErrCode GetExportedFuncAddrs(AddOnExportTable* table)
{
    if (table == nullptr || table->size < sizeof(std::uint32_t))
        return APIERR_BADPARS;
    AddOnExportTable mine;
    mine.checkEnvironment = &CheckEnvironment;
    mine.registerInterface = &RegisterInterface;
    mine.initialize = &Initialize;
    mine.freeData = &FreeData;
    const std::size_t n = CommonSize<AddOnExportTable>(table->size);
    // Saved first because the memcpy overwrites table->size with this side's size.
    const std::uint32_t callerSize = table->size;
    std::memcpy(static_cast<void*>(table), &mine, n);
    table->size = std::min<std::uint32_t>(callerSize, mine.size);
    return NoError;
}

extern "C" GSErrCode SetImportedFuncAddrs(const HostFunctionTable* table)
{
    if (table == nullptr) {
        HostApi::SetHostTable(nullptr);
        return NoError;
    }
    if (table->size < sizeof(std::uint32_t))
        return APIERR_BADPARS;
    // Clears entries from an earlier, longer table, which a shorter one would otherwise leave
    // callable.
    gHostTable = HostFunctionTable{};
    const std::size_t n = CommonSize<HostFunctionTable>(table->size);
    std::memcpy(static_cast<void*>(&gHostTable), table, n);
    // The copied size is the host's and may exceed this struct.
    gHostTable.size = static_cast<std::uint32_t>(n);
    HostApi::SetHostTable(&gHostTable);
    return NoError;
}
