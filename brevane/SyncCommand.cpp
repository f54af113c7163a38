/*
 * Runs a sync of project information from a workbook column and records its outcome. OnSyncRequest
 * takes the text of a request and passes it to the batch or dialog handler, or splits it and calls
 * RunSyncCommand. That call marks the tool busy during the sync and hands a finished result to
 * RecordSyncResult, which updates the settings file and the tool's state.
 */
#include "brevane/SyncCommand.hpp"

#include "brevane/BatchRequest.hpp"
#include "brevane/DialogRequest.hpp"
#include "brevane/ProjectIdentity.hpp"
#include "brevane/Settings.hpp"
#include "brevane/ToolState.hpp"
#include "host/api/AddOnApi.hpp"
#include "platform/Clock.hpp"

#include <charconv>

namespace BRV {
namespace {

// For the log line; the unchanged count is not part of it.
std::string Counts(const SyncCounts& r)
{
    return std::to_string(r.updated) + " updated, " + std::to_string(r.created) + " created, " +
           std::to_string(r.cleared) + " cleared, " + std::to_string(r.toCheck) + " to check, " +
           std::to_string(r.errors) + " errors";
}

} // namespace

GSErrCode OnSyncRequest(GSHandle params)
{
    const auto block = static_cast<GSMemHandle>(params);
    const std::int64_t size = BMGetHandleSize(block);
    if (block == nullptr || *block == nullptr || size <= 0) {
        return APIERR_BADPARS;
    }
    const std::string text(*block, static_cast<std::size_t>(size));
    if (IsBatchRequest(text)) {
        return RunBatchRequest(text);
    }
    if (IsDialogRequest(text)) {
        return RunDialogRequest(text);
    }
    // The remaining form is path, column index and title, split at the first two line breaks. In
    // "a.xlsx\n3\nHouse" they are at 6 and 8, giving index 3 and title "House". Later line breaks
    // stay in the title.
    const std::size_t first = text.find('\n');
    const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    if (second == std::string::npos) {
        return APIERR_BADPARS;
    }
    ProjectColumnRef column;
    const char* indexBegin = text.data() + first + 1;
    const char* indexEnd = text.data() + second;
    // The number must reach up to the line break, so "3x" and " 3" are refused.
    if (std::from_chars(indexBegin, indexEnd, column.index).ptr != indexEnd) {
        return APIERR_BADPARS;
    }
    column.title = text.substr(second + 1);
    const SyncResult result = RunSyncCommand(text.substr(0, first), column, {});
    return result.done ? NoError : APIERR_CANCEL;
}

SyncResult RunSyncCommand(const std::string& workbookPath, const ProjectColumnRef& column, std::string note)
{
    const ProjectIdentity identity = ReadProjectIdentity();
    // A note from the caller has priority; the reason for the missing key is used only if there is
    // none.
    if (identity.key.empty() && note.empty()) {
        note = "Project check: " + identity.noKeyReason;
    }
    BRVToolState& state = ToolState();
    state.busy = true;
    const SyncResult result = SyncProjectInfo(workbookPath, column.index, column.title, note);
    state.busy = false;
    if (result.done) {
        LogBRV("Sync done: " + Counts(result.counts));
        RecordSyncResult(identity.key, column.title, result);
    } else {
        LogBRV("Sync stopped before writing" + (result.message.empty() ? std::string() : ": " + result.message));
    }
    return result;
}

void RecordSyncResult(const std::string& pageKey, const std::string& columnTitle, const SyncResult& result)
{
    if (!result.done) {
        return;
    }
    // The key read after the sync goes before `pageKey`, which serves only when there is none now.
    // If both are empty, the settings stay untouched, but the state below still receives the
    // result.
    const ProjectIdentity again = ReadProjectIdentity();
    const std::string key = again.key.empty() ? pageKey : again.key;
    if (!key.empty()) {
        BRVSettings& settings = BRVSettings::Instance();
        BRVProjectEntry& entry = settings.ProjectForUpdate(key);
        entry.sync.present = true;
        entry.sync.time = static_cast<std::int64_t>(Platform::WallClockNow());
        entry.sync.column = columnTitle;
        entry.sync.counts = result.counts;
        // Comes after the last use of `entry`, since Save replaces the map it refers into.
        settings.Save();
    }
    BRVToolState& state = ToolState();
    if (!key.empty()) {
        state.syncedKeys.insert(key);
    }
    state.lastSync = result;
    state.lastSyncKey = key;
    state.manualColumn = -1;
}

} // namespace BRV
