/*
 * Plans which documents a Generate run will write, and holds the small steps that batch runs
 * share. The plan is worked out without writing anything: it settles the names first, refuses the
 * whole run on a clash, and only then decides for each existing file whether to replace, number or
 * skip it. Paths are compared through PathKey, so different spellings of one path count as the
 * same file. The other routines create target folders, ask whether to stop, and carry values and
 * results from one document to the next.
 */
#include "brevane/DocumentBatch.hpp"

#include "brevane/BatchReport.hpp"
#include "brevane/FileNamePattern.hpp"
#include "brevane/ResyncRefresh.hpp"
#include "core/Text.hpp"

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace BRV {

// The error_code form keeps a failed status query from throwing. A folder of that name counts as
// existing too.
bool FileExistsUtf8(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::exists(fs::status(Core::Utf8ToPath(path), ec));
}

bool IsFolderUtf8(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(Core::Utf8ToPath(path), ec);
}

std::string JoinNormalPath(const std::string& folder, const std::string& relative)
{
    std::string rel = relative;
    for (char& c : rel) {
        if (c == '\\')
            c = '/';
    }
    // Joining follows the path library: if the relative part were absolute, it would replace the
    // folder. Normalising also resolves "." and ".." by text, without looking at the disk.
    fs::path joined = (Core::Utf8ToPath(folder) / Core::Utf8ToPath(rel)).lexically_normal();
    return Core::WideToUtf8(joined.make_preferred());
}

// Serves for comparing only. It keeps the platform's own separators and a trailing one, so its
// keys can't be mixed with those of NormalizedPathKey.
std::string PathKey(const std::string& path)
{
    return Core::AsciiLower(Core::WideToUtf8(Core::Utf8ToPath(path).lexically_normal().make_preferred()));
}

std::vector<FieldValue> FieldValuesOf(const WorkbookProject& project)
{
    std::vector<FieldValue> values;
    values.reserve(project.fields.size());
    for (const auto& [name, value] : project.fields)
        values.push_back({name, value});
    return values;
}

// The result is either a full plan or a refusal with a message and no items. Checks that stop the
// run come before the choice for existing files, so a refusal doesn't depend on that policy.
GeneratePlan PlanGenerate(const GeneratePlanInput& input, const std::vector<std::string>& fieldNames)
{
    GeneratePlan plan;
    // Starts from a fresh plan, so items gathered before the problem was found are dropped.
    auto refuse = [&plan](std::string message) {
        GeneratePlan refused;
        refused.message = std::move(message);
        plan = std::move(refused);
        return plan;
    };
    if (std::string message = ValidateFileNamePattern(input.pattern, fieldNames); !message.empty())
        return refuse(message);
    if (!IsFolderUtf8(input.folder))
        return refuse("The folder " + QuoteName(Core::FileNameOfPath(input.folder)) +
                      " isn't there any more. Choose it again.");
    for (const TemplateRef& t : input.templates) {
        if (!FileExistsUtf8(t.path))
            return refuse(QuoteName(Core::FileNameOfPath(t.path)) +
                          " isn't where it was. Remove it, then add it again.");
    }
    // Taken once, so all names of a plan carry the same date even if midnight passes meanwhile.
    const std::string dateText = input.date.empty() ? TodayDateText() : input.date;
    // Maps the key of each name given out to the index of its item, so that a clash can tell which
    // document had the name first.
    std::map<std::string, std::size_t> claimed;
    for (std::size_t i = 0; i < input.projects.size(); ++i) {
        const WorkbookProject& project = input.projects[i];
        // One project's values at a time: the plan's memory stays that of its items.
        const std::vector<FieldValue> values = FieldValuesOf(project);
        const std::string sub = input.subfolders ? SanitizeFileName(project.title, "Project") : std::string();
        for (std::size_t j = 0; j < input.templates.size(); ++j) {
            PatternValues pv;
            pv.project = project.title;
            pv.templateName = input.templates[j].stem;
            pv.date = dateText;
            pv.fields = &values;
            const std::string name = ExpandFileNamePattern(input.pattern, pv);
            const std::string relativeName = sub.empty() ? name : sub + "/" + name;
            const std::string target = JoinNormalPath(input.folder, relativeName);
            const std::string key = PathKey(target);
            if (auto found = claimed.find(key); found != claimed.end()) {
                const PlanItem& k = plan.items[found->second];
                // The advice follows from what the two documents share. With the pattern
                // "{template}" and two projects, the second project's first document meets the
                // same template, so {project} is missing. With "{project}" and two templates the
                // project is the same, so {template} is missing.
                if (k.templateIndex == j)
                    return refuse("Add {project} to the file names: " + QuoteName(name) +
                                  " would be the name for several projects.");
                if (k.projectIndex == i)
                    return refuse("Add {template} to the file names: " + QuoteName(name) +
                                  " would be the name for several templates.");
                return refuse("Two documents would be named " + QuoteName(name) +
                              ". Add {project} and {template} to the file names.");
            }
            claimed.emplace(key, plan.items.size());
            plan.items.push_back({j, i, target, relativeName, PlanItemState::New});
        }
    }
    // This has to come before the policy below, or Replace could write over a template. Numbered
    // names need no such check, because they are taken only where no file exists and the templates
    // were just found.
    for (const PlanItem& item : plan.items) {
        for (const TemplateRef& t : input.templates) {
            if (PathKey(t.path) == PathKey(item.target))
                return refuse(QuoteName(Core::FileNameOfPath(item.target)) +
                              " would replace the template. Choose another folder or other file names.");
        }
    }
    for (std::size_t k = 0; k < plan.items.size(); ++k) {
        PlanItem& item = plan.items[k];
        // Items without a file at their target stay New. The two counts below cover the existing
        // files under each policy, not only the replaced ones.
        if (!FileExistsUtf8(item.target))
            continue;
        ++plan.existingCount;
        const bool open = IsOpenInWord(item.target);
        if (open)
            ++plan.openInWordCount;
        switch (input.existing) {
        case ExistingFilePolicy::Replace:
            item.state = open ? PlanItemState::SkipOpenInWord : PlanItemState::Replace;
            break;
        case ExistingFilePolicy::AddNumber: {
            const std::string stem = FileStemOf(item.target);
            const std::size_t slash = item.relativeName.rfind('/');
            const std::string prefix =
                slash == std::string::npos ? std::string() : item.relativeName.substr(0, slash + 1);
            // Set in advance and overwritten once a number is free; if 2 to 9999 are all taken,
            // the item is skipped with its target unchanged.
            item.state = PlanItemState::SkipNoFreeNumber;
            for (int n = 2; n <= 9999; ++n) {
                const std::string candidate = stem + " " + std::to_string(n) + ".docx";
                const std::string candidatePath = JoinNormalPath(Core::FolderOfPath(item.target), candidate);
                const std::string key = PathKey(candidatePath);
                // A free name must be absent from the disk and also unclaimed in this plan, since
                // another document may be about to use it. If "Plan.docx" and "Plan 2.docx" exist,
                // the item becomes "Plan 3.docx", and a subfolder in relativeName is kept.
                if (FileExistsUtf8(candidatePath) || claimed.count(key) != 0)
                    continue;
                claimed.emplace(key, k);
                item.target = candidatePath;
                item.relativeName = prefix + candidate;
                item.state = PlanItemState::Numbered;
                break;
            }
            break;
        }
        default: item.state = PlanItemState::SkipExisting; break;
        }
    }
    return plan;
}

// Counts the items that will be written; the skipped states are left out.
std::int32_t CountDocumentsToMake(const GeneratePlan& plan)
{
    std::int32_t n = 0;
    for (const PlanItem& item : plan.items) {
        if (item.state == PlanItemState::New || item.state == PlanItemState::Replace ||
            item.state == PlanItemState::Numbered)
            ++n;
    }
    return n;
}

bool EnsureParentFolder(const std::string& path, std::string& error)
{
    const std::string parent = Core::FolderOfPath(path);
    if (parent.empty() || IsFolderUtf8(parent))
        return true;
    std::error_code ec;
    fs::create_directories(Core::Utf8ToPath(parent), ec);
    // Looked at again after creating, because a run without an error code may still leave no
    // folder there. In that case the message says that it isn't a directory.
    if (ec || !IsFolderUtf8(parent)) {
        error = "Couldn't create the folder " + QuoteName(Core::FileNameOfPath(parent)) + " (" +
                SystemMessage(ec ? ec : std::make_error_code(std::errc::not_a_directory)) + ").";
        return false;
    }
    return true;
}

bool StopsBefore(BatchResults& results, const BatchProgress& progress, std::uint64_t done, std::uint64_t total,
                 const std::string& path)
{
    // Once stopped, the results stay stopped and progress isn't asked again. Without a progress
    // function this check alone doesn't stop a run.
    if (results.stopped || (progress && !progress(done, total, Core::FileNameOfPath(path))))
        results.stopped = true;
    return results.stopped;
}

// Keeps the memo from one project to the next as long as the field names and their order are the
// same, and then replaces only the values. If the names differ, the memo is reset along with the
// list.
void TakeFieldValues(const WorkbookProject& project, std::vector<FieldValue>& values, FillMemo& memo)
{
    const bool sameNames =
        values.size() == project.fields.size() &&
        std::equal(values.begin(), values.end(), project.fields.begin(),
                   [](const FieldValue& kept, const auto& field) { return kept.name == field.first; });
    if (!sameNames) {
        memo.Reset();
        values = FieldValuesOf(project);
        return;
    }
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k].value = project.fields[k].second;
}

void TakeFillResult(const SaveResult& save, DocumentResult& result)
{
    result.updated = static_cast<std::int32_t>(save.stats.updatedFields.size());
    result.unchanged = UnchangedCount(save.stats);
    result.missingFields = save.stats.missingFields;
    result.splitFields = save.stats.splitFields;
    // Problems are appended one by one, so those of an earlier fill are removed first; the other
    // members are simply overwritten.
    result.problems.clear();
    for (const BookmarkProblem& problem : save.stats.problems)
        result.problems.push_back(BookmarkProblemText(problem));
    result.unfillableFields = save.stats.unfillableFields;
    result.unreadableParts = save.stats.unreadableParts;
    result.backupPath = save.backupPath;
}

} // namespace BRV
