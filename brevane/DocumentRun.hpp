#pragma once
// A Generate or Re-sync run of documents: what the batch counted, and the run
// as the page remembers it (in the tool state for the session, in the
// project's settings entry across sessions). Text is UTF-8.
#include <cstdint>
#include <string>

namespace BRV {

struct DocumentCounts {
    std::int32_t made = 0; // documents made, or updated by a re-sync
    std::int32_t upToDate = 0;
    std::int32_t skipped = 0;
    std::int32_t failed = 0;
    std::int32_t attention = 0; // results to check

    bool operator==(const DocumentCounts&) const = default;
};

struct DocumentRun {
    bool present = false;
    std::int64_t time = 0;
    std::string path;
    bool resynced = false;
    DocumentCounts counts;
    std::string report;

    bool operator==(const DocumentRun&) const = default;
};

} // namespace BRV
