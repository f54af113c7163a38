/*
 * Shows the visible messages as a column of collapsed or expanded rows and records what the user
 * does with them. Refresh is the centre: it fetches the views, has ChooseExpandedMessages decide
 * which rows open, and, once the page is built, lays out and repaints only if the render key
 * changed. Painting and mouse handling read views_ and collapsed_ by row number, so the two are
 * renewed together. Rows open while the page is active are gathered and marked read when it is
 * hidden, so their unread marks stay while they are being read.
 */
#include "messages/MessagesPage.hpp"

#include "core/ShellOpen.hpp"
#include "core/TextConvert.hpp"
#include "host/dg/Drawing.hpp"
#include "platform/Clock.hpp"
#include "platform/LocalTime.hpp"
#include "shell/kit/PageLayout.hpp"
#include "shell/kit/Painters.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Messages {

namespace {

constexpr std::int16_t kHeaderItem = 1;
// Row i has item 2 + i and its link button 7 + i. Each run has five numbers before it meets the
// next item.
constexpr std::int16_t kFirstMessageItem = 2;
constexpr std::int16_t kFirstLinkItem = 7;
constexpr std::int16_t kEmptyItem = 12;
constexpr std::int16_t kRefreshItem = 13;
constexpr std::int16_t kShowOffersItem = 14;
constexpr std::int16_t kLeft = UiKit::PageLayout::kMargin;
constexpr std::int16_t kRowWidth = UiKit::PageLayout::kItemWidth;
constexpr std::int16_t kCollapsedHeight = 28;

// An 8-pt X centred 12 pt left of x and 6 pt below y.
void DrawCloseMark(NewDisplay::NativeContext& context, double x, double y, const UiKit::Rgba& color)
{
    UiKit::StrokeLine(context, x - 16, y + 2, x - 8, y + 10, color, 1.4);
    UiKit::StrokeLine(context, x - 16, y + 10, x - 8, y + 2, color, 1.4);
}

// The dashed card with its title; a title wider than the card's line is
// wrapped onto two lines above the detail rather than shortened.
void DrawEmptyCard(NewDisplay::NativeContext& context, double w, double h, const UiKit::ThemeColors& colors,
                   const std::string& detail)
{
    const std::string title = "No notifications from TALVERO right now.";
    if (UiKit::TextWidth(title, UiKit::PageFont(true, false)) <= w - 24) {
        UiKit::DrawDashedCard(context, w, h, colors, title, detail);
        return;
    }
    UiKit::DrawDashedCard(context, w, h, colors, "", "");
    const double th = UiKit::DrawWrappedText(context, title, 12, 6, true, false, colors[UiKit::text], w - 24);
    UiKit::DrawTextLine(context, detail, 12, 6 + th + 12, false, true, colors[UiKit::secondaryText], w - 24);
}

// The title of a collapsed row wraps to the row's text width.
constexpr double kCollapsedTextWidth = kRowWidth - 44;

// Used for both the height and the painting of a row, so the two agree on the number of lines. The
// 44 pt left out are 16 for the arrow and 28 at the right.
std::vector<std::string> CollapsedLines(const MessageView& view)
{
    return UiKit::WrapLines(view.title, false, false, kCollapsedTextWidth);
}

// A collapsed row is 28 high, and a line higher for each further line of its title.
std::int16_t CollapsedHeight(const MessageView& view)
{
    // At least one line, since 0 - 1 would wrap round in an unsigned type. Three lines give 28 +
    // 16 * 2 = 60.
    const std::size_t lines = std::max<std::size_t>(1, CollapsedLines(view).size());
    return static_cast<std::int16_t>(kCollapsedHeight + 16 * static_cast<int>(lines - 1));
}

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

// Adds up what DrawRow paints: 26 pt for the type line, the title, a 2 pt gap and the body if
// there is one, then 8 pt below. A 16 pt title with a 32 pt body gives 84. An offset changed there
// has to change here too.
std::int16_t MessageHeight(const MessageView& view)
{
    double h = 26 + UiKit::WrappedTextHeight(view.title, true, false, kRowTextWidth);
    if (!view.body.empty())
        h += 2 + UiKit::WrappedTextHeight(view.body, false, false, kRowTextWidth);
    return static_cast<std::int16_t>(h + 8);
}

// The first state that applies wins: a running check hides the unread count, and unread messages
// hide a failed check.
std::string MessagesStatusLine(std::size_t unread, const MessagesStatus& status, std::int64_t now)
{
    if (status.state == CheckState::Checking)
        return "checking\xE2\x80\xA6";
    if (unread > 0)
        return std::to_string(unread) + " new";
    if (status.state == CheckState::Failed)
        return "can\xE2\x80\x99t check";
    std::tm checked{};
    std::tm today{};
    if (status.hasFeed && status.checkedAt > 0 && Platform::ToLocalTime(status.checkedAt, checked) &&
        Platform::ToLocalTime(now, today)) {
        char text[32];
        // The year is compared as well, since the same day number comes back each year. A check
        // today reads "checked 14:05", one on another day "checked 3 Mar".
        if (checked.tm_year == today.tm_year && checked.tm_yday == today.tm_yday)
            std::snprintf(text, sizeof text, "checked %02d:%02d", checked.tm_hour, checked.tm_min);
        else
            std::snprintf(text, sizeof text, "checked %d %s", checked.tm_mday, kMonths[checked.tm_mon % 12]);
        return text;
    }
    return "not checked";
}

MessagesPage::MessagesPage(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem, std::int16_t resId)
    : UiKit::Page(host, tabControl, tabItem, resId), header_(*this, kHeaderItem), emptyCard_(*this, kEmptyItem),
      refreshButton_(*this, kRefreshItem), showOffers_(*this, kShowOffersItem)
{
    for (std::size_t i = 0; i < kPageRows; ++i) {
        const auto offset = static_cast<std::int16_t>(i);
        messageItems_[i] = std::make_unique<DG::UserItem>(*this, static_cast<std::int16_t>(kFirstMessageItem + offset));
        messageItems_[i]->Attach(static_cast<DG::UserItemObserver&>(*this));
        linkButtons_[i] = std::make_unique<DG::Button>(*this, static_cast<std::int16_t>(kFirstLinkItem + offset));
        linkButtons_[i]->Attach(static_cast<DG::ButtonItemObserver&>(*this));
    }
    header_.Attach(static_cast<DG::UserItemObserver&>(*this));
    emptyCard_.Attach(static_cast<DG::UserItemObserver&>(*this));
    refreshButton_.Attach(static_cast<DG::ButtonItemObserver&>(*this));
    showOffers_.Attach(static_cast<DG::CheckItemObserver&>(*this));
    SetAnchor(&header_, kLeft, UiKit::PageLayout::kHeaderTop);
    // constructed_ is still false, so this first Refresh lays the page out whatever the key.
    Refresh();
    constructed_ = true;
}

// The items are members and outlive this body, so each is detached while it still exists.
MessagesPage::~MessagesPage()
{
    showOffers_.Detach(static_cast<DG::CheckItemObserver&>(*this));
    refreshButton_.Detach(static_cast<DG::ButtonItemObserver&>(*this));
    emptyCard_.Detach(static_cast<DG::UserItemObserver&>(*this));
    header_.Detach(static_cast<DG::UserItemObserver&>(*this));
    for (std::size_t i = 0; i < kPageRows; ++i) {
        linkButtons_[i]->Detach(static_cast<DG::ButtonItemObserver&>(*this));
        messageItems_[i]->Detach(static_cast<DG::UserItemObserver&>(*this));
    }
}

void MessagesPage::OnAppearanceChanged()
{
    RedrawAll();
}

void MessagesPage::RedrawAll()
{
    header_.Redraw();
    emptyCard_.Redraw();
    for (const auto& item : messageItems_)
        item->Redraw();
}

void MessagesPage::Refresh()
{
    views_ = VisibleMessages();
    ChooseExpandedMessages();
    // Comes before the early return below, so open rows are recorded even when nothing needs
    // redrawing.
    if (IsActive()) {
        for (std::size_t i = 0; i < views_.size(); ++i)
            if (!collapsed_[i])
                shownExpanded_.insert(views_[i].id);
    }
    showOffers_.SetState(ShowOffers());
    const std::string key = MessagesRenderKey();
    if (constructed_ && key == renderKey_)
        return;
    renderKey_ = key;
    LayoutMessages();
    RedrawAll();
}

void MessagesPage::OnShown()
{
    ReloadMessageState();
    renderKey_.clear();
    Refresh();
}

void MessagesPage::OnHidden()
{
    userExpanded_.clear();
    if (shownExpanded_.empty())
        return;
    const std::vector<std::string> ids(shownExpanded_.begin(), shownExpanded_.end());
    // Emptied before the call, since MarkMessageRead notifies the listener, and that may refresh
    // this page.
    shownExpanded_.clear();
    MarkMessageRead(ids);
}

void MessagesPage::ChooseExpandedMessages()
{
    collapsed_.assign(views_.size(), true);
    // Docked, the rows expand only as far as the room leaves the page's
    // header, every row collapsed and the buttons in sight.
    double room = 1e9;
    // A room of 0 or less sets no limit. With 400 and three one-line rows, 400 - 88 - 3 * 32
    // leaves 216 for growth.
    if (Room() > 0) {
        room = Room() - 44.0 - 8 - 36;
        for (const MessageView& view : views_)
            room -= CollapsedHeight(view) + 4;
    }
    // total counts the full height of the open rows against the fixed budget; grown counts only
    // what they add to their collapsed height, which has already been taken from room.
    double total = 0;
    double grown = 0;
    for (std::size_t i = 0; i < views_.size(); ++i) {
        const MessageView& view = views_[i];
        // A row opened by hand ignores both limits but still uses them up for the rows after it.
        const bool forced = userExpanded_.count(view.id) != 0;
        if (!forced && !view.unread && !view.important)
            continue;
        // The 4 and 36 are the steps LayoutMessages takes below a row. A row of 84 with a link
        // needs 120 and, with a one-line title, grows by 120 - 32 = 88.
        const double h = MessageHeight(view) + (view.link.empty() ? 4 : 36);
        const double growth = h - (CollapsedHeight(view) + 4);
        // The first row, if unread or important, opens even when it is too tall. A later one that
        // does not fit is passed over without ending the loop, so a shorter one after it may still
        // open.
        if (!forced && i > 0 && (total + h > kExpandedBudget || grown + growth > room))
            continue;
        collapsed_[i] = false;
        total += h;
        grown += growth;
    }
}

void MessagesPage::OnRoomChanged()
{
    // The room is not part of the key, so the key is cleared to force a new layout.
    renderKey_.clear();
    Refresh();
}

void MessagesPage::LayoutMessages()
{
    const bool empty = views_.empty();
    emptyCard_.SetVisibility(empty);
    std::int16_t y = UiKit::PageLayout::kBelowHeader;
    if (empty) {
        PlaceRect(emptyCard_, kLeft, y, kRowWidth, 64);
        y = 120;
    }
    // Runs over all slots rather than the views, so that rows and links left from a longer list
    // are hidden.
    for (std::size_t i = 0; i < kPageRows; ++i) {
        DG::UserItem& item = *messageItems_[i];
        DG::Button& link = *linkButtons_[i];
        const bool shown = i < views_.size();
        const bool hasLink = shown && !views_[i].link.empty() && !collapsed_[i];
        item.SetVisibility(shown);
        link.SetVisibility(hasLink);
        if (!shown)
            continue;
        const std::int16_t rowHeight = collapsed_[i] ? CollapsedHeight(views_[i]) : MessageHeight(views_[i]);
        PlaceRect(item, kLeft, y, kRowWidth, rowHeight);
        y = static_cast<std::int16_t>(y + rowHeight);
        if (hasLink) {
            link.SetText(Core::UniStringFromUtf8(views_[i].button));
            PlaceRect(link, kLeft, y, kRowWidth, 24);
            y = static_cast<std::int16_t>(y + 36);
        } else {
            y = static_cast<std::int16_t>(y + 4);
        }
    }
    // Rows get 8 more above the buttons. After a last row that is collapsed to one line, the
    // buttons start 28 + 4 + 8 = 40 below its top.
    const auto yb = static_cast<std::int16_t>(empty ? y : y + 8);
    Place(refreshButton_, kLeft, yb);
    PlaceRect(showOffers_, UiKit::PageLayout::kRight - 120, yb, 120, 24);
    const auto pageHeight = static_cast<std::int16_t>(yb + 36);
    if (pageHeight != height_) {
        height_ = pageHeight;
        SetHeight(pageHeight, constructed_);
    }
}

// Reads collapsed_, so ChooseExpandedMessages has to run first. A change that does not alter this
// text leaves the page as it was until something clears renderKey_.
std::string MessagesPage::MessagesRenderKey() const
{
    const MessagesStatus& status = GetMessagesStatus();
    std::string key = std::to_string(static_cast<int>(status.state)) + "|" + (status.hasFeed ? "1" : "0") + "|" +
                      std::to_string(status.checkedAt) + "|" + (ShowOffers() ? "1" : "0");
    for (std::size_t i = 0; i < views_.size(); ++i) {
        const MessageView& v = views_[i];
        key += "|" + v.id + "/" + (v.unread ? "1" : "0") + (v.important ? "1" : "0") + (collapsed_[i] ? "1" : "0") +
               v.language + "/" + v.title + "/" + std::to_string(v.body.size()) + "/" + v.link + "/" + v.button;
    }
    return key;
}

// A row and its link button give the same slot; a slot without a view gives -1, as does any other
// item.
int MessagesPage::MessageSlotOf(const void* source) const
{
    for (std::size_t i = 0; i < kPageRows; ++i) {
        if (source == messageItems_[i].get() || source == linkButtons_[i].get())
            return i < views_.size() ? static_cast<int>(i) : -1;
    }
    return -1;
}

void MessagesPage::ButtonClicked(const DG::ButtonClickEvent& ev)
{
    if (ev.GetSource() == &refreshButton_) {
        Host().Log(Core::UniStringFromUtf8("Messages: Refresh"));
        ReloadMessageState();
        CheckNow("Refresh");
        return;
    }
    const int slot = MessageSlotOf(ev.GetSource());
    if (slot < 0)
        return;
    const MessageView& view = views_[static_cast<std::size_t>(slot)];
    if (MessageLinkAllowed(view.link)) {
        Host().Log(Core::UniStringFromUtf8("Messages: opened the link of " + view.id));
        Core::OpenWithShell(Core::UniStringFromUtf8(view.link));
    } else {
        Host().Log(Core::UniStringFromUtf8("Messages: the link of " + view.id + " was refused"));
    }
}

void MessagesPage::CheckItemChanged(const DG::CheckItemChangeEvent& ev)
{
    if (ev.GetSource() == &showOffers_)
        SetShowOffers(showOffers_.IsChecked());
}

void MessagesPage::UserItemMouseDown(const DG::UserItemMouseDownEvent& ev, bool* processed)
{
    const int slot = MessageSlotOf(ev.GetSource());
    if (slot < 0)
        return;
    if (processed != nullptr)
        *processed = true;
    const auto row = static_cast<std::size_t>(slot);
    // A copy, because dismissing notifies the listener, and a refresh then replaces views_.
    const std::string id = views_[row].id;
    const DG::Point at = ev.GetMouseOffset();
    // Tested first, so a click in this corner dismisses the message and does not also open or fold
    // the row.
    if (at.x >= kRowWidth - 24 && at.y <= 25) {
        userExpanded_.erase(id);
        // Otherwise OnHidden would mark the dismissed message as read too.
        shownExpanded_.erase(id);
        DismissMessage(id);
    } else if (collapsed_[row]) {
        userExpanded_.insert(id);
        Refresh();
    } else if (userExpanded_.erase(id) != 0) {
        // Only a row opened by hand is folded by a click, and it stays open if
        // ChooseExpandedMessages would open it anyway.
        Refresh();
    }
}

void MessagesPage::UserItemUpdate(const DG::UserItemUpdateEvent& ev)
{
    const UiKit::ThemeColors colors = UiKit::ThemePalette();
    const MessagesStatus& status = GetMessagesStatus();
    NewDisplay::UserItemUpdateNativeContext context(ev);
    const auto* source = ev.GetSource();
    const double w = source->GetClientWidth();
    const double h = source->GetClientHeight();
    if (source == &header_) {
        UiKit::DrawSectionHeader(context, w, h, colors, "Notifications",
                                 MessagesStatusLine(CountUnread(views_), status, Platform::WallClockNow()));
        return;
    }
    if (source == &emptyCard_) {
        // Stays empty after a successful check, and after a failed one if a feed is held; the
        // title then stands alone.
        std::string detail;
        if (status.state == CheckState::Checking)
            detail = "Checking\xE2\x80\xA6";
        else if (status.state == CheckState::Failed && !status.hasFeed)
            detail = "Couldn\xE2\x80\x99t check for notifications.";
        else if (status.state == CheckState::NotChecked)
            detail = "Not checked yet.";
        DrawEmptyCard(context, w, h, colors, detail);
        return;
    }
    for (std::size_t i = 0; i < kPageRows; ++i) {
        if (source == messageItems_[i].get()) {
            if (i < views_.size())
                DrawRow(context, i, w, h);
            return;
        }
    }
}

void MessagesPage::DrawRow(NewDisplay::NativeContext& context, std::size_t row, double w, double h) const
{
    const UiKit::ThemeColors colors = UiKit::ThemePalette();
    const MessageView& view = views_[row];
    if (row > 0)
        UiKit::StrokeLine(context, 0, 0.5, w, 0.5, colors[UiKit::rule], 1);
    if (collapsed_[row]) {
        UiKit::FillPolygon(context, {{4, h / 2 - 4}, {9, h / 2}, {4, h / 2 + 4}},
                           view.unread ? colors[UiKit::accent] : colors[UiKit::secondaryText]);
        const std::vector<std::string> lines = CollapsedLines(view);
        // Centres the lines: a height of 28 with one line puts the baseline at 14 + 4.5 = 18.5; 60
        // with three lines starts at 30 + 4.5 - 16 = 18.5, then 34.5 and 50.5.
        double y = h / 2 + 4.5 - 8 * static_cast<double>(lines.empty() ? 0 : lines.size() - 1);
        for (const std::string& line : lines) {
            UiKit::DrawTextLine(context, line, 16, y, false, false, colors[UiKit::text], w - 44);
            y += 16;
        }
        DrawCloseMark(context, w, h / 2 - 6, colors[UiKit::secondaryText]);
        return;
    }
    if (view.important)
        UiKit::FillRoundRectShape(context, 0, 6, 3, h - 6, 1.5, colors[UiKit::accent]);
    double x = 12;
    if (view.unread) {
        UiKit::FillDot(context, 15, 14, 3, colors[UiKit::accent]);
        x = 22;
    }
    // The accent is for marks; the line of an important message is text, in
    // the orange that reads on the page.
    const UiKit::Rgba& c = view.important ? colors[UiKit::orange] : colors[UiKit::secondaryText];
    UiKit::DrawTextLine(context, MessageTypeLabel(view.type, view.language) + " \xC2\xB7 " + view.fromDate, x, 18,
                        false, true, c, w - x - 24);
    DrawCloseMark(context, w, 8, c);
    // Wraps at the width MessageHeight measured with; another width could give more lines than the
    // row has room for. The returned height then places the body.
    const double th =
        UiKit::DrawWrappedText(context, view.title, 12, 26, true, false, colors[UiKit::text], kRowTextWidth);
    if (!view.body.empty())
        UiKit::DrawWrappedText(context, view.body, 12, 26 + th + 2, false, false, colors[UiKit::text], kRowTextWidth);
}

} // namespace Messages
