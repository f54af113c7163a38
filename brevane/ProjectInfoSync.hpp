#pragma once
// The Project Info sync: one workbook column written into the open project's
// Project Info inside one host command. The first half decides what to do with
// every row and asks the user before creating or clearing anything; the second
// half carries it out, mirrors the workbook's order and writes the Session
// Report to the report window. Main thread only. Text is UTF-8.
#include "brevane/ProjectInfoTree.hpp"
#include "brevane/SyncResult.hpp"
#include "brevane/WorkbookReader.hpp"
#include "host/gs/Types.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace BRV {

struct RowMatch {
    std::size_t fieldIndex = 0;
    bool matched = false;
};

struct PlannedCreation {
    std::int32_t rowIndex = 0;
    std::size_t groupIndex = 0;
    bool groupFound = false;
    std::string newGroupName;
    GS::Guid createdGuid; // null until the field is created
};

struct PlannedUpdate {
    std::size_t fieldIndex = 0;
    std::string rowName;
    std::string newValue;
    std::string shownNew;
    std::string shownOld;
};

struct PlannedClear {
    std::size_t fieldIndex = 0;
    std::string rowName;
    std::string shownOld;
};

struct SyncPlan {
    ProjectInfoTree tree;
    std::vector<std::string> keys; // ApproximateFieldKey of each tree field's name
    std::vector<RowMatch> rowMatches;
    std::vector<bool> claimed;
    std::vector<std::string> newGroups;
    std::vector<PlannedCreation> creations;
    std::vector<PlannedUpdate> updates;
    std::vector<PlannedClear> clears;
    bool createApproved = false;
    bool clearApproved = false;
    bool hasCategoryInfo = false;
    bool noPermission = false;
};

// One list per Session Report section, in the report's order.
struct SyncReport {
    std::vector<std::string> updatedFields;
    std::vector<std::string> createdGroups;
    std::vector<std::string> createdFields;
    std::vector<std::string> clearedFields;
    std::vector<std::string> keptFields;
    std::vector<std::string> skipped;
    std::vector<std::string> approximateMatches;
    std::vector<std::string> renamedGroups;
    std::vector<std::string> ambiguousNames;
    std::vector<std::string> notCreated;
    std::vector<std::string> notFound;
    std::vector<std::string> order;
    std::vector<std::string> customNotInExcel;
    std::vector<std::string> duplicates;
    std::vector<std::string> warnings;
    std::vector<std::string> apiFailures;
    std::int64_t unchanged = 0;
};

// The alerts list at most this many lines, then how many more there are.
inline constexpr int kAlertLines = 30;

// The Sync command: reads the column (by its place, refused when the title
// there changed) and applies it. A non-empty note is written to the report
// window before the Session Report.
SyncResult SyncProjectInfo(const std::string& workbookPath, std::int32_t columnIndex, const std::string& columnTitle,
                           const std::string& note);

SyncResult ApplyExcelToProjectInfo(const std::vector<ProjectInfoField>& rows,
                                   const std::vector<std::string>& duplicates, const std::vector<std::string>& warnings,
                                   const std::string& columnTitle);

// The body of the host command "Sync Project Info from Excel".
GSErrCode ApplyProjectInfoChanges(SyncPlan& plan, SyncReport& report, const std::vector<ProjectInfoField>& rows);

// Decides every row (reads nothing from the host): the first half's steps from
// the matching on, without the confirmations.
void PlanRows(SyncPlan& plan, SyncReport& report, const std::vector<ProjectInfoField>& rows);

// The texts of the two confirmations.
std::string CreateAlertText(const SyncPlan& plan, const std::vector<ProjectInfoField>& rows);
std::string ClearAlertText(const SyncPlan& plan);

struct FieldPlacement {
    GS::Guid fieldGuid;
    GS::Guid groupGuid;
    bool hasGroup = false;
};

// Puts Project Info in the workbook's order and checks the result.
void MirrorExcelOrder(const std::vector<FieldPlacement>& placements, SyncReport& report);

void WriteReportSection(const std::string& title, const std::vector<std::string>& items);
void WriteSyncReport(const SyncReport& report, const std::string& columnTitle);

} // namespace BRV
