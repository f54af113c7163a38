#pragma once
// The Re-sync batch: the documents of a folder, each document's column in the
// workbook judged from what the batch scan read, and the job that refreshes
// the ticked documents in place (with a backup) or as copies, a group of
// documents at a time (ResyncJob.cpp). Paths are UTF-8.
#include "brevane/DocumentBatch.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace BRV {

struct ScannedDocument {
    std::string path;
    std::string relativePath; // "/" between folders
};

enum class DocumentStatus : std::int32_t {
    WillUpdate = 0,
    ByProjectNumber = 1,
    NoProjectRecorded = 2,
    NotInWorkbook = 3,
    SeveralColumnsFit = 4,
    OpenInWord = 5,
    NotFromBRV = 6,
    OnlineOnly = 7,
    CantBeRead = 8,
};

struct ResyncMatch {
    DocumentStatus status = DocumentStatus::CantBeRead;
    std::int32_t column = -1;
    std::string label;
    bool madeByBRV = false;
    bool tickable = false;
};

// A project column as the classification sees it.
struct WorkbookColumn {
    std::string title;
    std::string number;
};

struct ResyncJobDocument {
    std::string path;
    std::string relativeName;
    std::int32_t column = -1;
    std::string reason;
    bool listedOpenInWord = false;
};

struct ResyncJobInput {
    std::vector<ResyncJobDocument> documents;
    std::vector<WorkbookProject> projects;
    bool copies = false;
    std::string copiesFolder;
    // What the documents of one group may unpack to together.
    std::uint64_t groupBytes = PackageLimits{}.maxTotalBytes;
};

constexpr std::size_t kFolderScanEntries = 50000;
constexpr int kFolderScanDepth = 8;

std::vector<ScannedDocument> ScanDocumentFolder(const std::string& folder, bool subfolders, std::size_t most,
                                                bool& cut);
bool CompareByRelativePath(const ScannedDocument& a, const ScannedDocument& b);
bool MatchesNumberSuffix(const std::string& text, const std::string& number);
ResyncMatch ClassifyResyncDocument(const Glance& glance, bool onlineOnly, bool openInWord,
                                   const std::vector<WorkbookColumn>& columns, const std::vector<FieldValue>& fields);
std::string DocumentStatusName(DocumentStatus status);
std::string DocumentStatusText(const ResyncMatch& match);

// Refreshes the listed documents; the results of a group of documents are
// appended to `results`, in list order, as soon as the group is done.
void ResyncListedDocuments(const ResyncJobInput& input, const std::string& version, const BatchProgress& progress,
                           BatchResults& results, const ChildLimits& limits = ChildLimits());

} // namespace BRV
