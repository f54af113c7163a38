// The Generate job: each template opened once and its parts read once; the
// documents filled in memory and written into working trees, several trees
// packed by one PowerShell run, then each document copied beside its target,
// flushed and renamed into place. The documents go in groups of 1, 2, 4 ...
// up to 32, so that the first one is done at once and a stop between
// documents is seen soon, and in fewer when their trees are large
// (DocumentGroups.hpp).
#include "brevane/DocumentBatch.hpp"
#include "brevane/DocumentGroups.hpp"

#include "core/Text.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace BRV {
namespace {

struct OpenedTemplate {
    DocxPackage package;
    PackageTexts texts;
};

// A working tree of the job, used by one document after another: it holds a
// template's tree with the parts the last document changed written over it.
struct WorkTree {
    std::string tempFolder;
    std::string packageFolder;
    std::uint64_t templateIndex = UINT64_MAX; // none
    std::vector<std::string> written;         // the parts written over the template's
    std::string packed() const { return Core::WideToUtf8(Core::Utf8ToPath(tempFolder) / "out.docx"); }
};

// One document of the group in hand, or an item already settled (skipped,
// not run, failed before its pack), kept so that results go out in plan order.
struct Pending {
    DocumentResult result;
    bool toPack = false;
    std::size_t tree = 0;
    std::string target;
    SaveResult save;
};

class GenerateJob {
public:
    GenerateJob(const GeneratePlanInput& input, const std::string& version, BatchResults& results,
                const ChildLimits& limits)
        : input_(input), version_(version), results_(results), limits_(limits), groups_(input.groupBytes)
    {}
    ~GenerateJob()
    {
        for (WorkTree& tree : trees_)
            RemoveTempFolder(tree.tempFolder);
    }

    // A document that ends before it is made, with this outcome and reason.
    void Settled(DocumentResult result, DocumentOutcome outcome, std::string reason)
    {
        Pending settled;
        settled.result = std::move(result);
        settled.result.outcome = outcome;
        settled.result.reason = std::move(reason);
        pending_.push_back(std::move(settled));
    }
    void Make(const PlanItem& item, DocumentResult result);
    void Finish();

private:
    const OpenedTemplate* TemplateFor(std::uint64_t index, std::string& error);
    bool Prepare(WorkTree& tree, std::uint64_t templateIndex, const PackageEdits& edits, std::string& error);
    void Pack();
    void Place();

    const GeneratePlanInput& input_;
    const std::string& version_;
    BatchResults& results_;
    const ChildLimits& limits_;
    std::map<std::uint64_t, std::unique_ptr<OpenedTemplate>> opened_;
    std::map<std::uint64_t, std::string> failed_;
    std::set<std::string> cleared_; // folders rid of what stopped runs left there
    std::vector<WorkTree> trees_;
    std::vector<Pending> pending_;
    // The present document's fields, and what their fill keeps while the
    // names stay those of the document before (made on values_).
    std::vector<FieldValue> values_;
    FillMemo memo_;
    DocumentGroups groups_;
};

const OpenedTemplate* GenerateJob::TemplateFor(std::uint64_t index, std::string& error)
{
    if (opened_.count(index) == 0 && failed_.count(index) == 0) {
        auto opened = std::make_unique<OpenedTemplate>();
        opened->package.childLimits = limits_;
        if (opened->package.Open(input_.templates[index].path, PackageMode::Template)) {
            opened->texts = ReadPackageTexts(opened->package.packageFolder);
            opened_.emplace(index, std::move(opened));
        } else {
            failed_.emplace(index, opened->package.error);
        }
    }
    if (const auto f = failed_.find(index); f != failed_.end()) {
        error = f->second;
        return nullptr;
    }
    return opened_.at(index).get();
}

// The tree made to hold the template with this document's edits: a new tree
// gets a copy of the template's; a used one gets back the template's parts
// that the last document changed and this one does not.
bool GenerateJob::Prepare(WorkTree& tree, std::uint64_t templateIndex, const PackageEdits& edits, std::string& error)
{
    const DocxPackage& templ = opened_.at(templateIndex)->package;
    std::error_code ec;
    if (tree.tempFolder.empty()) {
        tree.tempFolder = MakeTempFolder(error);
        if (tree.tempFolder.empty())
            return false;
        tree.packageFolder = Core::WideToUtf8(Core::Utf8ToPath(tree.tempFolder) / "pkg");
    }
    if (tree.templateIndex != templateIndex) {
        tree.templateIndex = UINT64_MAX;
        tree.written.clear();
        fs::remove_all(Core::Utf8ToPath(tree.packageFolder), ec);
        fs::copy(Core::Utf8ToPath(templ.packageFolder), Core::Utf8ToPath(tree.packageFolder),
                 fs::copy_options::recursive, ec);
        if (ec) {
            error = "Couldn't copy " + QuoteFileName(templ.sourcePath) + " (" + SystemMessage(ec) + ").";
            return false;
        }
        tree.templateIndex = templateIndex;
    }
    for (const std::string& part : tree.written) {
        const bool changedAgain = std::any_of(edits.changed.begin(), edits.changed.end(),
                                              [&](const auto& change) { return change.first == part; });
        if (changedAgain)
            continue;
        const fs::path from = Core::Utf8ToPath(templ.packageFolder) / Core::Utf8ToPath(part);
        const fs::path to = Core::Utf8ToPath(tree.packageFolder) / Core::Utf8ToPath(part);
        fs::remove(to, ec);
        if (!ec && fs::exists(fs::symlink_status(from, ec)))
            fs::copy_file(from, to, ec);
        if (ec) {
            tree.templateIndex = UINT64_MAX; // copied afresh for the next document
            error = "Couldn't copy " + QuoteFileName(templ.sourcePath) + " (" + SystemMessage(ec) + ").";
            return false;
        }
    }
    tree.written.clear();
    for (const auto& change : edits.changed)
        tree.written.push_back(change.first);
    return true;
}

void GenerateJob::Make(const PlanItem& item, DocumentResult result)
{
    const TemplateRef& templ = input_.templates[item.templateIndex];
    const WorkbookProject& project = input_.projects[item.projectIndex];
    std::string error;
    Pending pending;
    pending.result = std::move(result);
    pending.target = item.target;
    const OpenedTemplate* opened = TemplateFor(item.templateIndex, error);
    if (opened != nullptr && !groups_.Fits(opened->package.unpackedBytes))
        Finish(); // its tree would take the group past its budget: it starts the next group
    if (opened != nullptr && EnsureParentFolder(item.target, error)) {
        if (const std::string folder = Core::FolderOfPath(item.target); cleared_.insert(folder).second)
            RemoveLeftoverCopies(folder);
        DocumentProperties properties;
        properties.projectColumn = project.title;
        properties.projectNumber = project.number;
        properties.templateName = Core::FileNameOfPath(templ.path);
        properties.version = version_;
        TakeFieldValues(project, values_, memo_);
        const PackageEdits edits =
            EditPackageTexts(opened->texts, PackageMode::Template, values_, properties, pending.save.stats, memo_);
        if (groups_.Taken() == trees_.size())
            trees_.emplace_back();
        WorkTree& tree = trees_[groups_.Taken()];
        if (!edits.ok) {
            error = edits.error;
        } else if (!CheckEdits(edits, pending.save)) {
            error = pending.save.error;
        } else if (Prepare(tree, item.templateIndex, edits, error)) {
            if (WriteEdits(tree.packageFolder, edits, pending.save)) {
                pending.toPack = true;
                pending.tree = groups_.Taken();
                groups_.Take(opened->package.unpackedBytes);
            } else {
                tree.templateIndex = UINT64_MAX;
                error = pending.save.error;
            }
        }
    }
    if (!error.empty()) {
        pending.result.outcome = DocumentOutcome::Failed;
        pending.result.reason = error;
    }
    pending_.push_back(std::move(pending));
    if (groups_.Full())
        Finish();
}

// One PowerShell run packs the group's trees; when it ends with a failure,
// each tree is packed by a run of its own, so that the failure is the one
// document's.
void GenerateJob::Pack()
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Pending& p : pending_) {
        if (p.toPack)
            pairs.emplace_back(trees_[p.tree].packageFolder, trees_[p.tree].packed());
    }
    const std::string list =
        pairs.empty() ? std::string() : Core::WideToUtf8(Core::Utf8ToPath(trees_[0].tempFolder) / "pack-list.txt");
    const std::vector<RunReport> runs = PackGroupWithPowerShell(pairs, list, limits_);
    std::size_t k = 0;
    for (Pending& p : pending_) {
        if (p.toPack && !CheckPacked(runs[k++], limits_, trees_[p.tree].packed(), p.target, p.save))
            p.toPack = false;
    }
}

