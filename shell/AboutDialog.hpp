#pragma once
// The About dialog (dialog resource 32300): name, version, the Archicad version
// it is built for, build id, the maker's notice and two links. Run modally by
// RunAboutDialog (OnePalette.hpp) inside a modal scope.
#include "host/dg/Button.hpp"
#include "host/dg/ModalDialog.hpp"
#include "host/dg/UserItem.hpp"

#include <cstdint>

namespace Shell {

class AboutDialog final : public DG::ModalDialog,
                          public DG::PanelObserver,
                          public DG::ButtonItemObserver,
                          public DG::UserItemObserver {
public:
    AboutDialog();
    ~AboutDialog() override;

    void ButtonClicked(const DG::ButtonClickEvent& ev) override;
    void PanelHotkeyPressed(const DG::PanelHotKeyEvent& ev, bool* processed) override;
    void UserItemMouseDown(const DG::UserItemMouseDownEvent& ev, bool* processed) override;
    void UserItemUpdate(const DG::UserItemUpdateEvent& ev) override;

private:
    DG::Button close_;
    DG::UserItem logo_;
    DG::StaticText version_;
    DG::StaticText build_;
    DG::StaticText notice_;
    DG::UserItem homeLink_;
    DG::UserItem supportLink_;
    std::int32_t escKey_ = 0;
};

} // namespace Shell
