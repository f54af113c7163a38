#pragma once
// Check boxes and push-checks (on or off), radio buttons and push radios (one
// of a group: the resource gives each its group number).
#include "host/dg/Drawing.hpp"
#include "host/dg/Item.hpp"

namespace DG {

class CheckItem;
class RadioItem;

using CheckItemChangeEvent = ItemEventOf<CheckItem>;
using RadioItemChangeEvent = ItemEventOf<RadioItem>;

class CheckItemObserver : public ItemObserver {
public:
    virtual ~CheckItemObserver();
    virtual void CheckItemChanged(const CheckItemChangeEvent& ev);
};

class RadioItemObserver : public ItemObserver {
public:
    virtual ~RadioItemObserver();
    // Told to the newly selected radio item only.
    virtual void RadioItemChanged(const RadioItemChangeEvent& ev);
};

class CheckItem : public Item {
public:
    void Attach(CheckItemObserver& observer) { observers_.Attach(observer); }
    void Detach(CheckItemObserver& observer) { observers_.Detach(observer); }
    void Check() { SetState(true); }
    void Uncheck() { SetState(false); }
    // Changing the state from the code tells no observer.
    void SetState(bool checked);
    bool IsChecked() const;

protected:
    CheckItem(Panel& panel, std::int16_t index, ItemKind kind) : Item(panel, index, kind) {}

private:
    friend struct DGHost::Dispatcher;
    ObserverList<CheckItemObserver> observers_;
};

class CheckBox : public CheckItem {
public:
    CheckBox(Panel& panel, std::int16_t index) : CheckItem(panel, index, ItemKind::CheckBox) {}
};

class PushCheck : public CheckItem {
public:
    PushCheck(Panel& panel, std::int16_t index) : CheckItem(panel, index, ItemKind::PushCheck) {}
    void SetIcon(const Icon& icon);
    Icon GetIcon() const;
    void SetAlignment(std::int16_t alignment);
};

class RadioItem : public Item {
public:
    void Attach(RadioItemObserver& observer) { observers_.Attach(observer); }
    void Detach(RadioItemObserver& observer) { observers_.Detach(observer); }
    // Selects this item and deselects the others of its group; tells no observer.
    void Select();
    bool IsSelected() const;
    std::int16_t GetGroup() const;

protected:
    RadioItem(Panel& panel, std::int16_t index, ItemKind kind) : Item(panel, index, kind) {}

private:
    friend struct DGHost::Dispatcher;
    ObserverList<RadioItemObserver> observers_;
};

class RadioButton : public RadioItem {
public:
    RadioButton(Panel& panel, std::int16_t index) : RadioItem(panel, index, ItemKind::RadioButton) {}
};

class PushRadio : public RadioItem {
public:
    PushRadio(Panel& panel, std::int16_t index) : RadioItem(panel, index, ItemKind::PushRadio) {}
    void SetIcon(const Icon& icon);
    Icon GetIcon() const;
};

} // namespace DG
