#pragma once
// The Generate and Re-sync dialogs reached through the add-on's own command,
// with the input the page gives them: the first remembered workbook, its
// project columns and the open project's columns in it. A parameter block
// (UTF-8, one item a line) whose first line names the dialog:
//
//   generate-dialog      resync-dialog
//   [workbook]           [workbook]
//                        [folder to list first]
//
// A workbook given is remembered first, as choosing it on the page does; the
// Re-sync list starts in the folder given, else in the last output folder.
// When the user confirms, the batch runs with the dialog's choices.
// Main thread only.
#include "host/api/ApiTypes.hpp"

#include <string>

namespace BRV {

bool IsDialogRequest(const std::string& text);
// 0 when the batch ran, APIERR_CANCEL when the dialog was cancelled or the
// batch did not run, APIERR_BADPARS for a block it can't read.
GSErrCode RunDialogRequest(const std::string& text);

} // namespace BRV
