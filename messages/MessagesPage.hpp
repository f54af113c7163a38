#pragma once
// The Notifications page (the palette's last tab): a header with a one-line
// status, the visible messages as rows collapsed to one line or expanded to
// their text, a link button under each expanded message with a link, a dismiss
// mark on every row, then Refresh and "Show offers"; an empty card when no
// message is visible. Messages shown expanded while the page was visible are
// marked read when it is hidden. The feed, its status and the read state belong
// to Messages.hpp, whose change listener refreshes this page. Main thread only.
#include "host/dg/Button.hpp"
#include "host/dg/CheckItems.hpp"
#include "host/dg/UserItem.hpp"
#include "messages/Messages.hpp"
#include "shell/kit/Page.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Messages {

// Rows the page lays out, their width, and the height the expanded rows may
// take together (the first unread or important one is expanded regardless).
inline constexpr std::size_t kPageRows = 5;
inline constexpr double kRowTextWidth = 236;
inline constexpr double kExpandedBudget = 480;

// The height of an expanded row: 26 + the title wrapped in bold, + 2 + the body
// wrapped when there is one, + 8, truncated.
std::int16_t MessageHeight(const MessageView& view);
// The header's status: "checking…", "<n> new", "can’t check", "checked HH:MM"
// (today) or "checked <day> <Mon>", else "not checked".
std::string MessagesStatusLine(std::size_t unread, const MessagesStatus& status, std::int64_t now);

class MessagesPage final : public UiKit::Page,
                           public DG::ButtonItemObserver,
                           public DG::CheckItemObserver,
                           public DG::UserItemObserver {
public:
    // The page on dialog resource `resId` (the Notifications page's).
    MessagesPage(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem, std::int16_t resId);
    ~MessagesPage() override;

    void OnAppearanceChanged() override;
    void Refresh() override;
    void OnShown() override;
    void OnHidden() override;
    // Docked, fewer rows expand when the room is short.
    void OnRoomChanged() override;

    void ButtonClicked(const DG::ButtonClickEvent& ev) override;
    void CheckItemChanged(const DG::CheckItemChangeEvent& ev) override;
    void UserItemMouseDown(const DG::UserItemMouseDownEvent& ev, bool* processed) override;
    void UserItemUpdate(const DG::UserItemUpdateEvent& ev) override;

    // What the page shows now, in display order, and which rows are collapsed.
    const std::vector<MessageView>& Views() const { return views_; }
    bool IsCollapsed(std::size_t row) const { return row < views_.size() && collapsed_[row]; }

private:
    void ChooseExpandedMessages();
    void LayoutMessages();
    std::string MessagesRenderKey() const;
    // The row of a message item or link button that shows a view; -1 otherwise.
    int MessageSlotOf(const void* source) const;
    void RedrawAll();
    void DrawRow(NewDisplay::NativeContext& context, std::size_t row, double w, double h) const;

    DG::UserItem header_;
    DG::UserItem emptyCard_;
    DG::Button refreshButton_;
    DG::CheckBox showOffers_;
    std::array<std::unique_ptr<DG::UserItem>, kPageRows> messageItems_;
    std::array<std::unique_ptr<DG::Button>, kPageRows> linkButtons_;
    std::vector<MessageView> views_;
    std::vector<bool> collapsed_;
    std::set<std::string> userExpanded_;
    std::set<std::string> shownExpanded_;
    std::string renderKey_;
    std::int16_t height_ = 0;
    bool constructed_ = false;
};

} // namespace Messages
