// How the host's events reach the add-on's objects and their observers.
#include "hostsim/dg/Registry.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace DGHost {

namespace {

// Calls `fn` with every object of `item` that is an `Object`; the list is
// copied first, since an observer may drop objects.
template <typename Object, typename Fn>
void ForEach(ItemState& item, Fn fn)
{
    const std::vector<DG::Item*> objects = item.objects;
    // The membership test comes before the cast, so an object dropped by an earlier observer is
    // passed over without being touched. Objects added during the walk aren't in the copy and wait
    // for the next event.
    for (DG::Item* object : objects)
        if (std::find(item.objects.begin(), item.objects.end(), object) != item.objects.end())
            if (auto* typed = dynamic_cast<Object*>(object))
                fn(*typed);
}

template <typename Fn>
void ForEachObserver(PanelState& panel, Fn fn)
{
    // Same scheme as ForEach: an observer detached by an earlier one is skipped, and one attached
    // during the walk first hears the next event.
    const std::vector<DG::PanelObserver*> observers = panel.observers;
    for (DG::PanelObserver* observer : observers)
        if (std::find(panel.observers.begin(), panel.observers.end(), observer) != panel.observers.end())
            fn(*observer);
}

bool Alive(const PanelState* panel)
{
    // Compares addresses and never reads through the pointer, so it can be asked about a panel
    // that an observer may have destroyed.
    const auto& panels = Reg().panels;
    return std::find(panels.begin(), panels.end(), panel) != panels.end();
}

} // namespace

void Dispatcher::PanelOpened(PanelState& panel)
{
    const DG::PanelOpenEvent ev(panel.self);
    ForEachObserver(panel, [&](DG::PanelObserver& o) { o.PanelOpened(ev); });
}

void Dispatcher::PanelClosed(PanelState& panel)
{
    const DG::PanelCloseEvent ev(panel.self);
    ForEachObserver(panel, [&](DG::PanelObserver& o) { o.PanelClosed(ev); });
}

namespace {

// Palettes are told of resizes while they process events, modal dialogs while they run, and tab
// pages not at all. The callers store the new size before they dispatch, so the size changes even
// when nobody is told.
bool TakesResizes(const PanelState& panel)
{
    return (panel.kind == PanelKind::Palette && panel.processing) || (panel.kind == PanelKind::Modal && panel.running);
}

} // namespace

void Dispatcher::PanelResized(PanelState& panel, std::int16_t dx, std::int16_t dy)
{
    if (!TakesResizes(panel))
        return;
    // The event carries differences, not sizes: a panel that went from 300x200 to 340x190 reports
    // 40 and -10.
    const DG::PanelResizeEvent ev(panel.self, dx, dy);
    ForEachObserver(panel, [&](DG::PanelObserver& o) { o.PanelResized(ev); });
}

void Dispatcher::PanelResizeExited(PanelState& panel, std::int16_t dx, std::int16_t dy)
{
    if (!TakesResizes(panel))
        return;
    const DG::PanelResizeEvent ev(panel.self, dx, dy);
    ForEachObserver(panel, [&](DG::PanelObserver& o) { o.PanelResizeExited(ev); });
}

void Dispatcher::Idle(PanelState& panel)
{
    const DG::PanelIdleEvent ev(panel.self);
    ForEachObserver(panel, [&](DG::PanelObserver& o) { o.PanelIdle(ev); });
}

bool Dispatcher::CloseRequested(PanelState& panel)
{
    // Starts as accepted, so a panel without observers can be closed. The observers share the one
    // flag and the walk doesn't stop at a refusal: the last one to write it decides.
    bool accepted = true;
    const DG::PanelCloseRequestEvent ev(panel.self);
    ForEachObserver(panel, [&](DG::PanelObserver& o) { o.PanelCloseRequested(ev, &accepted); });
    return accepted;
}

