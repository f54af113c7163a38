#pragma once
// UiKit::Module: how the rest of the add-on reaches a tool. The start and stop
// order, the menu, the palette, its rail and the Home page ask the module table
// (shell/ModuleTable.hpp) for a tool's module and call these operations; none
// of them names a tool's classes. The base sits in the UI kit, below the
// palette: what its defaults need from above (the legacy scan's verdict, the
// palette) reaches it through ModuleHooks, which the composition root sets.
#include "host/gs/UniString.hpp"
#include "shell/kit/LegacyKind.hpp"

#include <cstdint>

namespace DG {
class TabControl;
}

namespace UiKit {

class Page;
class PageHost;

// What the module base's defaults ask of the layers above the UI kit. Until
// they are set, no tool counts as paused and Open does nothing.
struct ModuleHooks {
    // True while the former standalone add-on of legacy kind `kind` was
    // found, switched on and loaded at start-up.
    bool (*standaloneActive)(LegacyKind kind) = nullptr;
    // Shows the palette on the tool's tab.
    void (*showPaletteOnTool)(std::int32_t toolId) = nullptr;
};

// Main thread; set once at start-up (tests may set their own).
void SetModuleHooks(const ModuleHooks& hooks);

class Module {
public:
    virtual ~Module();

    // The tool's Core::ToolId.
    virtual std::int16_t Id() const = 0;
    // The tool's tile icon in the add-on's resource module.
    virtual std::int16_t IconId() const = 0;
    // True, with `kind` set to the tool's row in the legacy add-on table, when
    // the tool once shipped as a standalone add-on. Default: false, `kind` untouched.
    virtual bool StandaloneIndex(LegacyKind& kind) const;
    virtual void Start();
    virtual void Stop();
    // True while the tool is left to its former standalone add-on. Default:
    // that add-on's file was found at start-up and was not switched off then.
    virtual bool IsPausedForStandalone() const;
    // An extra text; empty by default.
    virtual GS::UniString ExtraText() const;
    // A new page on item `tabItem` of the palette's tab control; the caller owns it.
    virtual Page* CreatePage(PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem) = 0;
    // Default: the palette shown on the tool's tab.
    virtual void Open();
};

} // namespace UiKit
