#pragma once
// How a placeholder's name is matched to a field and listed in a document's
// statistics: shared by the merge of cut placeholders, their replacement and
// the list of those left over.
#include "brevane/FieldIndex.hpp"
#include "brevane/GenerateFill.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace BRV {

inline bool IsBlankText(std::string_view text)
{
    return text.find_first_not_of(" \t\n\r") == std::string_view::npos;
}

// Adds the name, as a report line shows it, unless it is listed.
inline void AddOnce(std::vector<std::string>& list, const std::string& raw)
{
    std::string name = OneLine(raw);
    if (std::find(list.begin(), list.end(), name) == list.end()) {
        list.push_back(std::move(name));
    }
}

// The field of a placeholder's name: as written, else as a report line shows
// it (a line break typed inside the braces reads as a blank there).
inline std::int32_t FindPlaceholderField(const FieldIndex& index, const std::string& name)
{
    const std::int32_t field = index.Find(name);
    if (field != -1 || name.find_first_of("\r\n") == std::string::npos) {
        return field;
    }
    return index.Find(OneLine(name));
}

} // namespace BRV
