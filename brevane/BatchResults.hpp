#pragma once
// What the Generate and Re-sync batches report per document.
#include <cstdint>
#include <string>
#include <vector>

namespace BRV {

enum class DocumentOutcome : std::int32_t {
    Created = 0,
    Replaced = 1,
    Updated = 2,
    UpToDate = 3,
    Skipped = 4,
    Failed = 5,
    NotRun = 6,
};

struct DocumentResult {
    DocumentOutcome outcome = DocumentOutcome::NotRun;
    std::string name;       // the document's name in the report
    std::string path;       // full path of the document
    std::string reason;     // detail of a skipped, failed, not-run or up-to-date result
    std::string backupPath; // the backup the save kept, or empty
    std::int32_t updated = 0;
    std::int32_t unchanged = 0;
    std::vector<std::string> missingFields;
    std::vector<std::string> splitFields;
    std::vector<std::string> problems;
    std::vector<std::string> unfillableFields; // placeholders of fields where no value can go
    std::int32_t unreadableParts = 0;          // Word parts left as they were, their markup not followed
};

struct BatchResults {
    std::vector<DocumentResult> results;
    bool stopped = false;
};

} // namespace BRV
