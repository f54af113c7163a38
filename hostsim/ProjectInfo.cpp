/*
 * Holds Project Info's groups and fields and answers the host calls that read, create, fill and
 * move them, with the project's record, commands and Teamwork state beside them. Each host entry
 * opens a CallScope, lets an injected failure go first, then checks its arguments and reports
 * through the scope. The calls that change Project Info ask WriteRefusal before they look at their
 * arguments, and note an undoable change. Fields are found through an index that is checked on use
 * and rebuilt when stale, so code that edits the vectors need not keep it up to date.
 */
#include "hostsim/ProjectInfo.hpp"

#include "host/api/ErrorCodes.hpp"
#include "hostsim/CallScope.hpp"

#include <algorithm>
#include <cstdio>

namespace HostSim {
namespace {

GS::Guid Guid(const char* text)
{
    // The result is dereferenced unchecked, so `text` has to be a well-formed GUID; the callers
    // here pass literals or a fixed pattern with a number filled in.
    return *GS::Guid::FromString(text);
}

InfoField Standard(const char* name, const char* key, int serial, bool computed = false, bool fixed = false)
{
    char text[40];
    // The serial fills the last twelve digits: 11 ends in 000000000011. The same serial gives the
    // same GUID in every run, so no two standard fields may share one.
    std::snprintf(text, sizeof text, "51A7D000-0000-4000-8000-%012d", serial);
    return InfoField{Guid(text), name, "", key, computed, fixed};
}

std::string Quoted(const GS::UniString& text)
{
    return JsonQuote(text.ToUtf8());
}

// Why a write to Project Info is refused now; 0 when it may go ahead.
GSErrCode WriteRefusal()
{
    const ProjectModel& project = TheHost().project;
    // Either an open undo scope or a running CallCommand is enough.
    if (project.undoDepth == 0 && project.commandDepth == 0)
        return APIERR_NEEDSUNDOSCOPE;
    const ProjectTeamwork& teamwork = project.teamwork;
    // Only a shared project needs the reservation. Its status starts as Free, which is refused
    // too: a write goes ahead only once the status is Editable.
    if (teamwork.shared && teamwork.status != APILockableStatus_Editable)
        return APIERR_NOACCESSRIGHT;
    return NoError;
}

} // namespace

ProjectInfoModel& TheProjectInfo()
{
    return TheHost().project.info;
}

// The pointer leads into `groups`, so adding, erasing or moving a group can leave it dangling;
// don't keep it across such a change.
InfoGroup* ProjectInfoModel::FindGroup(const GS::Guid& guid)
{
    for (InfoGroup& group : groups)
        if (group.guid == guid)
            return &group;
    return nullptr;
}

InfoGroup* ProjectInfoModel::FindGroupNamed(const std::string& name)
{
    for (InfoGroup& group : groups)
        if (group.name == name)
            return &group;
    return nullptr;
}

// The index is only a hint: a position counts if it is still in range and the field there still
// has this GUID. `group` and `field` may have been overwritten even when the answer is false.
bool ProjectInfoModel::Place(const GS::Guid& guid, std::size_t& group, std::size_t& field) const
{
    const auto found = places_.find(guid);
    if (found == places_.end())
        return false;
    group = found->second.first;
    field = found->second.second;
    return group < groups.size() && field < groups[group].fields.size() && groups[group].fields[field].guid == guid;
}

void ProjectInfoModel::IndexFields()
{
    places_.clear();
    std::size_t count = 0;
    for (const InfoGroup& group : groups)
        count += group.fields.size();
    places_.reserve(count);
    // emplace keeps the first entry for a key, so if two fields had the same GUID the earlier one
    // would be found.
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::size_t f = 0; f < groups[g].fields.size(); ++f)
            places_.emplace(groups[g].fields[f].guid, std::make_pair(g, f));
}

// Tries the index, rebuilds it once if the place is missing or stale, and tries again. Say a field
// was indexed at (0, 1) and has moved to group 2: the GUID at (0, 1) no longer matches, and the
// rebuild finds the new place. An unknown GUID costs a full rebuild on each call. `groupIndex` is
// written only when the field is found.
InfoField* ProjectInfoModel::FindField(const GS::Guid& guid, std::size_t* groupIndex)
{
    std::size_t g = 0;
    std::size_t f = 0;
    if (!Place(guid, g, f)) {
        IndexFields();
        if (!Place(guid, g, f))
            return nullptr;
    }
    if (groupIndex != nullptr)
        *groupIndex = g;
    return &groups[g].fields[f];
}

