// The Brevane page's commands: Sync Project Info with its confirmations,
// and Generate and Re-sync Documents through their dialogs, each run kept as
// the page's last documents run.
#include "brevane/BrevanePage.hpp"
#include "brevane/BrevanePageParts.hpp"

#include "brevane/DialogKit.hpp"
#include "brevane/DocumentBatch.hpp"
#include "brevane/FileChecks.hpp"
#include "brevane/GenerateDialog.hpp"
#include "brevane/PageDrawing.hpp"
#include "brevane/ResyncDialog.hpp"
#include "brevane/Settings.hpp"
#include "brevane/SyncCommand.hpp"
#include "brevane/ToolState.hpp"
#include "core/ShellOpen.hpp"
#include "core/Text.hpp"
#include "host/api/AddOnApi.hpp"
#include "host/dg/Alerts.hpp"
#include "host/dg/Drawing.hpp"
#include "host/dg/FileDialog.hpp"
#include "platform/Clock.hpp"
#include "platform/ShellProgram.hpp"
#include "resources/ResourceIds.hpp"
#include "shell/kit/MakerLinks.hpp"
#include "shell/kit/ModalScope.hpp"
#include <algorithm>
#include <cmath>

namespace BRV {

using namespace PageParts;

// The sync works on a fresh reading of the workbook: the chosen column is noted, the page
// reloaded, the same column found again and the project check answered before RunSyncCommand is
// called. Each return before that call ends the command without a sync.
void BRVPage::SyncFlow()
{
    BRVToolState& state = ToolState();
    if (state.busy) {
        return;
    }
    UiKit::ModalScope scope;
    // Title and place are taken before Reload, because the reload may leave another column chosen
    // and the search below needs what the user saw.
    const std::string title = ChosenTitle();
    const std::int32_t before = chosenColumn_;
    const bool hadManual = state.manualColumn >= 0;
    Reload();
    if (glance_.status != GlanceStatus::Read || title.empty()) {
        return;
    }
    // The column the user saw chosen, found again: at its place with its
    // title, else by its title alone when only one column carries it.
    std::int32_t index = -1;
    if (const ProjectColumnLookup here = FindProjectColumn(glance_.columns, {before, title}); here.ok) {
        index = here.index;
    } else if (const ProjectColumnLookup byTitle = FindColumnByTitle(glance_.columns, title); byTitle.ok) {
        // A count of 0 means the title is gone. Otherwise the title is still there but gave no
        // single column, for example when two columns carry it, and the look-up's own message is
        // shown.
        index = byTitle.index;
    } else if (std::count(glance_.columns.begin(), glance_.columns.end(), title) == 0) {
        DG::WarningAlert(Uni("The column isn't in the workbook any more."),
                         Uni(Core::DoubleQuoted(title) + " was not found. Choose the column again, then sync."),
                         Uni("OK"));
        return;
    } else {
        DG::WarningAlert(Uni("Choose the column again, then sync."), Uni(byTitle.message), Uni("OK"));
        return;
    }
    if (index != chosenColumn_) {
        chosenColumn_ = index;
        // The column's new place is stored as a manual choice if there was one before, or if the
        // workbook matched other columns and this isn't one of them. In the remaining case no
        // manual choice is written.
        if (hadManual || (!glance_.matches.empty() && !Contains(glance_.matches, index))) {
            SetManualColumn(state, {index, title}, identity_.key);
        }
        Refill();
    }
    // Asked after the reload, since the column and the workbook may have changed since the command
    // was given.
    if (!CanSync()) {
        return;
    }
    std::string note;
    if (!glance_.warning.empty()) {
        note = "Project check skipped: " + glance_.warning + ".";
    }
    if (NotThisProjectsColumn(glance_, chosenColumn_)) {
        const std::string matching = ChosenColumnTitle(glance_, glance_.matches.front());
        const std::int16_t answer =
            DG::WarningAlert(Uni("Sync another project into this one?"),
                             Uni("The open Archicad project has the " + glance_.matchLabel + " " +
                                 Core::DoubleQuoted(glance_.matchValue) + " of the Excel column " +
                                 Core::DoubleQuoted(matching) + ", but you chose " + Core::DoubleQuoted(title) +
                                 ".\n\n" + "Sync Anyway replaces this project's Project Info with the values of " +
                                 Core::DoubleQuoted(title) + ". Project Info changes can't be undone."),
                             Uni("Use the Matching Column"), Uni("Cancel"), Uni("Sync Anyway"));
        // Answers count the buttons from 1 in the order passed. Taking the matching column only
        // changes the choice and returns, so the user sees the new column and has to start the
        // sync again.
        if (answer == 1) {
            state.manualColumn = -1;
            chosenColumn_ = glance_.matches.front();
            Refill();
            LogBRV("Sync: switched to the matching column");
            return;
        }
        // Any answer but Sync Anyway cancels, so an unexpected value can't start the sync.
        if (answer != 3) {
            ACAPI_WriteReportFormat(false,
                                    "Project Info sync cancelled: the open project is \"%s\" in the Excel, not "
                                    "\"%s\". Nothing was changed.",
                                    matching.c_str(), title.c_str());
            LogBRV("Sync cancelled at the project check");
            return;
        }
        // This replaces the note on a skipped check, if there was one, so the sync gets a single
        // note.
        note = "Project check: the open project is " + Core::DoubleQuoted(matching) +
               " in the Excel; Sync Anyway was chosen for " + Core::DoubleQuoted(title) + ".";
        LogBRV("Sync Anyway into another project's column");
    }
    // While busy is set, SyncFlow and DocumentsFlow return at their first test, so no second
    // command starts during this one. It has to be cleared afterwards, or both would stay shut.
    state.busy = true;
    UpdateEnabling();
    RunSyncCommand(CurrentWorkbookPath(), {chosenColumn_, title}, note);
    state.busy = false;
    Reload();
}

// The alert is shown here, so a caller only has to stop on false.
bool BRVPage::ReadWorkbookProjects(WorkbookProjects& projects) const
{
    projects = LoadWorkbookProjects(CurrentWorkbookPath());
    if (!projects.ok) {
        DG::WarningAlert(Uni("The workbook can't be read."), Uni(projects.message), Uni("OK"));
    }
    return projects.ok;
}

// Runs a confirmed batch with busy set, logs its counts by kind and hands the summary on to be
// stored. The batch arrives as a function, so both kinds share this frame.
void BRVPage::RunBatch(const std::function<BatchSummary()>& batch, bool resynced)
{
    BRVToolState& state = ToolState();
    state.busy = true;
    UpdateEnabling();
    const BatchSummary summary = batch();
    state.busy = false;
    const auto n = [](std::int32_t value) { return std::to_string(value); };
    if (!summary.ran) {
        LogBRV(resynced ? "Re-sync: nothing was done" : "Generate: nothing was done");
    } else if (resynced) {
        LogBRV("Re-sync done: " + n(summary.counts.made) + " updated, " + n(summary.counts.upToDate) + " up to date, " +
               n(summary.counts.skipped) + " skipped, " + n(summary.counts.failed) + " failed");
    } else {
        LogBRV("Generate done: " + n(summary.counts.made) + " made, " + n(summary.counts.skipped) + " skipped, " +
               n(summary.counts.failed) + " failed, " + n(summary.counts.attention) + " to check");
    }
    // Stored before the refill, so that a refill showing the last run can find this one. A batch
    // that didn't run stores nothing, and the earlier run stays.
    StoreDocumentRun(summary, resynced);
    Refill();
}

void BRVPage::GenerateFlow()
{
    DocumentsFlow(false);
}

void BRVPage::ResyncFlow()
{
    DocumentsFlow(true);
}

// Both dialogs follow one path: read the workbook, ask, then run. Nothing is generated or updated
// until the dialog has closed with a confirmation.
void BRVPage::DocumentsFlow(bool resynced)
{
    if (ToolState().busy) {
        return;
    }
    UiKit::ModalScope scope;
    // The dialog input holds a pointer to this object, so it has to stay alive here while the
    // dialog is open.
    WorkbookProjects projects;
    if (!ReadWorkbookProjects(projects)) {
        return;
    }
    std::function<BatchSummary()> batch;
    if (resynced) {
        ResyncDialogInput input;
        input.workbookPath = Uni(CurrentWorkbookPath());
        input.workbookProjects = &projects;
        input.chosenColumn = chosenColumn_;
        input.sourceFolder = Uni(FirstOf(BRVSettings::Instance().folders));
        ResyncDialog dialog(input);
        if (dialog.Invoke()) {
            // The setup is copied into the function, because the dialog is destroyed at the end of
            // this block, before the batch runs.
            batch = [setup = dialog.result()] { return RunResyncBatch(setup); };
        }
    } else {
        GenerateDialogInput input;
        input.workbookPath = Uni(CurrentWorkbookPath());
        input.workbookProjects = &projects;
        input.openColumns = glance_.matches;
        input.chosenColumn = chosenColumn_;
        GenerateDialog dialog(input);
        if (dialog.Invoke()) {
            batch = [setup = dialog.result()] { return RunGenerateBatch(setup); };
        }
    }
    FillPagePopUps(); // the dialog may have changed the remembered lists
    // An empty function means that the dialog was cancelled.
    if (batch) {
        RunBatch(batch, resynced);
    }
}

void BRVPage::StoreDocumentRun(const BatchSummary& summary, bool resynced)
{
    if (!summary.ran) {
        return;
    }
    DocumentRun run;
    run.present = true;
    run.time = static_cast<std::int64_t>(Platform::WallClockNow());
    run.path = summary.folder.ToUtf8();
    run.resynced = resynced;
    run.counts = summary.counts;
    run.report = summary.report.ToUtf8();
    // Without a project key there is no settings entry to write to, so the run is kept in the tool
    // state only and isn't saved.
    if (identity_.key.empty()) {
        ToolState().lastDocuments = run;
        return;
    }
    BRVSettings& settings = BRVSettings::Instance();
    SetDocumentRun(settings.ProjectForUpdate(identity_.key), run);
    settings.Save();
}

} // namespace BRV
