/*
 * Offers the host's API under its usual function names and passes each call on through one table
 * of function pointers. SetHostTable must supply the table first; until then, or where an entry is
 * empty, a call ends quietly with APIERR_NOTSUPPORTED, or with 0, false or a null handle where no
 * error code is returned. Required pointers are checked before the table is, so a bad argument
 * gives APIERR_BADPARS even without a host. The two printf-style functions share FormatText and
 * send on finished text.
 */
#include "host/api/AddOnApi.hpp"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {
// Only the pointer is kept, so the table has to stay alive for as long as calls may come. Every
// function below reads it at the moment of the call.
const HostFunctionTable* gTable = nullptr;
}

namespace HostApi {
// Replaces the table for all later calls; null puts every function back to its answer for a
// missing host.
void SetHostTable(const HostFunctionTable* table)
{
    gTable = table;
}
// Null until a table was set, so callers have to test it before reading an entry.
const HostFunctionTable* GetHostTable()
{
    return gTable;
}
} // namespace HostApi

// The table is tested before the entry, since reading an entry through a null table would crash.
// The arguments stand only in the last branch, so they are not evaluated when the call is
// unsupported. The entry must return a GSErrCode; functions with another result write the test out
// themselves.
#define HOST_CALL(entry, ...)                                                                                          \
    ((gTable == nullptr || gTable->entry == nullptr) ? APIERR_NOTSUPPORTED : gTable->entry(__VA_ARGS__))

GSErrCode ACAPI_GetOwnLocation(IO::Location* ownFileLoc)
{
    if (ownFileLoc == nullptr)
        return APIERR_BADPARS;
    return HOST_CALL(GetOwnLocation, ownFileLoc);
}

// There is no error code to return here, so 0 stands for no module.
GSResModule ACAPI_GetOwnResModule()
{
    return (gTable == nullptr || gTable->GetOwnResModule == nullptr) ? 0 : gTable->GetOwnResModule();
}

// False covers a missing output, a missing host and whatever the host itself refuses; the caller
// cannot tell them apart.
bool RSGetIndString_ParamAdapter(GS::UniString* out, std::int16_t resID, std::int16_t index, GSResModule module)
{
    if (out == nullptr || gTable == nullptr || gTable->GetIndString == nullptr)
        return false;
    return gTable->GetIndString(out, resID, index, module);
}

GSErrCode RSGetModuleId(API_ModulID* out, std::int16_t resID, GSResModule module)
{
    if (out == nullptr)
        return APIERR_BADPARS;
    return HOST_CALL(GetModuleId, out, resID, module);
}

namespace {

// The text of a printf format and its values; false when the format is bad.
__attribute__((format(printf, 2, 0))) bool FormatText(std::string& text, const char* format, va_list args)
{
    // Formatting runs twice, and the first run uses up the list it is given. The copy is spent on
    // measuring, so args is still fresh for the writing.
    va_list copy;
    va_copy(copy, args);
    // With no buffer and size 0 nothing is written; the result is the length needed without the
    // closing zero, or negative for a bad format.
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0)
        return false;
    // One byte more for the zero that vsnprintf writes, cut off again afterwards. For "id %d" with
    // 42 the length is 5, the buffer 6 and the final text 5.
    text.assign(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(n));
    return true;
}

} // namespace