GS::Guid ProjectInfoModel::NewGuid()
{
    // The serial goes up before it is used, so the first GUID ends in 000000000001. A number whose
    // GUID is already taken by a group or field is skipped. The lookup of a free GUID misses the
    // index, so this also rebuilds it.
    for (;;) {
        char text[40];
        std::snprintf(text, sizeof text, "C0570000-0000-4000-8000-%012llu", static_cast<unsigned long long>(++serial));
        const GS::Guid guid = Guid(text);
        if (FindGroup(guid) == nullptr && FindField(guid) == nullptr)
            return guid;
    }
}

// Each call builds an equal model, with empty values and serial 0; ProjectModel::ToJson relies on
// that to tell whether the project's own Project Info differs from a new one.
ProjectInfoModel StandardProjectInfo()
{
    ProjectInfoModel info;
    // A lone `true` after the serial marks a computed field, whose value SetInfoFieldValue
    // refuses; `false, true` marks a fixed one, which MoveInfoField refuses but which still takes
    // a value. The serials leave gaps between the groups (1 to 5, 11 to 15, 21 and 22), so a field
    // can be added without renumbering the others.
    info.groups = {
        {Guid("5063BA69-BE4B-4AA3-A3E9-AA6703BF0667"),
         "Project Details",
         {Standard("Project Name", "PROJECTNAME", 1), Standard("Project Number", "PROJECTNUMBER", 2),
          Standard("Project Status", "PROJECTSTATUS", 3), Standard("Keywords", "KEYWORDS", 4),
          Standard("Notes", "NOTES", 5)}},
        {Guid("443E5C0B-F6C2-4140-883C-7B64D5212CB1"),
         "Site Details",
         {Standard("Site Full Address", "SITEFULLADDRESS", 11, true),
          Standard("Site Address1", "SITEADDRESS1", 12, false, true),
          Standard("Site City", "SITECITY", 13, false, true),
          Standard("Site Postcode", "SITEPOSTCODE", 14, false, true),
          Standard("Site Country", "SITECOUNTRY", 15, false, true)}},
        {Guid("CA065647-E4F1-41F6-B17A-BE1BE01CB37D"),
         "Building Details",
         {Standard("Building Name", "BUILDINGNAME", 21), Standard("Building Number", "BUILDINGNUMBER", 22)}},
        {Guid("8423F49E-8C17-4039-BF01-59B00506FD12"),
         "Contact Details",
         {Standard("Contact Company", "CONTACTCOMPANY", 31), Standard("Contact Full Name", "CONTACTFULLNAME", 32, true),
          Standard("Contact Given Name", "CONTACTGIVENNAME", 33, false, true),
          Standard("Contact Family Name", "CONTACTFAMILYNAME", 34, false, true),
          Standard("Contact Name Order", "CONTACTNAMEORDER", 35, false, true)}},
        {Guid("2677D262-95E5-41DE-AE41-707693E7F741"),
         "Client Details",
         {Standard("Client Name", "CLIENT", 41), Standard("Client Full Name", "CLIENTFULLNAME", 42, true)}},
    };
    return info;
}

GS::Guid ProjectInfoLockableGuid()
{
    return Guid("7E4A1B2C-0D3F-4E5A-9B6C-7D8E9F0A1B2C");
}

GSErrCode GetProjectInfo(API_ProjectInfo* info)
{
    CallScope call("GetProjectInfo", {});
    if (call.Injected())
        return call.Fail();
    if (info == nullptr)
        return call.Done(APIERR_BADPARS);
    const ProjectModel& project = TheHost().project;
    info->untitled = project.filePath.empty();
    info->teamwork = project.teamwork.shared;
    // The location and the name are allocated here and handed over through the record; the host
    // keeps no pointer to them. Null stands for a project without a file path or without a name.
    // Earlier pointers in the record are overwritten, not freed.
    info->location = project.filePath.empty() ? nullptr : new IO::Location(GS::UniString::FromUtf8(project.filePath));
    info->projectName = project.name.empty() ? nullptr : new GS::UniString(GS::UniString::FromUtf8(project.name));
    return call.Done(NoError);
}

GSErrCode CallCommand(const GS::UniString& name, const std::function<GSErrCode()>& command)
{
    CallScope call("CallCommand", {Quoted(name)});
    if (call.Injected())
        return call.Fail();
    ProjectModel& project = TheHost().project;
    // A command can't start inside an undo scope or inside another command, so a `command` that
    // calls CallCommand again gets APIERR_NESTING.
    if (project.undoDepth > 0 || project.commandDepth > 0)
        return call.Done(APIERR_NESTING);
    if (!command)
        return call.Done(APIERR_BADPARS);
    // The raised depth is what lets the writes made by `command` pass WriteRefusal; it has to be
    // up before the call and down again after it.
    ++project.commandDepth;
    const GSErrCode result = call.RunAddOnCode(command);
    --project.commandDepth;
    // Logged once the command has run, whatever it returned; a call refused above leaves no entry.
    project.commands.push_back(name.ToUtf8());
    return call.Done(result);
}

