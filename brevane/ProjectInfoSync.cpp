/*
 * Brings Archicad's Project Info into line with the rows of one project column of a workbook.
 * PlanRows compares the rows with the tree of groups and fields and fills a SyncPlan and a
 * SyncReport without changing the project. ApplyExcelToProjectInfo then asks the user about
 * creations and clears and has ApplyProjectInfoChanges carry out the plan inside a host command.
 * The plan refers to rows and tree entries by index, so neither the rows nor the tree may change
 * between planning and applying. What happened is gathered in the report, which is written to the
 * Session Report and gives the counts of the result.
 */
#include "brevane/ProjectInfoSync.hpp"

#include "brevane/ProjectIdentity.hpp"
#include "core/ApiErrorName.hpp"
#include "core/Text.hpp"
#include "core/TextConvert.hpp"
#include "host/api/AddOnApi.hpp"
#include "host/dg/Alerts.hpp"
#include "platform/Locale.hpp"

#include <map>
#include <set>
#include <unordered_set>

namespace BRV {
namespace {

constexpr const char* kCommandName = "Sync Project Info from Excel";
constexpr const char* kNoPermission =
    "No permission to modify Project Info (Teamwork): reserve Project Info, then run Sync again.";
constexpr const char* kBullet = "  \xE2\x80\xA2 ";

// Appends lines while fewer than kAlertLines were added; counts every line.
class CappedLines {
public:
    explicit CappedLines(std::string& text) : text_(text) {}
    void Add(const std::string& line)
    {
        if (count_ < kAlertLines) {
            text_ += line + "\n";
        }
        ++count_;
    }
    // Call it once, after the last Add: the count includes the lines that were left out. With a
    // limit of 10, for example, 13 added lines would show 10 and then "... and 3 more".
    void Finish()
    {
        if (count_ > kAlertLines) {
            text_ +=
                "  ... and " + std::to_string(count_ - kAlertLines) + " more (all are listed in the Session Report)\n";
        }
    }

private:
    // The caller's own string, written to directly; it must outlive this object.
    std::string& text_;
    int count_ = 0;
};

// Groups made during the run are not added to plan.tree, so their names and guids are kept here
// for creating fields and for placing them.
struct CreatedGroup {
    std::string name;
    GS::Guid guid;
};

// The created group whose name equals `name` ignoring case or has the same
// approximate key; the last such one.
const CreatedGroup* FindCreatedGroup(const std::vector<CreatedGroup>& groups, const std::string& name)
{
    // Points into `groups` and holds only until that vector grows; the callers look names up after
    // the last group has been added.
    const CreatedGroup* found = nullptr;
    const std::string key = ApproximateFieldKey(name);
    for (const CreatedGroup& group : groups) {
        if (EqualsIgnoringCase(group.name, name) || ApproximateFieldKey(group.name) == key) {
            found = &group;
        }
    }
    return found;
}

} // namespace

namespace {

// Keys of the fields and groups the plan creates, each once.
struct CreationKeys {
    std::unordered_set<std::string> fields;
    // Two sets, because a new group counts as already planned when either its approximate key or
    // its case fold is known. FindCreatedGroup later accepts a name on the same two grounds, so a
    // Category left out here still finds its group.
    std::unordered_set<std::string> groupKeys;
    std::set<std::string> groupFolds;
};

// A row that matches no Archicad field: a Custom row with a Category is
// created (in its group, or in a new one); any other is reported.
void PlanMissingField(SyncPlan& plan, SyncReport& report, const ProjectInfoField& row, std::size_t i,
                      const std::string& quoted, CreationKeys& keys)
{
    if (row.kind == ProjectFieldKind::Custom) {
        // Without a Category there is no group to create the field in.
        if (row.category.empty()) {
            report.notCreated.push_back("Not created (no Category in the Excel): " + quoted);
            return;
        }
        const std::string key = ApproximateFieldKey(row.name);
        // Only rows planned for creation are compared here; the matcher has already ruled out the
        // fields of the tree. The later row gets no creation, so its value is not written
        // anywhere.
        if (keys.fields.count(key) != 0) {
            report.ambiguousNames.push_back(
                "Several Excel rows would create the same field - only the first is created, not " + quoted);
            return;
        }
        keys.fields.insert(key);
        const GroupMatch g = MatchGroup(plan.tree.groups, row.category);
        PlannedCreation creation;
        creation.rowIndex = static_cast<std::int32_t>(i);
        // Means something only when groupFound is set; otherwise newGroupName names the group.
        creation.groupIndex = g.groupIndex;
        creation.groupFound = g.found;
        if (!g.found) {
            creation.newGroupName = row.category;
            const std::string groupKey = ApproximateFieldKey(row.category);
            const std::string groupFold = Platform::Utf8CaseFold(row.category);
            // Several rows may name the same new group. With "Permits" on one row and "PERMITS" on
            // the next, newGroups receives "Permits" alone, while both creations keep their own
            // spelling and are led to that one group when they are carried out.
            if (keys.groupKeys.count(groupKey) == 0 && keys.groupFolds.count(groupFold) == 0) {
                plan.newGroups.push_back(row.category);
                keys.groupKeys.insert(groupKey);
                keys.groupFolds.insert(groupFold);
            }
        }
        plan.creations.push_back(std::move(creation));
    } else if (row.kind == ProjectFieldKind::Standard) {
        report.notFound.push_back("Not in Archicad (Standard rows are never created): " + quoted +
                                  "  category=" + Core::DoubleQuoted(row.category));
    } else {
        report.notFound.push_back("Not in Archicad: " + quoted + "  custom=" + "Unknown" +
                                  "  (mark the row Custom and give it a Category to have it created)");
    }
}

// A row matched to the field `f` (index `fieldIndex`): an update, a clear, or
// unchanged; a Name Order value is written as its code.
void PlanFieldValue(SyncPlan& plan, SyncReport& report, const ProjectInfoField& row, std::size_t fieldIndex,
                    const TreeField& f, const std::string& quoted)
{
    // Decided by the field's name in Archicad, not by the row's, since the two may differ in an
    // approximate match.
    const bool nameOrder = IsNameOrderField(f.name);
    if (!row.value.empty()) {
        if (nameOrder) {
            std::string code;
            // An unknown value is neither written nor taken for an empty cell: the row ends in a
            // warning and the field keeps what it has.
            if (!NameOrderCode(row.value, code)) {
                report.warnings.push_back("Name Order value " + Core::DoubleQuoted(row.value) + " for " + quoted +
                                          " not recognised (use Given Name First or Family Name First) - not "
                                          "written");
                return;
            }
            // Both sides are compared as they are displayed, so a stored value that differs from
            // the code but shows the same text counts as unchanged.
            if (NameOrderDisplay(f.value) == NameOrderDisplay(code)) {
                ++report.unchanged;
            } else {
                // Carries the code to be written and, apart from it, the display texts for the
                // report.
                plan.updates.push_back({fieldIndex, row.name, code, NameOrderDisplay(code), NameOrderDisplay(f.value)});
            }
        } else if (f.value == row.value) {
            ++report.unchanged;
        } else {
            plan.updates.push_back({fieldIndex, row.name, row.value, row.value, f.value});
        }
    } else if (f.value.empty()) {
        ++report.unchanged;
    } else {
        // An empty cell against a filled field is kept apart from the updates, because clearing
        // needs the user's consent. The old value goes along for the question and the report.
        plan.clears.push_back({fieldIndex, row.name, nameOrder ? NameOrderDisplay(f.value) : f.value});
    }
}

// Standard groups that were renamed or deleted in Archicad.
void ReportRenamedGroups(const SyncPlan& plan, SyncReport& report, const std::vector<ProjectInfoField>& rows)
{
    // `looked` spares a second lookup for a Category spelled the same way; `seen` then drops other
    // spellings with the same key, so one group is not reported twice.
    std::set<std::string> seen;
    std::set<std::string> looked; // Categories already looked at, as written
    for (const ProjectInfoField& row : rows) {
        GS::Guid standard;
        if (row.category.empty() || !looked.insert(row.category).second || !StandardGroupGuid(row.category, standard)) {
            continue;
        }
        const std::string key = ApproximateFieldKey(row.category);
        if (!seen.insert(key).second) {
            continue;
        }
        const GroupMatch g = MatchGroup(plan.tree.groups, row.category);
        // The group was found although its name has a different key from the Category, so it now
        // bears another name. A difference that the key evens out is not reported as a renaming.
        if (g.found && ApproximateFieldKey(plan.tree.groups[g.groupIndex].name) != key) {
            report.renamedGroups.push_back("Category " + Core::DoubleQuoted(row.category) + " -> group " +
                                           Core::DoubleQuoted(plan.tree.groups[g.groupIndex].name) +
                                           " (renamed in Archicad)");
        } else if (!g.found) {
            report.renamedGroups.push_back("Category " + Core::DoubleQuoted(row.category) +
                                           ": the standard group no longer exists in this project");
        }
    }
}

} // namespace

// Goes through the rows in sheet order, so the first of several rows competing for a field wins.
// `keys` and `claimed` run parallel to the tree's fields and `rowMatches` to the rows; these three
// are rebuilt here. Updates, clears, creations and new groups are only appended, so the plan must
// come in fresh, with its tree already read.
void PlanRows(SyncPlan& plan, SyncReport& report, const std::vector<ProjectInfoField>& rows)
{
    const std::vector<TreeField>& fields = plan.tree.fields;
    plan.keys.clear();
    plan.keys.reserve(fields.size());
    for (const TreeField& field : fields) {
        plan.keys.push_back(ApproximateFieldKey(field.name));
    }
    plan.rowMatches.assign(rows.size(), RowMatch{});
    plan.claimed.assign(fields.size(), false);
    for (const ProjectInfoField& row : rows) {
        // One row with a Category or a stated kind is enough. If no row has either, the flag stays
        // false and the order of the fields is left alone later.
        plan.hasCategoryInfo =
            plan.hasCategoryInfo || !row.category.empty() || row.kind != ProjectFieldKind::Unspecified;
    }
    const FieldMatcher matcher(fields, plan.keys);
    CreationKeys keys;

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ProjectInfoField& row = rows[i];
        const std::string quoted = Core::DoubleQuoted(row.name);
        const SyncMatch m = matcher.Match(row.name);
        // The row gets no match and claims no field, so it has no part in the later ordering
        // either.
        if (m.kind == MatchKind::Ambiguous) {
            report.ambiguousNames.push_back("Ambiguous (several Archicad fields match, none synced): " + quoted);
            continue;
        }
        const bool found =
            m.kind == MatchKind::Exact || m.kind == MatchKind::CaseDiffers || m.kind == MatchKind::Approximate;
        if (found) {
            const TreeField& f = fields[m.fieldIndex];
            // If rows 3 and 8 both lead to the same field, row 3 claims it and row 8 ends here,
            // reported but without a match. Otherwise the later row would overwrite the value of
            // the earlier one.
            if (plan.claimed[m.fieldIndex]) {
                report.ambiguousNames.push_back("Several Excel rows match the Archicad field " +
                                                Core::DoubleQuoted(f.name) + " - only the first is synced, not " +
                                                quoted);
                continue;
            }
            // Recorded before the tests for concatenated fields below: a row whose value is
            // skipped still gives its field a place in the order and keeps it off the list of
            // custom fields missing from the Excel.
            plan.rowMatches[i] = RowMatch{m.fieldIndex, true};
            plan.claimed[m.fieldIndex] = true;
            if (m.kind != MatchKind::Exact) {
                report.approximateMatches.push_back(quoted + " -> Archicad field " + Core::DoubleQuoted(f.name));
            }
        }
        // Tested before the branch for missing fields, so that a concatenated row marked Custom is
        // not created as a new field.
        if (IsConcatenatedField(row.name)) {
            report.skipped.push_back("Skipped (concatenated / Archicad-generated): " + quoted);
            continue;
        }
        if (!found) {
            PlanMissingField(plan, report, row, i, quoted, keys);
            continue;
        }
        const TreeField& f = fields[m.fieldIndex];
        // The row's name has passed this test, but an approximate match can lead to a field whose
        // own name doesn't.
        if (IsConcatenatedField(f.name)) {
            report.skipped.push_back("Skipped (concatenated / Archicad-generated): " + quoted);
            continue;
        }
        PlanFieldValue(plan, report, row, m.fieldIndex, f, quoted);
    }

