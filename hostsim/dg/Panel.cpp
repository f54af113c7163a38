/*
 * Keeps panels, palettes and modal dialogs as plain data. A Panel owns one PanelState on the heap,
 * filled from the resource that the host's findDialog service returns, and its methods read or
 * change that state; showing or redrawing merely sets a flag or raises a counter. The registry and
 * the items hold bare pointers to the state, so it is entered there on construction and taken out
 * on destruction. Size changes pass through ApplySize, which reports real ones to the Dispatcher.
 * A modal dialog runs inside Invoke, and a PostCloseRequest made during that call settles its
 * answer.
 */
#include "host/dg/Panel.hpp"
#include "host/dg/ModalDialog.hpp"
#include "host/dg/Palette.hpp"

#include "hostsim/dg/Registry.hpp"

#include <algorithm>

namespace DG {

PanelObserver::~PanelObserver() = default;
void PanelObserver::PanelOpened(const PanelOpenEvent&) {}
void PanelObserver::PanelClosed(const PanelCloseEvent&) {}
// Leaves the flag untouched, so the value the caller put there stands unless an observer overrides
// this; PanelHotkeyPressed does the same.
void PanelObserver::PanelCloseRequested(const PanelCloseRequestEvent&, bool*) {}
void PanelObserver::PanelIdle(const PanelIdleEvent&) {}
void PanelObserver::PanelResized(const PanelResizeEvent&) {}
void PanelObserver::PanelResizeExited(const PanelResizeEvent&) {}
void PanelObserver::PanelHotkeyPressed(const PanelHotKeyEvent&, bool*) {}

namespace {

// The item keeps a pointer to `panel`, so the panel state must not move while the item exists.
std::unique_ptr<DGHost::ItemState> ItemFromResource(DGHost::PanelState& panel, const DGHost::ItemResource& res)
{
    auto item = std::make_unique<DGHost::ItemState>();
    item->panel = &panel;
    item->index = res.index;
    item->kind = res.kind;
    item->rect = res.rect;
    item->builtRect = res.rect;
    item->visible = res.visible;
    item->enabled = res.enabled;
    item->fontSize = res.fontSize;
    item->fontStyle = res.fontStyle;
    item->justification = res.justification;
    item->group = res.group;
    item->min = res.min;
    item->max = res.max;
    item->maxLength = res.maxLength;
    // std::clamp needs low <= high, so a maximum below the minimum counts as the minimum: min 5,
    // max 3, value 9 gives 5. The item's own max stays 3.
    item->value = std::clamp(res.value, res.min, std::max(res.min, res.max));
    item->header = res.header;
    // Icons come from the panel's icon module, which the constructor therefore sets before it
    // builds the items.
    if (res.iconId != 0)
        item->icon = Icon(panel.iconModule, res.iconId);
    switch (res.kind) {
    case ItemKind::PopUp:
        for (const std::string& text : res.texts)
            item->entries.push_back(GS::UniString::FromUtf8(text));
        // Positions count from 1; 0 means that nothing is selected, which is the case only for an
        // empty list here.
        item->selectedEntry = item->entries.empty() ? 0 : 1;
        break;
    case ItemKind::TabControl:
        for (const std::string& text : res.texts)
            item->tabs.push_back(DGHost::TabEntry{GS::UniString::FromUtf8(text), nullptr});
        item->selectedTab = item->tabs.empty() ? 0 : 1;
        break;
    case ItemKind::ListBox:
        // Splits the width evenly among the fields. Multiplying before dividing spreads the
        // rounding and makes the last field end exactly at the width: 100 units for three texts
        // give 0-33, 33-66 and 66-100.
        for (std::size_t i = 0; i < res.texts.size(); ++i) {
            DGHost::ListField field;
            field.header = GS::UniString::FromUtf8(res.texts[i]);
            field.begin = static_cast<std::int16_t>(res.rect.GetWidth() * static_cast<int>(i) /
                                                    static_cast<int>(res.texts.size()));
            field.end = static_cast<std::int16_t>(res.rect.GetWidth() * static_cast<int>(i + 1) /
                                                  static_cast<int>(res.texts.size()));
            item->fields.push_back(field);
        }
        break;
    default:
        if (!res.texts.empty())
            item->text = GS::UniString::FromUtf8(res.texts.front());
        break;
    }
    return item;
}

// Raises the requested size to the panel's minimum, keeps it within 1 to 32767 and tells the
// observers only if something changed. With width 200 and minimum 180, a request for 150 gives 180
// and a dx of -20.
void ApplySize(DGHost::PanelState& s, int width, int height)
{
    if (!s.valid || (s.kind == DGHost::PanelKind::Palette && s.docked))
        return; // a docked palette has the size the host gives it
    const auto w = static_cast<std::int16_t>(std::clamp(std::max(width, static_cast<int>(s.minWidth)), 1, 32767));
    const auto h = static_cast<std::int16_t>(std::clamp(std::max(height, static_cast<int>(s.minHeight)), 1, 32767));
    if (w == s.width && h == s.height)
        return;
    const auto dx = static_cast<std::int16_t>(w - s.width);
    const auto dy = static_cast<std::int16_t>(h - s.height);
    // The new size is stored before the event goes out, so observers that ask for it already get
    // the new values.
    s.width = w;
    s.height = h;
    DGHost::Dispatcher::PanelResized(s, dx, dy);
}

} // namespace

// A missing resource isn't an error for the caller: the panel exists without items, IsValid() is
// false, and ApplySize and ModalDialog::Invoke refuse to work on it.
Panel::Panel(GSResModule resModule, std::int16_t resId, GSResModule iconModule)
    : state_(std::make_unique<DGHost::PanelState>())
{
    DGHost::PanelState& s = *state_;
    s.self = this;
    s.resId = resId;
    s.resModule = resModule;
    s.iconModule = iconModule;
    // Registered before the lookup can return early, so the registry also knows panels whose
    // resource wasn't found.
    DGHost::Reg().panels.push_back(&s);
    const auto& find = DGHost::Reg().services.findDialog;
    const std::shared_ptr<const DGHost::DialogResource> res = find ? find(resModule, resId) : nullptr;
    if (!res) {
        DGHost::Note("dialog resource " + std::to_string(resId) + " of module " + std::to_string(resModule) +
                     " not found: the panel is empty");
        return;
    }
    s.valid = true;
    s.kind = res->kind;
    s.width = res->width;
    s.height = res->height;
    // The resource size is also the smallest size, except for tab pages, which may shrink below
    // it.
    if (res->kind != DGHost::PanelKind::TabPage) {
        s.minWidth = res->width;
        s.minHeight = res->height;
    }
    s.grow = res->grow;
    s.title = GS::UniString::FromUtf8(res->title);
    for (const DGHost::ItemResource& item : res->items)
        s.items.push_back(ItemFromResource(s, item));
}

// Unbinding comes first because it needs the items, which go away with state_ after this body; the
// registry must drop its pointer before that too.
Panel::~Panel()
{
    DGHost::Dispatcher::Unbind(*state_);
    auto& panels = DGHost::Reg().panels;
    panels.erase(std::remove(panels.begin(), panels.end(), state_.get()), panels.end());
}

bool Panel::IsValid() const
{
    return state_->valid;
}

std::int16_t Panel::GetResourceId() const
{
    return state_->resId;
}

// Counts removed items as well, since an item's index is its place in the list; State's Item()
// returns null for those.
std::int16_t Panel::GetItemCount() const
{
    return static_cast<std::int16_t>(state_->items.size());
}

// Attaching twice has no further effect, so one Detach is enough. The list doesn't own the
// observer, and the observer's destructor doesn't detach it: detach it before it is destroyed.
void Panel::Attach(PanelObserver& observer)
{
    auto& list = state_->observers;
    if (std::find(list.begin(), list.end(), &observer) == list.end())
        list.push_back(&observer);
}

void Panel::Detach(PanelObserver& observer)
{
    auto& list = state_->observers;
    list.erase(std::remove(list.begin(), list.end(), &observer), list.end());
}

GS::UniString Panel::GetTitle() const
{
    return state_->title;
}

void Panel::SetTitle(const GS::UniString& title)
{
    state_->title = title;
}

std::int16_t Panel::GetClientWidth() const
{
    return state_->width;
}

std::int16_t Panel::GetClientHeight() const
{
    return state_->height;
}

// The fix point and the flag are ignored; no item is moved here, so rearranging them is up to the
// observers of the resize.
void Panel::SetClientSize(std::int16_t width, std::int16_t height, FixPoint, bool)
{
    ApplySize(*state_, width, height);
}

void Panel::SetClientWidth(std::int16_t width, FixPoint, bool)
{
    ApplySize(*state_, width, state_->height);
}

void Panel::SetClientHeight(std::int16_t height, FixPoint, bool)
{
    ApplySize(*state_, state_->width, height);
}

std::int16_t Panel::GetMinClientWidth() const
{
    return state_->minWidth;
}

std::int16_t Panel::GetMinClientHeight() const
{
    return state_->minHeight;
}

// Negative limits become 0. The panel grows at once if it is now too small: 200 x 100 with a
// minimum of 250 x 50 becomes 250 x 100. A larger panel keeps its size.
void Panel::SetMinClientSize(std::int16_t width, std::int16_t height)
{
    state_->minWidth = std::max<std::int16_t>(width, 0);
    state_->minHeight = std::max<std::int16_t>(height, 0);
    if (state_->width < state_->minWidth || state_->height < state_->minHeight)
        ApplySize(*state_, state_->width, state_->height);
}

GrowType Panel::GetGrowType() const
{
    return state_->grow;
}

void Panel::SetGrowType(GrowType type)
{
    state_->grow = type;
}

void Panel::Show(std::int16_t)
{
    state_->visible = true;
}

void Panel::Hide()
{
    state_->visible = false;
}

bool Panel::IsVisible() const
{
    return state_->visible;
}

void Panel::BringToFront()
{
    ++state_->broughtToFront;
}

void Panel::EnableIdleEvent(bool)
{
    state_->idleEnabled = true;
}

void Panel::DisableIdleEvent()
{
    state_->idleEnabled = false;
}

namespace {

// Goes down into the pages of tab controls, whose items belong to the page's own state and not to
// this panel's list.
void SetAllItems(DGHost::PanelState& panel, bool enabled)
{
    for (const auto& item : panel.items) {
        item->enabled = enabled;
        for (const DGHost::TabEntry& tab : item->tabs)
            if (tab.page != nullptr)
                SetAllItems(tab.page->State(), enabled);
    }
}

} // namespace

void Panel::EnableItems()
{
    SetAllItems(*state_, true);
}

// The items' earlier states aren't remembered: EnableItems afterwards also enables those that were
// disabled before.
void Panel::DisableItems()
{
    SetAllItems(*state_, false);
}

Rect Panel::GetItemRect(std::int16_t index) const
{
    const DGHost::ItemState* item = state_->Item(index);
    return item == nullptr ? Rect() : item->rect;
}

void Panel::SetItemStatus(std::int16_t index, bool enabled)
{
    if (DGHost::ItemState* item = state_->Item(index))
        item->enabled = enabled;
}

void Panel::SetItemVisibility(std::int16_t index, bool visible)
{
    if (DGHost::ItemState* item = state_->Item(index))
        item->visible = visible;
}

void Panel::InvalidateItem(std::int16_t index)
{
    if (DGHost::ItemState* item = state_->Item(index))
        ++item->redraws;
}

// A right or bottom edge that lies before its opposite edge is moved onto it, so left 50 with
// right 40 gives width 0. builtRect keeps the rectangle the item was made with.
void Panel::MoveAndResizeItem(std::int16_t index, const Rect& rect)
{
    DGHost::ItemState* item = state_->Item(index);
    if (item == nullptr)
        return;
    item->rect = Rect(rect.left, rect.top, std::max(rect.left, rect.right), std::max(rect.top, rect.bottom));
    ++state_->itemMoves;
}

void Panel::BeginMoveResizeItems()
{
    ++state_->moveBatchDepth;
}

// Batches may nest; only the end of the outermost one counts as a finished batch. An End without a
// Begin is ignored, so the depth never drops below 0.
void Panel::EndMoveResizeItems()
{
    if (state_->moveBatchDepth == 0)
        return;
    if (--state_->moveBatchDepth == 0)
        ++state_->moveBatches;
}

void Panel::Redraw()
{
    ++state_->redraws;
}

// Ids start at 1 and aren't reused after UnregisterHotKey. Registering the same keys twice gives
// two independent ids.
std::int32_t Panel::RegisterHotKey(std::int32_t key, std::int32_t modifiers)
{
    const std::int32_t id = state_->nextHotKey++;
    state_->hotKeys[id] = DGHost::HotKey{key, modifiers};
    return id;
}

void Panel::UnregisterHotKey(std::int32_t id)
{
    state_->hotKeys.erase(id);
}

Palette::Palette(GSResModule resModule, std::int16_t resId, GSResModule iconModule, const GS::Guid& guid)
    : Panel(resModule, resId, iconModule), guid_(guid)
{}

Palette::~Palette() = default;

bool Palette::IsDocked() const
{
    return State().docked;
}

void Palette::BeginEventProcessing()
{
    State().processing = true;
}

void Palette::EndEventProcessing()
{
    State().processing = false;
}

ModalDialog::ModalDialog(GSResModule resModule, std::int16_t resId, GSResModule iconModule)
    : Panel(resModule, resId, iconModule)
{}

// Takes the dialog off the list of running ones in case it is destroyed before Invoke has done so.
ModalDialog::~ModalDialog()
{
    auto& modals = DGHost::Reg().modals;
    modals.erase(std::remove(modals.begin(), modals.end(), this), modals.end());
}

// Runs the dialog to its end and returns true only for Accept. An invalid or already running
// dialog returns false at once, without any event.
bool ModalDialog::Invoke()
{
    DGHost::PanelState& s = State();
    if (!s.valid || s.running)
        return false;
    // These are set before PanelOpened because an observer may post a close request from there,
    // and PostCloseRequest ignores dialogs that aren't running.
    s.running = true;
    s.closeRequested = false;
    s.result = ModalResponse::Cancel;
    s.visible = true;
    DGHost::Reg().modals.push_back(this);
    DGHost::Dispatcher::PanelOpened(s);
    // A dialog closed while opening skips the host's loop but still gets its PanelClosed below.
    if (!s.closeRequested) {
        if (DGHost::Reg().services.runModal) {
            DGHost::Reg().services.runModal(*this);
        } else {
            DGHost::Note(DGHost::Describe(s) + ": no host loop to run it; cancelled");
            s.result = ModalResponse::Cancel;
        }
    }
    // Cleared before PanelClosed, so observers see a dialog that has stopped, and a close request
    // posted from there can't change the result.
    s.visible = false;
    s.running = false;
    s.closeRequested = false;
    auto& modals = DGHost::Reg().modals;
    modals.erase(std::remove(modals.begin(), modals.end(), this), modals.end());
    DGHost::Dispatcher::PanelClosed(s);
    return s.result == ModalResponse::Accept;
}

// The first response wins: Accept followed by Cancel leaves Accept. Outside Invoke the call does
// nothing.
void ModalDialog::PostCloseRequest(ModalResponse response)
{
    DGHost::PanelState& s = State();
    if (!s.running || s.closeRequested)
        return;
    s.closeRequested = true;
    s.result = response;
}

// Is Cancel before the first run, and afterwards keeps the last answer until Invoke starts again.
ModalResponse ModalDialog::GetResult() const
{
    return State().result;
}

bool ModalDialog::IsRunning() const
{
    return State().running;
}

// Reads the size without building a panel. Either pointer may be null, and on failure neither
// target is written.
bool GetDialogResourceSize(GSResModule resModule, std::int16_t resId, std::int16_t* width, std::int16_t* height)
{
    const auto& find = DGHost::Reg().services.findDialog;
    const std::shared_ptr<const DGHost::DialogResource> res = find ? find(resModule, resId) : nullptr;
    if (!res)
        return false;
    if (width != nullptr)
        *width = res->width;
    if (height != nullptr)
        *height = res->height;
    return true;
}

} // namespace DG
