#pragma once
// Project Info in the stand-in host: groups of fields with their values, the
// standard groups with the host's fixed GUIDs first; the project's record
// ('PROJ': its file, untitled, Teamwork) and the Teamwork reservation of the
// lockable object "ProjectInfo" with the users who hold it.
#include "host/api/ProjectInfoApi.hpp"
#include "host/gs/Guid.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace HostSim {

struct InfoField {
    GS::Guid guid;
    std::string name;
    std::string value;
    std::string autoTextKey; // the key of its autotext of kind 1; empty for a custom field (kind 2)
    bool computed = false;   // the host composes it: setting a value is refused
    bool fixed = false;      // a built-in person or address field: it does not move
    friend bool operator==(const InfoField&, const InfoField&) = default;
};

struct InfoGroup {
    GS::Guid guid;
    std::string name;
    std::vector<InfoField> fields;
    friend bool operator==(const InfoGroup&, const InfoGroup&) = default;
};

struct ProjectInfoModel {
    std::vector<InfoGroup> groups;
    std::uint64_t serial = 0; // numbers the GUIDs of new groups and fields
    friend bool operator==(const ProjectInfoModel& a, const ProjectInfoModel& b)
    {
        return a.groups == b.groups && a.serial == b.serial;
    }

    InfoGroup* FindGroup(const GS::Guid& guid);
    InfoGroup* FindGroupNamed(const std::string& name);
    // The field and the index of its group; null when there is none.
    InfoField* FindField(const GS::Guid& guid, std::size_t* groupIndex = nullptr);
    // A GUID no group or field has.
    GS::Guid NewGuid();

private:
    // Where each field stood when last looked up (group, position); checked on
    // every use and made again when the groups or fields have changed since.
    std::unordered_map<GS::Guid, std::pair<std::size_t, std::size_t>, GS::GuidHash> places_;
    bool Place(const GS::Guid& guid, std::size_t& group, std::size_t& field) const;
    void IndexFields();
};

// A new project's Project Info: the five standard groups and their fields.
ProjectInfoModel StandardProjectInfo();
// The Project Info of the host's project.
ProjectInfoModel& TheProjectInfo();

struct ProjectTeamwork {
    bool shared = false; // a Teamwork project
    API_LockableStatus status = APILockableStatus_Free;
    std::vector<std::int16_t> holders;         // who holds "ProjectInfo"
    std::map<std::int16_t, std::string> users; // user id -> name
    std::int16_t me = 1;                       // the current user's id
};

// The GUID of the lockable object "ProjectInfo".
GS::Guid ProjectInfoLockableGuid();

// The host's entries (each recorded under its table name and able to fail).
GSErrCode GetProjectInfo(API_ProjectInfo* info);
GSErrCode CallCommand(const GS::UniString& name, const std::function<GSErrCode()>& command);
GSErrCode GetInfoGroups(std::vector<GS::Guid>* groups);
GSErrCode GetInfoGroupName(const GS::Guid& group, GS::UniString* name);
GSErrCode GetInfoGroupFields(const GS::Guid& group, std::vector<GS::Guid>* fields);
GSErrCode GetInfoField(const GS::Guid& field, GS::UniString* name, GS::UniString* value);
GSErrCode CreateInfoGroup(const GS::UniString& name, GS::Guid* group);
GSErrCode CreateInfoField(const GS::Guid& group, const GS::UniString& name, GS::Guid* field);
GSErrCode SetInfoFieldValue(const GS::Guid& field, const GS::UniString& value);
GSErrCode MoveInfoGroup(const GS::Guid& group, const GS::Guid* before);
GSErrCode MoveInfoField(const GS::Guid& field, const GS::Guid& group, const GS::Guid* before);
GSErrCode FindLockableObjectSet(const GS::UniString& name, GS::Guid* objectId);
API_LockableStatus GetLockableStatus(const GS::Guid& objectId, std::vector<std::int16_t>* holders);
GSErrCode GetUserName(std::int16_t userId, GS::UniString* name);

// The autotexts Project Info answers, added to `texts`: kind 1 the standard
// fields (label, key, value), kind 2 the custom fields (name, key, value).
void AppendInfoAutoTexts(std::int32_t kind, std::vector<std::vector<GS::UniString>>& texts);

// Project Info as JSON: the groups in order, each with its fields and values.
std::string ProjectInfoJson(const ProjectInfoModel& info, const std::string& indent);

} // namespace HostSim
