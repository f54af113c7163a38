#pragma once
// DG::Item: one item of a panel, addressed by its index in the dialog
// resource. An item object binds to the panel's item of that index; when the
// index is missing or holds another kind of item, the object is not valid and
// does nothing (the host notes it).
#include "host/dg/Panel.hpp"
#include "host/dg/Types.hpp"
#include "host/gs/UniString.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace DGHost {
struct ItemState;
struct Dispatcher;
} // namespace DGHost

namespace DG {

// Observers of one item, in the order attached; attaching twice keeps one.
template <typename Observer>
class ObserverList {
public:
    void Attach(Observer& observer)
    {
        if (std::find(list_.begin(), list_.end(), &observer) == list_.end())
            list_.push_back(&observer);
    }
    void Detach(Observer& observer) { list_.erase(std::remove(list_.begin(), list_.end(), &observer), list_.end()); }
    // A copy, so that an observer may detach while it is told.
    std::vector<Observer*> Copy() const { return list_; }
    std::size_t Count() const { return list_.size(); }

private:
    std::vector<Observer*> list_;
};

// An event whose source is an item of type `Source`.
template <typename Source>
class ItemEventOf {
public:
    explicit ItemEventOf(Source* source) : source_(source) {}
    Source* GetSource() const { return source_; }

private:
    Source* source_;
};

class Item;

using ItemMouseExitEvent = ItemEventOf<Item>;

class ItemHelpEvent : public ItemEventOf<Item> {
public:
    explicit ItemHelpEvent(Item* source) : ItemEventOf(source) {}
};

// What every item observer is also told: the mouse left the item, and the
// host asks for the item's tooltip (left empty: none).
class ItemObserver {
public:
    virtual ~ItemObserver();
    virtual void ItemMouseExited(const ItemMouseExitEvent& ev);
    virtual void ItemToolTipRequested(const ItemHelpEvent& ev, GS::UniString* toolTipText);
};

class Item {
public:
    virtual ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    bool IsValid() const { return state_ != nullptr; }
    Panel* GetPanel() const { return panel_; }
    std::int16_t GetIndex() const { return index_; }

    void Show();
    void Hide();
    void SetVisibility(bool visible);
    bool IsVisible() const;
    void Enable();
    void Disable();
    void SetStatus(bool enabled);
    bool IsEnabled() const;

    void SetText(const GS::UniString& text);
    GS::UniString GetText() const;

    Rect GetRect() const;
    void SetRect(const Rect& rect);
    // Moves the item by (dx, dy) and grows it by (dw, dh); inside a panel's
    // move-and-grow batch the host lays out once at its end.
    void MoveAndResize(std::int16_t dx, std::int16_t dy, std::int16_t dw, std::int16_t dh);
    Point GetPosition() const;
    void SetPosition(const Point& position);
    void SetPosition(std::int16_t x, std::int16_t y) { SetPosition(Point{x, y}); }
    void Move(std::int16_t dx, std::int16_t dy);
    std::int16_t GetWidth() const;
    std::int16_t GetHeight() const;
    void SetSize(std::int16_t width, std::int16_t height);
    void SetWidth(std::int16_t width);
    void SetHeight(std::int16_t height);

    // Asks the host to draw the item again.
    void Redraw();
    void Invalidate() { Redraw(); }

    DGHost::ItemState* State() const { return state_; }

protected:
    // The item `index` of `panel`'s resource, which must be of `kind`
    // (`alsoKind` is a second kind that is accepted, e.g. push-checks for check
    // boxes).
    Item(Panel& panel, std::int16_t index, ItemKind kind, ItemKind alsoKind);
    Item(Panel& panel, std::int16_t index, ItemKind kind) : Item(panel, index, kind, kind) {}
    // A new item made by the code, not by the resource.
    Item(Panel& panel, ItemKind kind, const Rect& rect);

private:
    Panel* panel_;
    std::int16_t index_ = 0;
    DGHost::ItemState* state_ = nullptr;
    bool owned_ = false; // made by the code: removed from the panel with the object
    friend struct DGHost::Dispatcher;
};

class StaticText : public Item {
public:
    StaticText(Panel& panel, std::int16_t index) : Item(panel, index, ItemKind::StaticText) {}
};
using LeftText = StaticText;
using CenterText = StaticText;
using RightText = StaticText;

class Separator : public Item {
public:
    Separator(Panel& panel, std::int16_t index) : Item(panel, index, ItemKind::Separator) {}
};

} // namespace DG
