#pragma once
// Buttons and icon buttons.
#include "host/dg/Drawing.hpp"
#include "host/dg/Item.hpp"

namespace DG {

class ButtonItem;

using ButtonClickEvent = ItemEventOf<ButtonItem>;

class ButtonItemObserver : public ItemObserver {
public:
    virtual ~ButtonItemObserver();
    virtual void ButtonClicked(const ButtonClickEvent& ev);
};

class ButtonItem : public Item {
public:
    void Attach(ButtonItemObserver& observer) { observers_.Attach(observer); }
    void Detach(ButtonItemObserver& observer) { observers_.Detach(observer); }

protected:
    ButtonItem(Panel& panel, std::int16_t index, ItemKind kind) : Item(panel, index, kind) {}

private:
    friend struct DGHost::Dispatcher;
    ObserverList<ButtonItemObserver> observers_;
};

class Button : public ButtonItem {
public:
    Button(Panel& panel, std::int16_t index) : ButtonItem(panel, index, ItemKind::Button) {}
    // An icon beside the text; `alignment` is the host's code of how the two sit.
    void SetIcon(const Icon& icon);
    Icon GetIcon() const;
    void SetAlignment(std::int16_t alignment);
};

class IconButton : public ButtonItem {
public:
    IconButton(Panel& panel, std::int16_t index) : ButtonItem(panel, index, ItemKind::IconButton) {}
    void SetIcon(const Icon& icon);
    Icon GetIcon() const;
};

// An icon shown as an item.
class IconItem : public Item {
public:
    IconItem(Panel& panel, std::int16_t index) : Item(panel, index, ItemKind::Icon) {}
    void SetIcon(const Icon& icon);
    Icon GetIcon() const;
};

} // namespace DG
