/*
 * Ties an item object to the state its panel holds, and does the work common to all kinds of
 * items. One constructor attaches to an existing item by index and kind, the other creates a new
 * one. If attaching fails, state_ stays null: setters then do nothing and getters return defaults.
 * Geometry changes all end in SetRect, which keeps rectangles from turning inside out.
 */
#include "host/dg/Item.hpp"

#include "hostsim/dg/Registry.hpp"

#include <algorithm>

namespace DG {

Item::Item(Panel& panel, std::int16_t index, ItemKind kind, ItemKind alsoKind) : panel_(&panel), index_(index)
{
    DGHost::PanelState& p = panel.State();
    DGHost::ItemState* s = p.Item(index);
    if (s == nullptr) {
        // A missing item is reported only for a valid panel; otherwise it stays unattached without
        // a note.
        if (p.valid)
            DGHost::Note(DGHost::Describe(p) + " has no item " + std::to_string(index));
        return;
    }
    // alsoKind lets one class accept two kinds of item. With any other kind the object stays
    // unattached, so it cannot change state of the wrong kind.
    if (s->kind != kind && s->kind != alsoKind) {
        DGHost::Note(DGHost::Describe(p) + ": item " + std::to_string(index) + " is a " + DGHost::KindName(s->kind) +
                     ", not a " + DGHost::KindName(kind));
        return;
    }
    state_ = s;
    s->objects.push_back(this);
}

Item::Item(Panel& panel, ItemKind kind, const Rect& rect) : panel_(&panel), owned_(true)
{
    DGHost::PanelState& p = panel.State();
    auto item = std::make_unique<DGHost::ItemState>();
    item->panel = &p;
    // Indexes count from 1: with five entries in the list the new item gets 6.
    item->index = static_cast<std::int16_t>(p.items.size() + 1);
    item->kind = kind;
    item->rect = rect;
    item->builtRect = rect;
    index_ = item->index;
    // Taken before the move below; the state keeps its address when the list grows, because the
    // list holds pointers.
    state_ = item.get();
    item->objects.push_back(this);
    p.items.push_back(std::move(item));
}

Item::~Item()
{
    if (state_ == nullptr)
        return;
    auto& objects = state_->objects;
    objects.erase(std::remove(objects.begin(), objects.end(), this), objects.end());
    // Only an item created by its object is marked removed. Its entry stays in the list, so the
    // indexes of later items do not shift and a new item's number is not one already given out.
    if (owned_)
        state_->removed = true;
}

void Item::Show()
{
    SetVisibility(true);
}

void Item::Hide()
{
    SetVisibility(false);
}

void Item::SetVisibility(bool visible)
{
    if (state_ != nullptr)
        state_->visible = visible;
}

bool Item::IsVisible() const
{
    return state_ != nullptr && state_->visible;
}

void Item::Enable()
{
    SetStatus(true);
}

void Item::Disable()
{
    SetStatus(false);
}

void Item::SetStatus(bool enabled)
{
    if (state_ != nullptr)
        state_->enabled = enabled;
}

bool Item::IsEnabled() const
{
    return state_ != nullptr && state_->enabled;
}

void Item::SetText(const GS::UniString& text)
{
    // Only text edits are cut to their maximum length; other kinds store the text whole.
    if (state_ != nullptr)
        state_->text = state_->kind == ItemKind::TextEdit ? DGHost::CutToLength(text, state_->maxLength) : text;
}

GS::UniString Item::GetText() const
{
    return state_ == nullptr ? GS::UniString() : state_->text;
}

Rect Item::GetRect() const
{
    return state_ == nullptr ? Rect() : state_->rect;
}

void Item::SetRect(const Rect& rect)
{
    // A right or bottom edge before the left or top one is pulled up to it, giving size 0 rather
    // than a negative one.
    if (state_ != nullptr)
        state_->rect = Rect(rect.left, rect.top, std::max(rect.left, rect.right), std::max(rect.top, rect.bottom));
}

// Moves the corner by dx, dy and grows the size by dw, dh, stopping at 0. From (10, 10, 50, 30),
// the call (5, 0, -60, 10) gives (15, 10, 15, 40): the width 40 - 60 becomes 0 and the height 30.
void Item::MoveAndResize(std::int16_t dx, std::int16_t dy, std::int16_t dw, std::int16_t dh)
{
    if (state_ == nullptr)
        return;
    const Rect r = state_->rect;
    const auto left = static_cast<std::int16_t>(r.left + dx);
    const auto top = static_cast<std::int16_t>(r.top + dy);
    SetRect(Rect(left, top, static_cast<std::int16_t>(left + std::max(0, r.GetWidth() + dw)),
                 static_cast<std::int16_t>(top + std::max(0, r.GetHeight() + dh))));
    // Of the geometry methods here, only this one counts as a move for the panel.
    ++state_->panel->itemMoves;
}

Point Item::GetPosition() const
{
    const Rect r = GetRect();
    return Point{r.left, r.top};
}

void Item::SetPosition(const Point& position)
{
    const Rect r = GetRect();
    // The far edges are worked out from the old size, so the item shifts without being resized.
    SetRect(Rect(position.x, position.y, static_cast<std::int16_t>(position.x + r.GetWidth()),
                 static_cast<std::int16_t>(position.y + r.GetHeight())));
}

void Item::Move(std::int16_t dx, std::int16_t dy)
{
    const Point p = GetPosition();
    SetPosition(static_cast<std::int16_t>(p.x + dx), static_cast<std::int16_t>(p.y + dy));
}

std::int16_t Item::GetWidth() const
{
    return GetRect().GetWidth();
}

std::int16_t Item::GetHeight() const
{
    return GetRect().GetHeight();
}

void Item::SetSize(std::int16_t width, std::int16_t height)
{
    const Rect r = GetRect();
    SetRect(Rect(r.left, r.top, static_cast<std::int16_t>(r.left + std::max<std::int16_t>(width, 0)),
                 static_cast<std::int16_t>(r.top + std::max<std::int16_t>(height, 0))));
}

void Item::SetWidth(std::int16_t width)
{
    SetSize(width, GetHeight());
}

void Item::SetHeight(std::int16_t height)
{
    SetSize(GetWidth(), height);
}

void Item::Redraw()
{
    // Nothing is painted; the request is only counted.
    if (state_ != nullptr)
        ++state_->redraws;
}

} // namespace DG
