/*
 * Forwards project info, command and teamwork calls to entries that sit directly in the host
 * function table. Required output pointers are checked first and give APIERR_BADPARS when null;
 * Call then looks up the entry and passes the host's code back, or answers APIERR_NOTSUPPORTED.
 * The lockable status query does its own lookup because it returns a status instead of an error
 * code.
 */
#include "host/api/ProjectInfoApi.hpp"

#include "host/api/AddOnApi.hpp"

namespace {

// The host's entry, or APIERR_NOTSUPPORTED when the table has none.
template <typename Entry, typename... Args>
GSErrCode Call(Entry HostFunctionTable::*entry, Args&&... args)
{
    // The entry arrives as a pointer to member, so one template serves entries of different
    // signatures, and table->*entry reads the field at run time. The table test must come first,
    // since the second test dereferences it.
    const HostFunctionTable* table = HostApi::GetHostTable();
    if (table == nullptr || table->*entry == nullptr)
        return APIERR_NOTSUPPORTED;
    return (table->*entry)(std::forward<Args>(args)...);
}

} // namespace

GSErrCode ACAPI_ProjectOperation_Project(API_ProjectInfo* info)
{
    if (info == nullptr)
        return APIERR_BADPARS;
    return Call(&HostFunctionTable::GetProjectInfo, info);
}

GSErrCode ACAPI_CallCommand(const GS::UniString& name, const std::function<GSErrCode()>& command)
{
    // An empty std::function throws when invoked, so it is turned away here before the host can
    // get it.
    if (!command)
        return APIERR_BADPARS;
    return Call(&HostFunctionTable::CallCommand, name, command);
}

GSErrCode ACAPI_ProjectInfo_GetGroups(std::vector<GS::Guid>* groups)
{
    if (groups == nullptr)
        return APIERR_BADPARS;
    return Call(&HostFunctionTable::GetInfoGroups, groups);
}

GSErrCode ACAPI_ProjectInfo_GetGroupName(const GS::Guid& group, GS::UniString* name)
{
    if (name == nullptr)
        return APIERR_BADPARS;
    return Call(&HostFunctionTable::GetInfoGroupName, group, name);
}

GSErrCode ACAPI_ProjectInfo_GetGroupFields(const GS::Guid& group, std::vector<GS::Guid>* fields)
{
    if (fields == nullptr)
        return APIERR_BADPARS;
    return Call(&HostFunctionTable::GetInfoGroupFields, group, fields);
}

GSErrCode ACAPI_ProjectInfo_GetField(const GS::Guid& field, GS::UniString* name, GS::UniString* value)
{
    // Name and value are filled together; a caller who wants just one must still supply both.
    if (name == nullptr || value == nullptr)
        return APIERR_BADPARS;
    return Call(&HostFunctionTable::GetInfoField, field, name, value);
}

GSErrCode ACAPI_ProjectInfo_CreateGroup(const GS::UniString& name, GS::Guid* group)
{
    if (group == nullptr)
        return APIERR_BADPARS;
    return Call(&HostFunctionTable::CreateInfoGroup, name, group);
}

GSErrCode ACAPI_ProjectInfo_CreateField(const GS::Guid& group, const GS::UniString& name, GS::Guid* field)
{
    if (field == nullptr)
        return APIERR_BADPARS;
    return Call(&HostFunctionTable::CreateInfoField, group, name, field);
}

GSErrCode ACAPI_ProjectInfo_SetFieldValue(const GS::Guid& field, const GS::UniString& value)
{
    return Call(&HostFunctionTable::SetInfoFieldValue, field, value);
}

// Here before is passed on without a check, so a null pointer reaches the host and is not answered
// with APIERR_BADPARS.
GSErrCode ACAPI_ProjectInfo_MoveGroup(const GS::Guid& group, const GS::Guid* before)
{
    return Call(&HostFunctionTable::MoveInfoGroup, group, before);
}

// The group parameter names the group the field is to be in; before is handed on unchecked, as in
// ACAPI_ProjectInfo_MoveGroup.
GSErrCode ACAPI_ProjectInfo_MoveField(const GS::Guid& field, const GS::Guid& group, const GS::Guid* before)
{
    return Call(&HostFunctionTable::MoveInfoField, field, group, before);
}

GSErrCode ACAPI_Teamwork_FindLockableObjectSet(const GS::UniString& name, GS::Guid* objectId)
{
    if (objectId == nullptr)
        return APIERR_BADPARS;
    return Call(&HostFunctionTable::FindLockableObjectSet, name, objectId);
}

API_LockableStatus ACAPI_Teamwork_GetLockableStatus(const GS::Guid& objectId, std::vector<std::int16_t>* holders)
{
    const HostFunctionTable* table = HostApi::GetHostTable();
    // Call cannot be used here: its fallback is a GSErrCode, while this function has to report
    // absence as APILockableStatus_NotAvailable. A null holders is not stopped and goes to the
    // host as it is.
    if (table == nullptr || table->GetLockableStatus == nullptr)
        return APILockableStatus_NotAvailable;
    return table->GetLockableStatus(objectId, holders);
}

// Takes a 16-bit user id, the same type as the entries of holders from
// ACAPI_Teamwork_GetLockableStatus.
GSErrCode ACAPI_Teamwork_GetUserName(std::int16_t userId, GS::UniString* name)
{
    if (name == nullptr)
        return APIERR_BADPARS;
    return Call(&HostFunctionTable::GetUserName, userId, name);
}