    ReportRenamedGroups(plan, report, rows);
}

// New groups come first, then the fields, and both share one line limit, so many new groups can
// push fields out of the question. The report names the planned fields later, whether they are
// created, refused or skipped.
std::string CreateAlertText(const SyncPlan& plan, const std::vector<ProjectInfoField>& rows)
{
    std::string text = "These rows are marked Custom in the Excel but don't exist in this project's Project Info. "
                       "They will be created:\n\n";
    CappedLines lines(text);
    for (const std::string& group : plan.newGroups) {
        lines.Add(std::string(kBullet) + "new group " + Core::DoubleQuoted(group));
    }
    for (const PlannedCreation& creation : plan.creations) {
        const std::string& group =
            creation.groupFound ? plan.tree.groups[creation.groupIndex].name : creation.newGroupName;
        lines.Add(std::string(kBullet) + Core::DoubleQuoted(rows[static_cast<std::size_t>(creation.rowIndex)].name) +
                  " in " + Core::DoubleQuoted(group));
    }
    lines.Finish();
    return text;
}

// Shows the value each listed field has now, so the user can judge what would be lost before
// answering.
std::string ClearAlertText(const SyncPlan& plan)
{
    std::string text = "These Archicad fields will be CLEARED because the selected project's Excel cell is empty:\n\n";
    CappedLines lines(text);
    for (const PlannedClear& clear : plan.clears) {
        lines.Add(std::string(kBullet) + clear.rowName + "  (current: \"" + clear.shownOld + "\")");
    }
    lines.Finish();
    return text;
}

