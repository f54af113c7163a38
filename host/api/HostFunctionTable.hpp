#pragma once
// The table of host functions that the host hands to the add-on through
// SetImportedFuncAddrs. Both sides compile this header; a missing entry (null)
// makes the add-on's call answer APIERR_NOTSUPPORTED. New entries go at the end.
#include "host/api/ApiTypes.hpp"
#include "host/api/ElementTypes.hpp"
#include "host/api/GeoLocation.hpp"
#include "host/api/ModelFunctionTable.hpp"
#include "host/api/ProjectInfoApi.hpp"
#include "host/gs/Location.hpp"

#include <cstdint>
#include <functional>
#include <vector>

struct HostFunctionTable {
    std::uint32_t size = sizeof(HostFunctionTable);

    // Files and resources of the add-on.
    GSErrCode (*GetOwnLocation)(IO::Location* ownFile) = nullptr;
    GSResModule (*GetOwnResModule)() = nullptr;
    // String `index` (from 1) of string list `resID`; false when missing.
    bool (*GetIndString)(GS::UniString* out, std::int16_t resID, std::int16_t index, GSResModule module) = nullptr;
    // Resource MDID `resID`.
    GSErrCode (*GetModuleId)(API_ModulID* out, std::int16_t resID, GSResModule module) = nullptr;

    // Debug output and the report window.
    void (*DebugPrint)(const char* text) = nullptr;
    GSErrCode (*WriteReport)(const GS::UniString& text, bool withDialog) = nullptr;

    // Registration (RegisterInterface and Initialize).
    GSErrCode (*RegisterMenu)(std::int16_t menuStrResID, std::int16_t promptStrResID, std::int32_t menuPosCode,
                              std::int32_t menuFlags) = nullptr;
    GSErrCode (*InstallMenuHandler)(std::int16_t menuStrResID, APIMenuCommandProc handler) = nullptr;
    GSErrCode (*RegisterSupportedService)(std::int32_t cmdID, std::int32_t cmdVersion) = nullptr;
    GSErrCode (*InstallModulCommandHandler)(std::int32_t cmdID, std::int32_t cmdVersion,
                                            APIModulCommandProc handler) = nullptr;
    GSErrCode (*RegisterModelessWindow)(std::int32_t referenceID, APIPaletteControlCallBackProc callback,
                                        std::int32_t controlFlags, const GS::Guid& paletteGuid) = nullptr;
    GSErrCode (*UnregisterModelessWindow)(std::int32_t referenceID) = nullptr;

    // The only entry that may be called from any thread.
    GSErrCode (*CallFromEventLoop)(const API_ModulID* mdid, std::int32_t cmdID, std::int32_t cmdVersion,
                                   GSHandle params, bool silentMode, APICommandCallBackProc callback) = nullptr;

    // Notifications; a null handler removes the registration.
    GSErrCode (*CatchProjectEvent)(std::uint32_t eventMask, APIProjectEventHandlerProc handler) = nullptr;
    GSErrCode (*CatchSelectionChange)(APISelectionChangeHandlerProc handler) = nullptr;
    GSErrCode (*CatchNewElement)(const API_ToolBoxItem* elemType, APIElementEventHandlerProc handler) = nullptr;
    GSErrCode (*CatchViewEvent)(std::int32_t eventMask, std::int32_t mapId, APIViewEventHandlerProc handler) = nullptr;
    GSErrCode (*CatchLockableReservationChange)(APILockChangeHandlerProc handler, const void* filter) = nullptr;

    // The project's geolocation (Project North, Survey Point) and the Survey
    // Point transformation.
    GSErrCode (*GetGeoLocation)(API_GeoLocation* out) = nullptr;
    GSErrCode (*GetSurveyPointTransformation)(API_Tranmat* out) = nullptr;

    // An item of a registered menu: its text, and its flags (bit 2 checked).
    GSErrCode (*SetMenuItemText)(const API_MenuItemRef* item, const GS::UniString& text) = nullptr;
    GSErrCode (*GetMenuItemFlags)(const API_MenuItemRef* item, std::int32_t* flags) = nullptr;
    GSErrCode (*SetMenuItemFlags)(const API_MenuItemRef* item, std::int32_t flags) = nullptr;

    // The project's autotexts of one kind: each entry its texts (label, key, value).
    GSErrCode (*GetAutoTexts)(std::vector<std::vector<GS::UniString>>* out, std::int32_t kind) = nullptr;

    // The host's memory manager: relocatable blocks, zero-filled on request; a
    // failed allocation answers null.
    GSMemHandle (*AllocateHandle)(std::int64_t size, bool clear) = nullptr;
    void (*KillHandle)(GSMemHandle handle) = nullptr;
    std::int64_t (*GetHandleSize)(GSMemHandle handle) = nullptr;

