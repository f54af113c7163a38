/*
 * Fills and draws a palette page from the settings and turns its clicks into calls that open the
 * dialog. RefreshRecentList copies the recent files into rows_, and the list, its count and row
 * clicks work from that copy until the next rebuild. The last result is not copied: its title and
 * body read the settings each time they are drawn. Anything that changes the recent files must
 * therefore rebuild the list, while a new result needs only a redraw.
 */
#include "terranel/TerranelPage.hpp"

#include "core/Text.hpp"
#include "core/TextConvert.hpp"
#include "host/api/AddOnApi.hpp"
#include "host/dg/Alerts.hpp"
#include "resources/ResourceIds.hpp"
#include "shell/kit/ModalScope.hpp"
#include "shell/kit/Painters.hpp"
#include "terranel/DialogRun.hpp"
#include "terranel/FileNameAndDate.hpp"
#include "terranel/IntegerText.hpp"
#include "terranel/TerranelSettings.hpp"

#include <algorithm>
#include <cmath>

namespace TRN {
namespace {

constexpr std::int16_t kGenerateIcon = 31102;

// Not an owner. The constructor sets it as its last step, so the page is reachable here only once
// its list is filled.
TRNPage* gCurrentPage = nullptr;

// Passes a C string on, so a null byte inside the text would end it early.
GS::UniString Uni(const std::string& utf8)
{
    return Core::UniStringFromUtf8(utf8.c_str());
}

} // namespace

TRNPage* CurrentPage()
{
    return gCurrentPage;
}

// The numbers 1 to 7 tie each member to an item of the dialog resource, so they must change
// together with it.
TRNPage::TRNPage(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem)
    : UiKit::Page(host, tabControl, tabItem, Resources::kTerranelPage), about_(*this, 1), generate_(*this, 2),
      recentTitle_(*this, 3), recent_(*this, 4), recentEmpty_(*this, 5), resultTitle_(*this, 6), result_(*this, 7)
{
    generate_.SetText(Uni("Generate Mesh from DXF\xE2\x80\xA6"));
    generate_.SetIcon(DG::Icon(ACAPI_GetOwnResModule(), kGenerateIcon));

    // Zero gives the date field its minimum width until RefreshRecentList measures the real texts.
    SetRecentColumns(0);

    generate_.Attach(*this);
    recent_.Attach(*this);
    recentTitle_.Attach(*this);
    recentEmpty_.Attach(*this);
    resultTitle_.Attach(*this);
    result_.Attach(*this);

    RefreshRecentList();
    gCurrentPage = this;
}

TRNPage::~TRNPage()
{
    // A newer page may already have taken the pointer; destroying the older one must not clear it.
    if (gCurrentPage == this)
        gCurrentPage = nullptr;
    result_.Detach(*this);
    resultTitle_.Detach(*this);
    recentEmpty_.Detach(*this);
    recentTitle_.Detach(*this);
    recent_.Detach(*this);
    generate_.Detach(*this);
}

// Row colours are stored in the list items when they are appended, so the list is rebuilt; the
// drawn items fetch the palette as they draw and need only a redraw.
void TRNPage::OnAppearanceChanged()
{
    RefreshRecentList();
    recentTitle_.Redraw();
    recentEmpty_.Redraw();
    resultTitle_.Redraw();
    result_.Redraw();
}

void TRNPage::Refresh()
{
    RefreshRecentList();
    resultTitle_.Redraw();
    result_.Redraw();
}

void TRNPage::SetRecentColumns(double dateWidth)
{
    // The icon, the file name shortened in its middle, the date at the right:
    // 68 points, or as wide as the widest date and the cell's padding.
    const auto w = recent_.GetWidth();
    // A widest date of 70.2 gives 71 + 9 = 80; one of 50 gives 59 and is raised to 68. In a list
    // 240 wide, a date field of 80 puts the name at 24 to 154 and the date at 154 to 234.
    const auto date = static_cast<std::int16_t>(std::max(68.0, std::ceil(dateWidth) + 9));
    recent_.SetTabFieldCount(3);
    recent_.SetTabFieldProperties(1, 0, 24, DG::Justification::Center, DG::Truncation::None);
    recent_.SetTabFieldProperties(2, 24, static_cast<std::int16_t>(w - 6 - date), DG::Justification::Left,
                                  DG::Truncation::Middle);
    recent_.SetTabFieldProperties(3, static_cast<std::int16_t>(w - 6 - date), static_cast<std::int16_t>(w - 6),
                                  DG::Justification::Right, DG::Truncation::End);
}

// Works in order: copy the settings, measure the dates, set the columns, then refill the list.
// List row n stays rows_[n - 1], which OpenRecentRow relies on.
void TRNPage::RefreshRecentList()
{
    rows_.clear();
    for (const RecentFile& file : Settings().recent) {
        RecentRow row;
        row.path = file.path;
        row.name = FileNameOfPath(file.path);
        row.missing = !IsRegularFile(file.path);
        row.dateText = row.missing ? "missing" : FormatRelativeDate(file.opened, false);
        rows_.push_back(std::move(row));
    }

    double dateWidth = 0;
    const TE::Font listFont = DG::GetFont(DG::Font::Small, DG::Font::Plain);
    for (const RecentRow& row : rows_)
        dateWidth = std::max(dateWidth, UiKit::TextWidth(row.dateText, listFont));
    SetRecentColumns(dateWidth);

    const UiKit::ThemeColors theme = UiKit::ThemePalette();
    const DG::Icon icon(ACAPI_GetOwnResModule(), Resources::kRecentFileIcon);
    // Drawing stays off while the rows are replaced, so the half-filled list is not painted.
    recent_.DisableDraw();
    recent_.DeleteAllItems();
    for (const RecentRow& row : rows_) {
        recent_.AppendItem();
        // The new row is the last one, so the count is also its number, from 1.
        const std::int16_t n = recent_.GetItemCount();
        recent_.SetTabItemIcon(n, 1, icon);
        recent_.SetTabItemText(n, 2, Uni(row.name));
        recent_.SetTabItemText(n, 3, Uni(row.dateText));
        if (row.missing)
            recent_.SetItemColor(n, theme[UiKit::secondaryText]);
    }
    recent_.EnableDraw();
    recent_.Redraw();

    // The list and the empty card replace each other; one of the two is shown.
    if (rows_.empty()) {
        recent_.Hide();
        recentEmpty_.Show();
    } else {
        recentEmpty_.Hide();
        recent_.Show();
    }
    recentTitle_.Redraw();
}

void TRNPage::ButtonClicked(const DG::ButtonClickEvent& ev)
{
    if (ev.GetSource() == &generate_)
        OpenDialog({});
}

void TRNPage::ListBoxClicked(const DG::ListBoxClickEvent& ev)
{
    if (ev.GetSource() == &recent_ && ev.GetListItem() > 0)
        OpenRecentRow(ev.GetListItem());
}

void TRNPage::OpenRecentRow(std::int16_t n)
{
    // Testing n < 1 first keeps a negative number from turning into a huge unsigned one.
    if (n < 1 || static_cast<std::size_t>(n) > rows_.size())
        return;
    recent_.DeselectItem(n);
    // A copy, because RefreshRecentList below clears rows_ while the alert still needs the name
    // and path.
    const RecentRow row = rows_[static_cast<std::size_t>(n) - 1];
    // The file is tested again, since it may have gone after the last rebuild.
    if (!row.missing && IsRegularFile(row.path)) {
        OpenDialog(row.path);
        return;
    }
    // The entry is removed, saved and the page updated before the alert, so the list is already
    // right while the alert waits.
    RemoveRecentFile(Settings(), row.path);
    SaveSettings();
    RefreshRecentList();
    resultTitle_.Redraw();
    result_.Redraw();

    UiKit::ModalScope scope;
    DG::InformationAlert(Uni("\xE2\x80\x9C" + row.name + "\xE2\x80\x9D is no longer there"),
                         Uni("It was in " + Core::FolderOfPath(row.path) +
                             ". It is taken off Recent Files. If it moved, open it from its new folder with "
                             "Generate Mesh from DXF\xE2\x80\xA6 and Open\xE2\x80\xA6."),
                         Uni("OK"));
}

void TRNPage::UserItemUpdate(const DG::UserItemUpdateEvent& ev)
{
    const DG::UserItem* item = ev.GetSource();
    NewDisplay::UserItemUpdateNativeContext context(ev);
    if (item == &recentTitle_) {
        DrawRecentTitle(context);
    } else if (item == &recentEmpty_) {
        UiKit::DrawDashedCard(context, recentEmpty_.GetClientWidth(), recentEmpty_.GetClientHeight(),
                              UiKit::ThemePalette(), "No recent files", "The DXF files you open appear here.");
    } else if (item == &resultTitle_) {
        DrawResultTitle(context);
    } else if (item == &result_) {
        DrawResult(context);
    }
}

void TRNPage::DrawRecentTitle(NewDisplay::NativeContext& context) const
{
    // The rows the list shows, which the settings may have outrun.
    const std::size_t count = rows_.size();
    // An empty list shows no count instead of 0.
    UiKit::DrawSectionHeader(context, recentTitle_.GetClientWidth(), recentTitle_.GetClientHeight(),
                             UiKit::ThemePalette(), "Recent Files", count == 0 ? "" : std::to_string(count));
}

void TRNPage::DrawResultTitle(NewDisplay::NativeContext& context) const
{
    const LastResult& last = Settings().lastResult;
    UiKit::DrawSectionHeader(context, resultTitle_.GetClientWidth(), resultTitle_.GetClientHeight(),
                             UiKit::ThemePalette(), "Last Result",
                             last.made >= 1 ? FormatRelativeDate(last.made, true) : "");
}

void TRNPage::DrawResult(NewDisplay::NativeContext& context) const
{
    const UiKit::ThemeColors theme = UiKit::ThemePalette();
    const LastResult& last = Settings().lastResult;
    const double w = result_.GetClientWidth();
    // A time of zero or less means no result yet, matching the empty date in DrawResultTitle.
    if (last.made <= 0) {
        UiKit::DrawTextLine(context, "No mesh made yet.", 0, 15, false, true, theme[UiKit::secondaryText], w);
        return;
    }
    UiKit::FillDot(context, 4, 8, 4, theme[UiKit::green]);
    // One point with the flag set reads "1 point · Survey Point set".
    const std::string summary = IntegerTextUtf8(last.points) + (last.points == 1 ? " point" : " points") +
                                " \xC2\xB7 " + (last.surveyPointSet ? "Survey Point set" : "Survey Point kept");
    // The text starts at 16, right of the dot, so its width is cut by the same 16 to end at the
    // item's edge.
    UiKit::DrawTextLine(context, summary, 16, 12, true, false, theme[UiKit::text], w - 16);
    UiKit::DrawTextLine(context, "Layer: " + last.layer, 16, 29, false, true, theme[UiKit::secondaryText], w - 16);
    UiKit::DrawTextLine(context, last.file, 16, 45, false, true, theme[UiKit::secondaryText], w - 16);
}

} // namespace TRN
