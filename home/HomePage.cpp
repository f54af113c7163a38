/*
 * Builds and runs the Home page: rows for the tools, a block about updates, and buttons whose
 * presence and wording follow the current HomeStatus. UpdateHomeButtons takes that status, lets
 * DecideHomeButtons choose, and stacks the items downwards, so the page's height depends on what
 * is shown. Clicks go through the HomeActions table, where an empty entry is passed over. Headers
 * and tool rows are painted in UserItemUpdate from state read at that moment, so a change shows
 * only after a redraw.
 */
#include "home/HomePage.hpp"

#include "core/TextConvert.hpp"
#include "core/ToolTable.hpp"
#include "home/HomeActions.hpp"
#include "host/dg/Drawing.hpp"
#include "platform/Clock.hpp"
#include "resources/ResourceIds.hpp"
#include "shell/ModuleTable.hpp"
#include "shell/OnePalette.hpp"
#include "shell/kit/PageLayout.hpp"
#include "shell/kit/Painters.hpp"
#include "updates/LegacyScan.hpp"

#include <cctype>
#include <cmath>

namespace Home {

namespace {

constexpr std::int16_t kToolsTitleItem = 1;
// Rows take consecutive item numbers from here; the next fixed item is 6, which leaves room for
// four tool rows, 2 to 5.
constexpr std::int16_t kFirstToolRowItem = 2;
constexpr std::int16_t kUpdatesTitleItem = 6;
constexpr std::int16_t kUpdatesTextItem = 7;
constexpr std::int16_t kRefreshItem = 8;
constexpr std::int16_t kDownloadItem = 9;
constexpr std::int16_t kInstallChoiceItem = 10;
constexpr std::int16_t kGoBackItem = 11;
constexpr std::int16_t kInstallOthersItem = 12;
constexpr std::int16_t kOtherTitleItem = 13;
constexpr std::int16_t kFirstOtherRowItem = 14;
// Sets both how many of the other rows are visible and where the updates block starts: 256 with
// none, 298 with one.
constexpr int kMoreAddOnEntries = 0; // the maker's other add-ons listed: none yet

const UiKit::Rgba& DotColor(const UiKit::ThemeColors& theme, DotKind kind)
{
    switch (kind) {
    case DotKind::Green: return theme[UiKit::green];
    case DotKind::Blue: return theme[UiKit::blue];
    case DotKind::Orange: return theme[UiKit::orange];
    case DotKind::Neutral: break;
    }
    return theme[UiKit::secondaryText];
}

} // namespace

// Tests run from most to least urgent. A standalone version that changed since the start comes
// first, because its restart notice must win over the plain paused text; a tool with neither
// condition is Ready.
ToolRowStatus ToolRowStatusOf(std::int32_t toolId)
{
    const UiKit::Module& module = Shell::ModuleAt(toolId);
    ToolRowStatus row;
    UiKit::LegacyKind kind = UiKit::LegacyKind::None;
    if (module.StandaloneIndex(kind)) {
        const Updates::LegacyTool& legacy = Updates::LegacyToolAt(kind);
        if (legacy.ChangedSinceStart()) {
            // Off means disabled, or found but not loaded at present.
            const bool off = legacy.disabledNow || (legacy.found && !legacy.loadedNow);
            return {off ? "Standalone off" : "Standalone on", "restart Archicad", DotKind::Orange,
                    module.IsPausedForStandalone()};
        }
    }
    if (module.IsPausedForStandalone())
        return {"Standalone installed", "paused", DotKind::Orange, true};
    row.status = "Ready";
    row.colorKind = DotKind::Green;
    return row;
}

// Takes the first character of up to three words, split at space, hyphen or underscore:
// "Door-window list" gives "DWL" and "3D View" gives "3V". A word that begins with a non-ASCII
// letter or a sign gives nothing, since its first byte already ends the word start. With no
// initial at all the result is "?".
std::string BadgeInitials(const std::string& name)
{
    std::string initials;
    bool wordStart = true;
    for (char c : name) {
        if (c == ' ' || c == '-' || c == '_') {
            wordStart = true;
            continue;
        }
        // The 0x80 test has to stand before isalnum, which is undefined for negative char values.
        if (wordStart && initials.size() < 3 && static_cast<unsigned char>(c) < 0x80 && std::isalnum(c))
            initials.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        wordStart = false;
    }
    return initials.empty() ? "?" : initials;
}

HomePage::HomePage(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem)
    : UiKit::Page(host, tabControl, tabItem, Resources::kHomePage), toolsTitle_(*this, kToolsTitleItem),
      updatesTitle_(*this, kUpdatesTitleItem), updatesText_(*this, kUpdatesTextItem), refresh_(*this, kRefreshItem),
      download_(*this, kDownloadItem), installChoice_(*this, kInstallChoiceItem), goBack_(*this, kGoBackItem),
      installOthers_(*this, kInstallOthersItem), otherTitle_(*this, kOtherTitleItem)
{
    for (std::size_t i = 0; i < toolRows_.size(); ++i)
        toolRows_[i] = std::make_unique<DG::UserItem>(*this, static_cast<std::int16_t>(kFirstToolRowItem + i));
    for (std::size_t i = 0; i < otherRows_.size(); ++i)
        otherRows_[i] = std::make_unique<DG::UserItem>(*this, static_cast<std::int16_t>(kFirstOtherRowItem + i));
    for (DG::UserItem* item : {&toolsTitle_, &updatesTitle_, &otherTitle_})
        item->Attach(static_cast<DG::UserItemObserver&>(*this));
    for (auto& row : toolRows_)
        row->Attach(static_cast<DG::UserItemObserver&>(*this));
    for (auto& row : otherRows_)
        row->Attach(static_cast<DG::UserItemObserver&>(*this));
    for (DG::Button* button : {&refresh_, &download_, &installChoice_, &goBack_, &installOthers_})
        button->Attach(static_cast<DG::ButtonItemObserver&>(*this));
    refresh_.SetText(Core::UniStringFromUtf8("Refresh"));
    SetAnchor(&toolsTitle_, UiKit::PageLayout::kMargin, UiKit::PageLayout::kHeaderTop);
    UpdateHomeButtons();
    Refresh();
    // Until here SetHeight is called with false, as the page is still being built; later height
    // changes pass true.
    ready_ = true;
}

// Mirrors the constructor: whatever was attached there is detached here, before the items go. An
// item or button added to one list must be added to the other.
HomePage::~HomePage()
{
    for (DG::Button* button : {&refresh_, &download_, &installChoice_, &goBack_, &installOthers_})
        button->Detach(static_cast<DG::ButtonItemObserver&>(*this));
    for (auto& row : otherRows_)
        row->Detach(static_cast<DG::UserItemObserver&>(*this));
    for (auto& row : toolRows_)
        row->Detach(static_cast<DG::UserItemObserver&>(*this));
    for (DG::UserItem* item : {&toolsTitle_, &updatesTitle_, &otherTitle_})
        item->Detach(static_cast<DG::UserItemObserver&>(*this));
    for (auto& row : otherRows_)
        row.reset();
    for (auto& row : toolRows_)
        row.reset();
}

void HomePage::OnAppearanceChanged()
{
    RedrawUserItems();
}

void HomePage::Refresh()
{
    UpdateHomeButtons();
    RedrawUserItems();
}

void HomePage::RedrawUserItems()
{
    toolsTitle_.Redraw();
    updatesTitle_.Redraw();
    otherTitle_.Redraw();
    for (auto& row : toolRows_)
        row->Redraw();
    for (auto& row : otherRows_)
        row->Redraw();
}

// Sets visibility and texts first and places the items afterwards, since the placing loop asks the
// buttons whether they are visible. One status serves the buttons and the text, so the two cannot
// disagree.
void HomePage::UpdateHomeButtons()
{
    const HomeStatus status = CurrentHomeStatus();
    const HomeButtons buttons = DecideHomeButtons(status);
    download_.SetVisibility(buttons.showDownload);
    download_.SetText(Core::UniStringFromUtf8(buttons.downloadText));
    installChoice_.SetVisibility(buttons.showInstallChoice);
    installChoice_.SetText(Core::UniStringFromUtf8(buttons.installChoiceText));
    goBack_.SetVisibility(buttons.showGoBack);
    goBack_.SetText(Core::UniStringFromUtf8(buttons.goBackText));
    installOthers_.SetVisibility(buttons.showInstallOthers);
    installOthers_.SetText(Core::UniStringFromUtf8(buttons.installOthersText));

    using namespace UiKit::PageLayout;
    PlaceRect(toolsTitle_, kMargin, kHeaderTop, kItemWidth, kHeaderHeight);
    for (std::size_t i = 0; i < toolRows_.size(); ++i)
        PlaceRect(*toolRows_[i], kMargin, static_cast<std::int16_t>(kHeaderBottom + 2 + 42 * i), kItemWidth, 42);
    PlaceRect(otherTitle_, kMargin, 218, kItemWidth, 24);
    for (std::size_t i = 0; i < otherRows_.size(); ++i) {
        const bool visible = static_cast<int>(i) < kMoreAddOnEntries;
        otherRows_[i]->SetVisibility(visible);
        if (visible)
            PlaceRect(*otherRows_[i], kMargin, static_cast<std::int16_t>(244 + 42 * i), kItemWidth, 42);
    }
    const auto u = static_cast<std::int16_t>(256 + 42 * kMoreAddOnEntries);
    PlaceRect(updatesTitle_, kMargin, u, kItemWidth, 24);
    const std::string text = UpdatesText(status);
    updatesText_.SetText(Core::UniStringFromUtf8(text));
    // The text's height as the host draws it: wrapped at the item's width.
    const auto h = static_cast<std::int16_t>(std::floor(UiKit::StaticTextHeight(text, true, kItemWidth) + 4));
    PlaceRect(updatesText_, kMargin, static_cast<std::int16_t>(u + 28), kItemWidth, h);
    // With no other add-ons and h = 40, y starts at 332. Two visible buttons take 332 and 364,
    // Refresh lands at 396 and the page height becomes 432.
    auto y = static_cast<std::int16_t>(u + 36 + h);
    for (DG::Button* button : {&download_, &installChoice_, &goBack_, &installOthers_}) {
        // A hidden button takes no space, so those below it move up.
        if (!button->IsVisible())
            continue;
        PlaceRect(*button, kMargin, y, kItemWidth, 24);
        y = static_cast<std::int16_t>(y + 32);
    }
    PlaceRect(refresh_, kMargin, y, 124, 24);
    y = static_cast<std::int16_t>(y + 36);
    // The height is passed on only when it differs from the last one set, so a refresh that
    // changes nothing does not resize the page.
    if (y != heightSet_) {
        heightSet_ = y;
        SetHeight(y, ready_);
    }
}

// Reads the local state again before asking for an update check, and refreshes the pages last so
// that they draw after those calls. The install choice and Go Back branches end here too.
void HomePage::RefreshClicked()
{
    const HomeActions& actions = CurrentHomeActions();
    Host().Log(Core::UniStringFromUtf8("Home: Refresh"));
    Updates::LegacyRecheck();
    if (actions.refreshInstalledState)
        actions.refreshInstalledState();
    if (actions.refreshInstallations)
        actions.refreshInstallations();
    if (actions.checkNow)
        actions.checkNow("Refresh");
    Shell::RefreshPages();
}

void HomePage::ButtonClicked(const DG::ButtonClickEvent& ev)
{
    const HomeActions& actions = CurrentHomeActions();
    // Read once before any action runs, so the log line and the branch taken describe the state at
    // the click, not what the action made of it.
    const HomeStatus status = CurrentHomeStatus();
    const DG::ButtonItem* source = ev.GetSource();
    if (source == &refresh_) {
        RefreshClicked();
    } else if (source == &download_) {
        Host().Log(Core::UniStringFromUtf8("Home: Download"));
        if (actions.openDownloadPage)
            actions.openDownloadPage();
    } else if (source == &installOthers_) {
        Host().Log(Core::UniStringFromUtf8("Home: Install in " + JoinArchicadVersions(status.archicadsWithoutAddOn)));
        if (actions.installInOtherArchicads)
            actions.installInOtherArchicads();
        UpdateHomeButtons();
    } else if (source == &installChoice_) {
        // Refers into the local status, so it is valid only within this call. The latest version
        // stands in when no download version is known.
        const std::string& v = status.downloadVersion.empty() ? status.latest : status.downloadVersion;
        // Without self-updating the button means an immediate install, and the staged choice below
        // does not apply.
        if (!status.updatesBySelf) {
            Host().Log(Core::UniStringFromUtf8("Home: Install Now (" + v + ")"));
            if (actions.installNow)
                actions.installNow();
            UpdateHomeButtons();
            return;
        }
        const bool staged = status.downloadType == Updates::UpdateDownload::DownloadStatusType::Staged;
        Host().Log(
            Core::UniStringFromUtf8(staged ? "Home: Don't Install " + v : "Home: Install " + v + " When I Quit"));
        // The button is a toggle: a staged build's version is passed to hold it back, and an empty
        // string lifts that again.
        if (actions.setDontInstall)
            actions.setDontInstall(staged ? v : std::string());
        // Has to follow setDontInstall, so that the download is weighed with the new choice.
        if (actions.reconsiderDownload)
            actions.reconsiderDownload();
        RefreshClicked();
    } else if (source == &goBack_) {
        // One button serves both ways: a version already waiting makes the click a cancel,
        // otherwise it starts going back to the candidate.
        const bool waits = !status.goBackVersion.empty();
        Host().Log(Core::UniStringFromUtf8(waits ? std::string("Home: Cancel Go Back")
                                                 : "Home: Go Back to " + status.goBackCandidate));
        const auto& action = waits ? actions.cancelGoBack : actions.goBack;
        // The action runs inside the log call, because its returned text is the outcome to log.
        if (action)
            Host().Log(Core::UniStringFromUtf8("Home: " + action()));
        if (actions.reconsiderDownload)
            actions.reconsiderDownload();
        RefreshClicked();
    }
}

void HomePage::UserItemMouseDown(const DG::UserItemMouseDownEvent& ev, bool* processed)
{
    for (std::size_t i = 0; i < toolRows_.size(); ++i)
        if (ev.GetSource() == toolRows_[i].get()) {
            // The row's index is passed as the tool id, as in the painting code, so the rows must
            // keep the tools' order.
            Host().ShowToolPage(static_cast<std::int32_t>(i));
            if (processed != nullptr)
                *processed = true;
            return;
        }
    for (auto& row : otherRows_)
        if (ev.GetSource() == row.get() && processed != nullptr)
            *processed = true; // a row without an entry ignores the click
}

void HomePage::UserItemUpdate(const DG::UserItemUpdateEvent& ev)
{
    const DG::UserItem* source = ev.GetSource();
    NewDisplay::UserItemUpdateNativeContext context(ev);
    // Fetched at each paint, which is why OnAppearanceChanged needs only a redraw.
    const UiKit::ThemeColors theme = UiKit::ThemePalette();
    if (source == &toolsTitle_ || source == &updatesTitle_ || source == &otherTitle_) {
        const DG::UserItem& item = *source;
        std::string status;
        // The line is made from the clock at painting time and does not advance until the header
        // is redrawn.
        if (source == &updatesTitle_)
            status = UpdateCheckLine(CurrentHomeStatus(), Platform::WallClockNow());
        const char* title = source == &toolsTitle_     ? "Your Tools"
                            : source == &updatesTitle_ ? "Updates"
                                                       : "More Add-Ons";
        UiKit::DrawSectionHeader(context, item.GetClientWidth(), item.GetClientHeight(), theme, title, status);
        return;
    }
    // Only tool rows are matched; an update for one of the other rows falls through and draws
    // nothing. The last argument is true for the final row alone.
    for (std::size_t i = 0; i < toolRows_.size(); ++i) {
        if (source != toolRows_[i].get())
            continue;
        const auto toolId = static_cast<std::int32_t>(i);
        const ToolRowStatus row = ToolRowStatusOf(toolId);
        UiKit::DrawListRow(context, source->GetClientWidth(), source->GetClientHeight(), theme,
                           Shell::ModuleAt(toolId).IconId(), Core::ToolName(toolId), row.status, row.detail,
                           DotColor(theme, row.colorKind), row.warning, i + 1 == toolRows_.size());
        return;
    }
}

} // namespace Home
