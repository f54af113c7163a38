// The last phase of the sync command: Project Info put in the workbook's order
// (groups by their Categories' first appearance, fields by their rows), then
// read again to check that the host holds that order.
#include "brevane/ProjectInfoSync.hpp"
#include "core/ApiErrorName.hpp"
#include "core/Text.hpp"
#include "host/api/AddOnApi.hpp"

#include <unordered_map>
#include <unordered_set>

namespace BRV {
namespace {

// Positions in `tree.fields` and `tree.groups` by GUID. They are valid only for the tree the index
// was built from, so a tree read again after the moves must not be looked up through it.
struct TreeIndex {
    std::unordered_map<GS::Guid, std::size_t, GS::GuidHash> fieldOf;
    std::unordered_map<GS::Guid, std::size_t, GS::GuidHash> groupOf; // the last group with the GUID
    explicit TreeIndex(const ProjectInfoTree& tree)
    {
        fieldOf.reserve(tree.fields.size());
        for (std::size_t i = 0; i < tree.fields.size(); ++i) {
            // `emplace` keeps the first field when a GUID occurs twice, unlike the assignment for
            // groups below, which keeps the last.
            fieldOf.emplace(tree.fields[i].guid, i);
        }
        for (std::size_t j = 0; j < tree.groups.size(); ++j) {
            groupOf[tree.groups[j].guid] = j;
        }
    }
};

// The group's fields in order, without the built-in person and address fields.
std::vector<GS::Guid> MovableFields(const ProjectInfoTree& tree, const TreeGroup& group)
{
    std::vector<GS::Guid> out;
    // `fieldIndexes` are positions in `tree.fields`, so `group` has to come from the same `tree`.
    for (const std::size_t i : group.fieldIndexes) {
        if (!IsFixedPersonOrAddressField(tree.fields[i].name)) {
            out.push_back(tree.fields[i].guid);
        }
    }
    return out;
}

// The groups in the order of the rows' Categories, then the others as they
// stand; moved into that order when it differs from the tree's.
std::vector<GS::Guid> PutGroupsInOrder(const ProjectInfoTree& first, const std::vector<FieldPlacement>& placements,
                                       SyncReport& report)
{
    std::vector<GS::Guid> wantedGroups;
    // Serves both loops: it drops repeated Categories in the first and tells the second which
    // groups the rows have already placed.
    std::unordered_set<GS::Guid, GS::GuidHash> inWanted;
    for (const FieldPlacement& placement : placements) {
        if (placement.hasGroup && inWanted.insert(placement.groupGuid).second) {
            wantedGroups.push_back(placement.groupGuid);
        }
    }
    std::vector<GS::Guid> currentGroups;
    // Groups that no row names keep their present order behind the named ones. With groups A, B, C
    // and rows naming C, A, C, the wanted order is C, A, B.
    for (const TreeGroup& group : first.groups) {
        currentGroups.push_back(group.guid);
        if (inWanted.insert(group.guid).second) {
            wantedGroups.push_back(group.guid);
        }
    }
    if (wantedGroups != currentGroups) {
        // The whole list is moved, including groups already in place. Moving them one after
        // another gives the wanted order only because a move without a position puts the group
        // last; leaving one out would strand it in front of those that were moved.
        for (const GS::Guid& guid : wantedGroups) {
            const GSErrCode error = ACAPI_ProjectInfo_MoveGroup(guid, nullptr);
            if (error != NoError) {
                report.apiFailures.push_back("FAILED to move a group: " + std::string(Core::ApiErrorName(error)));
            }
        }
        report.order.push_back("Groups put in the order of the Excel's Categories");
    }
    return wantedGroups;
}

// Each group's wanted fields: those the rows give it, in row order, then its
// own fields no row mentions.
std::vector<std::vector<GS::Guid>> WantedFieldOrder(const ProjectInfoTree& first, const TreeIndex& index,
                                                    const std::vector<FieldPlacement>& placements)
{
    // One list per group, at the same position as in `first.groups`; the caller and CheckOrder
    // rely on that.
    std::vector<std::vector<GS::Guid>> wanted(first.groups.size());
    std::unordered_set<GS::Guid, GS::GuidHash> placed;
    for (const FieldPlacement& placement : placements) {
        // A row is passed over when its field is not in the tree, is one of the fixed fields or
        // was placed by an earlier row. So for a field on two rows, the first row decides both its
        // group and its position.
        const auto field = index.fieldOf.find(placement.fieldGuid);
        if (field == index.fieldOf.end() || IsFixedPersonOrAddressField(first.fields[field->second].name) ||
            placed.count(placement.fieldGuid) != 0) {
            continue;
        }
        // The field stays in its present group unless the row names a group that the tree has.
        std::size_t bucket = first.fields[field->second].groupIndex;
        if (placement.hasGroup) {
            if (const auto group = index.groupOf.find(placement.groupGuid); group != index.groupOf.end()) {
                bucket = group->second;
            }
        }
        wanted[bucket].push_back(placement.fieldGuid);
        placed.insert(placement.fieldGuid);
    }
    // Fields without a row go behind the placed ones of their own group. For a group a, b, c with
    // rows for c and then a, the list becomes c, a, b. A field placed in another group is in
    // `placed` and so is not listed twice.
    for (std::size_t j = 0; j < first.groups.size(); ++j) {
        for (const std::size_t i : first.groups[j].fieldIndexes) {
            const TreeField& field = first.fields[i];
            if (placed.count(field.guid) == 0 && !IsFixedPersonOrAddressField(field.name)) {
                wanted[j].push_back(field.guid);
            }
        }
    }
    return wanted;
}

// Moves the wanted fields into group j one after another, and says what moved.
void PutFieldsInOrder(const ProjectInfoTree& first, const TreeIndex& index, std::size_t j,
                      const std::vector<GS::Guid>& wanted, SyncReport& report)
{
    const TreeGroup& group = first.groups[j];
    std::size_t moved = 0;
    for (const GS::Guid& guid : wanted) {
        const auto field = index.fieldOf.find(guid);
        const GSErrCode error = ACAPI_ProjectInfo_MoveField(guid, group.guid, nullptr);
        if (error != NoError) {
            // A refused move is not listed as an API failure, but it is not counted in `moved`
            // either, so the summary below still shows it.
            if (error != APIERR_REFUSEDPAR) {
                const std::string name = field == index.fieldOf.end() ? "" : first.fields[field->second].name;
                report.apiFailures.push_back("FAILED to move " + Core::DoubleQuoted(name) + ": " +
                                             std::string(Core::ApiErrorName(error)));
            }
            continue;
        }
        ++moved;
        // `first` was read before the moves, so its `groupIndex` still tells where the field came
        // from.
        if (field != index.fieldOf.end() && first.fields[field->second].groupIndex != j) {
            report.order.push_back("Moved " + Core::DoubleQuoted(first.fields[field->second].name) + " to " +
                                   Core::DoubleQuoted(group.name) + " (was in " +
                                   Core::DoubleQuoted(first.groups[first.fields[field->second].groupIndex].name) + ")");
        }
    }
    // Only what really moved is reported as put in order.
    const std::size_t total = wanted.size();
    if (moved == total) {
        report.order.push_back("Fields put in the Excel's row order in " + Core::DoubleQuoted(group.name));
    } else if (moved > 0) {
        report.order.push_back("Fields put in the Excel's row order in " + Core::DoubleQuoted(group.name) + ": " +
                               std::to_string(moved) + " of " + std::to_string(total) + " moved, " +
                               std::to_string(total - moved) + " could not be moved");
    } else {
        report.warnings.push_back("The fields in " + Core::DoubleQuoted(group.name) +
                                  " could not be put in the Excel's row order: none of " + std::to_string(total) +
                                  " could be moved");
    }
}

// Project Info read again: warnings where the host does not hold the order.
void CheckOrder(const ProjectInfoTree& first, const std::vector<GS::Guid>& wantedGroups,
                const std::vector<std::vector<GS::Guid>>& wantedFields, SyncReport& report)
{
    // A fresh tree with positions of its own: the indexes of `first` do not apply to it, so groups
    // are matched by GUID below.
    const ProjectInfoTree second = ReadProjectInfoTree();
    if (second.error != NoError) {
        report.warnings.push_back("Could not re-read Project Info to check the order: " +
                                  std::string(Core::ApiErrorName(second.error)));
        return;
    }
    std::vector<GS::Guid> secondGroups;
    for (const TreeGroup& group : second.groups) {
        secondGroups.push_back(group.guid);
    }
    // Compares contents as well as order, so a group that has appeared or gone since the first
    // reading also gives this warning.
    if (secondGroups != wantedGroups) {
        report.warnings.push_back("The group order could not be made to match the Excel");
    }
    for (std::size_t j = 0; j < first.groups.size(); ++j) {
        for (const TreeGroup& group : second.groups) {
            // Fixed fields are left out on both sides, so their place in the group does not count
            // as a difference. `wantedFields[j]` goes with `first.groups[j]`, wherever that group
            // stands now.
            if (group.guid == first.groups[j].guid && MovableFields(second, group) != wantedFields[j]) {
                report.warnings.push_back("The field order in " + Core::DoubleQuoted(group.name) +
                                          " could not be made to match the Excel");
            }
        }
    }
}

} // namespace

// The order is planned wholly from one reading, `first`, so its indexes stay usable while the
// moves change the host. A failed reading ends the phase before anything is moved.
void MirrorExcelOrder(const std::vector<FieldPlacement>& placements, SyncReport& report)
{
    const ProjectInfoTree first = ReadProjectInfoTree();
    if (first.error != NoError) {
        report.apiFailures.push_back("Could not read Project Info to mirror the Excel order: " +
                                     std::string(Core::ApiErrorName(first.error)));
        return;
    }
    const TreeIndex index(first);
    const std::vector<GS::Guid> wantedGroups = PutGroupsInOrder(first, placements, report);
    const std::vector<std::vector<GS::Guid>> wantedFields = WantedFieldOrder(first, index, placements);
    for (std::size_t j = 0; j < first.groups.size(); ++j) {
        // Groups already in order are left alone. When a field changes group, both lists differ
        // from the tree, the old group's being one shorter, so both groups are gone through.
        if (wantedFields[j] != MovableFields(first, first.groups[j])) {
            PutFieldsInOrder(first, index, j, wantedFields[j], report);
        }
    }
    // Runs even when nothing had to be moved, and judges by what the host holds, not by the
    // results of the calls.
    CheckOrder(first, wantedGroups, wantedFields, report);
}

} // namespace BRV