bool Dispatcher::HotKey(PanelState& panel, std::int32_t id)
{
    // Starts as not processed, so a hot key that no observer claims answers false. An observer
    // that sets the flag doesn't keep the later ones from being called.
    bool processed = false;
    const DG::PanelHotKeyEvent ev(panel.self, id);
    ForEachObserver(panel, [&](DG::PanelObserver& o) { o.PanelHotkeyPressed(ev, &processed); });
    return processed;
}

// Cuts the links between the panel's item states and the objects outside it, in both directions.
// The item states themselves stay in the panel.
void Dispatcher::Unbind(PanelState& panel)
{
    for (const auto& item : panel.items) {
        // The objects belong to the add-on and can outlive the binding. Their state pointer is
        // cleared before the list is, because afterwards there is no way to reach them from here.
        for (DG::Item* object : item->objects)
            object->state_ = nullptr;
        item->objects.clear();
        // A tab page is a panel with a state of its own, so only its links back to this tab
        // control are reset. Entries without a page are skipped.
        for (TabEntry& tab : item->tabs)
            if (tab.page != nullptr) {
                tab.page->State().tabControl = nullptr;
                tab.page->State().tabControlObject = nullptr;
            }
    }
}

void Dispatcher::ButtonClicked(ItemState& item)
{
    // Several objects may be attached to one item. Each gets its own event, since the event names
    // the object its observers are registered with.
    ForEach<DG::ButtonItem>(item, [](DG::ButtonItem& b) {
        const DG::ButtonClickEvent ev(&b);
        for (DG::ButtonItemObserver* o : b.observers_.Copy())
            o->ButtonClicked(ev);
    });
}

void Dispatcher::CheckChanged(ItemState& item)
{
    // The event says only which object changed. Click has already flipped the item's state, so an
    // observer that asks the item sees the new value.
    ForEach<DG::CheckItem>(item, [](DG::CheckItem& c) {
        const DG::CheckItemChangeEvent ev(&c);
        for (DG::CheckItemObserver* o : c.observers_.Copy())
            o->CheckItemChanged(ev);
    });
}

void Dispatcher::RadioChanged(ItemState& item)
{
    ForEach<DG::RadioItem>(item, [](DG::RadioItem& r) {
        const DG::RadioItemChangeEvent ev(&r);
        for (DG::RadioItemObserver* o : r.observers_.Copy())
            o->RadioItemChanged(ev);
    });
}

void Dispatcher::PopUpChanged(ItemState& item)
{
    ForEach<DG::PopUp>(item, [](DG::PopUp& p) {
        const DG::PopUpChangeEvent ev(&p);
        for (DG::PopUpObserver* o : p.observers_.Copy())
            o->PopUpChanged(ev);
    });
}

void Dispatcher::ListSelectionChanged(ItemState& item)
{
    ForEach<DG::ListBox>(item, [](DG::ListBox& l) {
        const DG::ListBoxSelectionEvent ev(&l);
        for (DG::ListBoxObserver* o : l.observers_.Copy())
            o->ListBoxSelectionChanged(ev);
    });
}

void Dispatcher::ListDoubleClicked(ItemState& item)
{
    ForEach<DG::ListBox>(item, [](DG::ListBox& l) {
        const DG::ListBoxDoubleClickEvent ev(&l);
        for (DG::ListBoxObserver* o : l.observers_.Copy())
            o->ListBoxDoubleClicked(ev);
    });
}

void Dispatcher::ListHeaderClicked(ItemState& item, std::int16_t field)
{
    ForEach<DG::ListBox>(item, [field](DG::ListBox& l) {
        const DG::ListBoxHeaderClickEvent ev(&l, field);
        for (DG::ListBoxObserver* o : l.observers_.Copy())
            o->ListBoxHeaderItemClicked(ev);
    });
}

void Dispatcher::ListClicked(ItemState& item, std::int16_t row, std::int16_t field, std::int16_t x)
{
    ForEach<DG::ListBox>(item, [&](DG::ListBox& l) {
        const DG::ListBoxClickEvent ev(&l, row, field, x);
        for (DG::ListBoxObserver* o : l.observers_.Copy())
            o->ListBoxClicked(ev);
    });
}

