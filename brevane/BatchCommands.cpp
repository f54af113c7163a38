/*
 * Takes a batch from the caller's setup to a finished report. The workbook is loaded afresh, the
 * chosen columns are checked against it by place and title, and the checked projects become the
 * input of a job that runs behind a process window. The job fills a BatchResults, which
 * WriteSessionReport turns into report lines, a saved file and the counts of the BatchSummary. A
 * failed check before the job alerts the user and returns a summary whose ran is still false.
 * ReadDocuments shares the window and job steps but hands back glances and a message instead of a
 * report.
 */
#include "brevane/BatchCommands.hpp"

#include "brevane/BatchReport.hpp"
#include "brevane/DocumentScan.hpp"
#include "brevane/ProgressRunner.hpp"
#include "core/Text.hpp"
#include "host/api/AddOnApi.hpp"

#include <map>
#include <utility>

namespace BRV {

namespace {

void ReportOnly(const std::string& text)
{
    // The text is an argument to "%s" and not the format itself, because paths and column titles
    // may hold percent signs.
    ACAPI_WriteReportFormat(false, "%s", text.c_str());
}

void Alert(const std::string& text)
{
    ACAPI_WriteReportFormat(true, "%s", text.c_str());
}

std::string Padded(std::string label, std::size_t width)
{
    // Fills up with spaces and never cuts: std::max keeps a label longer than width whole. Callers
    // pass one more than their longest label, so "Documents:" with its 10 characters gets width 11
    // and a single space before the value.
    label.resize(std::max(label.size(), width), ' ');
    return label;
}

ChildLimits LimitsFor(ProgressState& state)
{
    ChildLimits limits;
    limits.timeLimit = std::chrono::seconds(kPowerShellSeconds);
    // The limits keep a pointer into state, so state must outlive them and the job that uses them.
    limits.cancel = &state.cancelRequested;
    return limits;
}

void OpenWindow(const ProgressState& state, const char* title, std::int32_t steps)
{
    // Callers needn't test first: without an open window neither this nor CloseWindow calls the
    // host.
    if (!state.windowOpen)
        return;
    const GS::UniString text = GS::UniString::FromUtf8(title);
    ACAPI_ProcessWindow(APIIo_InitProcessWindowID, &text, &steps);
}

void CloseWindow(const ProgressState& state)
{
    if (state.windowOpen)
        ACAPI_ProcessWindow(APIIo_CloseProcessWindowID);
}

std::vector<std::string> TitlesOf(const WorkbookProjects& workbook)
{
    // The position in this list is the workbook column, so the index of a ProjectColumnRef can be
    // checked against it.
    std::vector<std::string> titles;
    for (const WorkbookProject& p : workbook.projects)
        titles.push_back(p.title);
    return titles;
}

// Runs the batch job; what the run's end means for the user is alerted.
void RunBatchJob(ProgressState& state, const std::function<void()>& job, const std::string& command,
                 const std::string& unexpected)
{
    // The jobs capture their caller's locals by reference, so they rely on this call returning
    // only once the job is over.
    const ProgressRun run = RunWithProgress(state, job);
    // The process window goes away before an alert comes up. Whatever the end of the run, the
    // caller goes on to write the report from the results gathered until then.
    CloseWindow(state);
    if (run == ProgressRun::Threw)
        Alert(unexpected);
    else if (run == ProgressRun::NotStarted)
        Alert(command + " couldn't start its work (the system has no thread free). Nothing was changed.");
}

} // namespace

std::string ProductVersionText()
{
    return "TALVERO One 1.2.0.0";
}

void WriteSessionReport(BatchSummary& summary, const std::string& kind, const std::vector<std::string>& header,
                        const BatchResults& results, const std::string& folder)
{
    std::vector<std::string> lines = header;
    lines.emplace_back();
    for (const std::string& line : DescribeDocumentResult(results))
        lines.push_back(line);
    lines.emplace_back();
    lines.push_back(SummarizeOutcomes(results) + ".");
    // The file is written first, so that its path, or the failure to save it, can close the lines
    // in the report window. The dashes and that closing line are not in the file.
    const std::string report = WriteBatchReport(folder, kind, lines);
    ReportOnly(std::string(31, '-'));
    for (const std::string& line : lines)
        ReportOnly(line);
    if (!report.empty())
        ReportOnly("Report: " + report);
    else
        ReportOnly("The report couldn't be saved in " + folder + ".");
    // Set once the run has got as far as its report, whatever became of the documents.
    summary.ran = true;
    // The seven outcomes fold into four counts: made, upToDate, skipped and failed. With 3
    // created, 1 replaced and 2 not run, made is 4 and skipped is 2.
    summary.counts.made = CountResultsWithOutcome(results, DocumentOutcome::Created) +
                          CountResultsWithOutcome(results, DocumentOutcome::Replaced) +
                          CountResultsWithOutcome(results, DocumentOutcome::Updated);
    summary.counts.upToDate = CountResultsWithOutcome(results, DocumentOutcome::UpToDate);
    summary.counts.skipped = CountResultsWithOutcome(results, DocumentOutcome::Skipped) +
                             CountResultsWithOutcome(results, DocumentOutcome::NotRun);
    summary.counts.failed = CountResultsWithOutcome(results, DocumentOutcome::Failed);
    // Overlaps the other counts: a document created with a missing field is in made and here as
    // well, so the counts can add up to more than the number of documents.
    summary.counts.attention = CountResultsToCheck(results);
    summary.folder = GS::UniString::FromUtf8(folder);
    summary.report = GS::UniString::FromUtf8(report);
}

BatchSummary RunGenerateBatch(const GenerateSetup& setup)
{
    const std::string workbook = setup.workbook.ToUtf8();
    ReportOnly("Generate Documents: reading " + workbook);
    const WorkbookProjects projects = LoadWorkbookProjects(workbook);
    if (!projects.ok) {
        Alert(projects.message);
        return {};
    }
    GeneratePlanInput input;
    input.templates = setup.templates;
    input.folder = setup.folder;
    input.subfolders = setup.subfolders;
    input.pattern = setup.pattern;
    input.existing = setup.existing;
    const std::vector<std::string> titles = TitlesOf(projects);
    for (const ProjectColumnRef& column : setup.columns) {
        // The workbook may have changed since the columns were chosen. This check has to come
        // before the index is used below, which has no range test of its own.
        if (!FindProjectColumn(titles, column).ok) {
            Alert("The workbook no longer has the column \"" + column.title + "\". Open Generate Documents again.");
            return {};
        }
        input.projects.push_back(projects.projects[static_cast<std::size_t>(column.index)]);
    }
    const GeneratePlan plan = PlanGenerate(input, projects.fieldNames);
    // A message from the planner ends the run before the job starts, so no report is written
    // either.
    if (!plan.message.empty()) {
        Alert("Generate Documents: " + plan.message);
        return {};
    }
    std::vector<std::string> header;
    header.push_back("Generate Documents · " + NowTimestampText());
    header.push_back(Padded("Workbook:", 16) + workbook);
    std::string names;
    for (const TemplateRef& t : setup.templates)
        names += (names.empty() ? "" : ", ") + Core::FileNameOfPath(t.path);
    header.push_back(Padded("Templates:", 16) + names);
    header.push_back(Padded("Folder:", 16) + setup.folder + (setup.subfolders ? " (a subfolder per project)" : ""));
    header.push_back(Padded("File names:", 16) + setup.pattern);
    header.push_back(Padded("Existing files:", 16) +
                     (setup.existing == ExistingFilePolicy::Replace     ? "replaced, the old ones kept in BRV Backups"
                      : setup.existing == ExistingFilePolicy::AddNumber ? "kept, the new ones get a number"
                                                                        : "skipped"));
    const std::int32_t n = CountDocumentsToMake(plan);
    // With nothing to make no window is asked for, yet the job and its report still run.
    ProgressState state(n > 0);
    OpenWindow(state, "Generate Documents", n);
    BatchResults results;
    const ChildLimits limits = LimitsFor(state);
    RunBatchJob(
        state,
        [&] {
            GeneratePlannedDocuments(
                input, plan, ProductVersionText(),
                [&state](std::uint64_t done, std::uint64_t total, const std::string& name) {
                    return ProgressText(state, done, total, name);
                },
                results, limits);
        },
        "Generate Documents",
        "Generate Documents stopped on an unexpected error. Check the folder before generating again.");
    BatchSummary summary;
    WriteSessionReport(summary, "Generate", header, results, setup.folder);
    return summary;
}

BatchSummary RunResyncBatch(const ResyncSetup& setup)
{
    const std::string workbook = setup.workbook.ToUtf8();
    ReportOnly("Re-sync Documents: reading " + workbook);
    WorkbookProjects projects = LoadWorkbookProjects(workbook);
    if (!projects.ok) {
        Alert(projects.message);
        return {};
    }
    ResyncJobInput input;
    input.copies = setup.copies;
    input.copiesFolder = setup.copiesFolder;
    // The titles are copied before the loop, since it moves projects out of the workbook's list
    // while later documents still have to be checked against the titles.
    const std::vector<std::string> titles = TitlesOf(projects);
    std::map<std::int32_t, std::int32_t> taken; // workbook column -> index into input.projects
    for (const ResyncDocumentEntry& entry : setup.documents) {
        ResyncJobDocument document{entry.path, entry.relativeName, -1, entry.reason, entry.listedOpenInWord};
        // A document without a column title stays in the job with column -1 and its reason, but
        // isn't counted as a step of the process window.
        if (!entry.column.title.empty()) {
            if (!FindProjectColumn(titles, entry.column).ok) {
                Alert("The workbook no longer has the column \"" + entry.column.title +
                      "\". Open Re-sync Documents again.");
                return {};
            }
            // The index is the size before the push, so it points at the project about to be
            // added. Documents on columns 4, 2 and 4 get the job columns 0, 1 and 0, and
            // input.projects ends up with two projects.
            auto [it, added] = taken.emplace(entry.column.index, static_cast<std::int32_t>(input.projects.size()));
            if (added) // each column once: its project moves to the job rather than being copied
                input.projects.push_back(std::move(projects.projects[static_cast<std::size_t>(entry.column.index)]));
            document.column = it->second;
        }
        input.documents.push_back(std::move(document));
    }
    // The report goes to the folder of the copies, else to the folder that was chosen. Documents
    // picked one by one have no such folder, so the first document's folder is used.
    std::string folder = setup.copies ? setup.copiesFolder : setup.folder;
    if (folder.empty() && !setup.documents.empty())
        folder = Core::FolderOfPath(setup.documents.front().path);
    std::vector<std::string> header;
    header.push_back("Re-sync Documents · " + NowTimestampText());
    header.push_back(Padded("Workbook:", 11) + workbook);
    header.push_back(Padded("Documents:", 11) + (setup.folder.empty()
                                                     ? std::to_string(setup.documents.size()) + " chosen"
                                                     : setup.folder + (setup.subfolders ? " (with subfolders)" : "")));
    header.push_back(Padded("Saved:", 11) + (setup.copies
                                                 ? "as copies in " + setup.copiesFolder
                                                 : "in place; each changed document is kept in BRV Backups first"));
    std::int32_t n = 0;
    for (const ResyncJobDocument& d : input.documents)
        n += d.column >= 0 ? 1 : 0;
    ProgressState state(n > 0);
    OpenWindow(state, "Re-sync Documents", n);
    BatchResults results;
    const ChildLimits limits = LimitsFor(state);
    RunBatchJob(
        state,
        [&] {
            ResyncListedDocuments(
                input, ProductVersionText(),
                [&state](std::uint64_t done, std::uint64_t total, const std::string& name) {
                    return ProgressText(state, done, total, name);
                },
                results, limits);
        },
        "Re-sync Documents",
        "Re-sync Documents stopped on an unexpected error. Check the documents before re-syncing again.");
    BatchSummary summary;
    WriteSessionReport(summary, "Re-sync", header, results, folder);
    return summary;
}

bool ReadDocuments(const std::vector<std::string>& paths, const GS::UniString& fieldName, std::vector<Glance>& glances,
                   GS::UniString& message)
{
    // A window is asked for from 21 paths on; a shorter list is read without one.
    ProgressState state(paths.size() > 20);
    OpenWindow(state, "Reading Documents", static_cast<std::int32_t>(paths.size()));
    bool result = false;
    std::string text;
    ChildLimits limits;
    limits.timeLimit = std::chrono::seconds(kPowerShellSeconds);
    const std::string field = fieldName.ToUtf8();
    const ProgressRun run = RunWithProgress(state, [&] {
        result = ScanDocuments(
            paths, field, glances, text,
            [&](std::uint64_t index, std::uint64_t total) {
                // An index at or past the end of paths gives an empty name instead of a read out
                // of range.
                ProgressText(state, index, total,
                             index < paths.size() ? Core::FileNameOfPath(paths[index]) : std::string());
            },
            limits);
    });
    // The job may have set result or text before it threw, so both are overwritten. A job that
    // never started gets the same message.
    if (run != ProgressRun::Ended) {
        text = "The documents couldn't be read (an unexpected error).";
        result = false;
    }
    message = GS::UniString::FromUtf8(text);
    CloseWindow(state);
    return result;
}

} // namespace BRV