// An early return leaves `done` false with a reason in `message`, and nothing has been changed by
// then. Once the report is written `done` is true even if single writes failed; those show up in
// counts.errors.
SyncResult ApplyExcelToProjectInfo(const std::vector<ProjectInfoField>& rows,
                                   const std::vector<std::string>& duplicates, const std::vector<std::string>& warnings,
                                   const std::string& columnTitle)
{
    SyncResult result;
    std::string reason;
    if (!CheckProjectInfoReservation(reason)) {
        // The reason goes in as an argument, not as part of the format, since a team member's name
        // in it could hold a percent sign.
        ACAPI_WriteReportFormat(true,
                                "%s Reserve Project Info (for example in File > Info > Project Info), then run Sync "
                                "again. Nothing was changed.",
                                reason.c_str());
        result.message = reason;
        return result;
    }
    SyncPlan plan;
    SyncReport report;
    // Copied in before planning, so that the reader's warnings stand ahead of those PlanRows adds.
    report.duplicates = duplicates;
    report.warnings = warnings;
    plan.tree = ReadProjectInfoTree();
    if (plan.tree.error != NoError) {
        ACAPI_WriteReportFormat(true, "Could not read Archicad's Project Info: %s",
                                Core::ApiErrorName(plan.tree.error));
        result.message = "Archicad's Project Info could not be read.";
        return result;
    }
    PlanRows(plan, report, rows);

    // Both questions are asked before the host command starts, and each only when there is
    // something to decide. The answers are independent: the user may skip the creations and still
    // allow the clears.
    if (!plan.creations.empty()) {
        const std::int16_t answer = DG::WarningAlert(
            Core::UniStringFromUtf8("Create missing fields?"), Core::UniStringFromUtf8(CreateAlertText(plan, rows)),
            Core::UniStringFromUtf8("Create"), Core::UniStringFromUtf8("Skip"), {});
        // Only the first button, Create, approves; any other answer counts as Skip. The planned
        // rows are then reported here, because CreatePlannedFields will not run.
        plan.createApproved = answer == 1;
        if (!plan.createApproved) {
            for (const PlannedCreation& creation : plan.creations) {
                const ProjectInfoField& row = rows[static_cast<std::size_t>(creation.rowIndex)];
                report.notCreated.push_back("Not created (Skip chosen): " + Core::DoubleQuoted(row.name) +
                                            "  category=" + Core::DoubleQuoted(row.category));
            }
        }
    }
    if (!plan.clears.empty()) {
        const std::int16_t answer = DG::WarningAlert(
            Core::UniStringFromUtf8("Clear empty fields?"), Core::UniStringFromUtf8(ClearAlertText(plan)),
            Core::UniStringFromUtf8("Clear"), Core::UniStringFromUtf8("Keep"), {});
        // One answer covers all the clears. With Keep they stay in the plan, and
        // WritePlannedValues lists them as kept.
        plan.clearApproved = answer == 1;
    }

    // Runs even when there is no value to write, since the order may still have to be mirrored.
    // The function inside returns NoError and puts single refusals in the report, so an error here
    // comes from the command as a whole.
    const GSErrCode commandError = ACAPI_CallCommand(Core::UniStringFromUtf8(kCommandName), [&]() -> GSErrCode {
        return ApplyProjectInfoChanges(plan, report, rows);
    });
    if (commandError != NoError) {
        report.apiFailures.push_back("The Project Info command failed: " +
                                     std::string(Core::ApiErrorName(commandError)));
    }
    // One line of advice, however many calls were refused. It counts as an error too: two updates
    // refused for want of rights give counts.errors = 3.
    if (plan.noPermission) {
        report.apiFailures.push_back(kNoPermission);
    }

    std::vector<std::vector<GS::UniString>> customTexts;
    // If this list can't be read, the section about custom fields missing from the Excel is left
    // out and the sync goes on.
    if (ACAPI_AutoText_GetAutoTexts(&customTexts, 2) == NoError) {
        std::unordered_set<std::string> customNames;
        for (const auto& entry : customTexts) {
            if (!entry.empty()) {
                customNames.insert(entry[0].ToUtf8());
            }
        }
        for (std::size_t i = 0; i < plan.tree.fields.size(); ++i) {
            const TreeField& field = plan.tree.fields[i];
            // The tree was read before the command ran, so fields created just now are not in it
            // and can't be listed as missing. What remains are custom fields that no row claimed,
            // including those an ambiguous row could have meant.
            if (!plan.claimed[i] && customNames.count(field.name) != 0) {
                report.customNotInExcel.push_back(
                    "Existing custom field not found in Excel: " + Core::DoubleQuoted(field.name) + " in " +
                    Core::DoubleQuoted(plan.tree.groups[field.groupIndex].name));
            }
        }
    }

    WriteSyncReport(report, columnTitle);

    const auto count = [](const std::vector<std::string>& list) { return static_cast<std::int32_t>(list.size()); };
    result.done = true;
    SyncCounts& counts = result.counts;
    counts.updated = count(report.updatedFields);
    counts.unchanged = static_cast<std::int32_t>(report.unchanged);
    // Groups count as well: one new group with two new fields gives 3.
    counts.created = count(report.createdGroups) + count(report.createdFields);
    counts.cleared = count(report.clearedFields);
    // Adds up what the user may want to correct in the Excel: one duplicate and two approximate
    // matches give 3. Skipped and kept fields, renamed groups and custom fields missing from the
    // Excel are not included.
    counts.toCheck = count(report.duplicates) + count(report.warnings) + count(report.notCreated) +
                     count(report.notFound) + count(report.ambiguousNames) + count(report.approximateMatches);
    counts.errors = count(report.apiFailures);
    // Shown after the report has been written, because the message sends the user there.
    if (counts.errors > 0) {
        DG::WarningAlert(Core::UniStringFromUtf8("Project Info sync finished with errors."),
                         Core::UniStringFromUtf8(
                             "Some changes could not be applied. See \"Errors / API failures\" in the Session Report."),
                         Core::UniStringFromUtf8("OK"), {}, {});
    }
    return result;
}

