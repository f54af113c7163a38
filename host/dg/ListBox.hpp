#pragma once
// DG::ListBox: a single-selection list with tab fields and an optional header
// (texts, icons, sort arrows), rows counted from 1 (0 = no selection). The
// header's items follow the tab fields unless the header is made
// independent of them (SetHeaderSynchron(false)); then each has a width of its
// own and they sit side by side from the left.
#include "host/dg/Drawing.hpp"
#include "host/dg/Item.hpp"
#include "host/draw/Color.hpp"

#include <optional>

namespace DG {

class ListBox;

using ListBoxSelectionEvent = ItemEventOf<ListBox>;
using ListBoxDoubleClickEvent = ItemEventOf<ListBox>;

class ListBoxHeaderClickEvent : public ItemEventOf<ListBox> {
public:
    ListBoxHeaderClickEvent(ListBox* source, std::int16_t field) : ItemEventOf(source), field_(field) {}
    std::int16_t GetHeaderItem() const { return field_; }

private:
    std::int16_t field_;
};

// A click on a row: the row (1 to the count), the tab field under the mouse
// (0 when none) and the mouse's x inside the list.
class ListBoxClickEvent : public ItemEventOf<ListBox> {
public:
    ListBoxClickEvent(ListBox* source, std::int16_t row, std::int16_t field, std::int16_t x)
        : ItemEventOf(source), row_(row), field_(field), x_(x)
    {}
    std::int16_t GetListItem() const { return row_; }
    std::int16_t GetTabFieldUnderMouse() const { return field_; }
    std::int16_t GetMouseX() const { return x_; }

private:
    std::int16_t row_;
    std::int16_t field_;
    std::int16_t x_;
};

// The mouse moves over the list (only while its mouse-move events are on):
// the row under it, 0 when none.
class ListBoxMouseMoveEvent : public ItemEventOf<ListBox> {
public:
    ListBoxMouseMoveEvent(ListBox* source, std::int16_t row) : ItemEventOf(source), row_(row) {}
    std::int16_t GetListItem() const { return row_; }

private:
    std::int16_t row_;
};

class ListBoxObserver : public ItemObserver {
public:
    virtual ~ListBoxObserver();
    virtual void ListBoxSelectionChanged(const ListBoxSelectionEvent& ev);
    virtual void ListBoxDoubleClicked(const ListBoxDoubleClickEvent& ev);
    virtual void ListBoxHeaderItemClicked(const ListBoxHeaderClickEvent& ev);
    virtual void ListBoxClicked(const ListBoxClickEvent& ev);
    virtual void ListBoxMouseMoved(const ListBoxMouseMoveEvent& ev);
};

enum class SortArrow : std::int16_t { None, Up, Down };

// How a tab field or header item shortens a text too long for it.
enum class Truncation : std::int16_t { None = 0, End = 4096, Middle = 8192 };

class ListBox : public Item {
public:
    ListBox(Panel& panel, std::int16_t index) : Item(panel, index, ItemKind::ListBox) {}
    ~ListBox() override;
    void Attach(ListBoxObserver& observer) { observers_.Attach(observer); }
    void Detach(ListBoxObserver& observer) { observers_.Detach(observer); }

    // Tab fields, counted from 1: their horizontal extent inside the list.
    void SetTabFieldCount(std::int16_t count);
    std::int16_t GetTabFieldCount() const;
    // A separator is a thin rule at the field's right edge.
    void SetTabFieldProperties(std::int16_t field, std::int16_t begin, std::int16_t end,
                               Justification justification = Justification::Left,
                               Truncation truncation = Truncation::End, bool separator = false);
    std::int16_t GetTabFieldWidth(std::int16_t field) const;
    std::int16_t GetTabFieldBegin(std::int16_t field) const;
    std::int16_t GetTabFieldEnd(std::int16_t field) const;
    // Rows are 18 points high unless set.
    void SetItemHeight(std::int16_t height);
    std::int16_t GetItemHeight() const;

    void SetHeaderVisible(bool visible);
    bool IsHeaderVisible() const;
    void SetHeaderItemText(std::int16_t field, const GS::UniString& text);
    GS::UniString GetHeaderItemText(std::int16_t field) const;
    void SetHeaderItemIcon(std::int16_t field, const Icon& icon);
    DG::Icon GetHeaderItemIcon(std::int16_t field) const;
    void SetHeaderItemArrow(std::int16_t field, SortArrow arrow);
    SortArrow GetHeaderItemArrow(std::int16_t field) const;
    // An independent header: its own number of items, each with a width and a style.
    void SetHeaderSynchron(bool synchron);
    void SetHeaderItemCount(std::int16_t count);
    std::int16_t GetHeaderItemCount() const;
    void SetHeaderItemSize(std::int16_t item, std::int16_t width);
    std::int16_t GetHeaderItemSize(std::int16_t item) const;
    void SetHeaderItemStyle(std::int16_t item, Justification justification, Truncation truncation);
    // Pushable header items look like buttons and report clicks.
    void SetHeaderPushableButtons(bool pushable);
    bool HasHeaderPushableButtons() const;

    std::int16_t GetItemCount() const;
    void AppendItem();
    // Inserts an empty row before `row` (1 to count + 1).
    bool InsertItem(std::int16_t row);
    bool DeleteItem(std::int16_t row);
    void DeleteAllItems();
    void SetTabItemText(std::int16_t row, std::int16_t field, const GS::UniString& text);
    GS::UniString GetTabItemText(std::int16_t row, std::int16_t field) const;
    void SetTabItemIcon(std::int16_t row, std::int16_t field, const Icon& icon);
    Icon GetTabItemIcon(std::int16_t row, std::int16_t field) const;
    // The text colour of one field, which wins over the row's.
    void SetTabItemColor(std::int16_t row, std::int16_t field, const Gfx::Color& color);
    // The colour the field's text is drawn in (its own, else the row's);
    // nullopt for the list's own.
    std::optional<Gfx::Color> GetTabItemColor(std::int16_t row, std::int16_t field) const;
    // The row's background; nullopt restores the list's own.
    void SetItemBackgroundColor(std::int16_t row, std::optional<Gfx::Color> color);
    std::optional<Gfx::Color> GetItemBackgroundColor(std::int16_t row) const;
    // The row's text colour; nullopt restores the list's own.
    void SetItemColor(std::int16_t row, std::optional<Gfx::Color> color);
    std::optional<Gfx::Color> GetItemColor(std::int16_t row) const;
    // The first row shown (from 1).
    std::int16_t GetScrollPosition() const;
    void SetScrollPosition(std::int16_t row);
    // ListBoxMouseMoved while the mouse is over the list.
    void EnableMouseMoveEvent();
    // Selecting from the code tells no observer.
    void SelectItem(std::int16_t row);
    // Takes the selection off `row` when it is the selected row; tells no observer.
    void DeselectItem(std::int16_t row);
    std::int16_t GetSelectedItem() const;
    // Between DisableDraw and EnableDraw the list is not drawn; the calls nest.
    void DisableDraw();
    void EnableDraw();

private:
    friend struct DGHost::Dispatcher;
    ObserverList<ListBoxObserver> observers_;
};

} // namespace DG
