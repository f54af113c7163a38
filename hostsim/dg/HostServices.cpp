/*
 * Keeps the one registry that the simulated dialogs share and offers the functions through which a
 * host drives and inspects it. Callbacks arrive through SetServices, and Note passes messages to
 * one of them. Other functions list panels and running modals, switch dark mode, hand out recorded
 * alerts and file dialogs, and arm failures that TakeFailure later uses up.
 */
#include "hostsim/dg/Registry.hpp"

#include <algorithm>

namespace DGHost {

Registry& Reg()
{
    static Registry* registry = new Registry; // outlives every panel, whatever the order of unloading
    return *registry;
}

void SetServices(Services services)
{
    Reg().services = std::move(services);
}

void Note(const std::string& text)
{
    // Without a note callback the text is dropped.
    if (Reg().services.note)
        Reg().services.note(text);
}

std::string Describe(const PanelState& panel)
{
    const char* kind = panel.kind == PanelKind::Palette   ? "palette"
                       : panel.kind == PanelKind::TabPage ? "page"
                                                          : "dialog";
    return std::string(kind) + " " + std::to_string(panel.resId);
}

const char* KindName(DG::ItemKind kind)
{
    switch (kind) {
    case DG::ItemKind::Button: return "button";
    case DG::ItemKind::IconButton: return "icon button";
    case DG::ItemKind::StaticText: return "static text";
    case DG::ItemKind::UserItem: return "user item";
    case DG::ItemKind::PopUp: return "pop-up";
    case DG::ItemKind::ListBox: return "list box";
    case DG::ItemKind::CheckBox: return "check box";
    case DG::ItemKind::PushCheck: return "push-check";
    case DG::ItemKind::RadioButton: return "radio button";
    case DG::ItemKind::PushRadio: return "push radio";
    case DG::ItemKind::TextEdit: return "text edit";
    case DG::ItemKind::IntEdit: return "whole-number edit";
    case DG::ItemKind::RealEdit: return "number edit";
    case DG::ItemKind::Slider: return "slider";
    case DG::ItemKind::Icon: return "icon";
    case DG::ItemKind::Separator: return "separator";
    case DG::ItemKind::TabControl: return "tab control";
    }
    // Reached only by a value outside the listed kinds; with no default label, compilers can warn
    // when a new kind is not handled.
    return "item";
}

std::vector<PanelState*> Panels()
{
    // Returns a copy, so the caller's list stays as it is when panels come or go during a walk.
    return Reg().panels;
}

std::vector<DG::Palette*> Palettes()
{
    std::vector<DG::Palette*> palettes;
    for (PanelState* panel : Reg().panels)
        if (auto* palette = dynamic_cast<DG::Palette*>(panel->self))
            palettes.push_back(palette);
    return palettes;
}

std::vector<DG::ModalDialog*> RunningModals()
{
    return Reg().modals;
}

DG::ModalDialog* TopModal()
{
    return Reg().modals.empty() ? nullptr : Reg().modals.back();
}

DG::TabPage* CurrentTabPage(const DG::Panel& panel)
{
    // The first tab control that is not removed decides alone. Tabs count from 1, so selectedTab 2
    // reads tabs[1], and 0 or a number past the end gives null.
    for (const auto& item : panel.State().items)
        if (!item->removed && item->kind == DG::ItemKind::TabControl) {
            if (item->selectedTab < 1 || static_cast<std::size_t>(item->selectedTab) > item->tabs.size())
                return nullptr;
            return item->tabs[static_cast<std::size_t>(item->selectedTab) - 1].page;
        }
    return nullptr;
}

ItemState* FindItem(const DG::Panel& panel, std::int16_t index)
{
    return panel.State().Item(index);
}

void SetDarkMode(bool dark)
{
    if (Reg().dark == dark)
        return;
    // The flag is set before the notification, so observers that ask DarkMode see the new value.
    Reg().dark = dark;
    DG::AppearanceManager::onAppearanceChanged.Notify();
}

bool DarkMode()
{
    return Reg().dark;
}

const std::vector<AlertRecord>& Alerts()
{
    return Reg().alerts;
}

const std::vector<FileDialogRecord>& FileDialogs()
{
    return Reg().fileDialogs;
}

void FailNext(const std::string& operation, int count)
{
    // Replaces any count still left for the operation instead of adding to it.
    Reg().failures[operation] = count;
}

// Uses up one armed failure: after FailNext(op, 2) two calls return true and the third false.
// Looking up with find keeps unknown operations out of the map.
bool TakeFailure(const std::string& operation)
{
    const auto it = Reg().failures.find(operation);
    if (it == Reg().failures.end() || it->second <= 0)
        return false;
    --it->second;
    return true;
}

void Reset()
{
    Registry& r = Reg();
    // Written directly, so observers get no appearance notification. Services, panels and modals
    // are left alone.
    r.dark = false;
    r.alerts.clear();
    r.fileDialogs.clear();
    r.failures.clear();
}

} // namespace DGHost
