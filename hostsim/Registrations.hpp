#pragma once
// What an add-on registers with the host: its menus and their handlers, the
// services (add-on commands) it supports and their handlers, and its modeless
// windows. Main thread only.
#include "host/api/ApiTypes.hpp"
#include "hostsim/ResourceModule.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace HostSim {

struct MenuRegistration {
    std::int16_t menuResId = 0;
    std::int16_t promptResId = 0;
    std::int32_t posCode = 0;
    std::int32_t flags = 0;
    std::vector<std::string> strings; // the string list as registered
    APIMenuCommandProc handler = nullptr;
};

struct ModelessWindow {
    std::int32_t referenceId = 0;
    APIPaletteControlCallBackProc callback = nullptr;
    std::int32_t controlFlags = 0;
    GS::Guid guid;
};

class Registrations {
public:
    // The menu's string list must be in `resources`; a menu is registered once.
    GSErrCode RegisterMenu(const ResourceModule& resources, std::int16_t menuResId, std::int16_t promptResId,
                           std::int32_t posCode, std::int32_t flags);
    // The menu must be registered.
    GSErrCode InstallMenuHandler(std::int16_t menuResId, APIMenuCommandProc handler);
    // Items of registered menus (from 1): a text set by the add-on, and flags.
    GSErrCode SetMenuItemText(std::int16_t menuResId, std::int32_t item, std::string text);
    GSErrCode GetMenuItemFlags(std::int16_t menuResId, std::int32_t item, std::int32_t* flags) const;
    GSErrCode SetMenuItemFlags(std::int16_t menuResId, std::int32_t item, std::int32_t flags);
    // The text the add-on set on the item; empty when it set none.
    std::string MenuItemText(std::int16_t menuResId, std::int32_t item) const;
    GSErrCode RegisterSupportedService(std::int32_t cmdId, std::int32_t cmdVersion);
    // The service must be registered; null removes the handler.
    GSErrCode InstallModulCommandHandler(std::int32_t cmdId, std::int32_t cmdVersion, APIModulCommandProc handler);
    GSErrCode RegisterModelessWindow(std::int32_t referenceId, APIPaletteControlCallBackProc callback,
                                     std::int32_t controlFlags, const GS::Guid& guid);
    GSErrCode UnregisterModelessWindow(std::int32_t referenceId);

    const std::vector<MenuRegistration>& Menus() const { return menus_; }
    const MenuRegistration* Menu(std::int16_t menuResId) const;
    bool SupportsService(std::int32_t cmdId, std::int32_t cmdVersion) const;
    APIModulCommandProc CommandHandler(std::int32_t cmdId, std::int32_t cmdVersion) const;
    const std::map<std::int32_t, ModelessWindow>& Windows() const { return windows_; }

    // Calls the menu handler of `menuResId` with the item; nullopt when no
    // handler is installed.
    std::optional<GSErrCode> SelectMenuItem(std::int16_t menuResId, std::int32_t itemIndex) const;
    // Sends a palette message to the modeless window; nullopt when it is not
    // registered. The message IsPaletteVisible gets a flag and answers it in
    // `visible`.
    std::optional<GSErrCode> SendPaletteMessage(std::int32_t referenceId, API_PaletteMessageID message,
                                                bool* visible = nullptr) const;

    void Clear();

private:
    std::vector<MenuRegistration> menus_;
    std::set<std::pair<std::int32_t, std::int32_t>> services_;
    std::map<std::pair<std::int32_t, std::int32_t>, APIModulCommandProc> commandHandlers_;
    std::map<std::int32_t, ModelessWindow> windows_;
    std::map<std::pair<std::int16_t, std::int32_t>, std::string> itemTexts_;
    std::map<std::pair<std::int16_t, std::int32_t>, std::int32_t> itemFlags_;
};

} // namespace HostSim