namespace {

// A refused host call: one line in the errors list; a refusal for want of
// rights also stops the order mirroring.
void NoteFailure(SyncPlan& plan, SyncReport& report, const std::string& action, GSErrCode error)
{
    // `action` continues the words "FAILED to", so callers pass a verb with its object. Later
    // writes are still tried after a refusal for want of rights.
    report.apiFailures.push_back("FAILED to " + action + ": " + std::string(Core::ApiErrorName(error)));
    if (error == APIERR_NOACCESSRIGHT) {
        plan.noPermission = true;
    }
}

// The approved creations: the new groups first, then each planned field with
// its value.
void CreatePlannedFields(SyncPlan& plan, SyncReport& report, const std::vector<ProjectInfoField>& rows,
                         std::vector<CreatedGroup>& createdGroups)
{
    // A group that fails does not stop the others; the fields meant for it are reported as not
    // created in the loop below.
    for (const std::string& name : plan.newGroups) {
        GS::Guid guid;
        const GSErrCode error = ACAPI_ProjectInfo_CreateGroup(Core::UniStringFromUtf8(name), &guid);
        if (error == NoError) {
            createdGroups.push_back({name, guid});
            report.createdGroups.push_back("Created group: " + Core::DoubleQuoted(name));
        } else {
            NoteFailure(plan, report, "create group " + Core::DoubleQuoted(name), error);
        }
    }
    for (PlannedCreation& creation : plan.creations) {
        const ProjectInfoField& row = rows[static_cast<std::size_t>(creation.rowIndex)];
        const std::string quoted = Core::DoubleQuoted(row.name);
        GS::Guid groupGuid;
        std::string groupName;
        // A group of the tree is used by its index; a new one is looked up by name, since the
        // row's spelling may differ from the one it was created under.
        if (creation.groupFound) {
            groupGuid = plan.tree.groups[creation.groupIndex].guid;
            groupName = plan.tree.groups[creation.groupIndex].name;
        } else if (const CreatedGroup* made = FindCreatedGroup(createdGroups, creation.newGroupName)) {
            groupGuid = made->guid;
            groupName = made->name;
        } else {
            report.notCreated.push_back("Not created (its group could not be created): " + quoted);
            continue;
        }
        GS::Guid fieldGuid;
        const GSErrCode error = ACAPI_ProjectInfo_CreateField(groupGuid, Core::UniStringFromUtf8(row.name), &fieldGuid);
        if (error != NoError) {
            NoteFailure(plan, report, "create " + quoted, error);
            continue;
        }
        // Stored in the plan before the value is set, so that PlacementsOf gives the field its
        // place even when setting the value fails.
        creation.createdGuid = fieldGuid;
        bool valueSet = true;
        // An empty cell needs no call; the field is created without a value and reported as such.
        if (!row.value.empty()) {
            const GSErrCode setError = ACAPI_ProjectInfo_SetFieldValue(fieldGuid, Core::UniStringFromUtf8(row.value));
            if (setError != NoError) {
                NoteFailure(plan, report, "set the value of the new field " + quoted, setError);
                valueSet = false;
            }
        }
        report.createdFields.push_back(
            "Created: " + quoted + " in " + Core::DoubleQuoted(groupName) +
            (valueSet ? " = " + Core::DoubleQuoted(row.value) : " (value not set, see Errors)"));
    }
}

// The planned updates, then the clears (kept when the user chose Keep).
void WritePlannedValues(SyncPlan& plan, SyncReport& report)
{
    for (const PlannedUpdate& update : plan.updates) {
        const GSErrCode error = ACAPI_ProjectInfo_SetFieldValue(plan.tree.fields[update.fieldIndex].guid,
                                                                Core::UniStringFromUtf8(update.newValue));
        if (error == NoError) {
            report.updatedFields.push_back("Updated: " + Core::DoubleQuoted(update.rowName) + " = " +
                                           Core::DoubleQuoted(update.shownNew) + "  (was " +
                                           Core::DoubleQuoted(update.shownOld) + ")");
        } else if (error == APIERR_REFUSEDPAR) {
            report.skipped.push_back("Skipped (calculated by Archicad): " + Core::DoubleQuoted(update.rowName));
        } else {
            NoteFailure(plan, report, "update " + Core::DoubleQuoted(update.rowName), error);
        }
    }
    for (const PlannedClear& clear : plan.clears) {
        if (!plan.clearApproved) {
            report.keptFields.push_back("Kept (empty in Excel, left unchanged): " + Core::DoubleQuoted(clear.rowName) +
                                        " = " + Core::DoubleQuoted(clear.shownOld));
            continue;
        }
        // Clearing writes an empty text; the field itself stays in Project Info, although the
        // report line says "Deleted".
        const GSErrCode error =
            ACAPI_ProjectInfo_SetFieldValue(plan.tree.fields[clear.fieldIndex].guid, Core::UniStringFromUtf8(""));
        if (error == NoError) {
            report.clearedFields.push_back("Deleted: " + Core::DoubleQuoted(clear.rowName) + " = " +
                                           Core::DoubleQuoted(clear.shownOld));
        } else if (error == APIERR_REFUSEDPAR) {
            report.skipped.push_back("Skipped (calculated by Archicad): " + Core::DoubleQuoted(clear.rowName));
        } else {
            NoteFailure(plan, report, "clear " + Core::DoubleQuoted(clear.rowName), error);
        }
    }
}

// Where each row's field should stand: the matched or created field, and the
// group its Category names (an existing group or one created above).
std::vector<FieldPlacement> PlacementsOf(const SyncPlan& plan, const std::vector<ProjectInfoField>& rows,
                                         const std::vector<CreatedGroup>& createdGroups)
{
    // Leads from a row to its creation without a search. The pointers refer to plan.creations,
    // which is const here and so keeps its elements in place.
    std::vector<const PlannedCreation*> creationOfRow(rows.size(), nullptr);
    for (const PlannedCreation& creation : plan.creations) {
        creationOfRow[static_cast<std::size_t>(creation.rowIndex)] = &creation;
    }
    std::vector<FieldPlacement> placements;
    std::map<std::string, GroupMatch> groupOfCategory; // the tree does not change here
    for (std::size_t i = 0; i < rows.size(); ++i) {
        FieldPlacement placement;
        // Matched rows include those whose value was skipped. A creation counts only once it has a
        // guid, so fields that were skipped or refused drop out; the result can be shorter than
        // `rows` but keeps the sheet's order.
        if (plan.rowMatches[i].matched) {
            placement.fieldGuid = plan.tree.fields[plan.rowMatches[i].fieldIndex].guid;
        } else if (creationOfRow[i] != nullptr && !creationOfRow[i]->createdGuid.IsNull()) {
            placement.fieldGuid = creationOfRow[i]->createdGuid;
        } else {
            continue;
        }
        if (!rows[i].category.empty()) {
            // MatchGroup runs once for each spelling of a Category: 40 rows spread over 5
            // Categories take 5 searches.
            auto known = groupOfCategory.find(rows[i].category);
            if (known == groupOfCategory.end()) {
                known = groupOfCategory.emplace(rows[i].category, MatchGroup(plan.tree.groups, rows[i].category)).first;
            }
            const GroupMatch& g = known->second;
            // A group of the tree goes before a created one. If neither is found, for instance
            // because creating the group was refused, hasGroup stays unset and the placement
            // carries the field alone.
            if (g.found) {
                placement.groupGuid = plan.tree.groups[g.groupIndex].guid;
                placement.hasGroup = true;
            } else if (const CreatedGroup* made = FindCreatedGroup(createdGroups, rows[i].category)) {
                placement.groupGuid = made->guid;
                placement.hasGroup = true;
            }
        }
        placements.push_back(placement);
    }
    return placements;
}

} // namespace

