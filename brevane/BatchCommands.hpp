#pragma once
// The three background commands of the document batches as the page and the
// dialogs call them: Read Documents (the batch scan for the Re-sync list),
// Generate Documents and Re-sync Documents. Each runs on the main thread,
// puts its work on a job thread behind the host's process window and writes
// its lines to the report window.
#include "brevane/DocumentBatch.hpp"
#include "brevane/DocumentRun.hpp"
#include "brevane/ProjectColumn.hpp"
#include "brevane/ResyncBatch.hpp"
#include "host/gs/UniString.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace BRV {

struct GenerateSetup {
    GS::UniString workbook;
    std::vector<TemplateRef> templates;
    std::vector<ProjectColumnRef> columns; // by place and title
    std::string folder;
    bool subfolders = false;
    std::string pattern = "{project} - {template}";
    ExistingFilePolicy existing = ExistingFilePolicy::Skip;
};

struct ResyncDocumentEntry {
    std::string path;
    std::string relativeName;
    ProjectColumnRef column; // title empty: not ticked
    std::string reason;
    bool listedOpenInWord = false;
};

struct ResyncSetup {
    GS::UniString workbook;
    std::vector<ResyncDocumentEntry> documents;
    std::string folder;
    bool subfolders = false;
    bool copies = false;
    std::string copiesFolder;
};

struct BatchSummary {
    bool ran = false;
    DocumentCounts counts;
    GS::UniString folder;
    GS::UniString report;
};

// How long one PowerShell run of a batch may take.
constexpr std::int32_t kPowerShellSeconds = 120;

std::string ProductVersionText();
BatchSummary RunGenerateBatch(const GenerateSetup& setup);
BatchSummary RunResyncBatch(const ResyncSetup& setup);
bool ReadDocuments(const std::vector<std::string>& paths, const GS::UniString& fieldName, std::vector<Glance>& glances,
                   GS::UniString& message);
void WriteSessionReport(BatchSummary& summary, const std::string& kind, const std::vector<std::string>& header,
                        const BatchResults& results, const std::string& folder);

} // namespace BRV
