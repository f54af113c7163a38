#pragma once
// The Sync command around the engine: the column handed over with its place
// and title, the engine's run, the event-log line, and the record of a done
// sync in the project's settings entry and the tool state. The page's Sync
// button runs it; until the page exists, the host reaches it through the
// add-on's own command with a parameter block that holds the workbook path,
// the column index and the column title, one a line (UTF-8); a block that
// names a document batch goes to it (see BatchRequest.hpp), one that names a
// document dialog to the dialog (see DialogRequest.hpp). Main thread only.
#include "brevane/ProjectColumn.hpp"
#include "brevane/ProjectInfoSync.hpp"
#include "host/api/ApiTypes.hpp"

#include <string>

namespace BRV {

SyncResult RunSyncCommand(const std::string& workbookPath, const ProjectColumnRef& column, std::string note);

// After a done sync: the project's entry (under the identity key read again,
// else `pageKey`) gets the sync block and the settings are saved; the tool state
// takes the counts. A project without a key keeps nothing but the tool state.
void RecordSyncResult(const std::string& pageKey, const std::string& columnTitle, const SyncResult& result);

// The add-on's own command with a parameter block (see above): 0 when the sync
// was done, APIERR_CANCEL when it stopped before writing, APIERR_BADPARS for a
// block it can't read.
GSErrCode OnSyncRequest(GSHandle params);

} // namespace BRV
