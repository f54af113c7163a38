/*
 * Turns a text block into a run of the Generate or Re-sync dialog and then of its batch. The block
 * is split into lines, the workbook is settled from them or from the settings, and the column that
 * fits the open project is worked out afresh, as no page supplies it. The dialog's choices are
 * copied out before the batch starts. IsDialogRequest has to be asked first, because
 * RunDialogRequest doesn't reject an unknown name.
 */
#include "brevane/DialogRequest.hpp"

#include "brevane/GenerateDialog.hpp"
#include "brevane/ProjectIdentity.hpp"
#include "brevane/ResyncDialog.hpp"
#include "brevane/Settings.hpp"
#include "host/api/ErrorCodes.hpp"
#include "shell/kit/ModalScope.hpp"

#include <vector>

namespace BRV {
namespace {

constexpr std::size_t kMostWorkbooks = 6;

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // With <= an empty text still gives one empty line, so lines[0] exists for each input. A line
    // break at the end adds an empty line, which counts towards the limits below.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The workbook the dialogs work on: the given one, remembered first, else the
// first remembered; empty when there is none.
std::string Workbook(const std::vector<std::string>& lines)
{
    BRVSettings& settings = BRVSettings::Instance();
    if (lines.size() > 1 && !lines[1].empty()) {
        PushRecent(settings.workbooks, lines[1], kMostWorkbooks);
        settings.Save();
    }
    return settings.workbooks.empty() ? std::string() : settings.workbooks.front();
}

GSErrCode Generate(const std::vector<std::string>& lines)
{
    if (lines.size() > 2)
        return APIERR_BADPARS;
    const std::string workbook = Workbook(lines);
    const WorkbookProjects projects = LoadWorkbookProjects(workbook);
    const WorkbookGlance glance = GlanceWorkbook(workbook, ReadProjectIdentity());
    const RecognisedColumn recognised = RecogniseColumn(glance);
    GenerateDialogInput input;
    input.workbookPath = GS::UniString::FromUtf8(workbook);
    input.workbookProjects = &projects;
    input.openColumns = glance.matches;
    // -1 tells the dialog that no column was recognised.
    input.chosenColumn = recognised.lookup.ok ? recognised.column.index : -1;
    // Declared outside the block so that the choices outlive the dialog. The dialog and the modal
    // scope are both gone before the batch starts.
    GenerateSetup setup;
    {
        const UiKit::ModalScope scope;
        GenerateDialog dialog(input);
        if (!dialog.Invoke())
            return APIERR_CANCEL;
        setup = dialog.result();
    }
    return RunGenerateBatch(setup).ran ? NoError : APIERR_CANCEL;
}

GSErrCode Resync(const std::vector<std::string>& lines)
{
    if (lines.size() > 3)
        return APIERR_BADPARS;
    const std::string workbook = Workbook(lines);
    const WorkbookProjects projects = LoadWorkbookProjects(workbook);
    const WorkbookGlance glance = GlanceWorkbook(workbook, ReadProjectIdentity());
    const RecognisedColumn recognised = RecogniseColumn(glance);
    const BRVSettings& settings = BRVSettings::Instance();
    ResyncDialogInput input;
    input.workbookPath = GS::UniString::FromUtf8(workbook);
    input.workbookProjects = &projects;
    input.chosenColumn = recognised.lookup.ok ? recognised.column.index : -1;
    // An empty third line counts as not given. With no remembered folder either, the dialog starts
    // with an empty folder.
    const std::string folder = lines.size() > 2 && !lines[2].empty() ? lines[2]
                               : settings.folders.empty()            ? ""
                                                                     : settings.folders.front();
    input.sourceFolder = GS::UniString::FromUtf8(folder);
    ResyncSetup setup;
    {
        const UiKit::ModalScope scope;
        ResyncDialog dialog(input);
        if (!dialog.Invoke())
            return APIERR_CANCEL;
        setup = dialog.result();
    }
    return RunResyncBatch(setup).ran ? NoError : APIERR_CANCEL;
}

} // namespace

// The whole first line has to match, so a name followed by a space or other text isn't taken.
bool IsDialogRequest(const std::string& text)
{
    const std::string first = text.substr(0, text.find('\n'));
    return first == "generate-dialog" || first == "resync-dialog";
}

GSErrCode RunDialogRequest(const std::string& text)
{
    const std::vector<std::string> lines = LinesOf(text);
    // Any first line but "generate-dialog" goes to Resync.
    return lines[0] == "generate-dialog" ? Generate(lines) : Resync(lines);
}

} // namespace BRV