void Dispatcher::ListMouseMoved(ItemState& item, std::int16_t row)
{
    // Rows under the mouse are reported only while the item's mouse-move events are on. HoverRow
    // still answers that it was done when they are off.
    if (!item.mouseMoves)
        return;
    ForEach<DG::ListBox>(item, [&](DG::ListBox& l) {
        const DG::ListBoxMouseMoveEvent ev(&l, row);
        for (DG::ListBoxObserver* o : l.observers_.Copy())
            o->ListBoxMouseMoved(ev);
    });
}

void Dispatcher::EditChanged(ItemState& item)
{
    // All three kinds of edit are tried on the item and the cast in ForEach lets through the
    // objects that match, so TypeText needs no call of its own for each kind.
    ForEach<DG::TextEdit>(item, [](DG::TextEdit& e) {
        const DG::TextEditChangeEvent ev(&e);
        for (DG::TextEditObserver* o : e.observers_.Copy())
            o->TextEditChanged(ev);
    });
    ForEach<DG::IntEdit>(item, [](DG::IntEdit& e) {
        const DG::IntEditChangeEvent ev(&e);
        for (DG::IntEditObserver* o : e.observers_.Copy())
            o->IntEditChanged(ev);
    });
    ForEach<DG::RealEdit>(item, [](DG::RealEdit& e) {
        const DG::RealEditChangeEvent ev(&e);
        for (DG::RealEditObserver* o : e.observers_.Copy())
            o->RealEditChanged(ev);
    });
}

void Dispatcher::SliderMoved(ItemState& item, bool released)
{
    ForEach<DG::Slider>(item, [released](DG::Slider& s) {
        const DG::SliderMoveEvent ev(&s);
        for (DG::SliderObserver* o : s.observers_.Copy()) {
            // One event type serves both phases of a drag: the tracking call while the slider
            // moves and the change call when it is let go.
            if (released)
                o->SliderChanged(ev);
            else
                o->SliderTracked(ev);
        }
    });
}

bool Dispatcher::MouseDown(ItemState& item, DG::Point offset, std::int32_t modifiers)
{
    // Shared by every observer of every object on the item, so one that sets it marks the whole
    // click as processed. The others are still called.
    bool processed = false;
    ForEach<DG::UserItem>(item, [&](DG::UserItem& u) {
        const DG::UserItemMouseDownEvent ev(&u, offset, modifiers);
        for (DG::UserItemObserver* o : u.observers_.Copy())
            o->UserItemMouseDown(ev, &processed);
    });
    return processed;
}

bool Dispatcher::MouseMoved(ItemState& item, DG::Point offset)
{
    bool processed = false;
    // With mouse-move events off the answer is the same as when no observer processed the move.
    if (!item.mouseMoves)
        return false;
    ForEach<DG::UserItem>(item, [&](DG::UserItem& u) {
        const DG::UserItemMouseMoveEvent ev(&u, offset);
        for (DG::UserItemObserver* o : u.observers_.Copy())
            o->UserItemMouseMoved(ev, &processed);
    });
    return processed;
}

