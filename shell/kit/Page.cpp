/*
 * Keeps a page's items in step with the shift the host gives them on the tab. Placements asked for
 * while the page is hidden wait in a queue; activation measures the shift from the anchor item,
 * applies the queue with it and then calls OnShown. While the page is active, placements reach
 * their items at once, using the stored shift. A flag collects what moved until TakeLayoutChanged
 * reads and clears it.
 */
#include "shell/kit/Page.hpp"

#include "host/api/AddOnApi.hpp"
#include "shell/kit/Format.hpp"

namespace UiKit {

namespace {

// The offset the pages logged last, shared by all of them.
DG::Point gLoggedOffset{-32768, -32768};

std::int16_t Add16(std::int16_t a, std::int16_t b)
{
    return static_cast<std::int16_t>(a + b);
}

} // namespace

void ResetLoggedLayoutOffsetForTesting()
{
    gLoggedOffset = {-32768, -32768};
}

Page::Page(PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem, std::int16_t resId)
    : DG::TabPage(tabControl, tabItem, ACAPI_GetOwnResModule(), resId, ACAPI_GetOwnResModule()), host_(&host),
      height_(GetOriginalHeight()), tabControl_(&tabControl), originalFixPoint_(GetFixPoint())
{
    SetFixPoint(DG::TopLeft);
}

Page::~Page() = default;

void Page::SetAnchor(DG::Item* item, std::int16_t designX, std::int16_t designY)
{
    anchor_ = item;
    anchorDesignX_ = designX;
    anchorDesignY_ = designY;
}

void Page::Place(DG::Item& item, std::int16_t dx, std::int16_t dy)
{
    Ask({&item, dx, dy, 0, 0, false});
}

void Page::PlaceRect(DG::Item& item, std::int16_t dx, std::int16_t dy, std::int16_t width, std::int16_t height)
{
    Ask({&item, dx, dy, width, height, true});
}

void Page::Ask(const Placement& placement)
{
    if (active_) {
        Apply(placement);
        return;
    }
    // One waiting entry per item: the new placement replaces the whole entry, so a Place after a
    // waiting PlaceRect also drops its size.
    for (Placement& waiting : placements_)
        if (waiting.item == placement.item) {
            waiting = placement;
            return;
        }
    placements_.push_back(placement);
}

void Page::Apply(const Placement& placement)
{
    const std::int16_t x = Add16(layoutOffsetX_, placement.dx);
    const std::int16_t y = Add16(layoutOffsetY_, placement.dy);
    // The item's own rectangle before and after decides, so a placement that changes nothing does
    // not raise the flag.
    const DG::Rect before = placement.item->GetRect();
    if (placement.setRect)
        placement.item->SetRect({x, y, Add16(x, placement.width), Add16(y, placement.height)});
    else
        placement.item->SetPosition(x, y);
    const DG::Rect after = placement.item->GetRect();
    if (after.left != before.left || after.top != before.top || after.GetWidth() != before.GetWidth() ||
        after.GetHeight() != before.GetHeight())
        layoutChanged_ = true;
}

DG::Point Page::OffsetFromAnchor() const
{
    if (anchor_ == nullptr)
        return {0, 0};
    // An anchor designed at x 10 that now stands at 14 gives a shift of 4, which Apply adds to
    // each dx.
    const DG::Rect rect = anchor_->GetRect();
    return {static_cast<std::int16_t>(rect.left - anchorDesignX_),
            static_cast<std::int16_t>(rect.top - anchorDesignY_)};
}

void Page::SetActive(bool on)
{
    if (on == active_)
        return;
    // Set before the callbacks, so that a Place made in OnShown applies at once and one made in
    // OnHidden waits.
    active_ = on;
    if (!on) {
        OnHidden();
        return;
    }
    // Read before the queue is applied, because a waiting placement may move the anchor itself.
    const DG::Point offset = OffsetFromAnchor();
    layoutOffsetX_ = offset.x;
    layoutOffsetY_ = offset.y;
    // The logged offset is shared, so switching between pages with the same shift writes no
    // further line.
    if (anchor_ != nullptr && !(offset == gLoggedOffset)) {
        gLoggedOffset = offset;
        const DG::Rect tab = tabControl_->GetRect();
        host_->Log(GS::UniString::FromUtf8(
            Printf("Pages: layout offset %d,%d (tab control at %d,%d; fix point was %d, now top left)", offset.x,
                   offset.y, tab.left, tab.top, static_cast<int>(originalFixPoint_))));
    }
    for (const Placement& placement : placements_)
        Apply(placement);
    placements_.clear();
    OnShown();
}

void Page::SetHeight(std::int16_t height, bool notifyHost)
{
    if (height == height_)
        return;
    // Stored before the host is told, so Height() already gives the new value during that call.
    height_ = height;
    if (notifyHost)
        host_->PageHeightChanged(height);
}

void Page::SetRoom(std::int16_t room)
{
    if (room == room_)
        return;
    room_ = room;
    OnRoomChanged();
}

bool Page::TakeLayoutChanged()
{
    const bool changed = layoutChanged_;
    layoutChanged_ = false;
    return changed;
}

void Page::UpdateLayoutOffsetAfterResize()
{
    if (!active_ || anchor_ == nullptr)
        return;
    const DG::Point offset = OffsetFromAnchor();
    if (offset.x == layoutOffsetX_ && offset.y == layoutOffsetY_)
        return;
    const DG::Rect tab = tabControl_->GetRect();
    const DG::Rect page = GetRect();
    host_->Log(GS::UniString::FromUtf8(
        Printf("Pages: after the resize the layout offset is %d,%d, was %d,%d (tab control at %d,%d %dx%d, "
               "page at %d,%d %dx%d)",
               offset.x, offset.y, layoutOffsetX_, layoutOffsetY_, tab.left, tab.top, tab.GetWidth(), tab.GetHeight(),
               page.left, page.top, page.GetWidth(), page.GetHeight())));
    // No item moves here: those already placed stay, and only later placements use the new offset.
    layoutOffsetX_ = offset.x;
    layoutOffsetY_ = offset.y;
    layoutChanged_ = true;
}

} // namespace UiKit
