#pragma once
// The Re-sync Documents dialog: the documents found in a folder or chosen one
// by one, each with its workbook column and whether it can be refreshed, and
// where the refreshed documents go. The page builds its input, runs it
// modally and, when the user re-syncs, hands `result` to RunResyncBatch.
#include "brevane/BatchCommands.hpp"
#include "brevane/WorkbookGlance.hpp"
#include "host/gs/UniString.hpp"

#include <cstdint>

namespace BRV {

struct ResyncDialogInput {
    GS::UniString workbookPath;
    // Lent by the page; it outlives the dialog.
    const WorkbookProjects* workbookProjects = nullptr;
    std::int32_t chosenColumn = -1;
    GS::UniString sourceFolder;
};

class ResyncDialog {
public:
    explicit ResyncDialog(const ResyncDialogInput& input);
    ~ResyncDialog();
    ResyncDialog(const ResyncDialog&) = delete;
    ResyncDialog& operator=(const ResyncDialog&) = delete;

    // Shows the dialog until the user re-syncs (true) or cancels (false).
    bool Invoke();
    const ResyncSetup& result() const { return result_; }

private:
    ResyncDialogInput input_;
    ResyncSetup result_;
};

} // namespace BRV
