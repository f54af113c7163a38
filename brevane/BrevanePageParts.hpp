#pragma once
// Small helpers the files of the Brevane page share.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace BRV::PageParts {

inline bool Contains(const std::vector<std::int32_t>& list, std::int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

inline std::string FirstOf(const std::vector<std::string>& list)
{
    return list.empty() ? std::string() : list.front();
}

} // namespace BRV::PageParts
