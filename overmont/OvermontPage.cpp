#include "overmont/OvermontPage.hpp"

#include "core/EventLog.hpp"
#include "core/ShellOpen.hpp"
#include "host/api/AddOnApi.hpp"
#include "host/dg/Alerts.hpp"
#include "overmont/StackAtPoint.hpp"
#include "resources/ResourceIds.hpp"
#include "shell/kit/MakerLinks.hpp"
#include "shell/kit/ModalScope.hpp"
#include "shell/kit/Painters.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unordered_set>

namespace OVT {

using DrawOrderUtils::StackItem;

namespace {

OVTPage* gCurrentPage = nullptr;

constexpr std::int16_t kPageHeight = 812;
constexpr std::int16_t kRowHeight = 22;
constexpr std::int16_t kCardWidth = 260;
constexpr std::int16_t kCardHeight = 56;
constexpr std::int16_t kListHeight = 222;
// Docked in little room the list keeps three rows.
constexpr std::int16_t kLeastListHeight = 3 * kRowHeight;

// Item numbers of resource 30200.
enum Item : std::int16_t {
    kOrderBar = 1,
    kCard = 2,
    kBringToFront = 3,
    kSendToBack = 4,
    kBringForward = 5,
    kSendBackward = 6,
    kResetOrder = 7,
    kSelectAbove = 9,
    kSelectBelow = 10,
    kInspectPoint = 11,
    kStackBar = 12,
    kStackList = 13,
    kViewBar = 14,
    kCutPlaneEdit = 17,
    kStructurePopUp = 20,
    kRenovationPopUp = 23,
    kLayerCombPopUp = 26,
    kMoveLayerPopUp = 29,
    kGuide = 30,
};

// Sections: bar item, first and last item shown with it.
struct Section {
    std::int16_t bar;
    std::int16_t first;
    std::int16_t last;
};
constexpr Section kSections[3] = {{kOrderBar, 2, 11}, {kStackBar, 13, 13}, {kViewBar, 15, 29}};

// Design positions of the items, from resource 30200.
struct Design {
    std::int16_t x;
    std::int16_t y;
};
constexpr Design kDesign[31] = {
    {0, 0},    {10, 8},   {10, 40},   {10, 104}, {142, 104}, {10, 132}, {142, 132}, {10, 160},
    {10, 192}, {10, 201}, {142, 201}, {10, 229}, {10, 263},  {10, 295}, {10, 527},  {10, 566},
    {52, 561}, {52, 580}, {10, 615},  {52, 610}, {52, 629},  {10, 664}, {52, 659},  {52, 678},
    {10, 713}, {52, 708}, {52, 727},  {10, 762}, {52, 757},  {52, 776}, {246, 8},
};

GS::UniString Uni(const std::string& utf8)
{
    return GS::UniString::FromUtf8(utf8);
}

DG::Icon OwnIcon(std::int16_t id)
{
    return DG::Icon(ACAPI_GetOwnResModule(), id);
}

std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

using GuidSet = std::unordered_set<GS::Guid, DrawOrderUtils::GuidHash>;

// The width the position column needs for `position`, in the list's font
// with the cell's padding.
int PositionColumnWidth(std::int32_t position)
{
    const TE::Font font = DG::GetFont(DG::Font::Small, DG::Font::Plain);
    return static_cast<int>(std::ceil(Shell::TextWidth(std::to_string(position), font))) + 9;
}

// The row that counts the rows the window leaves out above or below.
std::string MoreRowsText(std::size_t count, bool above)
{
    return std::string(above ? "\xE2\x86\x91 " : "\xE2\x86\x93 ") + std::to_string(count) + " more rows " +
           (above ? "above" : "below");
}

} // namespace

OvtUiState& UiState()
{
    static OvtUiState state;
    return state;
}

OvtColors MakeOvtColors(const Shell::ThemeColors& theme)
{
    OvtColors colors;
    colors.dark = theme.isDark;
    const bool d = theme.isDark;
    colors.c[0] = theme[Shell::headerCard];
    colors.c[1] = d ? Shell::Rgba(0x44, 0x44, 0x44) : Shell::Rgba(0xD5, 0xD5, 0xD5);
    colors.c[2] = theme[Shell::headerTitle];
    colors.c[3] = theme[Shell::secondaryText];
    colors.c[4] = theme[Shell::tileFill];
    colors.c[5] = theme[Shell::card];
    colors.c[6] = theme[Shell::dashedFrame];
    colors.c[7] = theme[Shell::text];
    colors.c[8] = theme[Shell::secondaryText];
    colors.c[9] = d ? Shell::Rgba(0x24, 0x42, 0x6E) : Shell::Rgba(0xCF, 0xE0, 0xFC);
    colors.c[10] = d ? Shell::Rgba(0xFF, 0xFF, 0xFF) : Shell::Rgba(0x0F, 0x23, 0x40);
    return colors;
}

std::vector<int> PositionStripCells(const std::vector<std::int32_t>& positions, std::int32_t stackCount)
{
    std::vector<int> cells;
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

void RunCommand(const std::function<void(OVTPage&)>& onRun)
{
    if (OVTPage* page = CurrentOvtPage())
        onRun(*page);
}

void LogOvt(const std::string& text)
{
    Core::LogEvent("OVT: " + text);
}

OVTPage::OVTPage(Shell::PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem)
    : Shell::Page(host, tabControl, tabItem, Resources::kOvermontPage), orderBar_(*this, 1), cardItem_(*this, 2),
      bringToFront_(*this, 3), sendToBack_(*this, 4), bringForward_(*this, 5), sendBackward_(*this, 6),
      resetOrder_(*this, 7), orderSeparator_(*this, 8), selectAbove_(*this, 9), selectBelow_(*this, 10),
      inspectPoint_(*this, 11), stackBar_(*this, 12), stackList_(*this, 13), viewBar_(*this, 14),
      cutPlaneIcon_(*this, 15), cutPlaneText_(*this, 16), cutPlaneEdit_(*this, 17), structureIcon_(*this, 18),
      structureText_(*this, 19), structurePopUp_(*this, 20), renovationIcon_(*this, 21), renovationText_(*this, 22),
      renovationPopUp_(*this, 23), layerCombIcon_(*this, 24), layerCombText_(*this, 25), layerCombPopUp_(*this, 26),
      moveLayerIcon_(*this, 27), moveLayerText_(*this, 28), moveLayerPopUp_(*this, 29), guide_(*this, 30),
      cutPlane_(cutPlaneEdit_), renovation_(renovationPopUp_), layerComb_(layerCombPopUp_), moveLayer_(moveLayerPopUp_)
{
    DG::Button* buttons[] = {&bringToFront_, &bringForward_, &sendBackward_, &sendToBack_,
                             &resetOrder_,   &selectAbove_,  &selectBelow_};
    std::int16_t icon = 30101;
    for (DG::Button* button : buttons) {
        button->SetIcon(OwnIcon(icon++));
        button->SetAlignment(1);
        button->Attach(*this);
    }
    inspectPoint_.SetIcon(OwnIcon(30108));
    inspectPoint_.SetAlignment(1);
    inspectPoint_.SetState(UiState().inspecting);
    inspectPoint_.Attach(*this);
    guide_.SetText(GS::UniString());
    guide_.SetIcon(OwnIcon(30109));
    guide_.Attach(*this);

    for (DG::UserItem* item : {&orderBar_, &cardItem_, &stackBar_, &viewBar_})
        item->Attach(*this);
    for (DG::UserItem* item : {&orderBar_, &stackBar_, &viewBar_})
        item->EnableMouseMoveEvent();
    stackList_.Attach(*this);
    for (DG::PopUp* popUp : {&structurePopUp_, &renovationPopUp_, &layerCombPopUp_, &moveLayerPopUp_})
        popUp->Attach(*this);
    cutPlaneEdit_.Attach(*this);

    for (int c = 0; c < 25; ++c)
        icons_.push_back(OwnIcon(static_cast<std::int16_t>(DrawOrderUtils::ListIconId(c))));
    DG::Item* all[31] = {nullptr,          &orderBar_,       &cardItem_,       &bringToFront_,    &sendToBack_,
                         &bringForward_,   &sendBackward_,   &resetOrder_,     &orderSeparator_,  &selectAbove_,
                         &selectBelow_,    &inspectPoint_,   &stackBar_,       &stackList_,       &viewBar_,
                         &cutPlaneIcon_,   &cutPlaneText_,   &cutPlaneEdit_,   &structureIcon_,   &structureText_,
                         &structurePopUp_, &renovationIcon_, &renovationText_, &renovationPopUp_, &layerCombIcon_,
                         &layerCombText_,  &layerCombPopUp_, &moveLayerIcon_,  &moveLayerText_,   &moveLayerPopUp_,
                         &guide_};
    std::copy(std::begin(all), std::end(all), items_.begin());
    SetAnchor(&orderBar_, 10, 8);
    for (int i = 0; i < 3; ++i) {
        const int barY = kDesign[kSections[i].bar].y;
        const int end = i < 2 ? kDesign[kSections[i + 1].bar].y - 10 : 800;
        sectionHeight_[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(end - (barY + 24));
    }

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
    if (gCurrentPage == this)
        gCurrentPage = nullptr;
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
    int sum = 0;
    for (int i = 0; i < 3; ++i) {
        const Section& s = kSections[i];
        const bool open = ui.sectionOpen[static_cast<std::size_t>(i)];
        if (i == 1)
            sum -= cardExtra;
        if (i == 2)
            sum += shrink;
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
        if (r.left != loggedOffsetX_ + 10 || r.top != loggedOffsetY_ + 8) {
            loggedOffsetX_ = r.left - 10;
            loggedOffsetY_ = r.top - 8;
            LogOvt("layout offset " + std::to_string(loggedOffsetX_) + "," + std::to_string(loggedOffsetY_) +
                   " (DG coordinates of the page's items)");
        }
    }
    SetHeight(static_cast<std::int16_t>(kPageHeight - sum), tellHost);
}

int OVTPage::LeastHeight() const
{
    const OvtUiState& ui = UiState();
    int height = kPageHeight + (ui.sectionOpen[0] ? SelectionCardHeight(card_) - kCardHeight : 0);
    for (int i = 0; i < 3; ++i)
        if (!ui.sectionOpen[static_cast<std::size_t>(i)])
            height -= sectionHeight_[static_cast<std::size_t>(i)];
    return ui.sectionOpen[1] ? height - (kListHeight - kLeastListHeight) : height;
}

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

void OVTPage::SetStackColumns()
{
    // The host's list reports no item width of its own: the list's width less
    // its scroll bar.
    const int w = stackList_.GetWidth() - 17;
    const int b = hasHeightColumn_ ? w - 68 : w - 5;
    // The position column is 30 wide, and wider when the longest position
    // shown needs it; the icon and the name move right by as much.
    std::int32_t widest = 0;
    for (std::size_t r = windowStart_; r < windowEnd_; ++r)
        widest = std::max(widest, rows_[r].position);
    const int p = std::max(30, PositionColumnWidth(widest));
    const int shift = p - 30;
    stackList_.SetTabFieldCount(4);
    stackList_.SetTabFieldProperties(1, 0, static_cast<std::int16_t>(p), DG::Justification::Left, DG::Truncation::End);
    stackList_.SetTabFieldProperties(2, static_cast<std::int16_t>(32 + shift), static_cast<std::int16_t>(52 + shift),
                                     DG::Justification::Center, DG::Truncation::None);
    stackList_.SetTabFieldProperties(3, static_cast<std::int16_t>(56 + shift),
                                     static_cast<std::int16_t>(hasHeightColumn_ ? b - 4 : w), DG::Justification::Left,
                                     DG::Truncation::End);
    stackList_.SetTabFieldProperties(4, static_cast<std::int16_t>(b), static_cast<std::int16_t>(w - 4),
                                     DG::Justification::Right, DG::Truncation::None);
}

void OVTPage::FillStackList(const std::vector<StackItem>& stack)
{
    if (&stack != &stack_)
        stack_ = stack;
    const OvtUiState& ui = UiState();
    if (ui.inspecting) {
        rows_ = StackAtPoint(ui.x, ui.y);
    } else {
        rows_ = stack_;
        ComputeStackHeights(rows_);
    }
    hasHeightColumn_ = std::any_of(rows_.begin(), rows_.end(), [](const StackItem& r) { return r.hasHeight; });
    ShowRowWindow(windowStart_);
    stackBar_.Redraw();
}

void OVTPage::ShowRowWindow(std::size_t start)
{
    windowStart_ = rows_.size() <= kListWindow ? 0 : std::min(start, rows_.size() - kListWindow);
    windowEnd_ = std::min(rows_.size(), windowStart_ + kListWindow);
    SetStackColumns();
    stackList_.DisableDraw();
    stackList_.DeleteAllItems();
    if (HasMoreAbove()) {
        stackList_.AppendItem();
        stackList_.SetTabItemText(1, 3, Uni(MoreRowsText(windowStart_, true)));
    }
    for (std::size_t r = windowStart_; r < windowEnd_; ++r) {
        const StackItem& row = rows_[r];
        stackList_.AppendItem();
        const std::int16_t n = stackList_.GetItemCount();
        stackList_.SetTabItemText(n, 1, Uni(std::to_string(row.position)));
        stackList_.SetTabItemIcon(n, 2, icons_[static_cast<std::size_t>(DrawOrderUtils::ElementIconClass(row.type))]);
        stackList_.SetTabItemText(n, 3, row.name);
        if (hasHeightColumn_ && row.hasHeight)
            stackList_.SetTabItemText(n, 4, FormatLength(row.height, false));
    }
    if (HasMoreBelow()) {
        stackList_.AppendItem();
        stackList_.SetTabItemText(stackList_.GetItemCount(), 3, Uni(MoreRowsText(rows_.size() - windowEnd_, false)));
    }
    stackList_.EnableDraw();
    stackList_.Redraw();
}

std::int16_t OVTPage::ListRowOf(std::size_t row) const
{
    if (row < windowStart_ || row >= windowEnd_)
        return 0;
    return static_cast<std::int16_t>(row - windowStart_ + (HasMoreAbove() ? 2 : 1));
}

void OVTPage::RereadStack()
{
    const std::vector<StackItem> stack = DrawOrderUtils::BuildDrawOrderStack();
    FillStackList(stack);
}

void OVTPage::RereadStackIfChanged()
{
    const std::vector<StackItem> stack = DrawOrderUtils::BuildDrawOrderStack();
    bool changed = stack.size() != stack_.size();
    for (std::size_t i = 0; !changed && i < stack.size(); ++i)
        changed = !(stack[i].guid == stack_[i].guid);
    if (changed)
        FillStackList(stack);
}

void OVTPage::UpdateSelectionCard()
{
    const std::vector<GS::Guid> selection = DrawOrderUtils::CurrentSelection();
    const std::size_t n = selection.size();
    const auto stackCount = static_cast<std::int32_t>(stack_.size());
    const GuidSet selected(selection.begin(), selection.end());

    SelectionCard card;
    card.stackCount = stackCount;
    std::vector<GS::Guid> matched;
    std::vector<GS::UniString> names;
    std::int32_t first = 0;
    std::int32_t last = 0;
    API_ElemType firstType;
    GS::UniString firstName;
    for (const StackItem& item : stack_) {
        if (selected.count(item.guid) == 0)
            continue;
        card.positions.push_back(item.position);
        matched.push_back(item.guid);
        if (first == 0) {
            first = item.position;
            firstType = item.type;
            firstName = item.name;
        }
        last = item.position;
        if (std::find(names.begin(), names.end(), item.name) == names.end())
            names.push_back(item.name);
    }
    char buf[64];
    if (n == 0) {
        card.title = Uni("No element selected");
        card.subtitle = Uni("Select in the plan or click a row below");
    } else if (n == 1 && first != 0) {
        card.iconId = DrawOrderUtils::CardIconId(DrawOrderUtils::ElementIconClass(firstType));
        card.title = firstName + DrawOrderUtils::LevelsText(matched);
        std::snprintf(buf, sizeof buf, "Position %d of %d", first, stackCount);
        card.subtitle = Uni(buf);
    } else if (n == 1) {
        const DrawOrderUtils::ElementSummary summary = DrawOrderUtils::ReadElementSummary(selection.front());
        card.iconId = DrawOrderUtils::CardIconId(summary.found ? DrawOrderUtils::ElementIconClass(summary.type) : 19);
        card.title = summary.found ? summary.name : Uni("Element");
        card.subtitle = Uni("Not in this view's stack");
    } else {
        card.iconId = DrawOrderUtils::kMultipleCardIcon;
        std::snprintf(buf, sizeof buf, "%u elements", static_cast<unsigned>(n));
        GS::UniString title = Uni(buf) + DrawOrderUtils::LevelsText(matched) + Uni(": ");
        for (std::size_t i = 0; i < names.size(); ++i)
            title = title + (i > 0 ? Uni(", ") : GS::UniString()) + names[i];
        card.title = title;
        if (first == 0) {
            card.subtitle = Uni("Not in this view's stack");
        } else if (first == last) {
            std::snprintf(buf, sizeof buf, "Position %d of %d", first, stackCount);
            card.subtitle = Uni(buf);
        } else {
            std::snprintf(buf, sizeof buf, "Positions %d\xE2\x80\x93%d of %d", first, last, stackCount);
            card.subtitle = Uni(buf);
        }
    }
    card.hasSelection = n > 0;
    WrapSelectionCard(card, cardItem_.GetWidth());
    card_ = card;
    cardItem_.Redraw();

    const bool any = n > 0;
    for (DG::Item* item : {static_cast<DG::Item*>(&bringToFront_), static_cast<DG::Item*>(&sendToBack_),
                           static_cast<DG::Item*>(&bringForward_), static_cast<DG::Item*>(&sendBackward_),
                           static_cast<DG::Item*>(&resetOrder_), static_cast<DG::Item*>(&moveLayerPopUp_)})
        item->SetStatus(any);
    selectAbove_.SetStatus(any && first > 1);
    selectBelow_.SetStatus(any && last > 0 && last < stackCount);

    if (SelectionCardHeight(card_) != cardItem_.GetHeight())
        LayoutSections(true);
    ShowWindowOfSelection(selection);
    HighlightSelectedRows(selection);
    RefreshHeightsAtPoint(selection);
    RefreshCutPlane(false);
}

void OVTPage::HighlightSelectedRows(const std::vector<GS::Guid>& selection)
{
    const GuidSet selected(selection.begin(), selection.end());
    const OvtColors colors = MakeOvtColors(Shell::ThemePalette());
    stackList_.DisableDraw();
    std::int16_t firstRow = 0;
    for (std::size_t r = windowStart_; r < windowEnd_; ++r) {
        const std::int16_t row = ListRowOf(r);
        if (selected.count(rows_[r].guid) != 0) {
            stackList_.SetItemBackgroundColor(row, colors.c[9]);
            stackList_.SetItemColor(row, colors.c[10]);
            if (firstRow == 0)
                firstRow = row;
        } else {
            stackList_.SetItemBackgroundColor(row, std::nullopt);
            stackList_.SetItemColor(row, std::nullopt);
        }
    }
    if (const std::int16_t own = stackList_.GetSelectedItem(); own > 0)
        stackList_.DeselectItem(own);
    if (firstRow > 0) {
        const int visible = stackList_.GetHeight() / kRowHeight;
        const int top = stackList_.GetScrollPosition();
        if (firstRow < top || firstRow >= top + visible)
            stackList_.SetScrollPosition(static_cast<std::int16_t>(std::max(1, firstRow - visible / 2)));
    }
    stackList_.EnableDraw();
    stackList_.Redraw();
}

void OVTPage::ShowWindowOfSelection(const std::vector<GS::Guid>& selection)
{
    if (rows_.size() <= kListWindow || selection.empty())
        return;
    const GuidSet selected(selection.begin(), selection.end());
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (selected.count(rows_[r].guid) != 0) {
            if (r < windowStart_ || r >= windowEnd_)
                ShowRowWindow(r > kListWindow / 2 ? r - kListWindow / 2 : 0);
            return;
        }
}

void OVTPage::RefreshCutPlane(bool force)
{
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
    if (open)
        CloseSectionsThatDoNotFit(section);
    LayoutSections(true);
    items_[static_cast<std::size_t>(kSections[section].bar)]->Redraw();
    if (section == 2 && open)
        RefreshViewState();
    if (processed != nullptr)
        *processed = true;
}

void OVTPage::UserItemMouseMoved(const DG::UserItemMouseMoveEvent& ev, bool* /*processed*/)
{
    const int section = SectionOfBar(ev.GetSource());
    if (section < 0 || hovered_ == ev.GetSource())
        return;
    const DG::Item* before = hovered_;
    hovered_ = ev.GetSource();
    if (before != nullptr)
        const_cast<DG::Item*>(before)->Redraw();
    items_[static_cast<std::size_t>(kSections[section].bar)]->Redraw();
}

void OVTPage::UserItemMouseExited(const DG::UserItemMouseExitEvent& ev)
{
    if (ev.GetSource() != hovered_ || hovered_ == nullptr)
        return;
    const DG::Item* was = hovered_;
    hovered_ = nullptr;
    const_cast<DG::Item*>(was)->Redraw();
}

void OVTPage::OnAppearanceChanged()
{
    orderBar_.Redraw();
    cardItem_.Redraw();
    stackBar_.Redraw();
    viewBar_.Redraw();
    HighlightSelectedRows(DrawOrderUtils::CurrentSelection());
}

// Actions and refresh.

void OVTPage::ButtonClicked(const DG::ButtonClickEvent& ev)
{
    const DG::Item* source = ev.GetSource();
    if (source == &guide_) {
        Core::OpenWithShell(Uni(std::string(Shell::kMakerWebsite) + "/courses/overmont/"));
        return;
    }
    const DG::Item* actions[] = {&bringToFront_, &sendToBack_,  &bringForward_, &sendBackward_,
                                 &resetOrder_,   &selectAbove_, &selectBelow_};
    for (int action = 0; action < 7; ++action)
        if (source == actions[action]) {
            if (DrawOrderUtils::CurrentSelection().empty())
                return;
            RunCommand([action](OVTPage& page) { page.RunOrderAction(action); });
            return;
        }
}

void OVTPage::CheckItemChanged(const DG::CheckItemChangeEvent& ev)
{
    if (ev.GetSource() != &inspectPoint_)
        return;
    if (inspectPoint_.IsChecked()) {
        RunCommand([](OVTPage& page) { page.StartInspectPoint(); });
    } else {
        UiState().inspecting = false;
        RereadStack();
        UpdateSelectionCard();
    }
}

void OVTPage::ListBoxClicked(const DG::ListBoxClickEvent& ev)
{
    if (ev.GetSource() != &stackList_)
        return;
    const std::int16_t r = stackList_.GetSelectedItem() > 0 ? stackList_.GetSelectedItem() : ev.GetListItem();
    if (r < 1 || r > stackList_.GetItemCount())
        return;
    if (HasMoreAbove() && r == 1) {
        ShowRowWindow(windowStart_ > kListWindow ? windowStart_ - kListWindow : 0);
        HighlightSelectedRows(DrawOrderUtils::CurrentSelection());
        stackList_.SetScrollPosition(
            static_cast<std::int16_t>(std::max(1, stackList_.GetItemCount() - stackList_.GetHeight() / kRowHeight)));
        return;
    }
    const std::size_t row = windowStart_ + static_cast<std::size_t>(r) - (HasMoreAbove() ? 2 : 1);
    if (row >= windowEnd_) {
        ShowRowWindow(windowEnd_);
        HighlightSelectedRows(DrawOrderUtils::CurrentSelection());
        stackList_.SetScrollPosition(1);
        return;
    }
    const GS::Guid guid = rows_[row].guid;
    RunCommand([guid](OVTPage& page) { page.SelectStackRow(guid); });
}

void OVTPage::PopUpChanged(const DG::PopUpChangeEvent& ev)
{
    const DG::PopUp* source = ev.GetSource();
    const DG::PopUp* popUps[] = {&structurePopUp_, &renovationPopUp_, &layerCombPopUp_, &moveLayerPopUp_};
    for (int index = 0; index < 4; ++index)
        if (source == popUps[index]) {
            RunCommand([index](OVTPage& page) { page.ApplyViewStatePopUp(index); });
            return;
        }
}

void OVTPage::RealEditChanged(const DG::RealEditChangeEvent& ev)
{
    if (ev.GetSource() == &cutPlaneEdit_)
        RunCommand([](OVTPage& page) { page.ApplyCutPlaneFromField(); });
}

void OVTPage::OnShown()
{
    LayoutSections(true);
    SetStackColumns();
    pending_ = 0;
    RereadStack();
    UpdateSelectionCard();
    RefreshViewState();
    orderBar_.Redraw();
}

void OVTPage::OnItemsEnabled()
{
    if (!IsActive())
        return;
    UpdateSelectionCard();
    if (pending_ == 0)
        pending_ = 1;
}

void OVTPage::OnIdle()
{
    if (!IsActive())
        return;
    if (pending_ != 0) {
        const std::int32_t level = pending_;
        pending_ = 0;
        if (level == 2) {
            RereadStack();
            UpdateSelectionCard();
            RefreshViewState();
        } else {
            RereadStackIfChanged();
            UpdateSelectionCard();
        }
        LogOvt(std::string(level == 2 ? "everything" : "stack") + " read after a switch (" +
               std::to_string(stack_.size()) + " in the stack)");
    }
    const std::int64_t now = SteadyNanoseconds();
    if (now - lastTick_ >= 300'000'000) {
        lastTick_ = now;
        RefreshCutPlane(false);
        if (hasHeightColumn_)
            RefreshHeightsAtPoint(DrawOrderUtils::CurrentSelection());
    }
}

void OVTPage::RequestReread(std::int32_t level)
{
    pending_ = std::max(pending_, level);
}

void OVTPage::OnProjectChanged()
{
    inspectPoint_.SetState(false);
    if (IsActive())
        pending_ = std::max(pending_, 2);
}

void OVTPage::RereadAfterDrawing()
{
    if (pending_ == 1)
        pending_ = 0;
    RereadStackIfChanged();
    UpdateSelectionCard();
    LogOvt("stack read after a drawing action (" + std::to_string(stack_.size()) + " in the stack)");
}

void OVTPage::RunOrderAction(int action)
{
    const std::vector<GS::Guid> selection = DrawOrderUtils::CurrentSelection();
    if (selection.empty())
        return;
    if (action >= 5) {
        const std::vector<GS::Guid> others =
            action == 5 ? DrawOrderUtils::ElementsAbove(selection) : DrawOrderUtils::ElementsBelow(selection);
        if (!others.empty())
            DrawOrderUtils::SelectElements(others);
        return;
    }
    using Command = int (*)(const std::vector<GS::Guid>&);
    constexpr Command commands[] = {&DrawOrderUtils::BringToFront, &DrawOrderUtils::SendToBack,
                                    &DrawOrderUtils::BringForward, &DrawOrderUtils::SendBackward,
                                    &DrawOrderUtils::ResetDefaultOrder};
    commands[action](selection);
    RereadStack();
    UpdateSelectionCard();
}

void OVTPage::SelectStackRow(const GS::Guid& guid)
{
    DrawOrderUtils::SelectElements({guid});
}

void OVTPage::ApplyViewStatePopUp(int index)
{
    switch (index) {
    case 0: ApplyStructureDisplay(structurePopUp_); break;
    case 1: ApplyRenovationFilter(renovation_); break;
    case 2: ApplyLayerCombination(layerComb_); break;
    case 3: {
        const std::vector<GS::Guid> selection = DrawOrderUtils::CurrentSelection();
        const LayerMove move = moveLayer_.ApplyToSelection(selection);
        if (!move.ran)
            break;
        const std::string layer = move.layerName.ToUtf8();
        const std::string total = std::to_string(move.moved + move.failed);
        LogOvt("moved " + std::to_string(move.moved) + " of " + total + " elements to layer \xE2\x80\x9C" + layer +
               "\xE2\x80\x9D" + (move.failed > 0 ? "; " + std::to_string(move.failed) + " could not be changed" : ""));
        if (move.failed > 0) {
            Shell::ModalScope scope;
            DG::WarningAlert(Uni("Move Selection to Layer"),
                             Uni(std::to_string(move.moved) + " of " + total + " elements were moved to \xE2\x80\x9C" +
                                 layer + "\xE2\x80\x9D. " + std::to_string(move.failed) +
                                 (move.failed == 1 ? " element" : " elements") +
                                 " could not be changed (locked, or no longer there)."),
                             Uni("OK"));
        }
        break;
    }
    default: return;
    }
    RereadStack();
    UpdateSelectionCard();
}

void OVTPage::ApplyCutPlaneFromField()
{
    const GSErrCode err = ApplyCutPlaneHeight(cutPlane_);
    viewBar_.Redraw();
    if (err != NoError) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Archicad did not accept this cut plane height (error %d). The field shows the current value "
                      "again.",
                      static_cast<int>(err));
        Shell::ModalScope scope;
        DG::WarningAlert(Uni("Floor Plan Cut Plane"), Uni(text), Uni("OK"));
    }
}

void OVTPage::StartInspectPoint()
{
    double x = 0.0;
    double y = 0.0;
    GSErrCode err = NoError;
    {
        Shell::ModalScope scope;
        err = PickInspectPoint(x, y);
    }
    OvtUiState& ui = UiState();
    if (err == NoError) {
        ui.inspecting = true;
        ui.x = x;
        ui.y = y;
        if (OVTPage* page = CurrentOvtPage()) {
            page->inspectPoint_.SetState(true);
            page->RereadStack();
            page->UpdateSelectionCard();
        }
    } else if (OVTPage* page = CurrentOvtPage(); page != nullptr && !ui.inspecting) {
        page->inspectPoint_.SetState(false);
    }
}

void OVTPage::RefreshHeightsAtPoint(const std::vector<GS::Guid>& selection)
{
    if (!hasHeightColumn_ || selection.empty() || selection.size() > 50)
        return;
    const GuidSet selected(selection.begin(), selection.end());
    const OvtUiState& ui = UiState();
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        StackItem& row = rows_[r];
        if (selected.count(row.guid) == 0)
            continue;
        if (RefreshItemHeightAtPoint(row, ui.inspecting, ui.x, ui.y) && ListRowOf(r) > 0)
            stackList_.SetTabItemText(ListRowOf(r), 4,
                                      row.hasHeight ? FormatLength(row.height, false) : GS::UniString());
    }
}

} // namespace OVT