GSErrCode GetInfoGroups(std::vector<GS::Guid>* groups)
{
    CallScope call("GetInfoGroups", {});
    if (call.Injected())
        return call.Fail();
    if (groups == nullptr)
        return call.Done(APIERR_BADPARS);
    groups->clear();
    for (const InfoGroup& group : TheProjectInfo().groups)
        groups->push_back(group.guid);
    return call.Done(NoError);
}

GSErrCode GetInfoGroupName(const GS::Guid& guid, GS::UniString* name)
{
    CallScope call("GetInfoGroupName", {CallArg::Guid(guid)});
    if (call.Injected())
        return call.Fail();
    const InfoGroup* group = TheProjectInfo().FindGroup(guid);
    // An unknown group and a null `name` give the same error, and `name` is left as it was.
    if (group == nullptr || name == nullptr)
        return call.Done(APIERR_BADID);
    *name = GS::UniString::FromUtf8(group->name);
    return call.Done(NoError);
}

GSErrCode GetInfoGroupFields(const GS::Guid& guid, std::vector<GS::Guid>* fields)
{
    CallScope call("GetInfoGroupFields", {CallArg::Guid(guid)});
    if (call.Injected())
        return call.Fail();
    const InfoGroup* group = TheProjectInfo().FindGroup(guid);
    if (group == nullptr || fields == nullptr)
        return call.Done(APIERR_BADID);
    fields->clear();
    for (const InfoField& field : group->fields)
        fields->push_back(field.guid);
    return call.Done(NoError);
}

GSErrCode GetInfoField(const GS::Guid& guid, GS::UniString* name, GS::UniString* value)
{
    CallScope call("GetInfoField", {CallArg::Guid(guid)});
    if (call.Injected())
        return call.Fail();
    const InfoField* field = TheProjectInfo().FindField(guid);
    if (field == nullptr || name == nullptr || value == nullptr)
        return call.Done(APIERR_BADID);
    *name = GS::UniString::FromUtf8(field->name);
    *value = GS::UniString::FromUtf8(field->value);
    return call.Done(NoError);
}

GSErrCode CreateInfoGroup(const GS::UniString& name, GS::Guid* guid)
{
    CallScope call("CreateInfoGroup", {Quoted(name)});
    if (call.Injected())
        return call.Fail();
    // Comes before the argument checks, so outside a command even a bad name answers
    // APIERR_NEEDSUNDOSCOPE.
    if (const GSErrCode refused = WriteRefusal(); refused != NoError)
        return call.Done(refused);
    const std::string text = name.ToUtf8();
    if (text.empty() || guid == nullptr)
        return call.Done(APIERR_BADNAME);
    // The comparison is exact, so names that differ only in case count as different.
    if (TheProjectInfo().FindGroupNamed(text) != nullptr)
        return call.Done(APIERR_NAMEALREADYUSED);
    const GS::Guid made = TheProjectInfo().NewGuid();
    TheProjectInfo().groups.push_back(InfoGroup{made, text, {}});
    *guid = made;
    NoteUndoableChange("created the Project Info group " + JsonQuote(text));
    return call.Done(NoError);
}

GSErrCode CreateInfoField(const GS::Guid& groupGuid, const GS::UniString& name, GS::Guid* guid)
{
    CallScope call("CreateInfoField", {CallArg::Guid(groupGuid), Quoted(name)});
    if (call.Injected())
        return call.Fail();
    if (const GSErrCode refused = WriteRefusal(); refused != NoError)
        return call.Done(refused);
    InfoGroup* group = TheProjectInfo().FindGroup(groupGuid);
    if (group == nullptr)
        return call.Done(APIERR_BADID);
    const std::string text = name.ToUtf8();
    if (text.empty() || guid == nullptr)
        return call.Done(APIERR_BADNAME);
    // A field name has to be unique within its group only; another group may use the same one.
    for (const InfoField& field : group->fields)
        if (field.name == text)
            return call.Done(APIERR_NAMEALREADYUSED);
    const GS::Guid made = TheProjectInfo().NewGuid();
    // The pointer is taken afresh right before the push, so it does not depend on what NewGuid did
    // to the model.
    group = TheProjectInfo().FindGroup(groupGuid);
    // The empty key makes this a custom field, which AppendInfoAutoTexts lists under kind 2. It is
    // neither computed nor fixed, so it can be filled and moved.
    group->fields.push_back(InfoField{made, text, "", "", false, false});
    *guid = made;
    NoteUndoableChange("created the Project Info field " + JsonQuote(text));
    return call.Done(NoError);
}

