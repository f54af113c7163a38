// The Re-sync job: the ticked documents go in groups, as Generate's do
// (DocumentGroups.hpp). The documents of a group are unpacked by one
// PowerShell run, each is refreshed in its own tree, the changed trees are
// packed by one run, and each packed document is copied beside its target,
// flushed and renamed into place.
#include "brevane/ResyncBatch.hpp"

#include "brevane/DocumentGroups.hpp"
#include "brevane/FileNamePattern.hpp"
#include "core/Text.hpp"

#include <memory>
#include <set>

namespace BRV {
namespace {

// One document of the group in hand, or one already settled (skipped, not
// run, failed before it was opened), kept so that results go out in list
// order.
struct Pending {
    DocumentResult result;
    std::string path;
    std::unique_ptr<DocxPackage> package; // while the document is in hand
    const WorkbookProject* project = nullptr;
    std::string target;
    SaveResult save;
    std::string error;
    bool toPack = false;
};

class ResyncJob {
public:
    ResyncJob(const ResyncJobInput& input, const std::string& version, BatchResults& results, const ChildLimits& limits)
        : input_(input), version_(version), results_(results), limits_(limits), groups_(input.groupBytes)
    {}

    // A document that ends before it is made, with this outcome and reason.
    void Settled(DocumentResult result, DocumentOutcome outcome, std::string reason)
    {
        Pending settled;
        settled.result = std::move(result);
        settled.result.outcome = outcome;
        settled.result.reason = std::move(reason);
        pending_.push_back(std::move(settled));
    }
    void Take(const ResyncJobDocument& document, const WorkbookProject& project, std::string target,
              DocumentResult result);
    void Finish();

private:
    void Unpack();
    void Refresh(Pending& p);
    void Pack();
    void Place();
    void Settle(Pending& p);

