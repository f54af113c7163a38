#pragma once
// The document batches reached through the add-on's own command, until their
// dialogs exist: a parameter block (UTF-8, one item a line) whose first line
// names the batch.
//
//   generate           resync
//   <workbook>         <workbook>
//   <folder>           <folder>
//   <file pattern>
//   <existing: 0 skip, 1 replace, 2 add a number>
//   <template path>
//   <column index>     (then its title; as many pairs as projects)
//   <column title>
//
// Re-sync reads the folder's documents (not its subfolders; online-only ones
// are listed unread), classifies them
// against the workbook as the Re-sync list does, and refreshes the ones that
// would be ticked. Main thread only.
#include "host/api/ApiTypes.hpp"

#include <string>

namespace BRV {

// Whether the block's first line names a batch.
bool IsBatchRequest(const std::string& text);
// 0 when the batch ran, APIERR_CANCEL when it did not, APIERR_BADPARS for a
// block it can't read.
GSErrCode RunBatchRequest(const std::string& text);

} // namespace BRV
