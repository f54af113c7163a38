#pragma once
// DG::PopUp: a pop-up menu of texts; entries counted from 1, 0 = none.
#include "host/dg/Drawing.hpp"
#include "host/dg/Item.hpp"

namespace DG {

class PopUp;

using PopUpChangeEvent = ItemEventOf<PopUp>;

class PopUpObserver : public ItemObserver {
public:
    virtual ~PopUpObserver();
    virtual void PopUpChanged(const PopUpChangeEvent& ev);
};

class PopUp : public Item {
public:
    PopUp(Panel& panel, std::int16_t index) : Item(panel, index, ItemKind::PopUp) {}
    ~PopUp() override;
    void Attach(PopUpObserver& observer) { observers_.Attach(observer); }
    void Detach(PopUpObserver& observer) { observers_.Detach(observer); }

    std::int16_t GetItemCount() const;
    void AppendItem(const GS::UniString& text);
    // A separator line between entries; it takes an entry number but can't be
    // chosen.
    void AppendSeparator();
    bool IsSeparator(std::int16_t position) const;
    // Inserts before entry `position` (1 to count + 1).
    bool InsertItem(std::int16_t position, const GS::UniString& text);
    bool DeleteItem(std::int16_t position);
    void DeleteAllItems();
    void SetItemText(std::int16_t position, const GS::UniString& text);
    GS::UniString GetItemText(std::int16_t position) const;
    // An icon shown before the entry's text.
    void SetItemIcon(std::int16_t position, const Icon& icon);
    Icon GetItemIcon(std::int16_t position) const;
    // Selecting from the code tells no observer.
    void SelectItem(std::int16_t position);
    std::int16_t GetSelectedItem() const;
    // Between DisableDraw and EnableDraw the pop-up is not drawn; the calls nest.
    void DisableDraw();
    void EnableDraw();

private:
    friend struct DGHost::Dispatcher;
    ObserverList<PopUpObserver> observers_;
};

} // namespace DG
