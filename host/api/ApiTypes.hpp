#pragma once
// Records and callback types of the host's add-on interface, as far as the
// add-on uses them.
#include "host/gs/Guid.hpp"
#include "host/gs/Types.hpp"
#include "host/gs/UniString.hpp"

#include <cstdint>

using GSResModule = std::int32_t; // a resource module handle; the add-on's own is given by the host
using GSHandle = void*;           // parameter data of module commands (unused here: always null)
using GSPtr = void*;

// Add-on types answered by CheckEnvironment.
enum API_AddonType : std::int32_t {
    APIAddon_Unknown = 0,
    APIAddon_DontRegister = 1,
    APIAddon_Normal = 2,
    APIAddon_Preload = 3,
};

struct API_AddOnInfo {
    GS::UniString name;
    GS::UniString description;
    GS::UniString version;
};

struct API_EnvirParams {
    API_AddOnInfo addOnInfo;
};

// The add-on's module id: developer id and local id (resource MDID).
struct API_ModulID {
    std::uint32_t developerID = 0;
    std::uint32_t localID = 0;
    friend bool operator==(const API_ModulID&, const API_ModulID&) = default;
};

struct API_MenuItemRef {
    std::int16_t menuResID = 0;
    std::int32_t itemIndex = 0;
};

struct API_MenuParams {
    API_MenuItemRef menuItemRef;
};

// Project events (bit codes of the project-event mask).
enum API_NotifyEventID : std::uint32_t {
    APINotify_New = 0x00000001,
    APINotify_NewAndReset = 0x00000002,
    APINotify_Open = 0x00000004,
    APINotify_PreSave = 0x00000008,
    APINotify_Save = 0x00000010,
    APINotify_Close = 0x00000020,
    APINotify_Quit = 0x00000040,
    APINotify_SendChanges = 0x00008000,
    APINotify_ReceiveChanges = 0x00010000,
    APINotify_ChangeProjectDB = 0x00040000,
    APINotify_ChangeWindow = 0x00080000,
    APINotify_ChangeFloor = 0x00100000,
};

// The selection record of a selection change (the first selected element).
struct API_Neig {
    GS::Guid guid;
};

struct API_ElemHead {
    GS::Guid guid;
    std::int32_t type = 0;
};

struct API_NotifyElementType {
    std::int32_t notifID = 0;
    API_ElemHead elemHead;
};

struct API_NotifyViewEventType {
    std::int32_t notifID = 0;
    GS::Guid itemGuid;
};

struct API_ToolBoxItem {
    std::int32_t type = 0;
};

// Palette messages (the host's codes 1 to 7).
enum API_PaletteMessageID : std::int32_t {
    APIPalMsg_ClosePalette = 1,
    APIPalMsg_HidePalette_Begin = 2,
    APIPalMsg_HidePalette_End = 3,
    APIPalMsg_DisableItems_Begin = 4,
    APIPalMsg_DisableItems_End = 5,
    APIPalMsg_OpenPalette = 6,
    APIPalMsg_IsPaletteVisible = 7,
};

using APIMenuCommandProc = GSErrCode (*)(const API_MenuParams* menuParams);
using APIModulCommandProc = GSErrCode (*)(GSHandle params, GSPtr resultData, bool silentMode);
using APICommandCallBackProc = void (*)(GSHandle* params, GSErrCode returnCode);
using APIPaletteControlCallBackProc = GSErrCode (*)(std::int32_t referenceID, API_PaletteMessageID messageID,
                                                    std::intptr_t param);
using APIProjectEventHandlerProc = GSErrCode (*)(API_NotifyEventID notifID, std::int32_t param);
using APISelectionChangeHandlerProc = GSErrCode (*)(const API_Neig* selElemNeig);
using APIElementEventHandlerProc = GSErrCode (*)(const API_NotifyElementType* elemType);
using APIViewEventHandlerProc = GSErrCode (*)(const API_NotifyViewEventType* viewEvent);
using APILockChangeHandlerProc = GSErrCode (*)(const GS::Guid& objectId, std::int16_t ownerId);

// The four-character command code, first character in the most significant byte.
constexpr std::int32_t FourCharCode(const char (&code)[5])
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])));
}
