/*
 * Fills the About dialog with version and build text, paints its logo and links, and answers
 * clicks and Esc by opening a link or asking to close. The constructor makes the dialog the
 * observer of itself and its items; the destructor undoes this in reverse. RunAboutDialog is the
 * way in: it counts the run and holds a modal scope around the dialog's whole life.
 */
#include "shell/AboutDialog.hpp"

#include "core/BuildFacts.hpp"
#include "core/ShellOpen.hpp"
#include "host/api/AddOnApi.hpp"
#include "resources/ResourceIds.hpp"
#include "shell/OnePalette.hpp"
#include "shell/kit/MakerLinks.hpp"
#include "shell/kit/ModalScope.hpp"
#include "shell/kit/Painters.hpp"

#include <string>

namespace Shell {

// The numbers are the items' positions in the dialog resource and must change together with it.
AboutDialog::AboutDialog()
    : DG::ModalDialog(ACAPI_GetOwnResModule(), Resources::kAboutDialog, ACAPI_GetOwnResModule()), close_(*this, 1),
      logo_(*this, 2), version_(*this, 4), build_(*this, 5), notice_(*this, 9), homeLink_(*this, 10),
      supportLink_(*this, 11)
{
    Attach(static_cast<DG::PanelObserver&>(*this));
    close_.Attach(*this);
    logo_.Attach(*this);
    homeLink_.Attach(*this);
    supportLink_.Attach(*this);
    // The returned id is what PanelHotkeyPressed compares with, and the destructor gives it back.
    escKey_ = RegisterHotKey(DG::Key::Esc, DG::Key::NoModifier);
    version_.SetText(GS::UniString::FromUtf8("Version " + Core::VersionText().ToUtf8() + " for Archicad " +
                                             std::to_string(Core::HostMajorVersion())));
    build_.SetText(GS::UniString::FromUtf8("Build " + Core::BuildId().ToUtf8()));
    notice_.SetText(GS::UniString::FromUtf8(UiKit::kMakerNotice));
}

AboutDialog::~AboutDialog()
{
    UnregisterHotKey(escKey_);
    supportLink_.Detach(*this);
    homeLink_.Detach(*this);
    logo_.Detach(*this);
    close_.Detach(*this);
    Detach(static_cast<DG::PanelObserver&>(*this));
}

void AboutDialog::ButtonClicked(const DG::ButtonClickEvent& ev)
{
    if (ev.GetSource() == &close_)
        PostCloseRequest(DG::ModalResponse::Accept);
}

void AboutDialog::PanelHotkeyPressed(const DG::PanelHotKeyEvent& ev, bool* processed)
{
    // Another key leaves `processed` untouched, so it is not reported as used here.
    if (ev.GetKeyId() != escKey_)
        return;
    PostCloseRequest(DG::ModalResponse::Cancel);
    if (processed != nullptr)
        *processed = true;
}

void AboutDialog::UserItemMouseDown(const DG::UserItemMouseDownEvent& ev, bool* processed)
{
    // Items are told apart by address. The "mailto:" prefix makes the shell open the mail program
    // instead of a browser; a click on the logo falls through to the plain return and is not
    // marked as processed.
    if (ev.GetSource() == &homeLink_)
        Core::OpenWithShell(GS::UniString::FromUtf8(UiKit::kMakerWebsite));
    else if (ev.GetSource() == &supportLink_)
        Core::OpenWithShell(GS::UniString::FromUtf8(std::string("mailto:") + UiKit::kSupportEmail));
    else
        return;
    if (processed != nullptr)
        *processed = true;
}

void AboutDialog::UserItemUpdate(const DG::UserItemUpdateEvent& ev)
{
    const DG::UserItem* item = ev.GetSource();
    // Built from the event, so it serves this one paint; the theme is read anew each time, so
    // colours follow the current appearance.
    NewDisplay::UserItemUpdateNativeContext context(ev);
    const UiKit::ThemeColors theme = UiKit::ThemePalette();
    const double w = item->GetClientWidth();
    const double h = item->GetClientHeight();
    if (item == &logo_)
        UiKit::DrawResourceIcon(context, 0, 0, w, h, Resources::kLogoIcon);
    else if (item == &homeLink_)
        UiKit::DrawLinkLine(context, w, h, theme, "Home:   ", UiKit::kMakerWebsite, "");
    else if (item == &supportLink_)
        UiKit::DrawLinkLine(context, w, h, theme, "Info/Contact/Support:   ", UiKit::kSupportEmail, "");
}

void RunAboutDialog()
{
    CountAboutRun();
    // Declared before the dialog and so destroyed after it: the scope still holds while the
    // dialog's destructor runs.
    UiKit::ModalScope scope;
    AboutDialog dialog;
    dialog.Invoke();
}

} // namespace Shell
