#pragma once
// What a Project Info sync came to. The counts are one record for the sync's
// result, the tool state's last sync and a project's stored sync block.
#include <cstdint>
#include <string>

namespace BRV {

struct SyncCounts {
    std::int32_t updated = 0;
    std::int32_t unchanged = -1; // -1: not counted
    std::int32_t created = 0;    // groups and fields; not stored in settings.json
    std::int32_t cleared = 0;    // not stored in settings.json
    std::int32_t toCheck = 0;
    std::int32_t errors = 0;

    bool operator==(const SyncCounts&) const = default;
};

struct SyncResult {
    bool done = false;
    std::string message; // why the sync stopped before writing
    SyncCounts counts;
};

} // namespace BRV