// Reaches the observers of an item through their common base, whatever the item's kind. The
// observer lists are typed by class, so each class needs its line below; a new item class without
// one would get neither tooltip requests nor the general mouse exit.
template <typename Fn>
void Dispatcher::EachItemObserver(ItemState& item, Fn fn)
{
    // Works on a copy of the list, as the typed events do, and casts both sides to the base types
    // so that one callback fits all the classes.
    const auto tell = [&](auto& object, auto& observers) {
        for (auto* o : observers.Copy())
            fn(static_cast<DG::Item&>(object), static_cast<DG::ItemObserver&>(*o));
    };
    ForEach<DG::ButtonItem>(item, [&](DG::ButtonItem& x) { tell(x, x.observers_); });
    ForEach<DG::CheckItem>(item, [&](DG::CheckItem& x) { tell(x, x.observers_); });
    ForEach<DG::RadioItem>(item, [&](DG::RadioItem& x) { tell(x, x.observers_); });
    ForEach<DG::PopUp>(item, [&](DG::PopUp& x) { tell(x, x.observers_); });
    ForEach<DG::ListBox>(item, [&](DG::ListBox& x) { tell(x, x.observers_); });
    ForEach<DG::UserItem>(item, [&](DG::UserItem& x) { tell(x, x.observers_); });
    ForEach<DG::TextEdit>(item, [&](DG::TextEdit& x) { tell(x, x.observers_); });
    ForEach<DG::IntEdit>(item, [&](DG::IntEdit& x) { tell(x, x.observers_); });
    ForEach<DG::RealEdit>(item, [&](DG::RealEdit& x) { tell(x, x.observers_); });
    ForEach<DG::Slider>(item, [&](DG::Slider& x) { tell(x, x.observers_); });
}

void Dispatcher::MouseExited(ItemState& item)
{
    // Observers of user items hear of the exit twice: first through their own event, then through
    // the general one that items of other kinds get too.
    ForEach<DG::UserItem>(item, [&](DG::UserItem& u) {
        const DG::UserItemMouseExitEvent ev(&u);
        for (DG::UserItemObserver* o : u.observers_.Copy())
            o->UserItemMouseExited(ev);
    });
    EachItemObserver(item, [](DG::Item& object, DG::ItemObserver& o) {
        const DG::ItemMouseExitEvent ev(&object);
        o.ItemMouseExited(ev);
    });
}

GS::UniString Dispatcher::ToolTip(ItemState& item)
{
    GS::UniString text;
    EachItemObserver(item, [&](DG::Item& object, DG::ItemObserver& o) {
        // The first observer to give a text wins and the rest aren't asked. One that leaves the
        // text empty passes the question on to the next.
        if (!text.IsEmpty())
            return;
        const DG::ItemHelpEvent ev(&object);
        o.ItemToolTipRequested(ev, &text);
    });
    return text;
}

void Dispatcher::Update(ItemState& item, NewDisplay::DrawTarget& target)
{
    // The observers draw into the same target one after another, so later drawing lands on top of
    // earlier drawing.
    ForEach<DG::UserItem>(item, [&](DG::UserItem& u) {
        const DG::UserItemUpdateEvent ev(&u, &target);
        for (DG::UserItemObserver* o : u.observers_.Copy())
            o->UserItemUpdate(ev);
    });
}

// ---- what the host does -------------------------------------------------

void SendIdle()
{
    // Walks a copy, since an idle handler may open or close panels. A panel opened meanwhile gets
    // its first idle event in the next round.
    const std::vector<PanelState*> panels = Reg().panels;
    for (PanelState* panel : panels) {
        // The order matters: the panel may be gone since the copy was made, so it must be found in
        // the registry before its fields are read.
        if (!Alive(panel) || !panel->idleEnabled)
            continue;
        // Idle events need the flag and a live panel: a palette that processes events or a running
        // modal dialog. A tab page gets none from here, even with its flag set.
        const bool live = (panel->kind == PanelKind::Palette && panel->processing) ||
                          (panel->kind == PanelKind::Modal && panel->running);
        if (live)
            Dispatcher::Idle(*panel);
    }
}

void SetDocked(DG::Palette& palette, bool docked, std::int16_t width, std::int16_t height)
{
    PanelState& s = palette.State();
    if (!s.valid)
        return;
    s.docked = docked;
    auto w = std::max<std::int16_t>(width, 1);
    auto h = std::max<std::int16_t>(height, 1);
    // The minimum size binds a floating palette only. With a minimum width of 200 and 150 asked
    // for, the palette becomes 150 wide when docked and 200 when floating.
    if (!docked) {
        w = std::max(w, s.minWidth);
        h = std::max(h, s.minHeight);
    }
    // Taken before the new size overwrites the old one. Observers are told even when both
    // differences are 0, since the docking itself may have changed.
    const auto dx = static_cast<std::int16_t>(w - s.width);
    const auto dy = static_cast<std::int16_t>(h - s.height);
    s.width = w;
    s.height = h;
    Dispatcher::PanelResized(s, dx, dy);
}

