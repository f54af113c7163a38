/*
 * Runs the add-on's single palette, a rail beside a tab control with a page for each tab. Host
 * messages and menu commands come in through the free functions at the end, which share gPalette:
 * some build it on demand, the others do nothing while it is null. After a show or hide,
 * UpdatePageActivation must run so that only the current page of a visible palette is active. A
 * resize is laid out at once, but its log line and final settling wait for idle ticks after a
 * quiet second. Pages whose kind has changed are replaced on idle too, outside modal scopes.
 */
#include "shell/OnePalette.hpp"

#include "core/EventLog.hpp"
#include "core/ToolTable.hpp"
#include "core/Worker.hpp"
#include "host/api/AddOnApi.hpp"
#include "host/dg/Appearance.hpp"
#include "platform/Clock.hpp"
#include "resources/ResourceIds.hpp"
#include "shell/ModuleTable.hpp"
#include "shell/PaletteLinks.hpp"
#include "shell/PaletteMenu.hpp"
#include "shell/RailLayout.hpp"
#include "shell/kit/Format.hpp"
#include "shell/kit/ModalScope.hpp"

#include <algorithm>

namespace Shell {

namespace {

constexpr std::int16_t kRailItem = 1;
constexpr std::int16_t kFloatingWidth = 324;
constexpr std::int16_t kFloatingMinHeight = 294;
// One second in nanoseconds: how long sizes must rest before PanelIdle logs and settles them.
constexpr std::int64_t kSettleNs = 1'000'000'000;

// Owned here: GetPalette creates it, DestroyPalette and ResetPaletteRequestCounts delete it.
OnePalette* gPalette = nullptr;
// Outlives the palette: destroying it adds to these counts and does not clear them.
PaletteRequests gRequests;

std::string RectText(const DG::Rect& r)
{
    return UiKit::Printf("%d,%d %dx%d", r.left, r.top, r.GetWidth(), r.GetHeight());
}

// The palette, built when it does not exist yet; `built` tells which.
OnePalette& GetPalette(bool* built = nullptr)
{
    if (built != nullptr)
        *built = gPalette == nullptr;
    if (gPalette == nullptr) {
        // gPalette stays null until the constructor has returned, so a refresh asked for while the
        // pages are being built finds no palette and does nothing.
        gPalette = new OnePalette();
        // Its pages were refreshed as they were built: the daily check may start.
        if (const auto& refreshed = GetPaletteLinks().pagesRefreshed)
            refreshed();
    }
    return *gPalette;
}

void AfterVisibilityChange(OnePalette& palette)
{
    palette.UpdatePageActivation();
    UpdatePaletteMenu(palette.IsVisible());
}

const char* MessageName(API_PaletteMessageID code)
{
    switch (code) {
    case APIPalMsg_ClosePalette: return "ClosePalette";
    case APIPalMsg_HidePalette_Begin: return "HidePalette_Begin";
    case APIPalMsg_HidePalette_End: return "HidePalette_End";
    case APIPalMsg_DisableItems_Begin: return "DisableItems_Begin";
    case APIPalMsg_DisableItems_End: return "DisableItems_End";
    case APIPalMsg_OpenPalette: return "OpenPalette";
    case APIPalMsg_IsPaletteVisible: return "IsPaletteVisible";
    }
    return "other";
}

} // namespace

// The order matters: the tab items exist before event processing begins, recheckLegacy runs before
// KindOfTab judges the tools, and the layout comes last because it needs the current page.
OnePalette::OnePalette()
    : DG::Palette(ACAPI_GetOwnResModule(), Resources::kPaletteDialog, ACAPI_GetOwnResModule(), PaletteGuid()),
      rail_(*this, kRailItem)
{
    Attach(static_cast<DG::PanelObserver&>(*this));
    rail_.Attach(static_cast<DG::UserItemObserver&>(*this));

    // The page area starts at the first page's design height.
    std::int16_t homeHeight = GetClientHeight();
    DG::GetDialogResourceSize(ACAPI_GetOwnResModule(), Resources::kHomePage, nullptr, &homeHeight);
    tabControl_ = std::make_unique<DG::SimpleTab>(*this, DG::Rect{kRailWidth, 0, kFloatingWidth, homeHeight}, 0);
    // The positions as built are the reference to which RestoreItemPosition returns both items
    // after each layout.
    railDesignX_ = rail_.GetRect().left;
    railDesignY_ = rail_.GetRect().top;
    tabDesignX_ = tabControl_->GetRect().left;
    tabDesignY_ = tabControl_->GetRect().top;
    Log(UiKit::Printf("Layout: rail at %d,%d, page area at %d,%d", railDesignX_, railDesignY_, tabDesignX_,
                      tabDesignY_));

    const std::int16_t itemsBefore = tabControl_->GetItemCount();
    // Stops at the first refused item; tabs left without one are marked missing below and get no
    // page.
    while (tabControl_->GetItemCount() < kTabCount && tabControl_->AppendItem()) {}

    BeginEventProcessing();
    EnableIdleEvent(false);
    if (const auto& recheck = GetPaletteLinks().recheckLegacy)
        recheck();
    for (int tab = 0; tab < kTabCount; ++tab) {
        // Tabs count from 0, tab items from 1. The missing tab's page stays null, which makes
        // ReevaluatePageKinds try to insert its item later.
        if (tab + 1 > tabControl_->GetItemCount()) {
            itemMissing_[static_cast<std::size_t>(tab)] = true;
            kinds_[static_cast<std::size_t>(tab)] = KindOfTab(tab);
            continue;
        }
        CreatePageForTab(tab, static_cast<std::int16_t>(tab + 1));
    }
    tabControl_->Show();
    tabControl_->SelectItem(1);

    Log(UiKit::Printf("Palette built: SimpleTab had %d items, now %d", itemsBefore, tabControl_->GetItemCount()));
    LogTabCheck();
    // Tool ids run one behind the tabs: tab 1 is tool 0, tab 4 is tool 3.
    for (int tab = 1; tab <= 4; ++tab)
        if (ModuleAt(tab - 1).IsPausedForStandalone())
            Log(std::string(Core::ToolName(tab - 1)) + ": paused, its standalone add-on is active");

    DG::AppearanceManager::onAppearanceChanged.Subscribe(this, [this] { OnAppearanceChanged(); });

    // Taken before the first layout, so that PanelResized logs only a later change of docking.
    lastDocked_ = IsDocked();
    SetTitleForTab();
    RelayoutPalette(false);
    UpdatePageActivation();
}

OnePalette::~OnePalette()
{
    // The appearance subscription ends with the palette: a later change of
    // appearance must not reach a palette that is gone.
    DG::AppearanceManager::onAppearanceChanged.Unsubscribe(this);
    // Events stop first, so none reaches a half-deleted palette. The pages then go before the tab
    // control they were created on.
    EndEventProcessing();
    for (int tab = kTabCount - 1; tab >= 0; --tab) {
        delete pages_[static_cast<std::size_t>(tab)];
        pages_[static_cast<std::size_t>(tab)] = nullptr;
    }
    tabControl_.reset();
    rail_.Detach(static_cast<DG::UserItemObserver&>(*this));
    Detach(static_cast<DG::PanelObserver&>(*this));
}

void OnePalette::Log(const GS::UniString& text)
{
    Log(text.ToUtf8());
}

void OnePalette::Log(const std::string& text)
{
    Core::LogEvent("Palette: " + text);
    // The text is passed as an argument, so a percent sign in it is not read as a format.
    DBPrintf("TALVERO One: %s\n", text.c_str());
}

PageKind OnePalette::KindOfTab(int tab) const
{
    if (tab == 0)
        return PageKind::Home;
    if (tab == kNotificationsTab)
        return PageKind::Messages;
    const UiKit::Module& module = ModuleAt(tab - 1);
    UiKit::LegacyKind kind = UiKit::LegacyKind::None;
    // Legacy needs both answers, since the legacy page is made for the index that StandaloneIndex
    // fills in.
    if (module.IsPausedForStandalone() && module.StandaloneIndex(kind))
        return PageKind::Legacy;
    return PageKind::Tool;
}

void OnePalette::CreatePageForTab(int tab, std::int16_t item)
{
    const auto slot = static_cast<std::size_t>(tab);
    kinds_[slot] = KindOfTab(tab);
    UiKit::Page* page = nullptr;
    const PaletteLinks& links = GetPaletteLinks();
    UiKit::LegacyKind legacyKind = UiKit::LegacyKind::None;
    // The links are optional: where one is not set, a plain page on the same dialog resource takes
    // its place.
    switch (kinds_[slot]) {
    case PageKind::Home:
        page = links.makeHomePage ? links.makeHomePage(*this, *tabControl_, item)
                                  : new UiKit::Page(*this, *tabControl_, item, Resources::kHomePage);
        break;
    case PageKind::Messages:
        if (const auto& create = links.createMessagesPage)
            page = create(*this, *tabControl_, item, Resources::kMessagesPage);
        else
            page = new UiKit::Page(*this, *tabControl_, item, Resources::kMessagesPage);
        break;
    case PageKind::Legacy:
        (void)ModuleAt(tab - 1).StandaloneIndex(legacyKind);
        page = links.makeLegacyPage ? links.makeLegacyPage(*this, *tabControl_, item, legacyKind)
                                    : new UiKit::Page(*this, *tabControl_, item, Resources::kLegacyPage);
        break;
    case PageKind::Tool: page = ModuleAt(tab - 1).CreatePage(*this, *tabControl_, item); break;
    }
    // A page whose dialog resource could not be read is no page.
    if (page != nullptr && !page->IsValid()) {
        delete page;
        page = nullptr;
    }
    // May store null, so users of pages_ must test. The old pointer is overwritten, not deleted:
    // the caller has to delete that page first, as ReevaluatePageKinds does.
    pages_[slot] = page;
}

std::string OnePalette::TabName(int tab) const
{
    if (tab == 0)
        return "Home";
    if (tab == kNotificationsTab)
        return "Notifications";
    return Core::ToolName(tab - 1);
}

void OnePalette::SetTitleForTab()
{
    SetTitle(GS::UniString::FromUtf8("TALVERO One \xC2\xB7 " + TabName(currentTab_)));
}

void OnePalette::LogTabCheck()
{
    bool inPlace = tabControl_->GetItemCount() == kTabCount;
    // Compares the tab control's page at each position with pages_; a difference means that items
    // and tabs have slipped against each other.
    for (int tab = 0; inPlace && tab < kTabCount; ++tab)
        inPlace = tabControl_->GetTabPage(static_cast<std::int16_t>(tab + 1)) == PageAt(tab);
    Log(UiKit::Printf("Tab items: %d, pages in place: ", tabControl_->GetItemCount()) + (inPlace ? "yes" : "NO"));
}

void OnePalette::SelectPage(std::int16_t tab)
{
    // Set first, because the title, the layout and the activation below all read it. A tab without
    // a page can still be selected; the log then gives 0 pt.
    currentTab_ = tab;
    tabControl_->SelectItem(static_cast<std::int16_t>(tab + 1));
    SetTitleForTab();
    RelayoutPalette(false);
    RedrawRail();
    UpdatePageActivation();
    const UiKit::Page* page = PageAt(tab);
    Log("Page: " + TabName(tab) + UiKit::Printf(" (%d pt)", page != nullptr ? page->Height() : 0));
}

void OnePalette::UpdatePageActivation()
{
    const bool visible = IsVisible();
    // Deactivates the others as well, so at most one page is active, and none while the palette is
    // hidden.
    for (int tab = 0; tab < kTabCount; ++tab)
        if (UiKit::Page* page = PageAt(tab))
            page->SetActive(visible && tab == currentTab_);
}

// With keepHeight a floating palette keeps the height it was dragged to, as long as the minimum
// allows it; without, it snaps to the page's height. The floating width is fixed in both cases.
// Docked, the host's size is taken as it is.
void OnePalette::RelayoutPalette(bool keepHeight)
{
    UiKit::Page* page = PageAt(currentTab_);
    if (inRelayout_ || !tabControl_ || page == nullptr)
        return;
    // Docked, the page fits itself into the host's height before the palette
    // reads it; floating, the palette grows to the page.
    page->SetRoom(IsDocked() ? GetClientHeight() : 0);
    // The size calls below can raise PanelResized again; while this is set, that handler and a
    // nested relayout return at once.
    inRelayout_ = true;
    std::int16_t width = 0;
    std::int16_t height = 0;
    if (IsDocked()) {
        width = GetClientWidth();
        height = GetClientHeight();
    } else {
        // A page 250 high gives a minimum of 294, one 400 high gives 400.
        const std::int16_t minHeight = std::max(page->Height(), kFloatingMinHeight);
        if (GetMinClientWidth() != kFloatingWidth || GetMinClientHeight() != minHeight)
            SetMinClientSize(kFloatingWidth, minHeight);
        if (!keepHeight)
            UpdateGrowType();
        if (GetClientWidth() != kFloatingWidth)
            SetClientWidth(kFloatingWidth, DG::TopLeft, false);
        if (!keepHeight && GetClientHeight() != minHeight)
            SetClientHeight(minHeight, DG::TopLeft, false);
        width = kFloatingWidth;
        // Dragged to 500 over a minimum of 400, the rail and page get 500, so they fill the whole
        // palette.
        height = std::max(minHeight, GetClientHeight());
    }
    LayoutRailAndPages(width, height);
    inRelayout_ = false;
    RedrawRail();
}

void OnePalette::LayoutRailAndPages(std::int16_t width, std::int16_t height)
{
    // Both measures are held to at least 1, even when the host makes the palette narrower than the
    // rail.
    const std::int16_t h = std::max<std::int16_t>(height, 1);
    const std::int16_t pageWidth = width > kRailWidth + 1 ? static_cast<std::int16_t>(width - kRailWidth) : 1;
    rail_.SetSize(kRailWidth, h);
    tabControl_->SetSize(pageWidth, h);
    // Checked after the sizing, so that a shift it caused is undone too; each correction is
    // logged.
    RestoreItemPosition(rail_, railDesignX_, railDesignY_, "rail");
    RestoreItemPosition(*tabControl_, tabDesignX_, tabDesignY_, "page area");
    if (UiKit::Page* page = PageAt(currentTab_))
        page->SetClientSize(pageWidth, h);
}

void OnePalette::RestoreItemPosition(DG::Item& item, std::int16_t x, std::int16_t y, const char* name)
{
    const DG::Rect rect = item.GetRect();
    if (rect.left == x && rect.top == y)
        return;
    Log(UiKit::Printf("Layout: the %s was at %d,%d; put back to %d,%d", name, rect.left, rect.top, x, y));
    item.SetPosition(x, y);
}

void OnePalette::UpdateGrowType()
{
    const bool docked = IsDocked();
    // Docked, the host decides both measures; floating, the width is fixed and only the height may
    // change.
    const DG::GrowType wanted = docked ? DG::HVGrow : DG::VGrow;
    if (GetGrowType() == wanted)
        return;
    SetGrowType(wanted);
    Log(docked ? "Grow: both ways (docked)" : "Grow: vertical only (floating)");
}

void OnePalette::PanelResized(const DG::PanelResizeEvent& /*ev*/)
{
    if (inRelayout_)
        return;
    const bool docked = IsDocked();
    if (docked != lastDocked_) {
        lastDocked_ = docked;
        Log(std::string(docked ? "Docked: " : "Floating: ") +
            UiKit::Printf("%dx%d", GetClientWidth(), GetClientHeight()));
    }
    const UiKit::Page* page = PageAt(currentTab_);
    if (page == nullptr) {
        pendingResizeLog_.clear();
        return;
    }
    // The size as it arrived, kept to compare with the size after the relayout.
    const std::int16_t w0 = GetClientWidth();
    const std::int16_t h0 = GetClientHeight();
    RelayoutPalette(true);
    // Leaves the grow type and the final layout to PanelIdle, once the size has stopped changing.
    settlePending_ = true;
    const std::int16_t w1 = GetClientWidth();
    const std::int16_t h1 = GetClientHeight();
    if (docked) {
        // Kept as text and overwritten by the next resize, so a long drag leaves one log line with
        // its last size.
        pendingResizeLog_ = UiKit::Printf("Docked size: %dx%d", w0, h0);
    } else if (w1 != w0 || h1 != h0 || w1 != kFloatingWidth || h1 != std::max(page->Height(), kFloatingMinHeight)) {
        pendingResizeLog_ = UiKit::Printf("Archicad resized to %dx%d; now %dx%d", w0, h0, w1, h1);
    } else {
        // The palette has exactly the size it would choose itself, so there is nothing to log.
        pendingResizeLog_.clear();
    }
    lastResizeTime_ = Platform::SteadyNanoseconds();
}

void OnePalette::PanelIdle(const DG::PanelIdleEvent& /*ev*/)
{
    Core::DrainOnIdle();
    if (const auto& idle = GetPaletteLinks().idle)
        idle();
    // Runs before the current page is looked up for its tick, because it may delete and replace
    // that page.
    if (recheckPending_)
        ReevaluatePageKinds();
    // A page gets its tick only while it can be seen and used: not when the palette is hidden, nor
    // between the host's DisableItems messages.
    if (UiKit::Page* page = PageAt(currentTab_); IsVisible() && !itemsDisabled_ && page != nullptr && page->IsActive())
        page->OnIdle();
    // Each PanelResized that finds a page moves lastResizeTime_ forward, so both steps below wait
    // until a drag has ended.
    const bool quiet = Platform::SteadyNanoseconds() - lastResizeTime_ > kSettleNs;
    if (quiet && !pendingResizeLog_.empty()) {
        Log(pendingResizeLog_);
        pendingResizeLog_.clear();
    }
    if (quiet && settlePending_) {
        settlePending_ = false;
        UiKit::Page* page = PageAt(currentTab_);
        if (page != nullptr)
            page->UpdateLayoutOffsetAfterResize();
        // A relayout from PanelResized leaves a floating palette's grow type alone, so it catches
        // up here.
        UpdateGrowType();
        const bool docked = IsDocked();
        // lastDocked_ changes during the resize, settledDocked_ only here, so a change of docking
        // gets one more layout and full redraw after things have come to rest.
        if (docked != settledDocked_) {
            settledDocked_ = docked;
            LayoutRailAndPages(GetClientWidth(), GetClientHeight());
            Log(UiKit::Printf("Dock settled: %s %dx%d; rail %s, page area %s, page %s, showing %s",
                              docked ? "docked" : "floating", GetClientWidth(), GetClientHeight(),
                              RectText(rail_.GetRect()).c_str(), RectText(tabControl_->GetRect()).c_str(),
                              RectText(page != nullptr ? page->GetRect() : DG::Rect{}).c_str(),
                              page != nullptr && page->IsActive() ? "yes" : "no"));
            Redraw();
        }
    }
    bool changed = false;
    // Asks all pages instead of stopping at the first yes, so that one redraw serves them
    // together.
    for (UiKit::Page* page : pages_)
        if (page != nullptr && page->TakeLayoutChanged())
            changed = true;
    if (changed)
        Redraw();
}

// Swaps the item at the tab's position for a new one and tells in `failure` which half failed.
// itemMissing_ remembers a delete whose insert failed: the next try then skips the delete, which
// would otherwise remove the item of the tab after it.
bool OnePalette::ReplaceTabItem(int tab, std::string& failure)
{
    const auto slot = static_cast<std::size_t>(tab);
    const auto position = static_cast<std::int16_t>(tab + 1);
    if (!itemMissing_[slot] && !tabControl_->DeleteItem(position)) {
        // The old item stays where it is; nothing is inserted beside it.
        failure = " (DeleteItem FAILED)";
        return false;
    }
    itemMissing_[slot] = true;
    if (!tabControl_->InsertItem(position)) {
        failure = " (InsertItem FAILED)";
        return false;
    }
    itemMissing_[slot] = false;
    return true;
}

void OnePalette::ReevaluatePageKinds()
{
    // A page's own handler may be running inside the scope, as in KorvanePage::ButtonClicked, and
    // deleting that page would destroy the object it runs on. The request stays pending for a
    // later idle tick.
    if (UiKit::InModal()) {
        recheckPending_ = true;
        return;
    }
    recheckPending_ = false;
    bool replaced = false;
    // Starts after Home, whose kind does not depend on the tools.
    for (int tab = 1; tab < kTabCount; ++tab) {
        const auto slot = static_cast<std::size_t>(tab);
        const PageKind kind = KindOfTab(tab);
        // A tab with no page is tried again even when its kind is unchanged, which is how a failed
        // item or page recovers.
        if (kind == kinds_[slot] && pages_[slot] != nullptr)
            continue;
        if (UiKit::Page* old = pages_[slot]) {
            // The old page is deactivated and deleted before ReplaceTabItem removes the item it
            // sits on.
            old->SetActive(false);
            delete old;
            pages_[slot] = nullptr;
        }
        std::string failure;
        const bool itemReady = ReplaceTabItem(tab, failure);
        // Without an item only the kind is noted; the null page brings the tab back here on the
        // next pass.
        if (itemReady)
            CreatePageForTab(tab, static_cast<std::int16_t>(tab + 1));
        else
            kinds_[slot] = kind;
        Log(TabName(tab) + ": now shows " +
            (kinds_[slot] == PageKind::Tool ? "its own page" : "the still-installed page") + failure);
        replaced = true;
        if (!itemReady) {
            // No page on an item that is not this tab's: the tab stays empty,
            // the later tabs' items are left alone while the positions are in
            // doubt, and the next idle tick tries again.
            recheckPending_ = true;
            break;
        }
    }
    if (!replaced)
        return;
    // Deleting and inserting items can move the selection, so the current tab is selected again
    // and everything that depends on its page is renewed.
    tabControl_->SelectItem(static_cast<std::int16_t>(currentTab_ + 1));
    LogTabCheck();
    SetTitleForTab();
    RelayoutPalette(false);
    RedrawRail();
    UpdatePageActivation();
}

void OnePalette::PanelCloseRequested(const DG::PanelCloseRequestEvent& /*ev*/, bool* accepted)
{
    if (accepted != nullptr)
        *accepted = true;
    // The close box hides the palette and does not destroy it, so its pages stay as they are.
    Hide();
    // The user's close outweighs an earlier hide by the host: a later HidePalette_End must not
    // bring the palette back.
    hiddenByHost_ = false;
    UpdatePageActivation();
    Log("Closed with the close box");
    UpdatePaletteMenu(IsVisible());
}

void OnePalette::PanelOpened(const DG::PanelOpenEvent& /*ev*/)
{
    RelayoutPalette(false);
    Log("Palette opened");
}

void OnePalette::PageHeightChanged(std::int16_t /*height*/)
{
    const std::int16_t before = GetClientHeight();
    // The height passed in is not needed, as the relayout asks the page itself.
    RelayoutPalette(false);
    if (GetClientHeight() != before)
        Log(UiKit::Printf("Height: %d pt", GetClientHeight()));
}

void OnePalette::ShowToolPage(std::int32_t toolId)
{
    // An id out of range falls back to the first module in ModuleAt, and the tab follows from that
    // module's own Id, so both agree.
    const auto tab = static_cast<std::int16_t>(ModuleAt(toolId).Id() + 1);
    if (tab != currentTab_)
        SelectPage(tab);
}

void OnePalette::ShowAbout()
{
    RunAboutDialog();
}

void OnePalette::OnAppearanceChanged()
{
    Log("Archicad: appearance changed");
    RedrawRail();
    for (UiKit::Page* page : pages_)
        if (page != nullptr)
            page->OnAppearanceChanged();
}

void OnePalette::RefreshTabs(int first, int last)
{
    for (int tab = first; tab <= last; ++tab)
        if (UiKit::Page* page = PageAt(tab))
            page->Refresh();
}

void OnePalette::ShowIfHidden()
{
    if (!IsVisible())
        Show(DG::kTopMost);
}

void OnePalette::HandleMessage(API_PaletteMessageID code, bool* flag)
{
    switch (code) {
    case APIPalMsg_DisableItems_Begin:
        // Set before the items are disabled and cleared after they are enabled, so no page gets an
        // idle tick in between.
        itemsDisabled_ = true;
        DisableItems();
        return;
    case APIPalMsg_DisableItems_End:
        EnableItems();
        itemsDisabled_ = false;
        // EnableItems has just switched on the items; here each page can disable those that must
        // stay off, as KorvanePage does.
        for (UiKit::Page* page : pages_)
            if (page != nullptr)
                page->OnItemsEnabled();
        return;
    case APIPalMsg_IsPaletteVisible:
        // A palette that only the host has hidden still counts as visible: the answer tells
        // whether it is open, not whether it is on screen.
        if (flag != nullptr)
            *flag = IsVisible() || hiddenByHost_;
        return;
    case APIPalMsg_OpenPalette: return; // handled by PaletteControl, which builds the palette
    default: break;
    }
    Log(std::string("Archicad: ") + MessageName(code));
    if (code != APIPalMsg_ClosePalette && code != APIPalMsg_HidePalette_Begin && code != APIPalMsg_HidePalette_End)
        return; // logged, and nothing else: a code the palette does not act on
    if (code == APIPalMsg_ClosePalette) {
        Hide();
        hiddenByHost_ = false;
    } else if (code == APIPalMsg_HidePalette_Begin) {
        // Only a palette on screen is marked. One the user had already closed stays unmarked, so
        // HidePalette_End does not open it.
        if (IsVisible()) {
            Hide();
            hiddenByHost_ = true;
        }
    } else if (code == APIPalMsg_HidePalette_End) {
        if (hiddenByHost_)
            ShowIfHidden();
        hiddenByHost_ = false;
    }
    AfterVisibilityChange(*this);
}

OnePalette* ThePalette()
{
    return gPalette;
}

const GS::Guid& PaletteGuid()
{
    static const GS::Guid guid = *GS::Guid::FromString("0AEB8D1C-7E91-4295-8797-A2761ECACDBB");
    return guid;
}

std::int32_t PaletteReferenceId()
{
    static const std::int32_t id = [] {
        // Unsigned, so the sum wraps on overflow; the cast then keeps the bits, and 0xFFFFFFFF
        // becomes -1. The id stays the same as long as the GUID does.
        std::uint32_t sum = 0;
        for (const std::uint32_t word : PaletteGuid().Words())
            sum += word;
        return static_cast<std::int32_t>(sum);
    }();
    return id;
}

GSErrCode PaletteControl(std::int32_t referenceId, API_PaletteMessageID message, std::intptr_t param)
{
    // A message for another palette is answered with success and otherwise ignored.
    if (referenceId != PaletteReferenceId())
        return NoError;
    // The cast is made for each message, but the pointer is written through only for
    // IsPaletteVisible, and after a null test.
    bool* flag = reinterpret_cast<bool*>(param);
    // Opening is the one message that builds the palette; any other finds none and does not create
    // it, and a question about visibility is then answered with false.
    if (message == APIPalMsg_OpenPalette) {
        bool built = false;
        OnePalette& palette = GetPalette(&built);
        palette.ShowIfHidden();
        palette.SetHiddenByHost(false);
        palette.Log(built ? "Archicad: OpenPalette (created)" : "Archicad: OpenPalette");
        AfterVisibilityChange(palette);
        return NoError;
    }
    if (gPalette == nullptr) {
        if (message == APIPalMsg_IsPaletteVisible && flag != nullptr)
            *flag = false;
        return NoError;
    }
    gPalette->HandleMessage(message, flag);
    return NoError;
}

void TogglePalette()
{
    ++gRequests.toggles;
    OnePalette& palette = GetPalette();
    if (palette.IsVisible()) {
        palette.Hide();
        palette.Log("Menu: hidden");
    } else {
        palette.Show(DG::kTopMost);
        palette.Log("Menu: shown");
    }
    // The user's choice in the menu replaces a pending hide by the host; otherwise HidePalette_End
    // could reopen what was just hidden.
    palette.SetHiddenByHost(false);
    AfterVisibilityChange(palette);
}

void ShowPaletteOnTool(std::int32_t toolId)
{
    // The same limit as in ModuleAt, so the count lands on the tool whose page is shown: -1
    // becomes 65535 and counts for entry 0.
    const auto index = static_cast<std::uint16_t>(toolId);
    ++gRequests.toolShows[index > 3 ? 0 : index];
    OnePalette& palette = GetPalette();
    palette.ShowIfHidden();
    palette.SetHiddenByHost(false);
    const auto tab = static_cast<std::int16_t>(ModuleAt(toolId).Id() + 1);
    if (tab != palette.CurrentTab())
        palette.SelectPage(tab);
    palette.BringToFront();
    AfterVisibilityChange(palette);
}

void RefreshAllPages()
{
    if (gPalette == nullptr)
        return;
    gPalette->RefreshTabs(0, kTabCount - 1);
    gPalette->RedrawRail();
    // Asks for the recheck instead of calling ReevaluatePageKinds, which could delete the very
    // page that called this function.
    gPalette->AskRecheck();
    if (const auto& refreshed = GetPaletteLinks().pagesRefreshed)
        refreshed();
}

void RefreshPages()
{
    // Less than RefreshAllPages: the rail, the page kinds and the pagesRefreshed link are left
    // alone.
    if (gPalette != nullptr)
        gPalette->RefreshTabs(0, kTabCount - 1);
}

void RefreshHomePage()
{
    if (gPalette == nullptr)
        return;
    gPalette->RefreshTabs(0, 0);
    gPalette->RedrawRail();
}

void RefreshMessagesPage()
{
    if (gPalette == nullptr)
        return;
    gPalette->RefreshTabs(kNotificationsTab, kNotificationsTab);
    gPalette->RedrawRail();
}

void OnHubEvent(const Core::HubEvent& event)
{
    if (gPalette == nullptr)
        return;
    // A project event refreshes every tab; other events leave out Home, which is tab 0.
    if (event.kind == Core::HubEventKind::Project) {
        gPalette->Log(std::string("Archicad: project event ") +
                      Core::ProjectEventName(static_cast<std::uint32_t>(event.projectEvent)));
        gPalette->RefreshTabs(0, kTabCount - 1);
    } else {
        gPalette->RefreshTabs(1, kTabCount - 1);
    }
}

void DestroyPalette()
{
    ++gRequests.destroys;
    // Deleting null does nothing, so this may be called without a palette; the next GetPalette
    // builds a new one.
    delete gPalette;
    gPalette = nullptr;
}

void CountAboutRun()
{
    ++gRequests.aboutRuns;
}

const PaletteRequests& PaletteRequestCounts()
{
    return gRequests;
}

void ResetPaletteRequestCounts()
{
    // Takes the palette down as well, without counting it as a destroy, so the next request starts
    // with no palette and all counts at zero.
    delete gPalette;
    gPalette = nullptr;
    gRequests = PaletteRequests{};
}

} // namespace Shell
