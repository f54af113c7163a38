/*
 * Keeps the add-on's menus, services, command handlers and modeless windows in memory and calls
 * back into the add-on from them. Registration comes first: a menu handler, item text or item
 * flags need a registered menu, and a command handler needs its service. SelectMenuItem and
 * SendPaletteMessage run the stored callbacks themselves, while CommandHandler hands the pointer
 * to its caller. Calls that can fail answer with an error code and leave the stored state as it
 * was.
 */
#include "hostsim/Registrations.hpp"

#include "host/api/ErrorCodes.hpp"

#include <algorithm>

namespace HostSim {

GSErrCode Registrations::RegisterMenu(const ResourceModule& resources, std::int16_t menuResId, std::int16_t promptResId,
                                      std::int32_t posCode, std::int32_t flags)
{
    if (Menu(menuResId) != nullptr)
        return APIERR_REFUSEDCMD;
    auto strings = resources.StringList(menuResId);
    // A missing string list and an empty one are answered alike, so a registered menu has at least
    // one string.
    if (!strings || strings->empty())
        return APIERR_BADID;
    // The handler starts as null, and SelectMenuItem answers nullopt until InstallMenuHandler sets
    // one.
    menus_.push_back(MenuRegistration{menuResId, promptResId, posCode, flags, std::move(*strings), nullptr});
    return NoError;
}

GSErrCode Registrations::InstallMenuHandler(std::int16_t menuResId, APIMenuCommandProc handler)
{
    const auto it =
        std::find_if(menus_.begin(), menus_.end(), [&](const MenuRegistration& m) { return m.menuResId == menuResId; });
    if (it == menus_.end())
        return APIERR_BADID;
    // A null handler is accepted here and puts the menu back into the state without a handler.
    it->handler = handler;
    return NoError;
}

GSErrCode Registrations::RegisterSupportedService(std::int32_t cmdId, std::int32_t cmdVersion)
{
    // The set holds each pair of id and version once, so registering a service again changes
    // nothing and still succeeds.
    services_.insert({cmdId, cmdVersion});
    return NoError;
}

GSErrCode Registrations::InstallModulCommandHandler(std::int32_t cmdId, std::int32_t cmdVersion,
                                                    APIModulCommandProc handler)
{
    if (!SupportsService(cmdId, cmdVersion))
        return APIERR_MODULCMDNOTSUPPORTED;
    // Erasing keeps null pointers out of the map; erasing a pair that has no handler is no error.
    if (handler == nullptr)
        commandHandlers_.erase({cmdId, cmdVersion});
    else
        commandHandlers_[{cmdId, cmdVersion}] = handler;
    return NoError;
}

GSErrCode Registrations::RegisterModelessWindow(std::int32_t referenceId, APIPaletteControlCallBackProc callback,
                                                std::int32_t controlFlags, const GS::Guid& guid)
{
    if (callback == nullptr)
        return APIERR_BADPARS;
    if (windows_.count(referenceId) != 0)
        return APIERR_WINDEXIST;
    windows_[referenceId] = ModelessWindow{referenceId, callback, controlFlags, guid};
    return NoError;
}

GSErrCode Registrations::UnregisterModelessWindow(std::int32_t referenceId)
{
    // erase returns the number of entries removed, so 0 means the window was not registered.
    return windows_.erase(referenceId) == 0 ? APIERR_WINDNOTEXIST : NoError;
}

const MenuRegistration* Registrations::Menu(std::int16_t menuResId) const
{
    const auto it =
        std::find_if(menus_.begin(), menus_.end(), [&](const MenuRegistration& m) { return m.menuResId == menuResId; });
    // The pointer leads into the vector menus_, so a later RegisterMenu or Clear can leave it
    // dangling. Use it at once and don't store it.
    return it == menus_.end() ? nullptr : &*it;
}

bool Registrations::SupportsService(std::int32_t cmdId, std::int32_t cmdVersion) const
{
    return services_.count({cmdId, cmdVersion}) != 0;
}

APIModulCommandProc Registrations::CommandHandler(std::int32_t cmdId, std::int32_t cmdVersion) const
{
    const auto it = commandHandlers_.find({cmdId, cmdVersion});
    return it == commandHandlers_.end() ? nullptr : it->second;
}

std::optional<GSErrCode> Registrations::SelectMenuItem(std::int16_t menuResId, std::int32_t itemIndex) const
{
    const MenuRegistration* menu = Menu(menuResId);
    if (menu == nullptr || menu->handler == nullptr)
        return std::nullopt;
    API_MenuParams params;
    params.menuItemRef.menuResID = menuResId;
    params.menuItemRef.itemIndex = itemIndex;
    return menu->handler(&params);
}

std::optional<GSErrCode> Registrations::SendPaletteMessage(std::int32_t referenceId, API_PaletteMessageID message,
                                                           bool* visible) const
{
    const auto it = windows_.find(referenceId);
    if (it == windows_.end())
        return std::nullopt;
    bool flag = false;
    // The flag's address travels as an integer and is valid only while the callback runs. Other
    // messages get 0, and `visible` then receives false.
    const std::intptr_t param =
        message == APIPalMsg_IsPaletteVisible ? reinterpret_cast<std::intptr_t>(&flag) : std::intptr_t{0};
    const GSErrCode result = it->second.callback(referenceId, message, param);
    if (visible != nullptr)
        *visible = flag;
    return result;
}

GSErrCode Registrations::SetMenuItemText(std::int16_t menuResId, std::int32_t item, std::string text)
{
    if (Menu(menuResId) == nullptr || item < 1)
        return APIERR_BADPARS;
    itemTexts_[{menuResId, item}] = std::move(text);
    return NoError;
}

GSErrCode Registrations::GetMenuItemFlags(std::int16_t menuResId, std::int32_t item, std::int32_t* flags) const
{
    if (Menu(menuResId) == nullptr || item < 1 || flags == nullptr)
        return APIERR_BADPARS;
    // An item whose flags were never set reads as 0, and the lookup adds no entry.
    const auto it = itemFlags_.find({menuResId, item});
    *flags = it == itemFlags_.end() ? 0 : it->second;
    return NoError;
}

GSErrCode Registrations::SetMenuItemFlags(std::int16_t menuResId, std::int32_t item, std::int32_t flags)
{
    if (Menu(menuResId) == nullptr || item < 1)
        return APIERR_BADPARS;
    itemFlags_[{menuResId, item}] = flags;
    return NoError;
}

std::string Registrations::MenuItemText(std::int16_t menuResId, std::int32_t item) const
{
    const auto it = itemTexts_.find({menuResId, item});
    return it == itemTexts_.end() ? std::string() : it->second;
}

void Registrations::Clear()
{
    itemTexts_.clear();
    itemFlags_.clear();
    menus_.clear();
    services_.clear();
    commandHandlers_.clear();
    windows_.clear();
}

} // namespace HostSim
