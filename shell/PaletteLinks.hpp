#pragma once
// What the palette needs of the add-on's background components (the legacy
// scan, the update road, the message feed), which the shell does not include:
// the composition root fills these in at start-up. An empty entry does
// nothing, or answers false.
#include "host/dg/TabControl.hpp"
#include "shell/kit/LegacyKind.hpp"
#include "shell/kit/Page.hpp"
#include "shell/kit/PageHost.hpp"

#include <cstdint>
#include <functional>

namespace DG {
class TabControl;
}

namespace Shell {

struct PaletteLinks {
    // Before the palette makes its pages: the legacy add-ons looked at again.
    std::function<void()> recheckLegacy;
    // Every idle tick, after the worker's waiting completions: the download
    // job and a pending message check move on.
    std::function<void()> idle;
    // After every page was refreshed: the message feed's daily check.
    std::function<void()> pagesRefreshed;
    // Home's tile mark: a newer version waits to be fetched or installed, or
    // the last at-quit swap was found at this start without being done.
    std::function<bool()> homeHasMark;
    // Unread messages exist.
    std::function<bool()> unreadMessages;
    // The Notifications page on the tab item, from dialog resource `resId`; the
    // palette deletes it. Empty: a plain page.
    std::function<UiKit::Page*(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem,
                               std::int16_t resId)>
        createMessagesPage;
    // The Home page, and the page of a tool left to its former standalone
    // add-on of legacy kind `kind`, on item `tabItem`; the palette owns them.
    // Unset: a plain page of the resource.
    std::function<UiKit::Page*(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem)> makeHomePage;
    std::function<UiKit::Page*(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem,
                               UiKit::LegacyKind kind)>
        makeLegacyPage;
};

// Main thread.
void SetPaletteLinks(PaletteLinks links);
const PaletteLinks& GetPaletteLinks();

} // namespace Shell
