// The rail of tiles: the palette's user item 1, drawn by the add-on.
#include "host/dg/Drawing.hpp"
#include "resources/ResourceIds.hpp"
#include "shell/ModuleTable.hpp"
#include "shell/OnePalette.hpp"
#include "shell/RailLayout.hpp"
#include "shell/kit/Painters.hpp"

#include <cstdio>

namespace Shell {

namespace {

// Home, Notifications and About have fixed icons; tiles 1 to 4 map to modules 0 to 3, hence the
// minus one.
std::int16_t TileIcon(int tile)
{
    if (tile == 0)
        return Resources::kHomeIcon;
    if (tile == kNotificationsTab)
        return Resources::kNotificationsIcon;
    if (tile == kAboutTile)
        return Resources::kAboutIcon;
    return ModuleAt(tile - 1).IconId();
}

} // namespace

// Repaints the whole rail from current state, back to front: background, right border, then per
// tile the highlight, the icon and the mark. A later shape covers an earlier one, so this order
// matters.
void OnePalette::UserItemUpdate(const DG::UserItemUpdateEvent& ev)
{
    if (ev.GetSource() != &rail_)
        return;
    NewDisplay::UserItemUpdateNativeContext context(ev);
    const UiKit::ThemeColors theme = UiKit::ThemePalette();
    const double width = rail_.GetClientWidth();
    const double height = rail_.GetClientHeight();
    UiKit::FillRectangle(context, 0, 0, width, height, theme[UiKit::background]);
    UiKit::FillRectangle(context, width - 1, 0, width, height, theme[UiKit::border]);
    const UiKit::Page* notifications = PageAt(kNotificationsTab);
    // Being on the tab is not enough: the page must exist and be active, otherwise the unread dot
    // stays.
    const bool notificationsShowing =
        currentTab_ == kNotificationsTab && notifications != nullptr && notifications->IsActive();
    for (int tile = 0; tile < kRailTileCount; ++tile) {
        const double y = RailTileTop(tile, height);
        if (tile != kAboutTile && tile == currentTab_) {
            UiKit::FillRoundRectShape(context, 3, y - 3, 41, y + 35, 7, theme[UiKit::selected]);
            UiKit::FillRoundRectShape(context, 0, y + 6, 3, y + 26, 1.5, theme[UiKit::accent]);
        }
        UiKit::DrawResourceIcon(context, 6, y, 38, y + 32, TileIcon(tile));
        const double markY = y + 1;
        if ((tile == 0 && HomeHasMark()) || (tile == kNotificationsTab && NotificationsHasMark(notificationsShowing))) {
            // The larger dot in the background colour goes first and leaves a ring that separates
            // the mark from the icon; the triangle below does the same.
            UiKit::FillDot(context, 37, markY, 6.5, theme[UiKit::background]);
            UiKit::FillDot(context, 37, markY, 4.5, theme[UiKit::accent]);
        } else if (tile >= 1 && tile <= 4 && ToolHasMark(tile - 1)) {
            UiKit::FillPolygon(context, {{37, markY - 6.5}, {43.5, markY + 5}, {30.5, markY + 5}},
                               theme[UiKit::background]);
            UiKit::FillPolygon(context, {{37, markY - 4.5}, {41.8, markY + 3.8}, {32.2, markY + 3.8}},
                               theme[UiKit::accent]);
        }
    }
}

void OnePalette::UserItemMouseDown(const DG::UserItemMouseDownEvent& ev, bool* processed)
{
    if (ev.GetSource() != &rail_)
        return;
    // Set before the hit test, so a click between tiles also counts as handled.
    if (processed != nullptr)
        *processed = true;
    const DG::Point at = ev.GetMouseOffset();
    // Needs the same client height as the drawing, because the two lower tiles move with it.
    const int tile = RailTileAt(at.y, rail_.GetClientHeight());
    // About has no page, so the current tab stays as it is.
    if (tile == kAboutTile) {
        RunAboutDialog();
    } else if (tile >= 0) {
        // A click on the current tile does nothing, so the page is not selected again.
        if (tile != currentTab_)
            SelectPage(static_cast<std::int16_t>(tile));
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "Rail click at %d,%d: no tile", at.x, at.y);
        Log(std::string(text));
    }
}

} // namespace Shell