bool ResizeByUser(DG::Panel& panel, std::int16_t width, std::int16_t height, bool live)
{
    PanelState& s = panel.State();
    if (!s.valid)
        return false;
    auto w = std::max<std::int16_t>(width, 1);
    auto h = std::max<std::int16_t>(height, 1);
    // A docked palette takes the size as given, at least 1x1. Everything else is held to its grow
    // type and minimum size.
    if (!(s.kind == PanelKind::Palette && s.docked)) {
        // A direction the grow type doesn't allow keeps its present size. With VGrow, a 300x200
        // panel dragged to 400x250 becomes 300x250.
        if (s.grow != DG::HGrow && s.grow != DG::HVGrow)
            w = s.width;
        if (s.grow != DG::VGrow && s.grow != DG::HVGrow)
            h = s.height;
        // Applied after the grow type, so a panel that is below its minimum is raised to it even
        // in a direction the user can't drag.
        w = std::max(w, s.minWidth);
        h = std::max(h, s.minHeight);
    }
    // Nothing is sent when the limits undo the whole drag, for example on a panel with NoGrow that
    // already has its minimum size.
    if (w == s.width && h == s.height)
        return false;
    const auto dx = static_cast<std::int16_t>(w - s.width);
    const auto dy = static_cast<std::int16_t>(h - s.height);
    s.width = w;
    s.height = h;
    // The drag is played as a single step: a live resize reports the full difference here and the
    // same difference again when the edge is let go. They aren't parts to be added up.
    if (live)
        Dispatcher::PanelResized(s, dx, dy);
    Dispatcher::PanelResizeExited(s, dx, dy);
    return true;
}

bool PressCloseBox(DG::Panel& panel)
{
    PanelState& s = panel.State();
    const bool accepted = Dispatcher::CloseRequested(s);
    // An observer may have destroyed the panel while answering, so Alive must come before any read
    // of the state. For a palette the acceptance is only reported; nothing is closed here.
    if (accepted && Alive(&s) && s.kind == PanelKind::Modal && s.running)
        if (auto* dialog = dynamic_cast<DG::ModalDialog*>(s.self))
            dialog->PostCloseRequest(DG::ModalResponse::Cancel);
    return accepted;
}

bool PressKey(DG::Panel& panel, std::int32_t key, std::int32_t modifiers)
{
    PanelState& s = panel.State();
    // Key and modifiers must both match exactly, so a hot key without modifiers isn't triggered
    // while one is held. The loop ends with the first match, and the answer is whether an observer
    // processed it.
    for (const auto& [id, hotKey] : s.hotKeys)
        if (hotKey.key == key && hotKey.modifiers == modifiers)
            return Dispatcher::HotKey(s, id);
    return false;
}

namespace {

// Why the user can't act on item `index` of `panel`; empty when they can.
std::string Reachable(const DG::Panel& panel, std::int16_t index, ItemState*& item)
{
    // The item is handed back even when it is hidden or disabled. An empty answer guarantees that
    // it isn't null, which the callers rely on when they use it without a test.
    item = FindItem(panel, index);
    const std::string name = Describe(panel.State()) + " item " + std::to_string(index);
    if (item == nullptr)
        return Describe(panel.State()) + " has no item " + std::to_string(index);
    // Hidden is tested before disabled, so an item that is both is reported as hidden.
    if (!item->visible)
        return name + " is hidden";
    if (!item->enabled)
        return name + " is disabled";
    return {};
}

std::string WrongKind(const DG::Panel& panel, const ItemState& item, const char* action)
{
    // Reads like "dialog 32300 item 4 is a user item; it can't be dragged".
    return Describe(panel.State()) + " item " + std::to_string(item.index) + " is a " + KindName(item.kind) +
           "; it can't be " + action;
}

} // namespace

