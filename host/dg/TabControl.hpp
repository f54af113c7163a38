#pragma once
// Tab controls and tab pages. A tab control holds tab items counted from 1;
// a tab page is a panel built from a dialog resource on one tab item, shown
// while that item is selected, placed at the tab control's top left.
// DG::SimpleTab is a tab control without tab headers, made by the code.
#include "host/dg/Item.hpp"

namespace DG {

class TabPage;

class TabControl : public Item {
public:
    TabControl(Panel& panel, std::int16_t index) : Item(panel, index, ItemKind::TabControl) {}
    ~TabControl() override;

    std::int16_t GetItemCount() const;
    // False when the host refused (the count stays).
    bool AppendItem();
    // Inserts a tab item before `position` (1 to count + 1).
    bool InsertItem(std::int16_t position);
    // Deletes the tab item; a page still on it is left without a tab.
    bool DeleteItem(std::int16_t position);
    void SetItemText(std::int16_t position, const GS::UniString& text);
    GS::UniString GetItemText(std::int16_t position) const;
    void SelectItem(std::int16_t position);
    std::int16_t GetSelectedItem() const;
    // The page built on tab item `position`, or null.
    TabPage* GetTabPage(std::int16_t position) const;

protected:
    TabControl(Panel& panel, const Rect& rect) : Item(panel, ItemKind::TabControl, rect) {}
};

class SimpleTab : public TabControl {
public:
    // A new tab control on `panel` with no tab items; frame type 0 draws no frame.
    SimpleTab(Panel& panel, const Rect& rect, std::int16_t frameType = 0);
};

class TabPage : public Panel {
public:
    TabPage(TabControl& tabControl, std::int16_t tabItem, GSResModule resModule, std::int16_t resId,
            GSResModule iconModule);
    ~TabPage() override;

    TabControl* GetTabControl() const;
    // The tab item the page is on; 0 once that item was deleted.
    std::int16_t GetTabItem() const;
    // The page's size in its dialog resource.
    std::int16_t GetOriginalWidth() const;
    std::int16_t GetOriginalHeight() const;
    // The page's rectangle in the tab control's panel.
    Rect GetRect() const;
    // How the page's items follow a change of the page's size.
    FixPoint GetFixPoint() const;
    void SetFixPoint(FixPoint fix);
};

} // namespace DG
