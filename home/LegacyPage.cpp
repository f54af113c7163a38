/*
 * Builds and draws the page that stands in for a tool while its standalone add-on is still
 * present. The title is painted by UserItemUpdate, whereas the explanation and the path are
 * ordinary text items. LayoutLegacyPage stacks them from measured text heights and runs in the
 * constructor and at every Refresh. The tool's record is looked up by kind each time, so the page
 * follows its changes.
 */
#include "home/LegacyPage.hpp"

#include "core/TextConvert.hpp"
#include "host/dg/Drawing.hpp"
#include "resources/ResourceIds.hpp"
#include "shell/kit/PageLayout.hpp"
#include "shell/kit/Painters.hpp"
#include "updates/LegacyScan.hpp"

#include <algorithm>
#include <cmath>

namespace Home {

namespace {} // namespace

std::string LegacyTitle(UiKit::LegacyKind kind)
{
    return std::string("The standalone ") + Updates::LegacyToolAt(kind).displayName + " is still installed";
}

std::string LegacyExplanation(UiKit::LegacyKind kind)
{
    // Once the tool was switched off in this session, the removal steps no longer apply and only
    // the restart is left to explain.
    if (Updates::LegacyToolAt(kind).ChangedSinceStart())
        return "You switched it off in the Add-On Manager (it stays installed). Quit Archicad and start it again, "
               "and this page works. Reopening the project is not enough.";
    return "It keeps working from its own menu, and this page waits until it\xE2\x80\x99s gone. To remove it:\n"
           "1. Click Show in Explorer below: its folder opens.\n"
           "2. Quit Archicad.\n"
           "3. Delete the file. Windows asks for administrator permission.\n"
           "4. Start Archicad again.\n"
           "Or only switch it off in Options > Add-On Manager: it stays installed, and that is enough. Then quit "
           "Archicad and start it again; reopening the project is not enough.";
}

// The first layout runs while ready_ is still false, and SetHeight receives that flag; later
// layouts pass true.
LegacyPage::LegacyPage(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem, UiKit::LegacyKind kind)
    : UiKit::Page(host, tabControl, tabItem, Resources::kLegacyPage), kind_(kind), notice_(*this, 1), path_(*this, 2),
      status_(*this, 3), reveal_(*this, 4)
{
    path_.SetText(Core::UniStringFromUtf8(Updates::LegacyToolAt(kind_).foundPath));
    reveal_.SetText(Core::UniStringFromUtf8("Show in Explorer"));
    notice_.Attach(static_cast<DG::UserItemObserver&>(*this));
    reveal_.Attach(static_cast<DG::ButtonItemObserver&>(*this));
    SetAnchor(&notice_, UiKit::PageLayout::kMargin, UiKit::PageLayout::kHeaderTop);
    LayoutLegacyPage();
    ready_ = true;
}

// Takes back both observer registrations before the items themselves are destroyed.
LegacyPage::~LegacyPage()
{
    reveal_.Detach(static_cast<DG::ButtonItemObserver&>(*this));
    notice_.Detach(static_cast<DG::UserItemObserver&>(*this));
}

void LegacyPage::LayoutLegacyPage()
{
    using namespace UiKit::PageLayout;
    // The 34 is the room for the warning sign and must match the text offset in UserItemUpdate, or
    // the title would wrap differently than measured. A title 17 high is raised to 26 for the sign
    // and gives 30; one 38.6 high gives 42.
    const auto n = static_cast<std::int16_t>(
        std::floor(std::max(UiKit::WrappedTextHeight(LegacyTitle(kind_), true, false, kItemWidth - 34), 26.0) + 4));
    PlaceRect(notice_, kMargin, kHeaderTop, kItemWidth, n);
    // Read afresh at each layout, because the explanation changes when the tool is switched off,
    // and its height with it.
    const std::string explanation = LegacyExplanation(kind_);
    status_.SetText(Core::UniStringFromUtf8(explanation));
    // The text's height as the host draws it: wrapped at the item's width.
    const auto m = static_cast<std::int16_t>(std::floor(UiKit::StaticTextHeight(explanation, true, kItemWidth) + 6));
    PlaceRect(status_, kMargin, static_cast<std::int16_t>(kHeaderTop + n + 8), kItemWidth, m);
    auto y = static_cast<std::int16_t>(kHeaderTop + n + 8 + m + 10);
    PlaceRect(reveal_, kMargin, y, kItemWidth, 28);
    // 28 for the button and a gap of 12. The 52 below is likewise the path's 44 and a margin of 8.
    y = static_cast<std::int16_t>(y + 40);
    PlaceRect(path_, kMargin, y, kItemWidth, 44);
    SetHeight(static_cast<std::int16_t>(y + 52), ready_);
    // The title is painted by this class, so it is asked to redraw after its rectangle may have
    // changed.
    notice_.Redraw();
}

void LegacyPage::ButtonClicked(const DG::ButtonClickEvent& ev)
{
    if (ev.GetSource() != &reveal_)
        return;
    const Updates::LegacyTool& tool = Updates::LegacyToolAt(kind_);
    Updates::RevealInExplorer(tool.foundPath);
    Host().Log(Core::UniStringFromUtf8(std::string(tool.shortCode) + ": Show in Explorer"));
}

void LegacyPage::UserItemUpdate(const DG::UserItemUpdateEvent& ev)
{
    if (ev.GetSource() != &notice_)
        return;
    NewDisplay::UserItemUpdateNativeContext context(ev);
    const UiKit::ThemeColors theme = UiKit::ThemePalette();
    // A triangle with its tip at x 12; the white bar and dot are drawn after it, on the same
    // centre line, and form the exclamation mark.
    UiKit::FillPolygon(context, {{12, 2}, {24, 24}, {0, 24}}, theme[UiKit::accent]);
    const UiKit::Rgba white{255, 255, 255, 255};
    UiKit::FillRectangle(context, 11, 9, 13, 17, white);
    UiKit::FillDot(context, 12, 20.5, 1.2, white);
    UiKit::DrawWrappedText(context, LegacyTitle(kind_), 34, 2, true, false, theme[UiKit::text],
                           notice_.GetClientWidth() - 34);
}

} // namespace Home