    // Elements: the tool's default record, creation with a memo, and the
    // release of a memo's blocks.
    GSErrCode (*GetElementDefaults)(API_Element* element, API_ElementMemo* memo) = nullptr;
    GSErrCode (*CreateElement)(API_Element* element, API_ElementMemo* memo) = nullptr;
    GSErrCode (*DisposeElemMemoHdls)(API_ElementMemo* memo) = nullptr;
    // An attribute by type and index; its name is filled in.
    GSErrCode (*GetAttribute)(API_Attribute* attribute) = nullptr;
    // The project's preferences of `kind` (APIPrefs_WorkingUnitsID: an API_WorkingUnitPrefs).
    GSErrCode (*GetPreferences)(void* prefs, std::int32_t kind) = nullptr;
    // The stories and the current story; the caller releases the story block.
    GSErrCode (*GetStorySettings)(API_StoryInfo* info) = nullptr;
    // Runs `command` at once as one undo step named `undoName`; its result.
    GSErrCode (*CallUndoableCommand)(const GS::UniString& undoName,
                                     const std::function<GSErrCode()>& command) = nullptr;

    // Writing the geolocation, and the Survey Point's lock.
    GSErrCode (*SetGeoLocation)(const API_GeoLocation* geoLocation) = nullptr;
    GSErrCode (*IsSurveyPointLocked)(bool* locked) = nullptr;
    GSErrCode (*SetSurveyPointLocked)(bool locked) = nullptr;

    // The environment query of `selector` (APIEnv_ApplicationID: an API_ApplicationInfo).
    GSErrCode (*GetEnvironment)(std::int32_t selector, void* record) = nullptr;
    // The system's thread timers (no window), dispatched on the main thread by
    // the host's event loop: a repeating timer's id, 0 when none was made.
    std::uint32_t (*SetThreadTimer)(std::uint32_t intervalMs, void (*procedure)()) = nullptr;
    void (*KillThreadTimer)(std::uint32_t id) = nullptr;
    // The add-on communication test: whether the add-on of `mdid` is loaded and
    // supports the command `cmdID` in version `cmdVersion` (0), or why not.
    GSErrCode (*TestAddOnCommand)(const API_ModulID* mdid, std::int32_t cmdID, std::int32_t cmdVersion) = nullptr;
    // The project record, the command without undo, Project Info and Teamwork
    // (host/api/ProjectInfoApi.hpp).
    GSErrCode (*GetProjectInfo)(API_ProjectInfo* info) = nullptr;
    GSErrCode (*CallCommand)(const GS::UniString& name, const std::function<GSErrCode()>& command) = nullptr;
    GSErrCode (*GetInfoGroups)(std::vector<GS::Guid>* groups) = nullptr;
    GSErrCode (*GetInfoGroupName)(const GS::Guid& group, GS::UniString* name) = nullptr;
    GSErrCode (*GetInfoGroupFields)(const GS::Guid& group, std::vector<GS::Guid>* fields) = nullptr;
    GSErrCode (*GetInfoField)(const GS::Guid& field, GS::UniString* name, GS::UniString* value) = nullptr;
    GSErrCode (*CreateInfoGroup)(const GS::UniString& name, GS::Guid* group) = nullptr;
    GSErrCode (*CreateInfoField)(const GS::Guid& group, const GS::UniString& name, GS::Guid* field) = nullptr;
    GSErrCode (*SetInfoFieldValue)(const GS::Guid& field, const GS::UniString& value) = nullptr;
    GSErrCode (*MoveInfoGroup)(const GS::Guid& group, const GS::Guid* before) = nullptr;
    GSErrCode (*MoveInfoField)(const GS::Guid& field, const GS::Guid& group, const GS::Guid* before) = nullptr;
    GSErrCode (*FindLockableObjectSet)(const GS::UniString& name, GS::Guid* objectId) = nullptr;
    API_LockableStatus (*GetLockableStatus)(const GS::Guid& objectId, std::vector<std::int16_t>* holders) = nullptr;
    GSErrCode (*GetUserName)(std::int16_t userId, GS::UniString* name) = nullptr;
    // The elements of the current view and its state (ModelFunctionTable.hpp).
    const ModelFunctionTable* model = nullptr;
    // The process window: 'IPWD' opens it (title, number of phases), 'SPRP'
    // moves it to its next phase (the phase's text), 'CANC' answers
    // APIERR_CANCEL once the user cancelled, 'CPWD' closes it.
    GSErrCode (*ProcessWindow)(std::int32_t code, const GS::UniString* text, const std::int32_t* count) = nullptr;
};
