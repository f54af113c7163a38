#pragma once
// The host's Project Info, its project record ('PROJ'), the command without an
// undo step, and Teamwork reservation, as the add-on calls them. Writes to
// Project Info are accepted only inside a command (with or without undo), and
// in a Teamwork project only while the current user has reserved "ProjectInfo".
#include "host/api/ApiTypes.hpp"
#include "host/gs/Location.hpp"

#include <cstdint>
#include <functional>
#include <vector>

// The project record ('PROJ'). The caller zeroes it; the host allocates
// `location` and `projectName` when it has them, and the caller deletes both.
struct API_ProjectInfo {
    bool untitled = false;
    bool teamwork = false;
    IO::Location* location = nullptr;     // the project's file, for a saved project
    GS::UniString* projectName = nullptr; // the name the host shows for the project
};

// The reservation state of a Teamwork lockable object.
enum API_LockableStatus : std::int32_t {
    APILockableStatus_NotAvailable = 0,
    APILockableStatus_Free = 1,
    APILockableStatus_Editable = 2, // reserved by the current user
    APILockableStatus_Locked = 3,   // reserved by another team member
    APILockableStatus_NotExist = 4, // the Teamwork server is not available
};

GSErrCode ACAPI_ProjectOperation_Project(API_ProjectInfo* info);

// Runs `command` at once, as one command without an undo step; its result.
GSErrCode ACAPI_CallCommand(const GS::UniString& name, const std::function<GSErrCode()>& command);

// Project Info: groups in their order, a group's name and fields, one field's
// name and value; creating groups and fields, setting a value (APIERR_REFUSEDPAR
// for a field the host computes), and moving a group or a field before another
// one, or to the end when `before` is null (APIERR_REFUSEDPAR for a field that
// does not move).
GSErrCode ACAPI_ProjectInfo_GetGroups(std::vector<GS::Guid>* groups);
GSErrCode ACAPI_ProjectInfo_GetGroupName(const GS::Guid& group, GS::UniString* name);
GSErrCode ACAPI_ProjectInfo_GetGroupFields(const GS::Guid& group, std::vector<GS::Guid>* fields);
GSErrCode ACAPI_ProjectInfo_GetField(const GS::Guid& field, GS::UniString* name, GS::UniString* value);
GSErrCode ACAPI_ProjectInfo_CreateGroup(const GS::UniString& name, GS::Guid* group);
GSErrCode ACAPI_ProjectInfo_CreateField(const GS::Guid& group, const GS::UniString& name, GS::Guid* field);
GSErrCode ACAPI_ProjectInfo_SetFieldValue(const GS::Guid& field, const GS::UniString& value);
GSErrCode ACAPI_ProjectInfo_MoveGroup(const GS::Guid& group, const GS::Guid* before);
GSErrCode ACAPI_ProjectInfo_MoveField(const GS::Guid& field, const GS::Guid& group, const GS::Guid* before);

// Teamwork: a lockable object by name, its status with the user ids of its
// holders (when `holders` is given), and a user's name.
GSErrCode ACAPI_Teamwork_FindLockableObjectSet(const GS::UniString& name, GS::Guid* objectId);
API_LockableStatus ACAPI_Teamwork_GetLockableStatus(const GS::Guid& objectId, std::vector<std::int16_t>* holders);
GSErrCode ACAPI_Teamwork_GetUserName(std::int16_t userId, GS::UniString* name);
