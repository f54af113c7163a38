/*
 * Looks up a tool's names in one constant table. The three public functions differ only in the
 * column they return, and all of them pick the row through Row.
 */
#include "core/ToolTable.hpp"

#include <cstdint>
#include <iterator>

namespace Core {
namespace {

struct ToolRow {
    const char* displayName;
    const char* productName;
    const char* folderName;
};

// The order is the numbering of ToolId: the id is the index here.
constexpr ToolRow kTools[] = {
    {"Terranel", "Terranel", "Terranel"},
    {"Overmont", "Overmont", "Overmont"},
    {"Brevane", "Brevane", "Brevane"},
    {"Korvane", "Korvane", "Korvane"},
};

const ToolRow& Row(std::int32_t toolId)
{
    // Only the low 16 bits choose the row: 0x10002 gives 2, Brevane. An id of -1 gives 0xFFFF,
    // past the table, so row 0.
    const std::uint32_t index = static_cast<std::uint32_t>(toolId) & 0xFFFFu;
    return kTools[index < std::size(kTools) ? index : 0];
}

} // namespace

const char* ToolName(std::int32_t toolId)
{
    return Row(toolId).displayName;
}

const char* ToolProductName(std::int32_t toolId)
{
    return Row(toolId).productName;
}

const char* ToolFolderName(std::int32_t toolId)
{
    return Row(toolId).folderName;
}

} // namespace Core