// The steps build on each other: creating fills in the guids that PlacementsOf needs, and all the
// writes come before the ordering, so a refusal for want of rights in either of them keeps the
// order from being touched. Failed calls go to the report, not into the return value.
GSErrCode ApplyProjectInfoChanges(SyncPlan& plan, SyncReport& report, const std::vector<ProjectInfoField>& rows)
{
    std::vector<CreatedGroup> createdGroups;
    if (plan.createApproved) {
        CreatePlannedFields(plan, report, rows, createdGroups);
    }
    WritePlannedValues(plan, report);
    if (plan.hasCategoryInfo && !plan.noPermission) {
        MirrorExcelOrder(PlacementsOf(plan, rows, createdGroups), report);
    }
    return NoError;
}

// Reads the column first and returns with the reader's message if that fails, before the host's
// Project Info is looked at. The note is logged only after a successful read, so it stands ahead
// of the sync's own report.
SyncResult SyncProjectInfo(const std::string& workbookPath, std::int32_t columnIndex, const std::string& columnTitle,
                           const std::string& note)
{
    std::vector<ProjectInfoField> rows;
    std::vector<std::string> duplicates;
    std::vector<std::string> warnings;
    std::string message;
    if (!ReadProjectColumn(workbookPath, columnIndex, columnTitle, rows, duplicates, warnings, message)) {
        SyncResult result;
        result.message = message;
        return result;
    }
    if (!note.empty()) {
        ACAPI_WriteReportFormat(false, "%s", note.c_str());
    }
    return ApplyExcelToProjectInfo(rows, duplicates, warnings, columnTitle);
}

