/*
 * Shows a page with a painted header and two buttons, one kept disabled, the other opening the
 * course's web page through the shell.
 */
#include "shell/KorvanePage.hpp"

#include "core/ShellOpen.hpp"
#include "resources/ResourceIds.hpp"
#include "shell/kit/MakerLinks.hpp"
#include "shell/kit/ModalScope.hpp"
#include "shell/kit/Painters.hpp"

#include <string>

namespace Korvane {

KorvanePage::KorvanePage(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem)
    : UiKit::Page(host, tabControl, tabItem, Resources::kKorvanePage), header_(*this, 1), paletteButton_(*this, 3),
      courseButton_(*this, 4)
{
    header_.Attach(*this);
    paletteButton_.Attach(*this);
    courseButton_.Attach(*this);
}

KorvanePage::~KorvanePage()
{
    courseButton_.Detach(*this);
    paletteButton_.Detach(*this);
    header_.Detach(*this);
}

void KorvanePage::OnAppearanceChanged()
{
    // UserItemUpdate reads the theme at each paint, so a redraw is enough to take on new colours.
    header_.Redraw();
}

void KorvanePage::UpdatePaletteButton()
{
    // OnePalette enables all items before it calls OnItemsEnabled, so disabling here has the last
    // word.
    paletteButton_.Disable();
}

void KorvanePage::UserItemUpdate(const DG::UserItemUpdateEvent& ev)
{
    if (ev.GetSource() != &header_)
        return;
    NewDisplay::UserItemUpdateNativeContext context(ev);
    UiKit::DrawPageHeader(context, header_.GetClientWidth(), header_.GetClientHeight(), UiKit::ThemePalette(),
                          "Korvane", Resources::kKorvaneIcon);
}

void KorvanePage::ButtonClicked(const DG::ButtonClickEvent& ev)
{
    // Both buttons are observed, but only the course button acts.
    if (ev.GetSource() != &courseButton_)
        return;
    // Lasts until the handler returns, covering the log entry and the shell call.
    UiKit::ModalScope scope;
    Host().Log(GS::UniString::FromUtf8("Korvane: course opened"));
    Core::OpenWithShell(GS::UniString::FromUtf8(std::string(UiKit::kMakerWebsite) + "/courses/korvane/"));
}

} // namespace Korvane
