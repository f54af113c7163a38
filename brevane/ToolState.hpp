#pragma once
// Brevane's in-memory state for the life of the add-on: project open, the column
// chosen by hand, the last sync and documents run of the session, the busy flag;
// the one live page, the one-at-a-time start of page commands, and the tool's
// event-log line. Main thread only; nothing here is stored.
#include "brevane/DocumentRun.hpp"
#include "brevane/ProjectColumn.hpp"
#include "brevane/SyncResult.hpp"

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace BRV {

class BRVPage;

struct BRVToolState {
    bool projectOpen = true;
    std::int32_t manualColumn = -1;
    std::string manualColumnTitle; // the title at manualColumn when it was chosen
    std::string manualColumnKey;
    std::set<std::string> syncedKeys;
    SyncResult lastSync; // done once a sync of the session was done
    std::string lastSyncKey;
    DocumentRun lastDocuments;
    bool busy = false;
};

BRVToolState& ToolState();

// The column chosen by hand, with the title it carried when it was chosen.
ProjectColumnRef ManualColumn(const BRVToolState& state);
void SetManualColumn(BRVToolState& state, const ProjectColumnRef& column, const std::string& key);

BRVPage* CurrentPage();
void SetCurrentPage(BRVPage* page);
// Clears the current page only when it is `page`.
void ClearCurrentPage(BRVPage* page);

// Runs `command` on the current page; a request made while another one is being
// started is dropped, and without a page nothing runs.
void RunCommand(std::function<void(BRVPage&)> command);

// The event-log line "BRV: " + text.
void LogBRV(const std::string& text);

} // namespace BRV
