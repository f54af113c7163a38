#pragma once
// The dialog library's own state: the host's services, the panels that
// exist, the appearance, and what alerts and file dialogs were shown.
#include "hostsim/dg/DGHost.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace DGHost {

struct Registry {
    Services services;
    std::vector<PanelState*> panels;
    std::vector<DG::ModalDialog*> modals;
    bool dark = false;
    std::vector<AlertRecord> alerts;
    std::vector<FileDialogRecord> fileDialogs;
    std::map<std::string, int> failures;
};

Registry& Reg();

// Position `pos` (from 1) of a list of `count`; with `end` also count + 1.
inline bool InRange(std::int16_t pos, std::size_t count, bool end = false)
{
    return pos >= 1 && static_cast<std::size_t>(pos) <= count + (end ? 1 : 0);
}

// What the dispatcher tells the add-on's objects; the library's own classes
// call these too.
struct Dispatcher {
    static void PanelOpened(PanelState& panel);
    static void PanelClosed(PanelState& panel);
    static void PanelResized(PanelState& panel, std::int16_t dx, std::int16_t dy);
    static void PanelResizeExited(PanelState& panel, std::int16_t dx, std::int16_t dy);
    // Cuts the objects of the panel's items loose (the panel is going away).
    static void Unbind(PanelState& panel);

    static void ButtonClicked(ItemState& item);
    static void CheckChanged(ItemState& item);
    static void RadioChanged(ItemState& item);
    static void PopUpChanged(ItemState& item);
    static void ListSelectionChanged(ItemState& item);
    static void ListDoubleClicked(ItemState& item);
    static void ListHeaderClicked(ItemState& item, std::int16_t field);
    static void ListClicked(ItemState& item, std::int16_t row, std::int16_t field, std::int16_t x);
    static void ListMouseMoved(ItemState& item, std::int16_t row);
    static void EditChanged(ItemState& item);
    static void SliderMoved(ItemState& item, bool released);
    static bool MouseDown(ItemState& item, DG::Point offset, std::int32_t modifiers);
    static bool MouseMoved(ItemState& item, DG::Point offset);
    static void MouseExited(ItemState& item);
    static GS::UniString ToolTip(ItemState& item);
    // Calls `fn` with the item-observer part of every observer of every
    // object of `item`, whatever the item's kind.
    template <typename Fn>
    static void EachItemObserver(ItemState& item, Fn fn);
    static void Update(ItemState& item, NewDisplay::DrawTarget& target);
    static void Idle(PanelState& panel);
    static bool CloseRequested(PanelState& panel);
    static bool HotKey(PanelState& panel, std::int32_t id);
};

} // namespace DGHost
