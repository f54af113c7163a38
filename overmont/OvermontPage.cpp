/*
 * Builds a palette page of three folding sections, lays it out and handles the mouse and paint
 * events of its bars. The constructor fills the item table and the section heights that later
 * layouts read, then does a first full read of the stack, the card and the view state. A click on
 * a bar or a change of room alters the open flags in UiState, and LayoutSections turns those flags
 * into positions, visibility and the page's height. Code outside the page reaches it through
 * CurrentOvtPage or RunCommand, which rely on the page registering itself while it lives.
 */
#include "overmont/OvermontPage.hpp"
#include "overmont/OvermontPageParts.hpp"

#include "core/EventLog.hpp"
#include "resources/ResourceIds.hpp"

#include <algorithm>

namespace OVT {

using namespace PageParts;

namespace {

// Set by the page's constructor and cleared by its destructor; not an owning pointer.
OVTPage* gCurrentPage = nullptr;

} // namespace

OvtUiState& UiState()
{
    // A function-local static, made on the first call, so a page built later finds the same open
    // sections and inspected point.
    static OvtUiState state;
    return state;
}

// The painters address these colours by number, so an entry must keep its index. Entries 1, 9 and
// 10 don't come from the theme and therefore carry their own dark and light values.
OvtColors MakeOvtColors(const UiKit::ThemeColors& theme)
{
    OvtColors colors;
    colors.dark = theme.isDark;
    const bool d = theme.isDark;
    colors.c[0] = theme[UiKit::headerCard];
    colors.c[1] = d ? UiKit::Rgba(0x44, 0x44, 0x44) : UiKit::Rgba(0xD5, 0xD5, 0xD5);
    colors.c[2] = theme[UiKit::headerTitle];
    colors.c[3] = theme[UiKit::secondaryText];
    colors.c[4] = theme[UiKit::tileFill];
    colors.c[5] = theme[UiKit::card];
    colors.c[6] = theme[UiKit::dashedFrame];
    colors.c[7] = theme[UiKit::text];
    colors.c[8] = theme[UiKit::secondaryText];
    colors.c[9] = d ? UiKit::Rgba(0x24, 0x42, 0x6E) : UiKit::Rgba(0xCF, 0xE0, 0xFC);
    colors.c[10] = d ? UiKit::Rgba(0xFF, 0xFF, 0xFF) : UiKit::Rgba(0x0F, 0x23, 0x40);
    return colors;
}

// Positions count from 1. In a stack of 10, position 1 gives cell 0, position 5 gives 144 / 10 =
// 14 and position 10 gives 324 / 10 = 32. The clamp keeps a position outside the stack on the
// strip, and several positions may give the same cell.
std::vector<int> PositionStripCells(const std::vector<std::int32_t>& positions, std::int32_t stackCount)
{
    std::vector<int> cells;
    // An empty stack has no cells, and the division below needs a count above zero.
    if (stackCount <= 0)
        return cells;
    for (const std::int32_t p : positions)
        cells.push_back(std::clamp((36 * p - 36) / stackCount, 0, 35));
    return cells;
}

OVTPage* CurrentOvtPage()
{
    return gCurrentPage;
}

// Runs synchronously, so the action has finished when this returns. Without a live page the action
// is dropped, not queued.
void RunCommand(const std::function<void(OVTPage&)>& onRun)
{
    if (OVTPage* page = CurrentOvtPage())
        onRun(*page);
}

void LogOvt(const std::string& text)
{
    Core::LogEvent("OVT: " + text);
}

// The numbers given to the items are their places in the dialog resource, and items_ uses the same
// numbers as indices. The cut-plane, renovation and layer helpers take references to items, which
// works because the class declares those items first.
OVTPage::OVTPage(UiKit::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem)
    : UiKit::Page(host, tabControl, tabItem, Resources::kOvermontPage), orderBar_(*this, 1), cardItem_(*this, 2),
      bringToFront_(*this, 3), sendToBack_(*this, 4), bringForward_(*this, 5), sendBackward_(*this, 6),
      resetOrder_(*this, 7), orderSeparator_(*this, 8), selectAbove_(*this, 9), selectBelow_(*this, 10),
      inspectPoint_(*this, 11), stackBar_(*this, 12), stackList_(*this, 13), viewBar_(*this, 14),
      cutPlaneIcon_(*this, 15), cutPlaneText_(*this, 16), cutPlaneEdit_(*this, 17), structureIcon_(*this, 18),
      structureText_(*this, 19), structurePopUp_(*this, 20), renovationIcon_(*this, 21), renovationText_(*this, 22),
      renovationPopUp_(*this, 23), layerCombIcon_(*this, 24), layerCombText_(*this, 25), layerCombPopUp_(*this, 26),
      moveLayerIcon_(*this, 27), moveLayerText_(*this, 28), moveLayerPopUp_(*this, 29), guide_(*this, 30),
      cutPlane_(cutPlaneEdit_), renovation_(renovationPopUp_), layerComb_(layerCombPopUp_), moveLayer_(moveLayerPopUp_)
{
    // This order decides the icons, 30101 for Bring to Front up to 30107 for Select Below. It is
    // neither the item order nor the action order of ButtonClicked.
    DG::Button* buttons[] = {&bringToFront_, &bringForward_, &sendBackward_, &sendToBack_,
                             &resetOrder_,   &selectAbove_,  &selectBelow_};
    std::int16_t icon = 30101;
    for (DG::Button* button : buttons) {
        button->SetIcon(UiKit::OwnIcon(icon++));
        button->SetAlignment(1);
        button->Attach(*this);
    }
    inspectPoint_.SetIcon(UiKit::OwnIcon(30108));
    inspectPoint_.SetAlignment(1);
    // Inspecting may have been left on by an earlier page, so the button starts from the kept
    // state.
    inspectPoint_.SetState(UiState().inspecting);
    inspectPoint_.Attach(*this);
    guide_.SetText(GS::UniString());
    guide_.SetIcon(UiKit::OwnIcon(30109));
    guide_.Attach(*this);

    for (DG::UserItem* item : {&orderBar_, &cardItem_, &stackBar_, &viewBar_})
        item->Attach(*this);
    // The card is left out because only the section bars change their look under the pointer.
    for (DG::UserItem* item : {&orderBar_, &stackBar_, &viewBar_})
        item->EnableMouseMoveEvent();
    stackList_.Attach(*this);
    for (DG::PopUp* popUp : {&structurePopUp_, &renovationPopUp_, &layerCombPopUp_, &moveLayerPopUp_})
        popUp->Attach(*this);
    cutPlaneEdit_.Attach(*this);

    for (int c = 0; c < 25; ++c)
        icons_.push_back(UiKit::OwnIcon(static_cast<std::int16_t>(DrawOrderUtils::ListIconId(c))));
    // Index 0 is a null filler that makes the index equal to the item number. kSections, kDesign
    // and the layout loops depend on this match, so a new item must be added at its own number.
    DG::Item* all[31] = {nullptr,          &orderBar_,       &cardItem_,       &bringToFront_,    &sendToBack_,
                         &bringForward_,   &sendBackward_,   &resetOrder_,     &orderSeparator_,  &selectAbove_,
                         &selectBelow_,    &inspectPoint_,   &stackBar_,       &stackList_,       &viewBar_,
                         &cutPlaneIcon_,   &cutPlaneText_,   &cutPlaneEdit_,   &structureIcon_,   &structureText_,
                         &structurePopUp_, &renovationIcon_, &renovationText_, &renovationPopUp_, &layerCombIcon_,
                         &layerCombText_,  &layerCombPopUp_, &moveLayerIcon_,  &moveLayerText_,   &moveLayerPopUp_,
                         &guide_};
    std::copy(std::begin(all), std::end(all), items_.begin());
    SetAnchor(&orderBar_, UiKit::PageLayout::kMargin, UiKit::PageLayout::kHeaderTop);
    // A section's height is what folding removes: from 24 below its bar's top to 10 above the next
    // bar, or 12 above the page's end for the last one. With bars at 10 and 200 it is 190 - 34 =
    // 156, and folding moves the second bar to 44, still 10 below the first.
    for (int i = 0; i < 3; ++i) {
        const int barY = kDesign[kSections[i].bar].y;
        const int end = i < 2 ? kDesign[kSections[i + 1].bar].y - 10 : kPageHeight - 12;
        sectionHeight_[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(end - (barY + 24));
    }

    // From here RunCommand can reach the page. The layout that follows needs items_ and
    // sectionHeight_ filled.
    gCurrentPage = this;
    stackList_.SetItemHeight(kRowHeight);
    LayoutSections(false);
    SetStackColumns();
    pending_ = 0;
    RereadStack();
    UpdateSelectionCard();
    RefreshViewState();
}

OVTPage::~OVTPage()
{
    // The check leaves the pointer alone if another page has registered itself since.
    if (gCurrentPage == this)
        gCurrentPage = nullptr;
    // Everything attached in the constructor is detached here, while the item members still exist.
    cutPlaneEdit_.Detach(*this);
    for (DG::PopUp* popUp : {&moveLayerPopUp_, &layerCombPopUp_, &renovationPopUp_, &structurePopUp_})
        popUp->Detach(*this);
    stackList_.Detach(*this);
    for (DG::UserItem* item : {&viewBar_, &stackBar_, &cardItem_, &orderBar_})
        item->Detach(*this);
    inspectPoint_.Detach(*this);
    for (DG::Button* button : {&guide_, &selectBelow_, &selectAbove_, &resetOrder_, &sendBackward_, &sendToBack_,
                               &bringForward_, &bringToFront_})
        button->Detach(*this);
}

// Works from the design positions each time, not from the current ones, so repeated calls don't
// add up errors. Items are shown or hidden even on an inactive page, but they are moved only on an
// active one, which is why OnShown lays out again.
void OVTPage::LayoutSections(bool tellHost)
{
    const OvtUiState& ui = UiState();
    const int cardExtra = ui.sectionOpen[0] ? SelectionCardHeight(card_) - kCardHeight : 0;
    const int room = Room();
    int full = kPageHeight + cardExtra;
    for (int i = 0; i < 3; ++i)
        if (!ui.sectionOpen[static_cast<std::size_t>(i)])
            full -= sectionHeight_[static_cast<std::size_t>(i)];
    // Docked in too little room, the list gives up rows first.
    const int shrink = room > 0 && ui.sectionOpen[1] ? std::clamp(full - room, 0, kListHeight - kLeastListHeight) : 0;
    // The height removed above the current item; an item's y is its design y less this sum. It
    // goes negative when the card has grown, which pushes the later sections down.
    int sum = 0;
    for (int i = 0; i < 3; ++i) {
        const Section& s = kSections[i];
        const bool open = ui.sectionOpen[static_cast<std::size_t>(i)];
        // Within the first section the items below the card get the extra height directly, so it
        // enters the sum only from the second section on.
        if (i == 1)
            sum -= cardExtra;
        // The list lies in the second section, so the rows it gave up lift only what comes after
        // it.
        if (i == 2)
            sum += shrink;
        // The first bar is never moved, since it is the page's anchor.
        if (IsActive() && i > 0)
            Place(*items_[static_cast<std::size_t>(s.bar)], kDesign[s.bar].x,
                  static_cast<std::int16_t>(kDesign[s.bar].y - sum));
        for (std::int16_t n = s.first; n <= s.last; ++n) {
            DG::Item& item = *items_[static_cast<std::size_t>(n)];
            if (!open) {
                item.Hide();
                continue;
            }
            if (IsActive()) {
                const auto x = kDesign[n].x;
                const auto y = static_cast<std::int16_t>(kDesign[n].y - sum + (n > kCard && i == 0 ? cardExtra : 0));
                if (n == kCard)
                    PlaceRect(item, x, y, kCardWidth, static_cast<std::int16_t>(kCardHeight + cardExtra));
                else if (n == kStackList)
                    PlaceRect(item, x, y, kCardWidth, static_cast<std::int16_t>(kListHeight - shrink));
                else
                    Place(item, x, y);
            }
            item.Show();
        }
        if (!open)
            sum += sectionHeight_[static_cast<std::size_t>(i)];
    }
    if (IsActive()) {
        const DG::Rect r = orderBar_.GetRect();
        // Logs only when the offset differs from the last one logged; the large negative start
        // values let the first layout through.
        if (r.left != loggedOffsetX_ + kDesign[kOrderBar].x || r.top != loggedOffsetY_ + kDesign[kOrderBar].y) {
            loggedOffsetX_ = r.left - kDesign[kOrderBar].x;
            loggedOffsetY_ = r.top - kDesign[kOrderBar].y;
            LogOvt("layout offset " + std::to_string(loggedOffsetX_) + "," + std::to_string(loggedOffsetY_) +
                   " (DG coordinates of the page's items)");
        }
    }
    SetHeight(static_cast<std::int16_t>(kPageHeight - sum), tellHost);
}

// Counts the same parts as LayoutSections does, but with the list already shrunk to its minimum,
// so it tells whether shrinking alone can make the open sections fit.
int OVTPage::LeastHeight() const
{
    const OvtUiState& ui = UiState();
    int height = kPageHeight + (ui.sectionOpen[0] ? SelectionCardHeight(card_) - kCardHeight : 0);
    for (int i = 0; i < 3; ++i)
        if (!ui.sectionOpen[static_cast<std::size_t>(i)])
            height -= sectionHeight_[static_cast<std::size_t>(i)];
    return ui.sectionOpen[1] ? height - (kListHeight - kLeastListHeight) : height;
}

// Only changes the flags and redraws the closed bars; the caller must run LayoutSections
// afterwards. The height is measured again before each step, so no more sections close than
// needed. The kept section stays open even if it alone is too tall, and -1 keeps none.
void OVTPage::CloseSectionsThatDoNotFit(int keep)
{
    if (Room() <= 0)
        return;
    for (const int i : {2, 0, 1}) {
        if (LeastHeight() <= Room())
            return;
        bool& open = UiState().sectionOpen[static_cast<std::size_t>(i)];
        if (i != keep && open) {
            open = false;
            items_[static_cast<std::size_t>(kSections[i].bar)]->Redraw();
        }
    }
}

void OVTPage::OnRoomChanged()
{
    CloseSectionsThatDoNotFit(-1);
    LayoutSections(true);
}

void OVTPage::RefreshCutPlane(bool force)
{
    // The View State bar shows the cut-plane text in its summary, so it is repainted when the
    // refresh reports a change.
    if (RefreshCutPlaneField(cutPlane_, force))
        viewBar_.Redraw();
}

void OVTPage::RefreshViewState()
{
    RefreshStructureDisplayPopUp(structurePopUp_);
    RefreshCutPlane(false);
    FillRenovationFilterPopUp(renovation_);
    FillLayerCombinationPopUp(layerComb_);
    moveLayer_.Fill();
}

// Returns -1 for an item that isn't a section bar, such as the card; callers test for it before
// indexing.
int OVTPage::SectionOfBar(const DG::Item* item) const
{
    for (int i = 0; i < 3; ++i)
        if (items_[static_cast<std::size_t>(kSections[i].bar)] == item)
            return i;
    return -1;
}

void OVTPage::UserItemUpdate(const DG::UserItemUpdateEvent& ev)
{
    NewDisplay::UserItemUpdateNativeContext context(ev);
    if (ev.GetSource() == &cardItem_) {
        DrawSelectionCard(context);
        return;
    }
    const int section = SectionOfBar(ev.GetSource());
    if (section >= 0)
        DrawSectionBar(context, section);
}

void OVTPage::UserItemMouseDown(const DG::UserItemMouseDownEvent& ev, bool* processed)
{
    const int section = SectionOfBar(ev.GetSource());
    if (section < 0)
        return;
    bool& open = UiState().sectionOpen[static_cast<std::size_t>(section)];
    open = !open;
    // Only opening can take more room, so only then may other sections have to close; the one just
    // opened is kept.
    if (open)
        CloseSectionsThatDoNotFit(section);
    LayoutSections(true);
    items_[static_cast<std::size_t>(kSections[section].bar)]->Redraw();
    // The pop-ups and the field are filled again as the section comes into view, so they show
    // current values.
    if (section == 2 && open)
        RefreshViewState();
    if (processed != nullptr)
        *processed = true;
}

void OVTPage::UserItemMouseMoved(const DG::UserItemMouseMoveEvent& ev, bool* /*processed*/)
{
    const int section = SectionOfBar(ev.GetSource());
    // Leaves early while the pointer stays on the same bar, to avoid a repaint with each movement.
    if (section < 0 || hovered_ == ev.GetSource())
        return;
    const DG::Item* before = hovered_;
    // Set before the redraws, because DrawSectionBar compares each bar with hovered_ to pick its
    // fill.
    hovered_ = ev.GetSource();
    if (before != nullptr)
        const_cast<DG::Item*>(before)->Redraw();
    items_[static_cast<std::size_t>(kSections[section].bar)]->Redraw();
}

void OVTPage::UserItemMouseExited(const DG::UserItemMouseExitEvent& ev)
{
    // An exit that arrives after another bar took over the hover is ignored, so it can't clear the
    // new highlight.
    if (ev.GetSource() != hovered_ || hovered_ == nullptr)
        return;
    const DG::Item* was = hovered_;
    hovered_ = nullptr;
    const_cast<DG::Item*>(was)->Redraw();
}

// The painters fetch the theme's colours each time they draw, so a redraw is enough for the bars
// and the card; the list's selected rows are highlighted anew.
void OVTPage::OnAppearanceChanged()
{
    orderBar_.Redraw();
    cardItem_.Redraw();
    stackBar_.Redraw();
    viewBar_.Redraw();
    HighlightSelectedRows(DrawOrderUtils::CurrentSelection());
}

} // namespace OVT