std::string Click(DG::Panel& panel, std::int16_t index)
{
    ItemState* item = nullptr;
    std::string why = Reachable(panel, index, item);
    if (!why.empty())
        return why;
    switch (item->kind) {
    case DG::ItemKind::Button:
    case DG::ItemKind::IconButton: Dispatcher::ButtonClicked(*item); return {};
    case DG::ItemKind::CheckBox:
    case DG::ItemKind::PushCheck:
        // Flipped before the observers are told, so they read the new state.
        item->checked = !item->checked;
        Dispatcher::CheckChanged(*item);
        return {};
    case DG::ItemKind::RadioButton:
    case DG::ItemKind::PushRadio:
        // Clicking the radio item that is already selected succeeds but changes nothing and sends
        // no event.
        if (!item->selected) {
            // Radio buttons and push-radios with the same group number form one group across the
            // panel. The loop also passes the clicked item, so it can only be selected afterwards.
            for (const auto& other : item->panel->items)
                if ((other->kind == DG::ItemKind::RadioButton || other->kind == DG::ItemKind::PushRadio) &&
                    other->group == item->group)
                    other->selected = false;
            item->selected = true;
            // Only the newly selected item reports a change; the one that lost the selection is
            // silent.
            Dispatcher::RadioChanged(*item);
        }
        return {};
    default: return WrongKind(panel, *item, "clicked");
    }
}

std::string MouseDown(DG::Panel& panel, std::int16_t index, DG::Point offset, bool* processed, std::int32_t modifiers)
{
    ItemState* item = nullptr;
    std::string why = Reachable(panel, index, item);
    if (!why.empty())
        return why;
    if (item->kind != DG::ItemKind::UserItem)
        return WrongKind(panel, *item, "clicked at a point");
    // The offset counts from the item's top left corner and the far edges are outside: an item 100
    // wide takes x from 0 to 99.
    if (offset.x < 0 || offset.y < 0 || offset.x >= item->rect.GetWidth() || offset.y >= item->rect.GetHeight())
        return Describe(panel.State()) + " item " + std::to_string(index) + ": the point " + std::to_string(offset.x) +
               "," + std::to_string(offset.y) + " is outside its " + std::to_string(item->rect.GetWidth()) + "x" +
               std::to_string(item->rect.GetHeight());
    const bool done = Dispatcher::MouseDown(*item, offset, modifiers);
    // Written only when the click was delivered. After a refusal the caller's variable keeps its
    // old value.
    if (processed != nullptr)
        *processed = done;
    return {};
}

std::string MouseMove(DG::Panel& panel, std::int16_t index, DG::Point offset)
{
    ItemState* item = nullptr;
    std::string why = Reachable(panel, index, item);
    if (!why.empty())
        return why;
    if (item->kind != DG::ItemKind::UserItem)
        return WrongKind(panel, *item, "moved over");
    if (offset.x < 0 || offset.y < 0 || offset.x >= item->rect.GetWidth() || offset.y >= item->rect.GetHeight())
        return Describe(panel.State()) + " item " + std::to_string(index) + ": the point " + std::to_string(offset.x) +
               "," + std::to_string(offset.y) + " is outside its " + std::to_string(item->rect.GetWidth()) + "x" +
               std::to_string(item->rect.GetHeight());
    // Whether an observer processed the move is dropped. The answer is empty even when the item's
    // mouse-move events are off and nobody was told.
    Dispatcher::MouseMoved(*item, offset);
    return {};
}

std::string MouseExit(DG::Panel& panel, std::int16_t index)
{
    // Doesn't go through Reachable, so an item that is hidden or disabled still learns that the
    // mouse has left it.
    ItemState* item = FindItem(panel, index);
    if (item == nullptr)
        return Describe(panel.State()) + " has no item " + std::to_string(index);
    Dispatcher::MouseExited(*item);
    return {};
}

