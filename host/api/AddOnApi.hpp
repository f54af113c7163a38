#pragma once
// The host's add-on interface as the add-on calls it. Every call goes through
// the table installed by SetImportedFuncAddrs; a call whose entry is missing
// answers APIERR_NOTSUPPORTED.
#include "host/api/ApiTypes.hpp"
#include "host/api/ElementTypes.hpp"
#include "host/api/Environment.hpp"
#include "host/api/ErrorCodes.hpp"
#include "host/api/GeoLocation.hpp"
#include "host/api/HostFunctionTable.hpp"
#include "host/api/ProjectInfoApi.hpp"
#include "host/gs/Location.hpp"

#include <functional>

namespace HostApi {
// Installs the host's table (null removes it). Called by SetImportedFuncAddrs;
// tests install their own.
void SetHostTable(const HostFunctionTable* table);
const HostFunctionTable* GetHostTable();
} // namespace HostApi

GSErrCode ACAPI_GetOwnLocation(IO::Location* ownFileLoc);
GSResModule ACAPI_GetOwnResModule();
// String `index` (from 1) of string list `resID` of `module`; false when missing.
bool RSGetIndString_ParamAdapter(GS::UniString* out, std::int16_t resID, std::int16_t index, GSResModule module);
GSErrCode RSGetModuleId(API_ModulID* out, std::int16_t resID, GSResModule module);

void DBPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
GSErrCode ACAPI_WriteReport(const GS::UniString& text, bool withDialog);
// A report line from a printf format and its values (UTF-8).
GSErrCode ACAPI_WriteReportFormat(bool withDialog, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The host's process window, through its interface dispatcher (codes as the
// host's: 'IPWD' open, 'SPRP' next phase, 'CANC' cancelled?, 'CPWD' close).
constexpr std::int32_t APIIo_InitProcessWindowID = FourCharCode("IPWD");
constexpr std::int32_t APIIo_SetNextProcessPhaseID = FourCharCode("SPRP");
constexpr std::int32_t APIIo_IsProcessCanceledID = FourCharCode("CANC");
constexpr std::int32_t APIIo_CloseProcessWindowID = FourCharCode("CPWD");
GSErrCode ACAPI_ProcessWindow(std::int32_t code, const GS::UniString* text = nullptr,
                              const std::int32_t* count = nullptr);

GSErrCode ACAPI_MenuItem_RegisterMenu(std::int16_t menuStrResID, std::int16_t promptStrResID, std::int32_t menuPosCode,
                                      std::int32_t menuFlags);
GSErrCode ACAPI_MenuItem_InstallMenuHandler(std::int16_t menuStrResID, APIMenuCommandProc handler);
// The text and the flags of an item of a registered menu (flag 2: checked).
GSErrCode ACAPI_MenuItem_SetMenuItemText(const API_MenuItemRef& item, const GS::UniString& text);
GSErrCode ACAPI_MenuItem_GetMenuItemFlags(const API_MenuItemRef& item, std::int32_t* flags);
GSErrCode ACAPI_MenuItem_SetMenuItemFlags(const API_MenuItemRef& item, std::int32_t flags);
GSErrCode ACAPI_AddOnAddOnCommunication_RegisterSupportedService(std::int32_t cmdID, std::int32_t cmdVersion);
GSErrCode ACAPI_AddOnAddOnCommunication_InstallAddOnCommandHandler(std::int32_t cmdID, std::int32_t cmdVersion,
                                                                   APIModulCommandProc handler);
GSErrCode ACAPI_RegisterModelessWindow(std::int32_t referenceID, APIPaletteControlCallBackProc callback,
                                       std::int32_t controlFlags, const GS::Guid& paletteGuid);
GSErrCode ACAPI_UnregisterModelessWindow(std::int32_t referenceID);

// The add-on communication test: 0 when the add-on of `mdid` is loaded and has
// the command; APIERR_MODULNOTINSTALLED, APIERR_MODULCMDNOTSUPPORTED or
// APIERR_MODULCMDVERSNOTSUPPORTED otherwise.
GSErrCode ACAPI_AddOnAddOnCommunication_Test(const API_ModulID* mdid, std::int32_t cmdID, std::int32_t cmdVersion);
GSErrCode ACAPI_AddOnAddOnCommunication_CallFromEventLoop(const API_ModulID* mdid, std::int32_t cmdID,
                                                          std::int32_t cmdVersion, GSHandle params, bool silentMode,
                                                          APICommandCallBackProc callback);

GSErrCode ACAPI_ProjectOperation_CatchProjectEvent(std::uint32_t eventMask, APIProjectEventHandlerProc handler);
GSErrCode ACAPI_Notification_CatchSelectionChange(APISelectionChangeHandlerProc handler);
GSErrCode ACAPI_Element_CatchNewElement(const API_ToolBoxItem* elemType, APIElementEventHandlerProc handler);
GSErrCode ACAPI_Notification_CatchViewEvent(std::int32_t eventMask, std::int32_t mapId,
                                            APIViewEventHandlerProc handler);
GSErrCode ACAPI_Notification_CatchLockableReservationChange(APILockChangeHandlerProc handler, const void* filter);

// The project's geolocation ("GGEO") and the Survey Point transformation, project
// to survey coordinates ("SPTR").
GSErrCode ACAPI_GeoLocation_GetGeoLocation(API_GeoLocation* geoLocation);
GSErrCode ACAPI_SurveyPoint_GetSurveyPointTransformation(API_Tranmat* transformation);

// The project's autotexts of `kind` ("GATS"): entries of (label, key, value).
GSErrCode ACAPI_AutoText_GetAutoTexts(std::vector<std::vector<GS::UniString>>* autoTexts, std::int32_t kind);

// The host's memory manager. BMAllocateHandle answers null when the block can't
// be had; BMKillHandle takes null and clears the caller's handle.
GSMemHandle BMAllocateHandle(std::int64_t size, bool clear);
void BMKillHandle(GSMemHandle* handle);
std::int64_t BMGetHandleSize(GSMemHandle handle);

// The default record of the tool of element->header.type, with its memo when
// `memo` is given.
GSErrCode ACAPI_Element_GetDefaults(API_Element* element, API_ElementMemo* memo);
// Creates the element of the record and the memo; the new element's guid is put
// into element->header.guid. Only inside an undoable command.
GSErrCode ACAPI_Element_Create(API_Element* element, API_ElementMemo* memo);
// Releases every block of the memo and clears its handles.
GSErrCode ACAPI_DisposeElemMemoHdls(API_ElementMemo* memo);
// The attribute of attribute->typeID and attribute->index, with its name.
GSErrCode ACAPI_Attribute_Get(API_Attribute* attribute);
// The project's preferences ("GPRF") of `kind` into `prefs`: the working units
// into an API_WorkingUnitPrefs for APIPrefs_WorkingUnitsID.
GSErrCode ACAPI_ProjectSetting_GetPreferences(void* prefs, std::int32_t kind);
// The story settings ("GSTO"); the caller releases info->data with BMKillHandle.
GSErrCode ACAPI_ProjectSetting_GetStorySettings(API_StoryInfo* info);
// Runs `command` synchronously as one undo step named `undoName`; answers the
// command's result.
GSErrCode ACAPI_CallUndoableCommand(const GS::UniString& undoName, const std::function<GSErrCode()>& command);

// The geolocation write ("SGEO"), refused with APIERR_NOTEDITABLE while the Survey
// Point is locked; the Survey Point lock ("ISPL", "SSPL"). Writes only inside an
// undoable command.
GSErrCode ACAPI_GeoLocation_SetGeoLocation(const API_GeoLocation* geoLocation);
GSErrCode ACAPI_SurveyPoint_IsSurveyPointLocked(bool* locked);
GSErrCode ACAPI_SurveyPoint_SetSurveyPointLocked(bool locked);

// The host's environment query of `selector` into `record` (APIEnv_ApplicationID:
// an API_ApplicationInfo).
GSErrCode ACAPI_GetEnvironment(std::int32_t selector, void* record);
// The system's thread timers without a window, as the main thread's message
// loop dispatches them: the id of a repeating timer calling `procedure` every
// `intervalMs` on the main thread, 0 when it can't be made.
std::uint32_t SystemSetTimer(std::uint32_t intervalMs, void (*procedure)());
void SystemKillTimer(std::uint32_t id);