// Debug output is optional: without a host entry it returns before any formatting, and a text that
// cannot be formatted is dropped without a word.
void DBPrintf(const char* format, ...)
{
    if (gTable == nullptr || gTable->DebugPrint == nullptr || format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    std::string text;
    const bool formatted = FormatText(text, format, args);
    // The list is closed before the result is looked at, so it is ended on both outcomes.
    va_end(args);
    if (formatted)
        gTable->DebugPrint(text.c_str());
}

GSErrCode ACAPI_WriteReport(const GS::UniString& text, bool withDialog)
{
    return HOST_CALL(WriteReport, text, withDialog);
}

GSErrCode ACAPI_MenuItem_RegisterMenu(std::int16_t menuStrResID, std::int16_t promptStrResID, std::int32_t menuPosCode,
                                      std::int32_t menuFlags)
{
    return HOST_CALL(RegisterMenu, menuStrResID, promptStrResID, menuPosCode, menuFlags);
}

GSErrCode ACAPI_MenuItem_InstallMenuHandler(std::int16_t menuStrResID, APIMenuCommandProc handler)
{
    return HOST_CALL(InstallMenuHandler, menuStrResID, handler);
}

// The table takes the item by address, while callers pass a reference; that way the item itself
// can never be null here.
GSErrCode ACAPI_MenuItem_SetMenuItemText(const API_MenuItemRef& item, const GS::UniString& text)
{
    return HOST_CALL(SetMenuItemText, &item, text);
}

GSErrCode ACAPI_MenuItem_GetMenuItemFlags(const API_MenuItemRef& item, std::int32_t* flags)
{
    return HOST_CALL(GetMenuItemFlags, &item, flags);
}

GSErrCode ACAPI_MenuItem_SetMenuItemFlags(const API_MenuItemRef& item, std::int32_t flags)
{
    return HOST_CALL(SetMenuItemFlags, &item, flags);
}

GSErrCode ACAPI_AddOnAddOnCommunication_RegisterSupportedService(std::int32_t cmdID, std::int32_t cmdVersion)
{
    return HOST_CALL(RegisterSupportedService, cmdID, cmdVersion);
}

GSErrCode ACAPI_AddOnAddOnCommunication_InstallAddOnCommandHandler(std::int32_t cmdID, std::int32_t cmdVersion,
                                                                   APIModulCommandProc handler)
{
    return HOST_CALL(InstallModulCommandHandler, cmdID, cmdVersion, handler);
}

GSErrCode ACAPI_RegisterModelessWindow(std::int32_t referenceID, APIPaletteControlCallBackProc callback,
                                       std::int32_t controlFlags, const GS::Guid& paletteGuid)
{
    return HOST_CALL(RegisterModelessWindow, referenceID, callback, controlFlags, paletteGuid);
}

GSErrCode ACAPI_UnregisterModelessWindow(std::int32_t referenceID)
{
    return HOST_CALL(UnregisterModelessWindow, referenceID);
}

GSErrCode ACAPI_AddOnAddOnCommunication_CallFromEventLoop(const API_ModulID* mdid, std::int32_t cmdID,
                                                          std::int32_t cmdVersion, GSHandle params, bool silentMode,
                                                          APICommandCallBackProc callback)
{
    return HOST_CALL(CallFromEventLoop, mdid, cmdID, cmdVersion, params, silentMode, callback);
}

GSErrCode ACAPI_AddOnAddOnCommunication_Test(const API_ModulID* mdid, std::int32_t cmdID, std::int32_t cmdVersion)
{
    return HOST_CALL(TestAddOnCommand, mdid, cmdID, cmdVersion);
}

GSErrCode ACAPI_ProjectOperation_CatchProjectEvent(std::uint32_t eventMask, APIProjectEventHandlerProc handler)
{
    return HOST_CALL(CatchProjectEvent, eventMask, handler);
}

GSErrCode ACAPI_Notification_CatchSelectionChange(APISelectionChangeHandlerProc handler)
{
    return HOST_CALL(CatchSelectionChange, handler);
}

GSErrCode ACAPI_Element_CatchNewElement(const API_ToolBoxItem* elemType, APIElementEventHandlerProc handler)
{
    return HOST_CALL(CatchNewElement, elemType, handler);
}

GSErrCode ACAPI_Notification_CatchViewEvent(std::int32_t eventMask, std::int32_t mapId, APIViewEventHandlerProc handler)
{
    return HOST_CALL(CatchViewEvent, eventMask, mapId, handler);
}

GSErrCode ACAPI_Notification_CatchLockableReservationChange(APILockChangeHandlerProc handler, const void* filter)
{
    return HOST_CALL(CatchLockableReservationChange, handler, filter);
}

GSErrCode ACAPI_GeoLocation_GetGeoLocation(API_GeoLocation* geoLocation)
{
    if (geoLocation == nullptr)
        return APIERR_BADPARS;
    return HOST_CALL(GetGeoLocation, geoLocation);
}

GSErrCode ACAPI_SurveyPoint_GetSurveyPointTransformation(API_Tranmat* transformation)
{
    if (transformation == nullptr)
        return APIERR_BADPARS;
    return HOST_CALL(GetSurveyPointTransformation, transformation);
}

GSErrCode ACAPI_AutoText_GetAutoTexts(std::vector<std::vector<GS::UniString>>* autoTexts, std::int32_t kind)
{
    if (autoTexts == nullptr)
        return APIERR_BADPARS;
    return HOST_CALL(GetAutoTexts, autoTexts, kind);
}

GSErrCode ACAPI_ProcessWindow(std::int32_t code, const GS::UniString* text, const std::int32_t* count)
{
    return HOST_CALL(ProcessWindow, code, text, count);
}

// Formats first and looks at the table afterwards, so a bad format is reported as APIERR_BADPARS
// with or without a host. The formatted bytes are read as UTF-8, which the format and its string
// values therefore have to be.
GSErrCode ACAPI_WriteReportFormat(bool withDialog, const char* format, ...)
{
    if (format == nullptr)
        return APIERR_BADPARS;
    va_list args;
    va_start(args, format);
    std::string text;
    const bool formatted = FormatText(text, format, args);
    va_end(args);
    if (!formatted)
        return APIERR_BADPARS;
    return HOST_CALL(WriteReport, GS::UniString::FromUtf8(text), withDialog);
}

// A negative size is refused here; zero is left to the host to decide. Null is the only sign of
// failure.
GSMemHandle BMAllocateHandle(std::int64_t size, bool clear)
{
    if (gTable == nullptr || gTable->AllocateHandle == nullptr || size < 0)
        return nullptr;
    return gTable->AllocateHandle(size, clear);
}

// Takes the address of the caller's handle so that it can be cleared. A second call on the same
// variable then finds null and does nothing, but other copies of the handle are not reset.
void BMKillHandle(GSMemHandle* handle)
{
    if (handle == nullptr || *handle == nullptr)
        return;
    if (gTable != nullptr && gTable->KillHandle != nullptr)
        gTable->KillHandle(*handle);
    *handle = nullptr;
}

// 0 can mean an empty block as well as no handle or no host.
std::int64_t BMGetHandleSize(GSMemHandle handle)
{
    if (handle == nullptr || gTable == nullptr || gTable->GetHandleSize == nullptr)
        return 0;
    return gTable->GetHandleSize(handle);
}

// Only the element is required; the memo is passed on as given, null included.
// ACAPI_Element_Create treats its arguments the same way.
GSErrCode ACAPI_Element_GetDefaults(API_Element* element, API_ElementMemo* memo)
{
    if (element == nullptr)
        return APIERR_BADPARS;
    return HOST_CALL(GetElementDefaults, element, memo);
}

GSErrCode ACAPI_Element_Create(API_Element* element, API_ElementMemo* memo)
{
    if (element == nullptr)
        return APIERR_BADPARS;
    return HOST_CALL(CreateElement, element, memo);
}

GSErrCode ACAPI_DisposeElemMemoHdls(API_ElementMemo* memo)
{
    if (memo == nullptr)
        return APIERR_BADPARS;
    return HOST_CALL(DisposeElemMemoHdls, memo);
}

GSErrCode ACAPI_Attribute_Get(API_Attribute* attribute)
{
    if (attribute == nullptr)
        return APIERR_BADPARS;
    return HOST_CALL(GetAttribute, attribute);
}

// The record is untyped, so nothing here can check that it fits the kind; the caller has to pair
// them correctly. The same holds for the selector and record of ACAPI_GetEnvironment.
GSErrCode ACAPI_ProjectSetting_GetPreferences(void* prefs, std::int32_t kind)
{
    if (prefs == nullptr)
        return APIERR_BADPARS;
    return HOST_CALL(GetPreferences, prefs, kind);
}

GSErrCode ACAPI_ProjectSetting_GetStorySettings(API_StoryInfo* info)
{
    if (info == nullptr)
        return APIERR_BADPARS;
    return HOST_CALL(GetStorySettings, info);
}

// Calling an empty std::function throws, so it is turned away before the host could run it.
// Without a host entry the command is not run at all, and the caller gets APIERR_NOTSUPPORTED.
GSErrCode ACAPI_CallUndoableCommand(const GS::UniString& undoName, const std::function<GSErrCode()>& command)
{
    if (!command)
        return APIERR_BADPARS;
    return HOST_CALL(CallUndoableCommand, undoName, command);
}

GSErrCode ACAPI_GeoLocation_SetGeoLocation(const API_GeoLocation* geoLocation)
{
    if (geoLocation == nullptr)
        return APIERR_BADPARS;
    return HOST_CALL(SetGeoLocation, geoLocation);
}

GSErrCode ACAPI_SurveyPoint_IsSurveyPointLocked(bool* locked)
{
    if (locked == nullptr)
        return APIERR_BADPARS;
    return HOST_CALL(IsSurveyPointLocked, locked);
}

GSErrCode ACAPI_SurveyPoint_SetSurveyPointLocked(bool locked)
{
    return HOST_CALL(SetSurveyPointLocked, locked);
}

GSErrCode ACAPI_GetEnvironment(std::int32_t selector, void* record)
{
    if (record == nullptr)
        return APIERR_BADPARS;
    return HOST_CALL(GetEnvironment, selector, record);
}

// 0 means that no timer was started, whether for want of a host or of a procedure. Keep any other
// result, because SystemKillTimer needs it to stop the timer.
std::uint32_t SystemSetTimer(std::uint32_t intervalMs, void (*procedure)())
{
    if (gTable == nullptr || gTable->SetThreadTimer == nullptr || procedure == nullptr)
        return 0;
    return gTable->SetThreadTimer(intervalMs, procedure);
}

void SystemKillTimer(std::uint32_t id)
{
    if (gTable != nullptr && gTable->KillThreadTimer != nullptr)
        gTable->KillThreadTimer(id);
}
