/*
 * Joins the components at start by filling two sets of callbacks: hooks for the module base and
 * links for the palette. The shell later calls through these to reach the updates, messages and
 * pages, so control flows back here without the shell naming those components. The small functions
 * above WireComponents answer questions from current state each time they are asked and keep
 * nothing themselves.
 */
#include "Src/Wiring.hpp"

#include "brevane/BrevaneModule.hpp"
#include "home/HomePage.hpp"
#include "home/LegacyPage.hpp"
#include "messages/Messages.hpp"
#include "messages/MessagesPage.hpp"
#include "overmont/OvermontModule.hpp"
#include "shell/KorvaneModule.hpp"
#include "shell/ModuleTable.hpp"
#include "shell/OnePalette.hpp"
#include "shell/PaletteLinks.hpp"
#include "terranel/TerranelModule.hpp"
#include "updates/LegacyScan.hpp"
#include "updates/UpdateCheck.hpp"
#include "updates/UpdateDownload.hpp"
#include "updates/Updater.hpp"

#include <cstdint>

namespace Src {

namespace {

bool StandaloneActive(UiKit::LegacyKind kind)
{
    // Looked up on every call, so the answer follows the row as it stands now, not as it was at
    // wiring time.
    const Updates::LegacyTool& row = Updates::LegacyToolAt(kind);
    return row.PausesTool();
}

bool HomeHasMark()
{
    using Updates::UpdateDownload::DownloadStatusType;
    const DownloadStatusType download = Updates::UpdateDownload::GetDownloadStatus().type;
    // An available update that is downloading or declined gives no mark by itself, but the last
    // swap is still tested below and can give one.
    if (Updates::UpdateCheck::IsUpdateAvailable() && download != DownloadStatusType::Downloading &&
        download != DownloadStatusType::Declined)
        return true;
    const Updates::LastSwap& swap = Updates::GetLastSwap();
    return swap.fresh && !swap.done;
}

} // namespace

void WireComponents()
{
    // The table holds pointers, so these instances must outlive it; FreeData still walks them at
    // the end.
    Shell::InstallModules({
        &TRN::TerranelModuleInstance(),
        &OVT::OvermontModuleInstance(),
        &BRV::BrevaneModuleInstance(),
        &Korvane::KorvaneModuleInstance(),
    });
    UiKit::SetModuleHooks({&StandaloneActive, &Shell::ShowPaletteOnTool});

    Shell::PaletteLinks links;
    links.recheckLegacy = &Updates::LegacyRecheck;
    // Has no timer of its own: all three calls are made on each idle, and whether anything is due
    // is left to them.
    links.idle = [] {
        Updates::UpdateDownload::StepDownloadOnIdle();
        Messages::RetryDailyCheck();
        // While the host runs for days, the next day's check.
        Messages::CheckMessagesDaily();
    };
    links.pagesRefreshed = &Messages::CheckMessagesDaily;
    links.homeHasMark = &HomeHasMark;
    links.unreadMessages = [] { return Messages::UnreadMessageCount() > 0; };
    // The new page is returned as a raw pointer and not kept here, so its lifetime is the
    // receiver's business. The two factories below work the same way.
    links.createMessagesPage = [](UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem,
                                  std::int16_t resId) -> UiKit::Page* {
        return new Messages::MessagesPage(host, tabControl, tabItem, resId);
    };
    links.makeHomePage = [](UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem) -> UiKit::Page* {
        return new Home::HomePage(host, tabControl, tabItem);
    };
    links.makeLegacyPage = [](UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem,
                              UiKit::LegacyKind kind) -> UiKit::Page* {
        return new Home::LegacyPage(host, tabControl, tabItem, kind);
    };
    Shell::SetPaletteLinks(std::move(links));
}

} // namespace Src