GSErrCode SetInfoFieldValue(const GS::Guid& guid, const GS::UniString& value)
{
    CallScope call("SetInfoFieldValue", {CallArg::Guid(guid), Quoted(value)});
    if (call.Injected())
        return call.Fail();
    if (const GSErrCode refused = WriteRefusal(); refused != NoError)
        return call.Done(refused);
    InfoField* field = TheProjectInfo().FindField(guid);
    if (field == nullptr)
        return call.Done(APIERR_BADID);
    // Only `computed` blocks a value; `fixed` is not looked at here, as it is about moving.
    if (field->computed)
        return call.Done(APIERR_REFUSEDPAR);
    field->value = value.ToUtf8();
    NoteUndoableChange("set the Project Info field " + JsonQuote(field->name));
    return call.Done(NoError);
}

GSErrCode MoveInfoGroup(const GS::Guid& guid, const GS::Guid* before)
{
    CallScope call("MoveInfoGroup",
                   {CallArg::Guid(guid), before == nullptr ? CallArg("null") : CallArg::Guid(*before)});
    if (call.Injected())
        return call.Fail();
    if (const GSErrCode refused = WriteRefusal(); refused != NoError)
        return call.Done(refused);
    std::vector<InfoGroup>& groups = TheProjectInfo().groups;
    const auto it = std::find_if(groups.begin(), groups.end(), [&](const InfoGroup& g) { return g.guid == guid; });
    // All checks come before the erase, so a refused move leaves the order as it was. A group
    // can't go before itself: once it is taken out, there would be no `before` left to find.
    if (it == groups.end() ||
        (before != nullptr && (*before == guid || TheProjectInfo().FindGroup(*before) == nullptr)))
        return call.Done(APIERR_BADID);
    InfoGroup moved = std::move(*it);
    groups.erase(it);
    // The place is looked up after the erase, because erasing shifts the later groups and
    // invalidates iterators to them. With A, B, C, D and A going before C, the erase leaves B, C,
    // D and the insert gives B, A, C, D. A null `before` puts the group last.
    auto at = groups.end();
    if (before != nullptr)
        at = std::find_if(groups.begin(), groups.end(), [&](const InfoGroup& g) { return g.guid == *before; });
    // The name has to be read here, before `moved` is moved into the vector.
    NoteUndoableChange("moved the Project Info group " + JsonQuote(moved.name));
    groups.insert(at, std::move(moved));
    return call.Done(NoError);
}

GSErrCode MoveInfoField(const GS::Guid& guid, const GS::Guid& groupGuid, const GS::Guid* before)
{
    CallScope call("MoveInfoField", {CallArg::Guid(guid), CallArg::Guid(groupGuid),
                                     before == nullptr ? CallArg("null") : CallArg::Guid(*before)});
    if (call.Injected())
        return call.Fail();
    if (const GSErrCode refused = WriteRefusal(); refused != NoError)
        return call.Done(refused);
    std::size_t from = 0;
    // `from` receives the index of the group the field is in now, needed below to take it out of
    // that group's vector.
    InfoField* field = TheProjectInfo().FindField(guid, &from);
    InfoGroup* target = TheProjectInfo().FindGroup(groupGuid);
    if (field == nullptr || target == nullptr)
        return call.Done(APIERR_BADID);
    if (field->fixed)
        return call.Done(APIERR_REFUSEDPAR);
    // `before` must be another field that is already in the target group; a field of some other
    // group answers APIERR_BADID.
    if (before != nullptr) {
        const auto& fields = target->fields;
        if (*before == guid ||
            std::none_of(fields.begin(), fields.end(), [&](const InfoField& f) { return f.guid == *before; }))
            return call.Done(APIERR_BADID);
    }
    std::vector<InfoField>& source = TheProjectInfo().groups[from].fields;
    // This search always hits, since FindField has just confirmed the field in this group.
    const auto it = std::find_if(source.begin(), source.end(), [&](const InfoField& f) { return f.guid == guid; });
    InfoField moved = std::move(*it);
    source.erase(it);
    // `source` and `fields` are the same vector when a field moves within its group, so the insert
    // position is looked up only after the erase. With fields 1, 2, 3 and 3 going before 1, the
    // erase leaves 1, 2 and the result is 3, 1, 2. `target` stays valid throughout, as `groups`
    // itself is not changed.
    std::vector<InfoField>& fields = target->fields;
    auto at = fields.end();
    if (before != nullptr)
        at = std::find_if(fields.begin(), fields.end(), [&](const InfoField& f) { return f.guid == *before; });
    NoteUndoableChange("moved the Project Info field " + JsonQuote(moved.name));
    fields.insert(at, std::move(moved));
    return call.Done(NoError);
}

