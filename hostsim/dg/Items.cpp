// The kinds of items and the defaults of their observers.
#include "host/dg/DG.hpp"

#include "hostsim/dg/Registry.hpp"

#include <algorithm>
#include <cmath>

namespace DG {

// The default handlers do nothing, so an observer overrides only the events it needs. Those with a
// pointer parameter leave the target untouched, so whoever raises the event must give the text or
// flag a starting value before the call.
ItemObserver::~ItemObserver() = default;
void ItemObserver::ItemMouseExited(const ItemMouseExitEvent&) {}
void ItemObserver::ItemToolTipRequested(const ItemHelpEvent&, GS::UniString*) {}
UserItemObserver::~UserItemObserver() = default;
void UserItemObserver::UserItemUpdate(const UserItemUpdateEvent&) {}
void UserItemObserver::UserItemMouseDown(const UserItemMouseDownEvent&, bool*) {}
void UserItemObserver::UserItemMouseMoved(const UserItemMouseMoveEvent&, bool*) {}
void UserItemObserver::UserItemMouseExited(const UserItemMouseExitEvent&) {}
ButtonItemObserver::~ButtonItemObserver() = default;
void ButtonItemObserver::ButtonClicked(const ButtonClickEvent&) {}
CheckItemObserver::~CheckItemObserver() = default;
void CheckItemObserver::CheckItemChanged(const CheckItemChangeEvent&) {}
RadioItemObserver::~RadioItemObserver() = default;
void RadioItemObserver::RadioItemChanged(const RadioItemChangeEvent&) {}
PopUpObserver::~PopUpObserver() = default;
void PopUpObserver::PopUpChanged(const PopUpChangeEvent&) {}
ListBoxObserver::~ListBoxObserver() = default;
void ListBoxObserver::ListBoxSelectionChanged(const ListBoxSelectionEvent&) {}
void ListBoxObserver::ListBoxDoubleClicked(const ListBoxDoubleClickEvent&) {}
void ListBoxObserver::ListBoxHeaderItemClicked(const ListBoxHeaderClickEvent&) {}
void ListBoxObserver::ListBoxClicked(const ListBoxClickEvent&) {}
void ListBoxObserver::ListBoxMouseMoved(const ListBoxMouseMoveEvent&) {}
TextEditObserver::~TextEditObserver() = default;
void TextEditObserver::TextEditChanged(const TextEditChangeEvent&) {}
IntEditObserver::~IntEditObserver() = default;
void IntEditObserver::IntEditChanged(const IntEditChangeEvent&) {}
RealEditObserver::~RealEditObserver() = default;
void RealEditObserver::RealEditChanged(const RealEditChangeEvent&) {}
SliderObserver::~SliderObserver() = default;
void SliderObserver::SliderTracked(const SliderMoveEvent&) {}
void SliderObserver::SliderChanged(const SliderMoveEvent&) {}

UserItem::~UserItem() = default;
PopUp::~PopUp() = default;
ListBox::~ListBox() = default;
TextEdit::~TextEdit() = default;
IntEdit::~IntEdit() = default;
RealEdit::~RealEdit() = default;
Slider::~Slider() = default;

// The icon setters and getters of all these classes work on the same state field. On an unattached
// item the setter is ignored and the getter returns a default Icon.
void IconButton::SetIcon(const Icon& icon)
{
    if (State() != nullptr)
        State()->icon = icon;
}

Icon IconButton::GetIcon() const
{
    return State() == nullptr ? Icon() : State()->icon;
}

void IconItem::SetIcon(const Icon& icon)
{
    if (State() != nullptr)
        State()->icon = icon;
}

Icon IconItem::GetIcon() const
{
    return State() == nullptr ? Icon() : State()->icon;
}

void PushCheck::SetIcon(const Icon& icon)
{
    if (State() != nullptr)
        State()->icon = icon;
}

Icon PushCheck::GetIcon() const
{
    return State() == nullptr ? Icon() : State()->icon;
}

void PushCheck::SetAlignment(std::int16_t alignment)
{
    if (State() != nullptr)
        State()->alignment = alignment;
}

void PushRadio::SetIcon(const Icon& icon)
{
    if (State() != nullptr)
        State()->icon = icon;
}

Icon PushRadio::GetIcon() const
{
    return State() == nullptr ? Icon() : State()->icon;
}

void Button::SetIcon(const Icon& icon)
{
    if (State() != nullptr)
        State()->icon = icon;
}

Icon Button::GetIcon() const
{
    return State() == nullptr ? Icon() : State()->icon;
}

void Button::SetAlignment(std::int16_t alignment)
{
    if (State() != nullptr)
        State()->alignment = alignment;
}

void UserItem::EnableMouseMoveEvent()
{
    // The flag is only ever switched on here; no method in these classes clears it again.
    if (State() != nullptr)
        State()->mouseMoves = true;
}

bool UserItem::MouseMoveEventEnabled() const
{
    return State() != nullptr && State()->mouseMoves;
}

void CheckItem::SetState(bool checked)
{
    // Only the stored state changes; no observer is called for a change made by the program.
    if (State() != nullptr)
        State()->checked = checked;
}

bool CheckItem::IsChecked() const
{
    return State() != nullptr && State()->checked;
}

// Selects this button and clears the others of its group. Plain and push radio buttons share
// groups, so selecting one kind can clear the other.
void RadioItem::Select()
{
    DGHost::ItemState* s = State();
    if (s == nullptr)
        return;
    // The loop also clears this item when it is a radio button, so its own flag must be set
    // afterwards.
    for (const auto& other : s->panel->items)
        if ((other->kind == ItemKind::RadioButton || other->kind == ItemKind::PushRadio) && other->group == s->group)
            other->selected = false;
    s->selected = true;
}

bool RadioItem::IsSelected() const
{
    return State() != nullptr && State()->selected;
}

std::int16_t RadioItem::GetGroup() const
{
    return State() == nullptr ? std::int16_t{0} : State()->group;
}

namespace {

// Turns a 1-based position into a vector index. Position 0 would wrap to the largest size_t, so
// callers check the range with InRange first.
std::size_t At(std::int16_t pos)
{
    return static_cast<std::size_t>(pos) - 1;
}

} // namespace

std::int16_t PopUp::GetItemCount() const
{
    return State() == nullptr ? std::int16_t{0} : static_cast<std::int16_t>(State()->entries.size());
}

void PopUp::AppendItem(const GS::UniString& text)
{
    // The position after the last entry is a valid place to insert: with three entries this asks
    // for 4.
    InsertItem(static_cast<std::int16_t>(GetItemCount() + 1), text);
}

// Inserts an entry before the given position and keeps three parallel lists in step: texts, icons
// and separator marks. Returns false and changes nothing when the item is unattached or the
// position is out of range.
bool PopUp::InsertItem(std::int16_t position, const GS::UniString& text)
{
    DGHost::ItemState* s = State();
    if (s == nullptr || !DGHost::InRange(position, s->entries.size(), true))
        return false;
    // The icon list may be shorter than the entries. Filling it up first makes the insert position
    // below valid and keeps each icon beside its own entry.
    s->entryIcons.resize(s->entries.size());
    s->entries.insert(s->entries.begin() + static_cast<std::ptrdiff_t>(At(position)), text);
    s->entryIcons.insert(s->entryIcons.begin() + static_cast<std::ptrdiff_t>(At(position)), Icon());
    // The entry is already in, so size() - 1 is the old count, the length this list needs before
    // its own insert.
    s->entrySeparators.resize(s->entries.size() - 1);
    s->entrySeparators.insert(s->entrySeparators.begin() + static_cast<std::ptrdiff_t>(At(position)), false);
    // Keeps the same entry selected: with entry 2 selected, an insert at 2 pushes it down and the
    // selection becomes 3.
    if (s->selectedEntry >= position)
        ++s->selectedEntry;
    // With nothing selected, which is the case in an empty list, the selection goes to the first
    // entry.
    if (s->selectedEntry == 0)
        s->selectedEntry = 1;
    return true;
}

bool PopUp::DeleteItem(std::int16_t position)
{
    DGHost::ItemState* s = State();
    if (s == nullptr || !DGHost::InRange(position, s->entries.size()))
        return false;
    // Brought to full length while the old count is still known, so the erase below cannot run
    // past the end.
    s->entryIcons.resize(s->entries.size());
    s->entries.erase(s->entries.begin() + static_cast<std::ptrdiff_t>(At(position)));
    s->entryIcons.erase(s->entryIcons.begin() + static_cast<std::ptrdiff_t>(At(position)));
    // The entry is already gone, so size() + 1 is the count before the deletion.
    s->entrySeparators.resize(s->entries.size() + 1);
    s->entrySeparators.erase(s->entrySeparators.begin() + static_cast<std::ptrdiff_t>(At(position)));
    // With three entries and 3 selected, deleting 1 gives 2, so the same entry stays selected.
    // Deleting 3 itself also gives 2, the new last one, and deleting the only entry gives 0. If
    // the selected entry is deleted from the middle, the number stays and now means the entry that
    // moved up.
    if (s->selectedEntry > position || s->selectedEntry > static_cast<std::int16_t>(s->entries.size()))
        --s->selectedEntry;
    return true;
}

void PopUp::DeleteAllItems()
{
    if (State() != nullptr) {
        State()->entries.clear();
        State()->entryIcons.clear();
        State()->entrySeparators.clear();
        // 0 means that nothing is selected.
        State()->selectedEntry = 0;
    }
}

void PopUp::AppendSeparator()
{
    DGHost::ItemState* s = State();
    if (s == nullptr)
        return;
    // Noted before the append, because InsertItem selects the first entry of an empty list and
    // that has to be undone below.
    const bool wasEmpty = s->entries.empty();
    AppendItem(GS::UniString());
    s->entrySeparators.back() = true;
    // A separator is never the shown entry.
    if (wasEmpty)
        s->selectedEntry = 0;
}

bool PopUp::IsSeparator(std::int16_t position) const
{
    const DGHost::ItemState* s = State();
    // Checked against the length of the mark list, which may be shorter than the entries; an entry
    // without a mark is an ordinary one.
    return s != nullptr && DGHost::InRange(position, s->entrySeparators.size()) && s->entrySeparators[At(position)];
}

void PopUp::DisableDraw()
{
    // Locks are counted, so nested DisableDraw calls each need their own EnableDraw.
    if (State() != nullptr)
        ++State()->drawLocks;
}

void PopUp::EnableDraw()
{
    // An EnableDraw without a matching DisableDraw is ignored, so the count cannot go below 0.
    if (State() != nullptr && State()->drawLocks > 0) {
        --State()->drawLocks;
        // Only the release of the last lock asks for a redraw; after two DisableDraw calls the
        // first EnableDraw draws nothing.
        if (State()->drawLocks == 0)
            Redraw();
    }
}

void TextEdit::SetMaxLength(std::int32_t length)
{
    DGHost::ItemState* s = State();
    if (s == nullptr)
        return;
    // A negative length counts as 0.
    s->maxLength = std::max(length, 0);
    // Text already there is cut at once. Raising the limit later does not bring the lost part
    // back.
    s->text = DGHost::CutToLength(s->text, s->maxLength);
}

std::int32_t TextEdit::GetMaxLength() const
{
    return State() == nullptr ? 0 : State()->maxLength;
}

void PopUp::SetItemText(std::int16_t position, const GS::UniString& text)
{
    DGHost::ItemState* s = State();
    if (s != nullptr && DGHost::InRange(position, s->entries.size()))
        s->entries[At(position)] = text;
}

GS::UniString PopUp::GetItemText(std::int16_t position) const
{
    DGHost::ItemState* s = State();
    return s != nullptr && DGHost::InRange(position, s->entries.size()) ? s->entries[At(position)] : GS::UniString();
}

void PopUp::SetItemIcon(std::int16_t position, const Icon& icon)
{
    DGHost::ItemState* s = State();
    if (s == nullptr || !DGHost::InRange(position, s->entries.size()))
        return;
    // The icon list is filled up to the entry count first, since it may be shorter than the
    // position asked for.
    s->entryIcons.resize(s->entries.size());
    s->entryIcons[At(position)] = icon;
}

Icon PopUp::GetItemIcon(std::int16_t position) const
{
    DGHost::ItemState* s = State();
    // The range is that of the icon list, not the entries, so an entry that never got a slot there
    // gives a default Icon.
    return s != nullptr && DGHost::InRange(position, s->entryIcons.size()) ? s->entryIcons[At(position)] : Icon();
}

void PopUp::SelectItem(std::int16_t position)
{
    DGHost::ItemState* s = State();
    // A position out of range or on a separator leaves the selection as it was. The mark list is
    // read only within its length, because it may be shorter than the entries.
    if (s != nullptr && DGHost::InRange(position, s->entries.size()) &&
        !(position <= static_cast<std::int16_t>(s->entrySeparators.size()) && s->entrySeparators[At(position)]))
        s->selectedEntry = position;
}

std::int16_t PopUp::GetSelectedItem() const
{
    return State() == nullptr ? std::int16_t{0} : State()->selectedEntry;
}

// Sets the number of columns and resizes each row's texts and icons to match. RowField relies on
// this, as it checks a column against fields only and its callers then index the row's own lists.
// Fewer columns discard the cells beyond the new count, and a negative count is taken as 0.
void ListBox::SetTabFieldCount(std::int16_t count)
{
    if (State() == nullptr)
        return;
    State()->fields.resize(static_cast<std::size_t>(std::max<std::int16_t>(count, 0)));
    for (DGHost::ListRow& row : State()->rows) {
        row.texts.resize(State()->fields.size());
        row.icons.resize(State()->fields.size());
    }
}

std::int16_t ListBox::GetTabFieldCount() const
{
    return State() == nullptr ? std::int16_t{0} : static_cast<std::int16_t>(State()->fields.size());
}

void ListBox::SetTabFieldProperties(std::int16_t field, std::int16_t begin, std::int16_t end,
                                    Justification justification, Truncation truncation, bool separator)
{
    DGHost::ItemState* s = State();
    if (s == nullptr || !DGHost::InRange(field, s->fields.size()))
        return;
    DGHost::ListField& f = s->fields[At(field)];
    f.begin = begin;
    // The end is never before the begin, so the width cannot be negative: begin 40 with end 30 is
    // stored as 40 to 40, width 0.
    f.end = std::max(begin, end);
    f.justification = justification;
    f.truncation = truncation;
    f.separator = separator;
}

std::int16_t ListBox::GetTabFieldWidth(std::int16_t field) const
{
    DGHost::ItemState* s = State();
    if (s == nullptr || !DGHost::InRange(field, s->fields.size()))
        return 0;
    return static_cast<std::int16_t>(s->fields[At(field)].end - s->fields[At(field)].begin);
}

std::int16_t ListBox::GetTabFieldBegin(std::int16_t field) const
{
    DGHost::ItemState* s = State();
    return s != nullptr && DGHost::InRange(field, s->fields.size()) ? s->fields[At(field)].begin : std::int16_t{0};
}

std::int16_t ListBox::GetTabFieldEnd(std::int16_t field) const
{
    DGHost::ItemState* s = State();
    return s != nullptr && DGHost::InRange(field, s->fields.size()) ? s->fields[At(field)].end : std::int16_t{0};
}

void ListBox::SetItemHeight(std::int16_t height)
{
    // A height of 0 or less is ignored and the old one kept.
    if (State() != nullptr && height > 0)
        State()->itemHeight = height;
}

std::int16_t ListBox::GetItemHeight() const
{
    return State() == nullptr ? std::int16_t{0} : State()->itemHeight;
}

void ListBox::SetHeaderVisible(bool visible)
{
    if (State() != nullptr)
        State()->header = visible;
}

bool ListBox::IsHeaderVisible() const
{
    return State() != nullptr && State()->header;
}

void ListBox::SetHeaderItemText(std::int16_t field, const GS::UniString& text)
{
    DGHost::ItemState* s = State();
    // The header text, icon and arrow methods reach their items through HeaderItems, and check the
    // range against that same list. The size and style setters write headerItems directly instead.
    if (s != nullptr && DGHost::InRange(field, DGHost::HeaderItems(*s).size()))
        DGHost::HeaderItems(*s)[At(field)].header = text;
}

GS::UniString ListBox::GetHeaderItemText(std::int16_t field) const
{
    DGHost::ItemState* s = State();
    return s != nullptr && DGHost::InRange(field, DGHost::HeaderItems(*s).size())
               ? DGHost::HeaderItems(*s)[At(field)].header
               : GS::UniString();
}

void ListBox::SetHeaderItemIcon(std::int16_t field, const Icon& icon)
{
    DGHost::ItemState* s = State();
    if (s != nullptr && DGHost::InRange(field, DGHost::HeaderItems(*s).size()))
        DGHost::HeaderItems(*s)[At(field)].headerIcon = icon;
}

void ListBox::SetHeaderItemArrow(std::int16_t field, SortArrow arrow)
{
    DGHost::ItemState* s = State();
    if (s != nullptr && DGHost::InRange(field, DGHost::HeaderItems(*s).size()))
        DGHost::HeaderItems(*s)[At(field)].arrow = arrow;
}

Icon ListBox::GetHeaderItemIcon(std::int16_t field) const
{
    DGHost::ItemState* s = State();
    return s != nullptr && DGHost::InRange(field, DGHost::HeaderItems(*s).size())
               ? DGHost::HeaderItems(*s)[At(field)].headerIcon
               : Icon();
}

SortArrow ListBox::GetHeaderItemArrow(std::int16_t field) const
{
    DGHost::ItemState* s = State();
    return s != nullptr && DGHost::InRange(field, DGHost::HeaderItems(*s).size())
               ? DGHost::HeaderItems(*s)[At(field)].arrow
               : SortArrow::None;
}

void ListBox::SetHeaderSynchron(bool synchron)
{
    // While this is on, SetHeaderItemSize and SetHeaderItemStyle do nothing.
    if (State() != nullptr)
        State()->headerSynchron = synchron;
}

void ListBox::SetHeaderItemCount(std::int16_t count)
{
    // Resizes the header's own list, whether or not the header is synchron. Items within the new
    // count keep their settings, and a negative count empties the list.
    if (State() != nullptr)
        State()->headerItems.resize(static_cast<std::size_t>(std::max<std::int16_t>(count, 0)));
}

std::int16_t ListBox::GetHeaderItemCount() const
{
    return State() == nullptr ? std::int16_t{0} : static_cast<std::int16_t>(DGHost::HeaderItems(*State()).size());
}

// The header's own items sit side by side from the left, each as wide as set.
void ListBox::SetHeaderItemSize(std::int16_t item, std::int16_t width)
{
    DGHost::ItemState* s = State();
    // Only the header's own items can be sized here; a synchron header ignores the call.
    if (s == nullptr || s->headerSynchron || !DGHost::InRange(item, s->headerItems.size()))
        return;
    s->headerItems[At(item)].end =
        static_cast<std::int16_t>(s->headerItems[At(item)].begin + std::max<std::int16_t>(width, 0));
    // The items to the right move along and keep their widths. With items at 0-50 and 50-80,
    // setting the first to 60 gives 0-60 and 60-90.
    for (std::size_t i = At(item) + 1; i < s->headerItems.size(); ++i) {
        DGHost::ListField& h = s->headerItems[i];
        // The width must be read before begin is overwritten on the next line.
        const std::int16_t w = static_cast<std::int16_t>(h.end - h.begin);
        h.begin = s->headerItems[i - 1].end;
        h.end = static_cast<std::int16_t>(h.begin + w);
    }
}

std::int16_t ListBox::GetHeaderItemSize(std::int16_t item) const
{
    DGHost::ItemState* s = State();
    if (s == nullptr || !DGHost::InRange(item, DGHost::HeaderItems(*s).size()))
        return 0;
    const DGHost::ListField& h = DGHost::HeaderItems(*s)[At(item)];
    return static_cast<std::int16_t>(h.end - h.begin);
}

void ListBox::SetHeaderItemStyle(std::int16_t item, Justification justification, Truncation truncation)
{
    DGHost::ItemState* s = State();
    // As with the size, the style is set only on the header's own items, not while it is synchron.
    if (s == nullptr || s->headerSynchron || !DGHost::InRange(item, s->headerItems.size()))
        return;
    s->headerItems[At(item)].justification = justification;
    s->headerItems[At(item)].truncation = truncation;
}

void ListBox::SetHeaderPushableButtons(bool pushable)
{
    if (State() != nullptr)
        State()->headerPushable = pushable;
}

bool ListBox::HasHeaderPushableButtons() const
{
    return State() != nullptr && State()->headerPushable;
}

std::int16_t ListBox::GetItemCount() const
{
    return State() == nullptr ? std::int16_t{0} : static_cast<std::int16_t>(State()->rows.size());
}

void ListBox::AppendItem()
{
    // Count + 1 is the place behind the last row, which InsertItem accepts.
    InsertItem(static_cast<std::int16_t>(GetItemCount() + 1));
}

bool ListBox::InsertItem(std::int16_t row)
{
    DGHost::ItemState* s = State();
    if (s == nullptr || !DGHost::InRange(row, s->rows.size(), true))
        return false;
    DGHost::ListRow fresh;
    // A new row gets one empty text and icon for each column at once, so its cells can be indexed
    // without further checks.
    fresh.texts.resize(s->fields.size());
    fresh.icons.resize(s->fields.size());
    s->rows.insert(s->rows.begin() + static_cast<std::ptrdiff_t>(At(row)), std::move(fresh));
    // The selection follows its row: with row 2 selected, an insert at 1 or 2 makes it 3, while an
    // insert at 3 leaves it.
    if (s->selectedRow >= row)
        ++s->selectedRow;
    return true;
}

bool ListBox::DeleteItem(std::int16_t row)
{
    DGHost::ItemState* s = State();
    if (s == nullptr || !DGHost::InRange(row, s->rows.size()))
        return false;
    s->rows.erase(s->rows.begin() + static_cast<std::ptrdiff_t>(At(row)));
    // Deleting the selected row leaves nothing selected, unlike in a pop-up, where a neighbour
    // takes over. With row 3 selected, deleting 1 gives 2 and deleting 3 gives 0.
    if (s->selectedRow == row)
        s->selectedRow = 0;
    else if (s->selectedRow > row)
        --s->selectedRow;
    return true;
}

void ListBox::DeleteAllItems()
{
    if (State() != nullptr) {
        State()->rows.clear();
        State()->selectedRow = 0;
    }
}

namespace {

// Finds the row for a cell and checks both row and column, so callers may index the row's texts
// and icons with At(field) when the result is not null. The pointer goes into the row list and
// must not be kept across inserts or deletes.
DGHost::ListRow* RowField(DGHost::ItemState* s, std::int16_t row, std::int16_t field)
{
    if (s == nullptr || !DGHost::InRange(row, s->rows.size()) || !DGHost::InRange(field, s->fields.size()))
        return nullptr;
    return &s->rows[At(row)];
}

} // namespace

void ListBox::SetTabItemText(std::int16_t row, std::int16_t field, const GS::UniString& text)
{
    // A cell outside the list is ignored, and reading one gives an empty text or a default icon.
    if (DGHost::ListRow* r = RowField(State(), row, field))
        r->texts[At(field)] = text;
}

GS::UniString ListBox::GetTabItemText(std::int16_t row, std::int16_t field) const
{
    const DGHost::ListRow* r = RowField(State(), row, field);
    return r == nullptr ? GS::UniString() : r->texts[At(field)];
}

void ListBox::SetTabItemIcon(std::int16_t row, std::int16_t field, const Icon& icon)
{
    if (DGHost::ListRow* r = RowField(State(), row, field))
        r->icons[At(field)] = icon;
}

Icon ListBox::GetTabItemIcon(std::int16_t row, std::int16_t field) const
{
    const DGHost::ListRow* r = RowField(State(), row, field);
    return r == nullptr ? Icon() : r->icons[At(field)];
}

void ListBox::SetTabItemColor(std::int16_t row, std::int16_t field, const Gfx::Color& color)
{
    DGHost::ListRow* r = RowField(State(), row, field);
    if (r == nullptr)
        return;
    // Cell colors get their slots only when the first one is set, unlike texts and icons, so the
    // list is sized before it is indexed.
    r->fieldColors.resize(State()->fields.size());
    r->fieldColors[At(field)] = color;
}

// A cell's own color wins over the row's text color. If the row is red and only field 2 was set to
// blue, field 2 gives blue and field 1 red; with neither set the result is empty.
std::optional<Gfx::Color> ListBox::GetTabItemColor(std::int16_t row, std::int16_t field) const
{
    const DGHost::ListRow* r = RowField(State(), row, field);
    if (r == nullptr)
        return std::nullopt;
    // The length is checked first, since a row without cell colors has no slots to read.
    if (At(field) < r->fieldColors.size() && r->fieldColors[At(field)])
        return r->fieldColors[At(field)];
    return r->textColor;
}

void ListBox::SetItemBackgroundColor(std::int16_t row, std::optional<Gfx::Color> color)
{
    DGHost::ItemState* s = State();
    if (s != nullptr && DGHost::InRange(row, s->rows.size()))
        s->rows[At(row)].background = color;
}

std::optional<Gfx::Color> ListBox::GetItemBackgroundColor(std::int16_t row) const
{
    DGHost::ItemState* s = State();
    if (s == nullptr || !DGHost::InRange(row, s->rows.size()))
        return std::nullopt;
    return s->rows[At(row)].background;
}

void ListBox::SetItemColor(std::int16_t row, std::optional<Gfx::Color> color)
{
    DGHost::ItemState* s = State();
    if (s != nullptr && DGHost::InRange(row, s->rows.size()))
        s->rows[At(row)].textColor = color;
}

std::optional<Gfx::Color> ListBox::GetItemColor(std::int16_t row) const
{
    DGHost::ItemState* s = State();
    return s != nullptr && DGHost::InRange(row, s->rows.size()) ? s->rows[At(row)].textColor : std::nullopt;
}

std::int16_t ListBox::GetScrollPosition() const
{
    // Rows count from 1, so an unattached list reports the first row as its scroll position.
    return State() == nullptr ? std::int16_t{1} : State()->scrollRow;
}

void ListBox::SetScrollPosition(std::int16_t row)
{
    if (State() != nullptr)
        State()->scrollRow = std::max<std::int16_t>(row, 1);
}

void ListBox::EnableMouseMoveEvent()
{
    if (State() != nullptr)
        State()->mouseMoves = true;
}

void ListBox::SelectItem(std::int16_t row)
{
    DGHost::ItemState* s = State();
    // Row 0 is allowed and clears the selection; any other row out of range leaves it unchanged.
    if (s != nullptr && (row == 0 || DGHost::InRange(row, s->rows.size())))
        s->selectedRow = row;
}

void ListBox::DeselectItem(std::int16_t row)
{
    DGHost::ItemState* s = State();
    // Takes effect only if the given row is the selected one, so deselecting another row changes
    // nothing.
    if (s != nullptr && row != 0 && s->selectedRow == row)
        s->selectedRow = 0;
}

std::int16_t ListBox::GetSelectedItem() const
{
    return State() == nullptr ? std::int16_t{0} : State()->selectedRow;
}

void ListBox::DisableDraw()
{
    if (State() != nullptr)
        ++State()->drawLocks;
}

void ListBox::EnableDraw()
{
    // A release without a matching DisableDraw is ignored, which keeps the count at 0 or above.
    if (State() != nullptr && State()->drawLocks > 0)
        --State()->drawLocks;
}

namespace {

// Stores a value for number edits and sliders alike, held within the item's limits: with limits 0
// to 10, setting 15 stores 10.
void SetNumber(DGHost::ItemState* s, double value)
{
    // std::clamp needs an upper bound not below the lower one. If max is less than min, as can
    // happen while the two are set one after the other, min serves as both: limits 10 and 5 store
    // 10.
    if (s != nullptr)
        s->value = std::clamp(value, s->min, std::max(s->min, s->max));
}

// Changes whichever limit is given, leaves the other alone and then fits the current value to the
// new range.
void SetLimits(DGHost::ItemState* s, std::optional<double> min, std::optional<double> max)
{
    if (s == nullptr)
        return;
    if (min)
        s->min = *min;
    if (max)
        s->max = *max;
    // Passing the value through again pulls it inside: 8 becomes 5 when max drops to 5. It stays 5
    // if max is raised later.
    SetNumber(s, s->value);
}

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3, where
// a plain cast would cut to 2 and -2.
std::int32_t Whole(double value)
{
    return static_cast<std::int32_t>(std::lround(value));
}

} // namespace

void IntEdit::SetValue(std::int32_t value)
{
    SetNumber(State(), value);
}
std::int32_t IntEdit::GetValue() const
{
    // The state holds a double for each numeric kind, so whole-number items round when reading.
    return State() == nullptr ? 0 : Whole(State()->value);
}
void IntEdit::SetMin(std::int32_t min)
{
    // Raising the minimum above the current value raises the value too, without telling an
    // observer.
    SetLimits(State(), min, std::nullopt);
}
void IntEdit::SetMax(std::int32_t max)
{
    SetLimits(State(), std::nullopt, max);
}
std::int32_t IntEdit::GetMin() const
{
    return State() == nullptr ? 0 : Whole(State()->min);
}
std::int32_t IntEdit::GetMax() const
{
    return State() == nullptr ? 0 : Whole(State()->max);
}

void RealEdit::SetValue(double value)
{
    SetNumber(State(), value);
}
double RealEdit::GetValue() const
{
    // Returned without rounding, unlike in the whole-number edit and the slider.
    return State() == nullptr ? 0.0 : State()->value;
}
void RealEdit::SetMin(double min)
{
    SetLimits(State(), min, std::nullopt);
}
void RealEdit::SetMax(double max)
{
    SetLimits(State(), std::nullopt, max);
}
double RealEdit::GetMin() const
{
    return State() == nullptr ? 0.0 : State()->min;
}
double RealEdit::GetMax() const
{
    return State() == nullptr ? 0.0 : State()->max;
}

void Slider::SetValue(std::int32_t value)
{
    // The slider shares the limits and rounding of the number edits, so a value beyond either end
    // stops at that end.
    SetNumber(State(), value);
}
std::int32_t Slider::GetValue() const
{
    return State() == nullptr ? 0 : Whole(State()->value);
}
void Slider::SetMin(std::int32_t min)
{
    SetLimits(State(), min, std::nullopt);
}
void Slider::SetMax(std::int32_t max)
{
    // Lowering the maximum below the current value moves the slider down to it.
    SetLimits(State(), std::nullopt, max);
}
std::int32_t Slider::GetMin() const
{
    return State() == nullptr ? 0 : Whole(State()->min);
}
std::int32_t Slider::GetMax() const
{
    return State() == nullptr ? 0 : Whole(State()->max);
}

} // namespace DG
