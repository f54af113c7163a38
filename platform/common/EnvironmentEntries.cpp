/*
 * Merges overriding variables into a child's environment block, and runs a child process to its
 * end within a time limit. The two parts are independent of each other and keep no state between
 * calls.
 */
#include "platform/common/EnvironmentEntries.hpp"

#include "core/Text.hpp"
#include "platform/Process.hpp"

#include <algorithm>
#include <string_view>

namespace Platform {
namespace Common {
namespace {

std::string_view NameOf(std::string_view entry)
{
    // Searching from index 1 makes "=C:=C:\x" yield the name "=C:" instead of an empty one.
    const std::size_t eq = entry.find('=', 1); // "=C:" style names start with '='
    return eq == std::string_view::npos ? entry : entry.substr(0, eq);
}

} // namespace

void SetEnvironmentEntries(std::vector<std::string>& block,
                           const std::vector<std::pair<std::string, std::string>>& overrides)
{
    for (const auto& entryOverride : overrides) {
        const std::string& name = entryOverride.first;
        const std::string& value = entryOverride.second;
        const auto same = std::find_if(block.begin(), block.end(), [&](const std::string& entry) {
            return Core::AsciiEqualIgnoringCase(NameOf(entry), name);
        });
        // The override's spelling of the name replaces the old one. A later override of the same
        // name wins, since it finds the entry just written.
        if (same != block.end())
            *same = name + "=" + value;
        else
            block.push_back(name + "=" + value);
    }
}

} // namespace Common

std::optional<int> RunProcess(const ProcessStart& start, std::chrono::milliseconds limit, std::string* error)
{
    std::optional<ChildProcess> child = ChildProcess::Start(start, error);
    if (!child)
        return std::nullopt;
    const std::optional<int> code = child->Wait(limit);
    if (!code) {
        // A child that outlasts the limit is ended here, and the caller gets no exit code for it.
        child->Terminate(1);
        if (error)
            *error = "the program did not end in time";
        return std::nullopt;
    }
    return code;
}

} // namespace Platform
