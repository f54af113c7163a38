#include "terranel/TerranelDialog.hpp"

#include "host/api/AddOnApi.hpp"

namespace TRN {

namespace {
constexpr std::int16_t kDialogResource = 31300;
constexpr std::int16_t kMinWidth = 1080;
constexpr std::int16_t kMinHeight = 680;
} // namespace

// The dialog's items and state; for now only what closing needs.
struct DialogParts {
    DialogParts(TerranelDialog& d, TerranelSettings& s) : settings(s), close(d, 2) {}
    TerranelSettings& settings;
    std::string resultText;
    DG::Button close;
};

TerranelDialog::TerranelDialog(TerranelSettings& settings, const std::string&)
    : DG::ModalDialog(ACAPI_GetOwnResModule(), kDialogResource, ACAPI_GetOwnResModule()),
      p_(std::make_unique<DialogParts>(*this, settings))
{
    Attach(static_cast<DG::PanelObserver&>(*this));
    p_->close.Attach(*this);
}

TerranelDialog::~TerranelDialog()
{
    p_->close.Detach(*this);
    Detach(static_cast<DG::PanelObserver&>(*this));
}

const std::string& TerranelDialog::ResultText() const
{
    return p_->resultText;
}

std::int32_t TerranelDialog::MessageKindCode() const
{
    return 0;
}

std::string TerranelDialog::MessageTextUtf8() const
{
    return {};
}

void TerranelDialog::PanelOpened(const DG::PanelOpenEvent& ev)
{
    if (ev.GetSource() == this)
        SetMinClientSize(kMinWidth, kMinHeight);
}

void TerranelDialog::ButtonClicked(const DG::ButtonClickEvent& ev)
{
    if (ev.GetSource() == &p_->close)
        PostCloseRequest(DG::ModalResponse::Cancel);
}

void TerranelDialog::PanelClosed(const DG::PanelCloseEvent&) {}
void TerranelDialog::PanelCloseRequested(const DG::PanelCloseRequestEvent&, bool*) {}
void TerranelDialog::PanelResized(const DG::PanelResizeEvent&) {}
void TerranelDialog::PanelHotkeyPressed(const DG::PanelHotKeyEvent&, bool*) {}
void TerranelDialog::ItemMouseExited(const DG::ItemMouseExitEvent&) {}
void TerranelDialog::ItemToolTipRequested(const DG::ItemHelpEvent&, GS::UniString*) {}
void TerranelDialog::ListBoxClicked(const DG::ListBoxClickEvent&) {}
void TerranelDialog::ListBoxMouseMoved(const DG::ListBoxMouseMoveEvent&) {}
void TerranelDialog::ListBoxHeaderItemClicked(const DG::ListBoxHeaderClickEvent&) {}
void TerranelDialog::CheckItemChanged(const DG::CheckItemChangeEvent&) {}
void TerranelDialog::RadioItemChanged(const DG::RadioItemChangeEvent&) {}
void TerranelDialog::PopUpChanged(const DG::PopUpChangeEvent&) {}
void TerranelDialog::UserItemMouseDown(const DG::UserItemMouseDownEvent&, bool*) {}
void TerranelDialog::UserItemMouseMoved(const DG::UserItemMouseMoveEvent&, bool*) {}
void TerranelDialog::UserItemMouseExited(const DG::UserItemMouseExitEvent&) {}
void TerranelDialog::UserItemUpdate(const DG::UserItemUpdateEvent&) {}
void TerranelDialog::TextEditChanged(const DG::TextEditChangeEvent&) {}
void TerranelDialog::SliderTracked(const DG::SliderMoveEvent&) {}
void TerranelDialog::SliderChanged(const DG::SliderMoveEvent&) {}

} // namespace TRN
