#pragma once
// Home, the palette's first page (dialog resource 32210): "Your Tools" (a row
// per tool with its state), "More Add-Ons" and "Updates" (the version, what
// the update road is doing, and its buttons). It reads the status records at
// every refresh and hands each click to the component that owns the action.
// Main thread only.
#include "home/HomeText.hpp"
#include "host/dg/Button.hpp"
#include "host/dg/UserItem.hpp"
#include "shell/kit/Page.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Home {

// The colour of a tool row's dot.
enum class DotKind : std::int32_t {
    Green = 0,
    Blue = 1, // the link blue
    Orange = 2,
    Neutral = 3, // the secondary text colour
};

// What a tool row shows.
struct ToolRowStatus {
    std::string status;
    std::string detail;
    DotKind colorKind = DotKind::Neutral;
    bool warning = false;
};
ToolRowStatus ToolRowStatusOf(std::int32_t toolId);

// Up to three initials of a name's words, in capitals; "?" without any.
std::string BadgeInitials(const std::string& name);

class HomePage final : public UiKit::Page, public DG::ButtonItemObserver, public DG::UserItemObserver {
public:
    HomePage(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem);
    ~HomePage() override;

    void OnAppearanceChanged() override;
    void Refresh() override;

    // The buttons' visibility and texts, the updates text, every item's place
    // and the page's height, from the status records of the moment.
    void UpdateHomeButtons();

    void ButtonClicked(const DG::ButtonClickEvent& ev) override;
    void UserItemMouseDown(const DG::UserItemMouseDownEvent& ev, bool* processed) override;
    void UserItemUpdate(const DG::UserItemUpdateEvent& ev) override;

private:
    void RedrawUserItems();
    void RefreshClicked();

    DG::UserItem toolsTitle_;
    std::array<std::unique_ptr<DG::UserItem>, 4> toolRows_;
    DG::UserItem updatesTitle_;
    DG::LeftText updatesText_;
    DG::Button refresh_;
    DG::Button download_;
    DG::Button installChoice_;
    DG::Button goBack_;
    DG::Button installOthers_;
    DG::UserItem otherTitle_;
    std::array<std::unique_ptr<DG::UserItem>, 5> otherRows_;
    std::int16_t heightSet_ = 0;
    bool ready_ = false;
};

} // namespace Home
