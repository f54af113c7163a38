#pragma once
// The Generate Documents dialog: templates, project columns, output folder,
// file-name pattern and existing-file policy, planned again after every change.
// The page builds its input, runs it modally and, when the user generates,
// hands `result` to RunGenerateBatch.
#include "brevane/BatchCommands.hpp"
#include "brevane/WorkbookGlance.hpp"
#include "host/gs/UniString.hpp"

#include <cstdint>
#include <vector>

namespace BRV {

struct GenerateDialogInput {
    GS::UniString workbookPath;
    // Lent by the page; it outlives the dialog.
    const WorkbookProjects* workbookProjects = nullptr;
    std::vector<std::int32_t> openColumns;
    std::int32_t chosenColumn = -1;
};

class GenerateDialog {
public:
    explicit GenerateDialog(const GenerateDialogInput& input);
    ~GenerateDialog();
    GenerateDialog(const GenerateDialog&) = delete;
    GenerateDialog& operator=(const GenerateDialog&) = delete;

    // Shows the dialog until the user generates (true) or cancels (false).
    bool Invoke();
    const GenerateSetup& result() const { return result_; }

private:
    GenerateDialogInput input_;
    GenerateSetup result_;
};

} // namespace BRV
