#pragma once
// The Korvane page (dialog resource 28200): Korvane is a separate add-on with
// its own installer; the page says where it comes from and opens its course.
#include "host/dg/Button.hpp"
#include "host/dg/UserItem.hpp"
#include "shell/kit/Page.hpp"

namespace Korvane {

class KorvanePage final : public UiKit::Page, public DG::ButtonItemObserver, public DG::UserItemObserver {
public:
    KorvanePage(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem);
    ~KorvanePage() override;

    void OnAppearanceChanged() override;
    void OnShown() override { UpdatePaletteButton(); }
    void OnItemsEnabled() override { UpdatePaletteButton(); }

    void UserItemUpdate(const DG::UserItemUpdateEvent& ev) override;
    void ButtonClicked(const DG::ButtonClickEvent& ev) override;

private:
    // Opening the Korvane palette from here is not supported on this system:
    // the button is disabled whenever the page is shown or re-enabled.
    void UpdatePaletteButton();

    DG::UserItem header_;
    DG::Button paletteButton_;
    DG::Button courseButton_;
};

} // namespace Korvane