std::string ToolTip(DG::Panel& panel, std::int16_t index, std::string& text)
{
    // Emptied first, so a refusal never leaves the tooltip of an earlier call behind.
    text.clear();
    ItemState* item = FindItem(panel, index);
    if (item == nullptr)
        return Describe(panel.State()) + " has no item " + std::to_string(index);
    // Only hidden items are refused. A disabled one can still show its tooltip.
    if (!item->visible)
        return Describe(panel.State()) + " item " + std::to_string(index) + " is hidden";
    text = Dispatcher::ToolTip(*item).ToUtf8();
    return {};
}

std::string ChooseEntry(DG::Panel& panel, std::int16_t index, std::int16_t entry)
{
    ItemState* item = nullptr;
    std::string why = Reachable(panel, index, item);
    if (!why.empty())
        return why;
    const std::string name = Describe(panel.State()) + " item " + std::to_string(index);
    if (item->kind == DG::ItemKind::PopUp) {
        // Entries count from 1: with three entries, 1 to 3 are accepted and 0 is refused. The
        // separator lookup below relies on this when it subtracts 1.
        if (entry < 1 || static_cast<std::size_t>(entry) > item->entries.size())
            return name + " has no entry " + std::to_string(entry);
        // The separator list may be shorter than the entry list; entries beyond its end count as
        // ordinary ones.
        if (static_cast<std::size_t>(entry) <= item->entrySeparators.size() &&
            item->entrySeparators[static_cast<std::size_t>(entry) - 1])
            return name + " entry " + std::to_string(entry) + " is a separator";
        // Choosing the entry that is already selected succeeds without an event.
        if (item->selectedEntry != entry) {
            item->selectedEntry = entry;
            Dispatcher::PopUpChanged(*item);
        }
        return {};
    }
    if (item->kind == DG::ItemKind::ListBox) {
        // Row 0 is accepted, unlike entry 0 of a pop-up: it stands for no row and so clears the
        // selection.
        if (entry < 0 || static_cast<std::size_t>(entry) > item->rows.size())
            return name + " has no row " + std::to_string(entry);
        if (item->selectedRow != entry) {
            item->selectedRow = entry;
            Dispatcher::ListSelectionChanged(*item);
        }
        return {};
    }
    return WrongKind(panel, *item, "chosen from");
}

std::string DoubleClickRow(DG::Panel& panel, std::int16_t index, std::int16_t row)
{
    // The kind is checked here because ChooseEntry would also accept a pop-up.
    ItemState* item = FindItem(panel, index);
    if (item == nullptr || item->kind != DG::ItemKind::ListBox)
        return item == nullptr ? Describe(panel.State()) + " has no item " + std::to_string(index)
                               : WrongKind(panel, *item, "double-clicked");
    // ChooseEntry takes row 0 as clearing the selection, but a double click needs a real row.
    if (row < 1)
        return Describe(panel.State()) + " item " + std::to_string(index) + " has no row " + std::to_string(row);
    // Checks that the item can be reached and the row exists, and selects it. Observers thus hear
    // of the selection before the double click, or only of the double click if the row was already
    // selected.
    std::string why = ChooseEntry(panel, index, row);
    if (!why.empty())
        return why;
    Dispatcher::ListDoubleClicked(*item);
    return {};
}

std::string ClickRowField(DG::Panel& panel, std::int16_t index, std::int16_t row, std::int16_t field)
{
    ItemState* item = nullptr;
    std::string why = Reachable(panel, index, item);
    if (!why.empty())
        return why;
    if (item->kind != DG::ItemKind::ListBox)
        return WrongKind(panel, *item, "clicked in a row");
    const std::string name = Describe(panel.State()) + " item " + std::to_string(index);
    if (row < 1 || static_cast<std::size_t>(row) > item->rows.size())
        return name + " has no row " + std::to_string(row);
    if (field < 1 || static_cast<std::size_t>(field) > item->fields.size())
        return name + " has no tab field " + std::to_string(field);
    // Fields count from 1, so field 2 takes its left edge from the second entry, at position 1.
    const std::int16_t x = item->fields[static_cast<std::size_t>(field) - 1].begin;
    // As with a double click, the selection changes first and the click is reported after it, so
    // the observer of the click finds the row selected.
    if (item->selectedRow != row) {
        item->selectedRow = row;
        Dispatcher::ListSelectionChanged(*item);
    }
    Dispatcher::ListClicked(*item, row, field, x);
    return {};
}

