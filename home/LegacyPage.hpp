#pragma once
// The page a tool's tab shows while the tool is left to its former standalone
// add-on (dialog resource 32230): which add-on is still installed, how to
// remove it or switch it off, where its file is, and Show in Explorer.
// Main thread only.
#include "host/dg/Button.hpp"
#include "host/dg/UserItem.hpp"
#include "shell/kit/LegacyKind.hpp"
#include "shell/kit/Page.hpp"

#include <cstdint>
#include <string>

namespace Home {

// "The standalone Terranel is still installed".
std::string LegacyTitle(UiKit::LegacyKind kind);
// The explanation: the steps to remove it, or, once it was switched off or
// unloaded since Archicad started, what is left to do.
std::string LegacyExplanation(UiKit::LegacyKind kind);

class LegacyPage final : public UiKit::Page, public DG::ButtonItemObserver, public DG::UserItemObserver {
public:
    LegacyPage(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem, UiKit::LegacyKind kind);
    ~LegacyPage() override;

    void OnAppearanceChanged() override { notice_.Redraw(); }
    void Refresh() override { LayoutLegacyPage(); }

    void ButtonClicked(const DG::ButtonClickEvent& ev) override;
    void UserItemUpdate(const DG::UserItemUpdateEvent& ev) override;

    UiKit::LegacyKind Kind() const { return kind_; }

private:
    void LayoutLegacyPage();

    UiKit::LegacyKind kind_;
    bool ready_ = false;
    DG::UserItem notice_;
    DG::LeftText path_;
    DG::LeftText status_;
    DG::Button reveal_;
};

} // namespace Home