void GenerateJob::Place()
{
    std::vector<Placing> group;
    std::vector<Pending*> going;
    for (Pending& p : pending_) {
        if (p.toPack) {
            group.push_back({trees_[p.tree].packed(), p.target, &p.save});
            going.push_back(&p);
        }
    }
    PlaceGroup(group);
    for (std::size_t k = 0; k < group.size(); ++k) {
        if (!group[k].placed)
            continue;
        Pending& p = *going[k];
        TakeFillResult(p.save, p.result);
        p.result.outcome = p.save.backupPath.empty() ? DocumentOutcome::Created : DocumentOutcome::Replaced;
    }
}

void GenerateJob::Finish()
{
    Pack();
    Place();
    for (Pending& p : pending_) {
        if (p.result.outcome == DocumentOutcome::NotRun && !p.save.error.empty()) {
            p.result.outcome = DocumentOutcome::Failed;
            p.result.reason = p.save.error;
            p.result.backupPath = p.save.backupPath;
        }
        results_.results.push_back(std::move(p.result));
    }
    pending_.clear();
    groups_.Next();
}

} // namespace

void GeneratePlannedDocuments(const GeneratePlanInput& input, const GeneratePlan& plan, const std::string& version,
                              const BatchProgress& progress, BatchResults& results, const ChildLimits& limits)
{
    const std::uint64_t total = static_cast<std::uint64_t>(CountDocumentsToMake(plan));
    std::uint64_t done = 0;
    RemoveLeftoverTempFolders();
    GenerateJob job(input, version, results, limits);
    for (const PlanItem& item : plan.items) {
        DocumentResult result;
        result.name = item.relativeName;
        result.path = item.target;
        if (item.state == PlanItemState::SkipExisting || item.state == PlanItemState::SkipOpenInWord ||
            item.state == PlanItemState::SkipNoFreeNumber) {
            job.Settled(std::move(result), DocumentOutcome::Skipped,
                        item.state == PlanItemState::SkipExisting     ? "already exists"
                        : item.state == PlanItemState::SkipOpenInWord ? "already exists and is open in Word"
                                                                      : "already exists and no numbered name is free");
            continue;
        }
        if (StopsBefore(results, progress, done, total, item.target)) {
            job.Settled(std::move(result), DocumentOutcome::NotRun, "stopped before it");
            continue;
        }
        ++done;
        job.Make(item, std::move(result));
    }
    job.Finish();
}

} // namespace BRV