// An empty section leaves out its title as well, so the report shows only what occurred.
void WriteReportSection(const std::string& title, const std::vector<std::string>& items)
{
    if (items.empty()) {
        return;
    }
    ACAPI_WriteReportFormat(false, "%s", title.c_str());
    for (const std::string& item : items) {
        // Field names and values come from the Excel and may hold percent signs, so they are
        // passed as arguments and not as the format.
        ACAPI_WriteReportFormat(false, "   %s", item.c_str());
    }
}

void WriteSyncReport(const SyncReport& report, const std::string& columnTitle)
{
    const char* equals = "===============================================";
    ACAPI_WriteReportFormat(false, "%s", equals);
    ACAPI_WriteReportFormat(false, "Project Info sync \xE2\x80\x94 %s", columnTitle.c_str());
    ACAPI_WriteReportFormat(false, "%s", equals);
    WriteReportSection("Updated fields:", report.updatedFields);
    WriteReportSection("Created groups:", report.createdGroups);
    WriteReportSection("Created fields:", report.createdFields);
    WriteReportSection("Deleted / cleared fields:", report.clearedFields);
    WriteReportSection("Kept fields (empty in Excel):", report.keptFields);
    WriteReportSection("Skipped (concatenated / Archicad-generated):", report.skipped);
    WriteReportSection("Approximate matches (name differs in case, diacritics or spaces \xE2\x80\x94 consider "
                       "correcting the Excel):",
                       report.approximateMatches);
    WriteReportSection("Standard groups renamed or deleted in Archicad:", report.renamedGroups);
    WriteReportSection("Ambiguous field names:", report.ambiguousNames);
    WriteReportSection("Not created:", report.notCreated);
    WriteReportSection("Not found in Archicad:", report.notFound);
    WriteReportSection("Order (mirrored from the Excel):", report.order);
    WriteReportSection("Existing Archicad custom fields not in Excel (info only):", report.customNotInExcel);
    WriteReportSection("Duplicate Field Name values (only the first kept):", report.duplicates);
    WriteReportSection("Validation warnings:", report.warnings);
    WriteReportSection("Errors / API failures:", report.apiFailures);
    ACAPI_WriteReportFormat(false, "%s", "-----------------------------------------------");
    ACAPI_WriteReportFormat(false, "%s", "Summary:");
    const auto n = [](const std::vector<std::string>& list) { return static_cast<int>(list.size()); };
    // Unlike the sections above, the summary lists its lines even when they are zero. Renamed
    // groups and custom fields missing from the Excel have a section but no line here.
    const struct {
        const char* label;
        int count;
    } counts[] = {
        {"updated:", n(report.updatedFields)},        {"unchanged:", static_cast<int>(report.unchanged)},
        {"created groups:", n(report.createdGroups)}, {"created fields:", n(report.createdFields)},
        {"cleared:", n(report.clearedFields)},        {"kept empty:", n(report.keptFields)},
        {"skipped (full):", n(report.skipped)},       {"approximate:", n(report.approximateMatches)},
        {"ambiguous:", n(report.ambiguousNames)},     {"not created:", n(report.notCreated)},
        {"not found:", n(report.notFound)},           {"reordered:", n(report.order)},
        {"duplicates:", n(report.duplicates)},        {"warnings:", n(report.warnings)},
        {"errors:", n(report.apiFailures)},
    };
    // Each label padded so that the numbers start in column 20.
    for (const auto& line : counts) {
        // Three spaces and a field of 16 make 19 characters before the number. The longest labels,
        // such as "created groups:", have 15, so one space remains; a label longer than 16 would
        // push its number to the right.
        ACAPI_WriteReportFormat(false, "   %-16s%d", line.label, line.count);
    }
}

} // namespace BRV
