#pragma once
// DG::UserItem: an item the add-on draws itself and whose mouse clicks it gets.
#include "host/dg/Item.hpp"

namespace NewDisplay {
class DrawTarget;
}

namespace DG {

class UserItem;

class UserItemUpdateEvent : public ItemEventOf<UserItem> {
public:
    UserItemUpdateEvent(UserItem* source, NewDisplay::DrawTarget* target) : ItemEventOf(source), target_(target) {}
    // Where the drawing goes (NewDisplay::UserItemUpdateNativeContext reads it).
    NewDisplay::DrawTarget* GetDrawTarget() const { return target_; }

private:
    NewDisplay::DrawTarget* target_;
};

class UserItemMouseDownEvent : public ItemEventOf<UserItem> {
public:
    UserItemMouseDownEvent(UserItem* source, Point offset, std::int32_t modifiers)
        : ItemEventOf(source), offset_(offset), modifiers_(modifiers)
    {}
    // The click relative to the item's top left corner, in points.
    Point GetMouseOffset() const { return offset_; }
    std::int32_t GetModifiers() const { return modifiers_; }

private:
    Point offset_;
    std::int32_t modifiers_;
};

class UserItemMouseMoveEvent : public ItemEventOf<UserItem> {
public:
    UserItemMouseMoveEvent(UserItem* source, Point offset) : ItemEventOf(source), offset_(offset) {}
    // The mouse relative to the item's top left corner, in points.
    Point GetMouseOffset() const { return offset_; }

private:
    Point offset_;
};

using UserItemMouseExitEvent = ItemEventOf<UserItem>;

class UserItemObserver : public ItemObserver {
public:
    virtual ~UserItemObserver();
    virtual void UserItemUpdate(const UserItemUpdateEvent& ev);
    // Set `processed` when the click was handled.
    virtual void UserItemMouseDown(const UserItemMouseDownEvent& ev, bool* processed);
    // Only while the item's mouse-move events are on.
    virtual void UserItemMouseMoved(const UserItemMouseMoveEvent& ev, bool* processed);
    virtual void UserItemMouseExited(const UserItemMouseExitEvent& ev);
};

class UserItem : public Item {
public:
    UserItem(Panel& panel, std::int16_t index) : Item(panel, index, ItemKind::UserItem) {}
    ~UserItem() override;

    void Attach(UserItemObserver& observer) { observers_.Attach(observer); }
    void Detach(UserItemObserver& observer) { observers_.Detach(observer); }

    void EnableMouseMoveEvent();
    bool MouseMoveEventEnabled() const;

    // The drawing area: the item's size.
    std::int16_t GetClientWidth() const { return GetWidth(); }
    std::int16_t GetClientHeight() const { return GetHeight(); }

private:
    friend struct DGHost::Dispatcher;
    ObserverList<UserItemObserver> observers_;
};

} // namespace DG