GSErrCode FindLockableObjectSet(const GS::UniString& name, GS::Guid* objectId)
{
    CallScope call("FindLockableObjectSet", {Quoted(name)});
    if (call.Injected())
        return call.Fail();
    // "ProjectInfo", spelled exactly so, is the one name known here.
    if (objectId == nullptr || name.ToUtf8() != "ProjectInfo")
        return call.Done(APIERR_BADNAME);
    *objectId = ProjectInfoLockableGuid();
    return call.Done(NoError);
}

API_LockableStatus GetLockableStatus(const GS::Guid& objectId, std::vector<std::int16_t>* holders)
{
    // A failure asked for answers "not available", the status of a call that
    // could not tell.
    CallScope call("GetLockableStatus", {CallArg::Guid(objectId), holders == nullptr ? "null" : "holders"});
    if (call.Injected()) {
        call.Fail();
        return APILockableStatus_NotAvailable;
    }
    const ProjectTeamwork& teamwork = TheHost().project.teamwork;
    // A project that isn't shared, or another object's GUID, is no failure of the call: it is
    // recorded as NoError, the answer is "not available" and `holders` stays untouched.
    if (!teamwork.shared || objectId != ProjectInfoLockableGuid()) {
        call.Done(NoError);
        return APILockableStatus_NotAvailable;
    }
    // A null `holders` is allowed and means that the caller wants the status alone.
    if (holders != nullptr)
        *holders = teamwork.holders;
    call.Done(NoError);
    return teamwork.status;
}

GSErrCode GetUserName(std::int16_t userId, GS::UniString* name)
{
    CallScope call("GetUserName", {std::to_string(userId)});
    if (call.Injected())
        return call.Fail();
    const auto& users = TheHost().project.teamwork.users;
    const auto found = users.find(userId);
    if (found == users.end() || name == nullptr)
        return call.Done(APIERR_BADUSERID);
    *name = GS::UniString::FromUtf8(found->second);
    return call.Done(NoError);
}

void AppendInfoAutoTexts(std::int32_t kind, std::vector<std::vector<GS::UniString>>& texts)
{
    for (const InfoGroup& group : TheProjectInfo().groups)
        for (const InfoField& field : group.fields) {
            // The autotext key decides the kind: a field with one belongs to kind 1, a field
            // without one to kind 2. The key made for kind 2 is built from the GUID, so it stays
            // the same when the field moves. For other kinds nothing is added.
            if (kind == 1 && !field.autoTextKey.empty())
                texts.push_back({GS::UniString::FromUtf8(field.name), GS::UniString::FromUtf8(field.autoTextKey),
                                 GS::UniString::FromUtf8(field.value)});
            else if (kind == 2 && field.autoTextKey.empty())
                texts.push_back({GS::UniString::FromUtf8(field.name),
                                 GS::UniString::FromUtf8("CUSTOM:" + field.guid.ToString()),
                                 GS::UniString::FromUtf8(field.value)});
        }
}

std::string ProjectInfoJson(const ProjectInfoModel& info, const std::string& indent)
{
    if (info.groups.empty())
        return "[]";
    // The opening bracket gets no indent, because the caller writes it right after a key; `indent`
    // applies to the lines that follow and to the closing bracket.
    std::string out = "[\n";
    for (std::size_t g = 0; g < info.groups.size(); ++g) {
        const InfoGroup& group = info.groups[g];
        out += indent + "  {\"group\": " + JsonQuote(group.name) + ", \"guid\": " + JsonQuote(group.guid.ToString()) +
               ", \"fields\": [";
        for (std::size_t f = 0; f < group.fields.size(); ++f) {
            const InfoField& field = group.fields[f];
            // The separator goes in front of each field: a bare line break before the first, a
            // comma and a line break before the others. A group without fields therefore closes as
            // "[]" on one line.
            out += (f > 0 ? ",\n" : "\n") + indent + "    {\"name\": " + JsonQuote(field.name) +
                   ", \"value\": " + JsonQuote(field.value) + "}";
        }
        out += group.fields.empty() ? "]}" : "\n" + indent + "  ]}";
        out += g + 1 < info.groups.size() ? ",\n" : "\n";
    }
    return out + indent + "]";
}

} // namespace HostSim