std::string HoverRow(DG::Panel& panel, std::int16_t index, std::int16_t row)
{
    ItemState* item = nullptr;
    std::string why = Reachable(panel, index, item);
    if (!why.empty())
        return why;
    if (item->kind != DG::ItemKind::ListBox)
        return WrongKind(panel, *item, "moved over");
    // Row 0 is valid here and means that the mouse is over the list but not over a row.
    if (row < 0 || static_cast<std::size_t>(row) > item->rows.size())
        return Describe(panel.State()) + " item " + std::to_string(index) + " has no row " + std::to_string(row);
    Dispatcher::ListMouseMoved(*item, row);
    return {};
}

std::string ClickHeader(DG::Panel& panel, std::int16_t index, std::int16_t field)
{
    ItemState* item = nullptr;
    std::string why = Reachable(panel, index, item);
    if (!why.empty())
        return why;
    if (item->kind != DG::ItemKind::ListBox)
        return WrongKind(panel, *item, "clicked in its header");
    // The limit is the number of header items, not of tab fields. A list without a header refuses
    // every field.
    if (!item->header || field < 1 || static_cast<std::size_t>(field) > HeaderItems(*item).size())
        return Describe(panel.State()) + " item " + std::to_string(index) + " has no header field " +
               std::to_string(field);
    Dispatcher::ListHeaderClicked(*item, field);
    return {};
}

std::string TypeText(DG::Panel& panel, std::int16_t index, const std::string& text)
{
    ItemState* item = nullptr;
    std::string why = Reachable(panel, index, item);
    if (!why.empty())
        return why;
    switch (item->kind) {
    case DG::ItemKind::TextEdit: item->text = CutToLength(GS::UniString::FromUtf8(text), item->maxLength); break;
    case DG::ItemKind::IntEdit:
    case DG::ItemKind::RealEdit: {
        double value = 0.0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be a number: "12abc" stops at the "a" and is refused, as is an empty
        // text. The item keeps its old value then.
        if (ec != std::errc{} || ptr != text.data() + text.size())
            return "\"" + text + "\" is not a number";
        if (item->kind == DG::ItemKind::IntEdit)
            value = static_cast<double>(static_cast<long long>(value));
        // Raising the upper bound to at least the minimum keeps the bounds in the order std::clamp
        // requires. With 0 to 100, 150 becomes 100; with a minimum of 10 and a maximum of 5, the
        // result is 10.
        item->value = std::clamp(value, item->min, std::max(item->min, item->max));
        break;
    }
    default: return WrongKind(panel, *item, "typed into");
    }
    // Sent after every accepted input, even when the text or value is the same as before.
    Dispatcher::EditChanged(*item);
    return {};
}

std::string DragSlider(DG::Panel& panel, std::int16_t index, std::int32_t value)
{
    ItemState* item = nullptr;
    std::string why = Reachable(panel, index, item);
    if (!why.empty())
        return why;
    if (item->kind != DG::ItemKind::Slider)
        return WrongKind(panel, *item, "dragged");
    // Values outside the range stop at its ends, with the same protection against a maximum below
    // the minimum as in TypeText.
    item->value = std::clamp(static_cast<double>(value), item->min, std::max(item->min, item->max));
    // One tracking call and then the release. The slider already has its final value in both, so
    // no positions in between are seen.
    Dispatcher::SliderMoved(*item, false);
    Dispatcher::SliderMoved(*item, true);
    return {};
}

void DrawUserItem(ItemState& item, NewDisplay::DrawTarget& target)
{
    Dispatcher::Update(item, target);
}

} // namespace DGHost
