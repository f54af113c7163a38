#pragma once
// The Generate batch: its plan (names, folders, collisions, what happens to
// files that exist) and its job, which makes the planned documents one by one
// and records each result as soon as the document is done. Also the path
// helpers and the progress callback both document batches share. Paths are
// UTF-8.
#include "brevane/BatchResults.hpp"
#include "brevane/ExistingFilePolicy.hpp"
#include "brevane/WordPackage.hpp"
#include "brevane/WorkbookGlance.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace BRV {

struct TemplateRef {
    std::string path;
    std::string stem;
};

struct GeneratePlanInput {
    std::vector<TemplateRef> templates;
    std::vector<WorkbookProject> projects;
    std::string folder;
    bool subfolders = false;
    std::string pattern = "{project} - {template}";
    ExistingFilePolicy existing = ExistingFilePolicy::Skip;
    std::string date; // empty: today
    // What the working trees of one group of documents may unpack to together.
    std::uint64_t groupBytes = PackageLimits{}.maxTotalBytes;
};

enum class PlanItemState : std::int32_t {
    New = 0,
    Replace = 1,
    Numbered = 2,
    SkipExisting = 3,
    SkipOpenInWord = 4,
    SkipNoFreeNumber = 5, // a file exists and every numbered name is taken
};

struct PlanItem {
    std::uint64_t templateIndex = 0;
    std::uint64_t projectIndex = 0;
    std::string target;
    std::string relativeName;
    PlanItemState state = PlanItemState::New;
};

struct GeneratePlan {
    std::vector<PlanItem> items;
    std::string message;
    std::int32_t existingCount = 0;
    std::int32_t openInWordCount = 0;
};

// Called before each document a job is about to make: (documents begun
// before it, documents to make, its file name); false stops the run.
using BatchProgress = std::function<bool(std::uint64_t, std::uint64_t, const std::string&)>;

GeneratePlan PlanGenerate(const GeneratePlanInput& input, const std::vector<std::string>& fieldNames);
std::int32_t CountDocumentsToMake(const GeneratePlan& plan);
// Makes the planned documents, a few at a time (one PowerShell run packs
// them together); the results of a group are appended to `results` in plan
// order as soon as its documents are in place, so that whatever ends the run,
// `results` tells what is on disk. `limits` bound each PowerShell run.
void GeneratePlannedDocuments(const GeneratePlanInput& input, const GeneratePlan& plan, const std::string& version,
                              const BatchProgress& progress, BatchResults& results,
                              const ChildLimits& limits = ChildLimits());

bool EnsureParentFolder(const std::string& path, std::string& error);
void TakeFillResult(const SaveResult& save, DocumentResult& result);
// The project's fields into `values`, for the next document of a batch. The
// projects of a workbook share their field names: when the names are those
// `values` held, only the values change and `memo` (made on `values`) stays;
// else `memo` is reset.
void TakeFieldValues(const WorkbookProject& project, std::vector<FieldValue>& values, FillMemo& memo);
// The stop test of a batch before the document at `path`: true, with
// `stopped` set, when the run is stopped already or `progress` (when given)
// answers false for (done, total, the file name).
bool StopsBefore(BatchResults& results, const BatchProgress& progress, std::uint64_t done, std::uint64_t total,
                 const std::string& path);
std::vector<FieldValue> FieldValuesOf(const WorkbookProject& project);

bool FileExistsUtf8(const std::string& path);
bool IsFolderUtf8(const std::string& path);
// The folder joined with the relative path, "." and ".." resolved, with the
// platform's separator.
std::string JoinNormalPath(const std::string& folder, const std::string& relative);
// The path lexically normalised and ASCII lower-cased: the key under which a
// target is claimed.
std::string PathKey(const std::string& path);

} // namespace BRV