    const ResyncJobInput& input_;
    const std::string& version_;
    BatchResults& results_;
    const ChildLimits& limits_;
    std::set<std::string> cleared_; // folders rid of what stopped runs left there
    std::vector<Pending> pending_;
    std::set<std::string> targets_; // of the group in hand
    // The present document's fields, and what their fill keeps while the
    // names stay those of the document before (made on values_).
    std::vector<FieldValue> values_;
    FillMemo memo_;
    DocumentGroups groups_;
};

void ResyncJob::Take(const ResyncJobDocument& document, const WorkbookProject& project, std::string target,
                     DocumentResult result)
{
    // A document listed twice is refreshed again from what its first
    // refresh wrote, as one document at a time does: not in the same group.
    const std::string key = PathKey(target);
    if (targets_.count(key) != 0)
        Finish();
    targets_.insert(key);
    Pending p;
    p.result = std::move(result);
    p.path = document.path;
    p.project = &project;
    p.target = std::move(target);
    p.package = std::make_unique<DocxPackage>();
    p.package->childLimits = limits_;
    if (!p.package->BeginOpen(document.path, PackageMode::Document)) {
        p.error = p.package->error;
        p.package.reset();
    } else {
        if (!groups_.Fits(p.package->unpackedBytes)) {
            Finish(); // it would take the group past its budget: it starts the next group
            targets_.insert(key);
        }
        groups_.Take(p.package->unpackedBytes);
    }
    pending_.push_back(std::move(p));
    if (groups_.Full())
        Finish();
}

// One run unpacks every document of the group. A document whose file changed
// since it joined the group is checked again first, as one opened on its own
// is checked just before its unpack.
void ResyncJob::Unpack()
{
    for (Pending& p : pending_) {
        if (p.package != nullptr && !p.package->StillAsChecked(p.path) &&
            !p.package->BeginOpen(p.path, PackageMode::Document)) {
            p.error = p.package->error;
            p.package.reset();
        }
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string list;
    for (const Pending& p : pending_) {
        if (p.package == nullptr)
            continue;
        if (list.empty())
            list = Core::WideToUtf8(Core::Utf8ToPath(p.package->tempFolder) / "unpack-list.txt");
        pairs.emplace_back(p.path, p.package->packageFolder);
    }
    const std::vector<RunReport> runs = UnpackGroupWithPowerShell(pairs, list, limits_);
    std::size_t k = 0;
    for (Pending& p : pending_) {
        if (p.package != nullptr && !p.package->FinishOpen(p.path, runs[k++])) {
            p.error = p.package->error;
            p.package.reset();
        }
    }
}

// The document's tree refreshed with its column's values; it is to be
// packed when anything changed or the target is another file.
void ResyncJob::Refresh(Pending& p)
{
    if (p.package == nullptr || !EnsureParentFolder(p.target, p.error))
        return;
    if (const std::string folder = Core::FolderOfPath(p.target); cleared_.insert(folder).second)
        RemoveLeftoverCopies(folder);
    DocumentProperties properties;
    properties.projectColumn = p.project->title;
    properties.projectNumber = p.project->number;
    properties.version = version_;
    TakeFieldValues(*p.project, values_, memo_);
    p.toPack = p.package->WriteChanges(values_, properties, p.target, p.save, memo_);
}

void ResyncJob::Pack()
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string list;
    for (const Pending& p : pending_) {
        if (!p.toPack)
            continue;
        if (list.empty())
            list = Core::WideToUtf8(Core::Utf8ToPath(p.package->tempFolder) / "pack-list.txt");
        pairs.emplace_back(p.package->packageFolder, p.package->PackedPath());
    }
    const std::vector<RunReport> runs = PackGroupWithPowerShell(pairs, list, limits_);
    std::size_t k = 0;
    for (Pending& p : pending_) {
        if (p.toPack && !CheckPacked(runs[k++], limits_, p.package->PackedPath(), p.target, p.save))
            p.toPack = false;
    }
}

void ResyncJob::Place()
{
    std::vector<Placing> group;
    for (Pending& p : pending_) {
        if (p.toPack)
            group.push_back({p.package->PackedPath(), p.target, &p.save});
    }
    PlaceGroup(group);
}

// The document's outcome from its save, as one save at a time gives it.
void ResyncJob::Settle(Pending& p)
{
    DocumentResult& result = p.result;
    if (p.package != nullptr && p.error.empty()) {
        if (!p.save.ok) {
            p.error = p.save.error;
            result.backupPath = p.save.backupPath;
        } else {
            TakeFillResult(p.save, result);
            if (!p.save.written) {
                result.outcome = DocumentOutcome::UpToDate;
                result.reason = "no value changed, not written";
            } else {
                result.path = p.target;
                if (input_.copies && result.updated == 0) {
                    result.outcome = DocumentOutcome::UpToDate;
                    result.reason = "no value changed, copy saved";
                } else {
                    result.outcome = DocumentOutcome::Updated;
                }
            }
        }
    }
    if (!p.error.empty()) {
        result.outcome = DocumentOutcome::Failed;
        result.reason = p.error;
    }
    p.package.reset(); // its temporary folder removed
}

void ResyncJob::Finish()
{
    Unpack();
    for (Pending& p : pending_)
        Refresh(p);
    Pack();
    Place();
    for (Pending& p : pending_) {
        if (p.project != nullptr)
            Settle(p);
        results_.results.push_back(std::move(p.result));
    }
    pending_.clear();
    targets_.clear();
    groups_.Next();
}

} // namespace

void ResyncListedDocuments(const ResyncJobInput& input, const std::string& version, const BatchProgress& progress,
                           BatchResults& results, const ChildLimits& limits)
{
    std::set<std::string> listed;
    std::uint64_t total = 0;
    for (const ResyncJobDocument& d : input.documents) {
        listed.insert(PathKey(d.path));
        if (d.column >= 0)
            ++total;
    }
    std::set<std::string> claimed; // copy targets taken by earlier documents
    RemoveLeftoverTempFolders();
    ResyncJob job(input, version, results, limits);
    std::uint64_t done = 0;
    for (const ResyncJobDocument& d : input.documents) {
        DocumentResult result;
        result.name = d.relativeName;
        result.path = d.path;
        if (d.column < 0 || static_cast<std::size_t>(d.column) >= input.projects.size()) {
            job.Settled(std::move(result), DocumentOutcome::Skipped, d.reason);
            continue;
        }
        if (StopsBefore(results, progress, done, total, d.path)) {
            job.Settled(std::move(result), DocumentOutcome::NotRun, "stopped before it");
            continue;
        }
        ++done;
        const std::string target = input.copies ? JoinNormalPath(input.copiesFolder, d.relativeName) : d.path;
        if (!input.copies && !d.listedOpenInWord && IsOpenInWord(d.path)) {
            job.Settled(std::move(result), DocumentOutcome::Skipped, "open in Word");
            continue;
        }
        std::string refused;
        if (input.copies && listed.count(PathKey(target)) != 0)
            refused = "the copy would replace " + QuoteName(Core::FileNameOfPath(target)) + ", a document in the list";
        else if (input.copies && !claimed.insert(PathKey(target)).second)
            refused = "another document of the list is copied to " + QuoteName(Core::FileNameOfPath(target));
        if (!refused.empty()) {
            job.Settled(std::move(result), DocumentOutcome::Failed, refused);
            continue;
        }
        job.Take(d, input.projects[static_cast<std::size_t>(d.column)], target, std::move(result));
    }
    job.Finish();
}

} // namespace BRV
