#pragma once
// The one palette, "TALVERO One": a dockable palette with the rail of tiles on
// its left and a tab control of six pages on its right (Home, the four tools,
// Notifications). It is built on first use, owns its pages, sizes itself to the
// current page, answers the host's palette messages and runs the add-on's idle
// duties. Main thread only.
#include "core/Hub.hpp"
#include "host/api/ApiTypes.hpp"
#include "host/dg/Palette.hpp"
#include "host/dg/TabControl.hpp"
#include "host/dg/UserItem.hpp"
#include "host/gs/Guid.hpp"
#include "shell/kit/Page.hpp"
#include "shell/kit/PageHost.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Shell {

// The palette's GUID, "0AEB8D1C-7E91-4295-8797-A2761ECACDBB".
const GS::Guid& PaletteGuid();
// The wrap-around sum of the GUID's four 32-bit words: 0x7FF16D52.
std::int32_t PaletteReferenceId();

// The host's modeless-palette callback; ignores other reference ids and always
// answers 0. For IsPaletteVisible `param` points to the flag to fill.
GSErrCode PaletteControl(std::int32_t referenceId, API_PaletteMessageID message, std::intptr_t param);

// Menu: shows the palette when hidden, hides it when shown.
void TogglePalette();
// Menu, rail and pages: the About dialog, inside a modal scope.
void RunAboutDialog();
// A module's Open: the palette shown on the tool's tab.
void ShowPaletteOnTool(std::int32_t toolId);

// Refresh on all six pages, the rail, a page-kind re-check at the next idle
// tick and the daily notification check.
void RefreshAllPages();
void RefreshPages();
void RefreshHomePage();
void RefreshMessagesPage();
// The event hub's observer.
void OnHubEvent(const Core::HubEvent& event);

// FreeData, after the palette was unregistered from the host.
void DestroyPalette();

// What each tab was built to show.
enum class PageKind : std::int16_t {
    Home = 0,
    Tool = 1,
    Legacy = 3, // the Legacy page of a tool left to its former standalone add-on
    Messages = 4,
};
inline constexpr int kTabCount = 6;

class OnePalette final : public DG::Palette,
                         public DG::PanelObserver,
                         public DG::UserItemObserver,
                         public UiKit::PageHost {
public:
    OnePalette();
    ~OnePalette() override;

    // PageHost
    void Log(const GS::UniString& text) override;
    void PageHeightChanged(std::int16_t height) override;
    void ShowToolPage(std::int32_t toolId) override;
    void ShowAbout() override;

    // DG::PanelObserver
    void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override;
    void PanelIdle(const DG::PanelIdleEvent& ev) override;
    void PanelOpened(const DG::PanelOpenEvent& ev) override;
    void PanelResized(const DG::PanelResizeEvent& ev) override;
    // DG::UserItemObserver: the rail
    void UserItemUpdate(const DG::UserItemUpdateEvent& ev) override;
    void UserItemMouseDown(const DG::UserItemMouseDownEvent& ev, bool* processed) override;

    void Log(const std::string& text);
    void SelectPage(std::int16_t tab);
    void UpdatePageActivation();
    void RelayoutPalette(bool keepHeight);
    void ReevaluatePageKinds();
    void OnAppearanceChanged();
    // Refresh on the pages of tabs first to last that exist.
    void RefreshTabs(int first, int last);
    void RedrawRail() { rail_.Redraw(); }

    // The palette message `code` from the host; `flag` answers IsPaletteVisible.
    void HandleMessage(API_PaletteMessageID code, bool* flag);
    void ShowIfHidden();
    bool HiddenByHost() const { return hiddenByHost_; }
    void SetHiddenByHost(bool hidden) { hiddenByHost_ = hidden; }

    std::int16_t CurrentTab() const { return currentTab_; }
    UiKit::Page* PageAt(int tab) const { return pages_[static_cast<std::size_t>(tab)]; }
    PageKind KindAt(int tab) const { return kinds_[static_cast<std::size_t>(tab)]; }
    DG::SimpleTab& TabControl() const { return *tabControl_; }
    DG::UserItem& Rail() { return rail_; }
    bool RecheckPending() const { return recheckPending_; }
    void AskRecheck() { recheckPending_ = true; }

private:
    PageKind KindOfTab(int tab) const;
    void CreatePageForTab(int tab, std::int16_t item);
    void SetTitleForTab();
    std::string TabName(int tab) const;
    void LogTabCheck();
    void LayoutRailAndPages(std::int16_t width, std::int16_t height);
    void RestoreItemPosition(DG::Item& item, std::int16_t x, std::int16_t y, const char* name);
    void UpdateGrowType();
    // The tab control's item tab + 1 replaced by a new one; false when the
    // host refused either step (then no page is built on it).
    bool ReplaceTabItem(int tab, std::string& failure);

    DG::UserItem rail_;
    std::int16_t railDesignX_ = 0;
    std::int16_t railDesignY_ = 0;
    std::int16_t tabDesignX_ = 0;
    std::int16_t tabDesignY_ = 0;
    std::unique_ptr<DG::SimpleTab> tabControl_;
    std::array<UiKit::Page*, kTabCount> pages_{};
    std::array<PageKind, kTabCount> kinds_{};
    // Tabs whose tab item is missing after a refused insert.
    std::array<bool, kTabCount> itemMissing_{};
    bool recheckPending_ = false;
    bool itemsDisabled_ = false;
    std::string pendingResizeLog_;
    std::int64_t lastResizeTime_ = 0;
    bool settledDocked_ = false;
    bool settlePending_ = false;
    std::int16_t currentTab_ = 0;
    bool hiddenByHost_ = false;
    bool inRelayout_ = false;
    bool lastDocked_ = false;
};

// The palette, or null before its first use and after DestroyPalette.
OnePalette* ThePalette();

// What was asked of the palette through the entry points, for the tests of the
// menu and the entry points.
struct PaletteRequests {
    int toggles = 0;
    int aboutRuns = 0;
    std::array<int, 4> toolShows{}; // ShowPaletteOnTool per tool id (0 to 3)
    int destroys = 0;
};
const PaletteRequests& PaletteRequestCounts();
void CountAboutRun();
// Also destroys the palette.
void ResetPaletteRequestCounts();

} // namespace Shell
