/*
 * Turns calls made through plain function pointers into work on the single host. Most functions
 * here share one shape: a CallScope is opened with the arguments already written out as text, an
 * injected failure ends the call before anything is changed, and otherwise the result code goes
 * out through Done. MakeTable binds these functions, and others of the HostSim namespace, to their
 * slots, and FunctionTable hands out the one table built that way. CallFromEventLoop has a second
 * half: it posts DeliverCommand to the event loop, so the command runs after the call has
 * returned.
 */
#include "hostsim/FunctionTable.hpp"

#include "hostsim/ApplicationInfo.hpp"
#include "hostsim/CallScope.hpp"
#include "hostsim/Host.hpp"
#include "hostsim/MemoryHandles.hpp"
#include "hostsim/ModelElements.hpp"
#include "hostsim/ProcessWindow.hpp"
#include "hostsim/ProjectElements.hpp"
#include "hostsim/ProjectGeolocation.hpp"
#include "hostsim/ProjectIdentity.hpp"
#include "hostsim/ProjectInfo.hpp"
#include "hostsim/ProjectPreferences.hpp"
#include "hostsim/UndoSteps.hpp"

#include <cstdio>
#include <utility>

namespace HostSim {

namespace {

// Taking 64 bits lets 16-bit and 32-bit arguments, signed or unsigned, share this one function
// without changing value: an int16_t of -3 is written as "-3".
std::string Num(std::int64_t value)
{
    return std::to_string(value);
}

// A template because each kind of handler has its own function pointer type. Only the presence of
// a handler is written, never its address, so the text is the same from one run to the next.
template <typename Pointer>
std::string Proc(Pointer proc)
{
    return proc == nullptr ? "null" : "handler";
}

std::string Flag(bool value)
{
    return value ? "true" : "false";
}

using Call = CallScope;

// *ownFile is written only on success; with no add-on file set, the caller gets APIERR_GENERAL and
// its location stays as it was.
GSErrCode GetOwnLocation(IO::Location* ownFile)
{
    Call call("GetOwnLocation", {});
    if (call.Injected())
        return call.Fail();
    const std::filesystem::path& file = TheHost().addOnFile;
    if (ownFile == nullptr || file.empty())
        return call.Done(APIERR_GENERAL);
    *ownFile = IO::Location(GS::UniString::FromUtf8(file.string()));
    return call.Done(NoError);
}

// The return value is a module handle and not an error code, so an injected failure shows itself
// to the caller as 0, which differs from kAddOnResModule (1).
GSResModule GetOwnResModule()
{
    Call call("GetOwnResModule", {});
    if (call.Injected()) {
        call.Fail();
        return 0;
    }
    call.Done(NoError);
    return kAddOnResModule;
}

bool GetIndString(GS::UniString* out, std::int16_t resID, std::int16_t index, GSResModule module)
{
    Call call("GetIndString", {Num(resID), Num(index), Num(module)});
    if (call.Injected()) {
        call.Fail();
        return false;
    }
    std::optional<GS::UniString> text;
    // Strings are looked up for the add-on's own module alone. Another module handle leaves `text`
    // empty and so ends in the same APIERR_BADID as an id or index that has no string.
    if (module == kAddOnResModule)
        text = TheHost().resources.IndString(resID, index);
    if (!text || out == nullptr) {
        call.Done(APIERR_BADID);
        return false;
    }
    *out = *text;
    call.Done(NoError);
    return true;
}

GSErrCode GetModuleId(API_ModulID* out, std::int16_t resID, GSResModule module)
{
    Call call("GetModuleId", {Num(resID), Num(module)});
    if (call.Injected())
        return call.Fail();
    std::optional<API_ModulID> mdid;
    // As in GetIndString, a foreign module handle and a missing resource give the same answer, and
    // *out is left untouched by both.
    if (module == kAddOnResModule)
        mdid = TheHost().resources.ModuleId(resID);
    if (!mdid || out == nullptr)
        return call.Done(APIERR_BADID);
    *out = *mdid;
    return call.Done(NoError);
}

void DebugPrint(const char* text)
{
    // A null pointer becomes empty text here, because building a std::string from null is
    // undefined behaviour.
    const std::string value = text == nullptr ? "" : text;
    Call call("DebugPrint", {JsonQuote(value)});
    if (call.Injected()) {
        call.Fail();
        return;
    }
    TheHost().AppendDebug(value);
    call.Done(NoError);
}

// `withDialog` is only written to the record. The text goes to the host's report whichever value
// it has, and no dialog is opened here.
GSErrCode WriteReport(const GS::UniString& text, bool withDialog)
{
    const std::string value = text.ToUtf8();
    Call call("WriteReport", {JsonQuote(value), Flag(withDialog)});
    if (call.Injected())
        return call.Fail();
    TheHost().AppendReport(value);
    return call.Done(NoError);
}

GSErrCode RegisterMenu(std::int16_t menuStrResID, std::int16_t promptStrResID, std::int32_t menuPosCode,
                       std::int32_t menuFlags)
{
    Call call("RegisterMenu", {Num(menuStrResID), Num(promptStrResID), Num(menuPosCode), Num(menuFlags)});
    if (call.Injected())
        return call.Fail();
    Host& host = TheHost();
    // The phase is tested after the scope is opened, so a call from the wrong entry point is still
    // recorded, together with its refusal, and the registrations stay unchanged.
    if (!host.Allows(AddOnPhase::RegisterInterface))
        return call.Done(APIERR_REFUSEDCMD);
    return call.Done(
        host.registrations.RegisterMenu(host.resources, menuStrResID, promptStrResID, menuPosCode, menuFlags));
}

GSErrCode InstallMenuHandler(std::int16_t menuStrResID, APIMenuCommandProc handler)
{
    Call call("InstallMenuHandler", {Num(menuStrResID), Proc(handler)});
    if (call.Injected())
        return call.Fail();
    Host& host = TheHost();
    // Menus are registered in RegisterInterface but their handlers are installed in Initialize, so
    // within an add-on session the two calls can't both succeed from the same entry point.
    if (!host.Allows(AddOnPhase::Initialize))
        return call.Done(APIERR_REFUSEDCMD);
    return call.Done(host.registrations.InstallMenuHandler(menuStrResID, handler));
}

// Must accept null, since its callers build the record's text before they test the pointer.
// Resource 100 with item 2 gives the single string "100, 2".
std::string ItemText(const API_MenuItemRef* item)
{
    return item == nullptr ? "null" : Num(item->menuResID) + ", " + Num(item->itemIndex);
}

GSErrCode SetMenuItemText(const API_MenuItemRef* item, const GS::UniString& text)
{
    Call call("SetMenuItemText", {ItemText(item), JsonQuote(text.ToUtf8())});
    if (call.Injected())
        return call.Fail();
    // This test has to come before the next statement, which reads through `item` while building
    // its arguments.
    if (item == nullptr)
        return call.Done(APIERR_BADPARS);
    return call.Done(TheHost().registrations.SetMenuItemText(item->menuResID, item->itemIndex, text.ToUtf8()));
}

GSErrCode GetMenuItemFlags(const API_MenuItemRef* item, std::int32_t* flags)
{
    Call call("GetMenuItemFlags", {ItemText(item)});
    if (call.Injected())
        return call.Fail();
    if (item == nullptr)
        return call.Done(APIERR_BADPARS);
    return call.Done(TheHost().registrations.GetMenuItemFlags(item->menuResID, item->itemIndex, flags));
}

GSErrCode SetMenuItemFlags(const API_MenuItemRef* item, std::int32_t flags)
{
    Call call("SetMenuItemFlags", {ItemText(item), Num(flags)});
    if (call.Injected())
        return call.Fail();
    if (item == nullptr)
        return call.Done(APIERR_BADPARS);
    return call.Done(TheHost().registrations.SetMenuItemFlags(item->menuResID, item->itemIndex, flags));
}

GSErrCode RegisterSupportedService(std::int32_t cmdID, std::int32_t cmdVersion)
{
    Call call("RegisterSupportedService", {FourCharText(cmdID), Num(cmdVersion)});
    if (call.Injected())
        return call.Fail();
    Host& host = TheHost();
    if (!host.Allows(AddOnPhase::RegisterInterface))
        return call.Done(APIERR_REFUSEDCMD);
    return call.Done(host.registrations.RegisterSupportedService(cmdID, cmdVersion));
}

GSErrCode InstallModulCommandHandler(std::int32_t cmdID, std::int32_t cmdVersion, APIModulCommandProc handler)
{
    Call call("InstallModulCommandHandler", {FourCharText(cmdID), Num(cmdVersion), Proc(handler)});
    if (call.Injected())
        return call.Fail();
    return call.Done(TheHost().registrations.InstallModulCommandHandler(cmdID, cmdVersion, handler));
}

GSErrCode RegisterModelessWindow(std::int32_t referenceID, APIPaletteControlCallBackProc callback,
                                 std::int32_t controlFlags, const GS::Guid& paletteGuid)
{
    // The casts to unsigned make the bits visible: a reference id of -1 is written as 0xFFFFFFFF.
    Call call("RegisterModelessWindow", {HexText(static_cast<std::uint32_t>(referenceID)), Proc(callback),
                                         HexText(static_cast<std::uint32_t>(controlFlags)), paletteGuid.ToString()});
    if (call.Injected())
        return call.Fail();
    return call.Done(TheHost().registrations.RegisterModelessWindow(referenceID, callback, controlFlags, paletteGuid));
}

GSErrCode UnregisterModelessWindow(std::int32_t referenceID)
{
    Call call("UnregisterModelessWindow", {HexText(static_cast<std::uint32_t>(referenceID))});
    if (call.Injected())
        return call.Fail();
    return call.Done(TheHost().registrations.UnregisterModelessWindow(referenceID));
}

// Runs on the main thread from the event loop: the command the add-on asked for.
void DeliverCommand(API_ModulID mdid, std::int32_t cmdID, std::int32_t cmdVersion, bool silentMode,
                    APICommandCallBackProc callback)
{
    Host& host = TheHost();
    // The handler is looked up when the command is delivered and not when it was posted, so what
    // counts is the registration at that moment.
    const APIModulCommandProc handler = host.registrations.CommandHandler(cmdID, cmdVersion);
    // This value stands when there is no handler, so the callback below still learns that the
    // command did not run.
    GSErrCode result = APIERR_MODULCMDNOTSUPPORTED;
    // CallFromEventLoop has already answered NoError by now, so a missing handler can be reported
    // only through a note and the callback.
    if (handler == nullptr)
        host.Note("CallFromEventLoop: no handler of " + FourCharText(cmdID) + " version " + Num(cmdVersion) +
                  " of module " + Num(mdid.developerID) + ":" + Num(mdid.localID));
    else
        result = handler(nullptr, nullptr, silentMode);
    // The callback is told the result whether or not a handler ran. It gets the address of a real
    // but null handle, so reading through that pointer is valid and yields no data.
    if (callback != nullptr) {
        GSHandle params = nullptr;
        callback(&params, result);
    }
}

GSErrCode CallFromEventLoop(const API_ModulID* mdid, std::int32_t cmdID, std::int32_t cmdVersion, GSHandle params,
                            bool silentMode, APICommandCallBackProc callback)
{
    const std::string who = mdid == nullptr ? "null" : Num(mdid->developerID) + ":" + Num(mdid->localID);
    // Of `params` only the word "null" or "data" is kept; the handle itself is not passed to the
    // posted task.
    Call call("CallFromEventLoop", {who, FourCharText(cmdID), Num(cmdVersion), params == nullptr ? "null" : "data",
                                    Flag(silentMode), Proc(callback)});
    if (call.Injected())
        return call.Fail();
    Host& host = TheHost();
    GSErrCode refuseCode = NoError;
    // Mode and refusal code are fetched in one call, under one lock, so a SetHandback from another
    // thread can't pair the new mode with the old code.
    const HandbackMode mode = host.Handback(&refuseCode);
    // Refusal comes before the argument checks: in Refuse mode even a null `mdid` gets the refusal
    // code and not APIERR_BADPARS.
    if (mode == HandbackMode::Refuse)
        return call.Done(refuseCode);
    if (mdid == nullptr)
        return call.Done(APIERR_BADPARS);
    // Only the add-on's own module id is accepted. Another add-on listed in loadedAddOns also
    // answers APIERR_MODULNOTINSTALLED here, unlike in TestAddOnCommand.
    const std::optional<API_ModulID> own = host.AddOnModuleId();
    if (!own || !(*own == *mdid))
        return call.Done(APIERR_MODULNOTINSTALLED);
    // In Drop mode nothing is posted, yet the call goes on to return NoError, so the caller can't
    // tell it from a delivered one.
    if (mode == HandbackMode::Deliver) {
        // The id is copied because the task runs after this call has returned, when the object
        // behind the caller's pointer may be gone.
        const API_ModulID target = *mdid;
        host.loop.Post([target, cmdID, cmdVersion, silentMode, callback] {
            DeliverCommand(target, cmdID, cmdVersion, silentMode, callback);
        });
    }
    return call.Done(NoError);
}

GSErrCode TestAddOnCommand(const API_ModulID* mdid, std::int32_t cmdID, std::int32_t cmdVersion)
{
    const std::string who = mdid == nullptr ? "null" : Num(mdid->developerID) + ":" + Num(mdid->localID);
    Call call("TestAddOnCommand", {who, FourCharText(cmdID), Num(cmdVersion)});
    if (call.Injected())
        return call.Fail();
    if (mdid == nullptr)
        return call.Done(APIERR_BADPARS);
    Host& host = TheHost();
    // The add-on's own id is answered from the live registrations, and first, so an entry of
    // loadedAddOns with the same id has no effect.
    if (const std::optional<API_ModulID> own = host.AddOnModuleId(); own && *own == *mdid) {
        const bool handled = host.registrations.CommandHandler(cmdID, cmdVersion) != nullptr;
        return call.Done(handled ? NoError : APIERR_MODULCMDNOTSUPPORTED);
    }
    // Other add-ons give the answer fixed in their entry, whatever command and version are asked
    // for. The first entry with the id decides.
    for (const LoadedAddOn& addOn : host.loadedAddOns)
        if (addOn.id == *mdid)
            return call.Done(addOn.testAnswer);
    return call.Done(APIERR_MODULNOTINSTALLED);
}

GSErrCode CatchProjectEvent(std::uint32_t eventMask, APIProjectEventHandlerProc handler)
{
    Call call("CatchProjectEvent", {HexText(eventMask), Proc(handler)});
    if (call.Injected())
        return call.Fail();
    return call.Done(TheHost().notifications.CatchProjectEvent(eventMask, handler));
}

GSErrCode CatchSelectionChange(APISelectionChangeHandlerProc handler)
{
    Call call("CatchSelectionChange", {Proc(handler)});
    if (call.Injected())
        return call.Fail();
    return call.Done(TheHost().notifications.CatchSelectionChange(handler));
}

GSErrCode CatchNewElement(const API_ToolBoxItem* elemType, APIElementEventHandlerProc handler)
{
    // A null `elemType` is a permitted argument at this level: it is written as "null" and passed
    // on for the notifications to interpret.
    Call call("CatchNewElement", {elemType == nullptr ? "null" : Num(elemType->type), Proc(handler)});
    if (call.Injected())
        return call.Fail();
    return call.Done(TheHost().notifications.CatchNewElement(elemType, handler));
}

GSErrCode CatchViewEvent(std::int32_t eventMask, std::int32_t mapId, APIViewEventHandlerProc handler)
{
    Call call("CatchViewEvent", {Num(eventMask), Num(mapId), Proc(handler)});
    if (call.Injected())
        return call.Fail();
    return call.Done(TheHost().notifications.CatchViewEvent(eventMask, mapId, handler));
}

GSErrCode CatchLockableReservationChange(APILockChangeHandlerProc handler, const void* filter)
{
    // The filter leaves only its presence in the record; the notifications are given the handler
    // alone.
    Call call("CatchLockableReservationChange", {Proc(handler), filter == nullptr ? "null" : "filter"});
    if (call.Injected())
        return call.Fail();
    return call.Done(TheHost().notifications.CatchLockableReservationChange(handler));
}

// This function and KillThreadTimer open no CallScope, so they leave no record and can't be made
// to fail by injection. The procedure is called by the event loop on the thread that runs it, so
// it fires only while the loop is being run.
std::uint32_t SetThreadTimer(std::uint32_t intervalMs, void (*procedure)())
{
    // Without a procedure no timer is set and 0 is returned. Wrapping a null pointer in the lambda
    // would crash on the timer's first tick.
    if (procedure == nullptr)
        return 0;
    const int id = TheHost().loop.SetTimer(std::chrono::milliseconds(intervalMs), [procedure] { procedure(); });
    return static_cast<std::uint32_t>(id);
}

// The cast reverses the one in SetThreadTimer, so the id returned there names the same timer here.
void KillThreadTimer(std::uint32_t id)
{
    TheHost().loop.KillTimer(static_cast<int>(id));
}

// The slots are filled by name, so their order here has no effect. The unqualified functions are
// those of the unnamed namespace above.
HostFunctionTable MakeTable()
{
    HostFunctionTable table;
    table.GetOwnLocation = &GetOwnLocation;
    table.GetOwnResModule = &GetOwnResModule;
    table.GetIndString = &GetIndString;
    table.GetModuleId = &GetModuleId;
    table.DebugPrint = &DebugPrint;
    table.WriteReport = &WriteReport;
    table.RegisterMenu = &RegisterMenu;
    table.InstallMenuHandler = &InstallMenuHandler;
    table.RegisterSupportedService = &RegisterSupportedService;
    table.InstallModulCommandHandler = &InstallModulCommandHandler;
    table.RegisterModelessWindow = &RegisterModelessWindow;
    table.UnregisterModelessWindow = &UnregisterModelessWindow;
    table.CallFromEventLoop = &CallFromEventLoop;
    table.CatchProjectEvent = &CatchProjectEvent;
    table.CatchSelectionChange = &CatchSelectionChange;
    table.CatchNewElement = &CatchNewElement;
    table.CatchViewEvent = &CatchViewEvent;
    table.CatchLockableReservationChange = &CatchLockableReservationChange;
    table.GetGeoLocation = &HostSim::GetGeoLocation;
    table.GetSurveyPointTransformation = &HostSim::GetSurveyPointTransformation;
    table.GetAutoTexts = &HostSim::GetAutoTexts;
    table.SetMenuItemText = &SetMenuItemText;
    table.GetMenuItemFlags = &GetMenuItemFlags;
    table.SetMenuItemFlags = &SetMenuItemFlags;
    table.AllocateHandle = &HostSim::AllocateHandle;
    table.KillHandle = &HostSim::KillHandle;
    table.GetHandleSize = &HostSim::GetHandleSize;
    table.GetElementDefaults = &HostSim::GetElementDefaults;
    table.CreateElement = &HostSim::CreateElement;
    table.DisposeElemMemoHdls = &HostSim::DisposeElemMemoHdls;
    table.GetAttribute = &HostSim::GetAttribute;
    table.GetPreferences = &HostSim::GetPreferences;
    table.GetStorySettings = &HostSim::GetStorySettings;
    table.CallUndoableCommand = &HostSim::CallUndoableCommand;
    table.SetGeoLocation = &HostSim::SetGeoLocation;
    table.IsSurveyPointLocked = &HostSim::IsSurveyPointLocked;
    table.SetSurveyPointLocked = &HostSim::SetSurveyPointLocked;
    table.GetEnvironment = &HostSim::GetEnvironment;
    table.SetThreadTimer = &SetThreadTimer;
    table.KillThreadTimer = &KillThreadTimer;
    table.TestAddOnCommand = &TestAddOnCommand;
    table.GetProjectInfo = &HostSim::GetProjectInfo;
    table.CallCommand = &HostSim::CallCommand;
    table.GetInfoGroups = &HostSim::GetInfoGroups;
    table.GetInfoGroupName = &HostSim::GetInfoGroupName;
    table.GetInfoGroupFields = &HostSim::GetInfoGroupFields;
    table.GetInfoField = &HostSim::GetInfoField;
    table.CreateInfoGroup = &HostSim::CreateInfoGroup;
    table.CreateInfoField = &HostSim::CreateInfoField;
    table.SetInfoFieldValue = &HostSim::SetInfoFieldValue;
    table.MoveInfoGroup = &HostSim::MoveInfoGroup;
    table.MoveInfoField = &HostSim::MoveInfoField;
    table.FindLockableObjectSet = &HostSim::FindLockableObjectSet;
    table.GetLockableStatus = &HostSim::GetLockableStatus;
    table.GetUserName = &HostSim::GetUserName;
    // Unlike the function slots around it, this one calls ModelTable now and stores the address of
    // what it returns, so that object has to live as long as this table is used.
    table.model = &HostSim::ModelTable();
    table.ProcessWindow = &HostSim::ProcessWindowCall;
    return table;
}

} // namespace

// Writes the four bytes from the highest to the lowest between quotes, so the result always has
// six characters. 0x41424344 gives 'ABCD', and 0x41420044 gives 'AB?D' because a zero byte can't
// be shown.
std::string FourCharText(std::int32_t code)
{
    const auto u = static_cast<std::uint32_t>(code);
    std::string text = "'";
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>((u >> shift) & 0xFF);
        // Bytes outside printable ASCII become '?'. Where char is signed, bytes from 0x80 up are
        // negative and fail the first comparison; where it is unsigned, they fail the second.
        text.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    return text + "'";
}

std::string HexText(std::uint32_t value)
{
    // The longest text is "0x", eight digits and the closing null, 11 characters in all, so
    // nothing is cut off. There is no padding: 1015 is written as 0x3F7.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", value);
    return buf;
}

const HostFunctionTable& FunctionTable()
{
    // Built on the first call, which the language makes safe when several threads arrive together.
    // The functions of this file ask TheHost() anew on each call and keep no Host pointer, so the
    // table needs no rebuilding after ResetHost.
    static const HostFunctionTable table = MakeTable();
    return table;
}

} // namespace HostSim
