#pragma once
// Panels of the dialog library: the base of palettes, modal dialogs and tab
// pages, built from a dialog resource of a resource module, with their items
// addressed by index (Item.hpp) and their observers.
#include "host/api/ApiTypes.hpp"
#include "host/dg/Types.hpp"
#include "host/gs/UniString.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace DGHost {
struct PanelState;
}

namespace DG {

class Panel;

class PanelEvent {
public:
    explicit PanelEvent(Panel* source) : source_(source) {}
    Panel* GetSource() const { return source_; }

private:
    Panel* source_;
};

using PanelOpenEvent = PanelEvent;
using PanelCloseEvent = PanelEvent;
using PanelCloseRequestEvent = PanelEvent;
using PanelIdleEvent = PanelEvent;

class PanelResizeEvent : public PanelEvent {
public:
    PanelResizeEvent(Panel* source, std::int16_t dx, std::int16_t dy) : PanelEvent(source), dx_(dx), dy_(dy) {}
    std::int16_t GetHorizontalChange() const { return dx_; }
    std::int16_t GetVerticalChange() const { return dy_; }

private:
    std::int16_t dx_;
    std::int16_t dy_;
};

class PanelHotKeyEvent : public PanelEvent {
public:
    PanelHotKeyEvent(Panel* source, std::int32_t keyId) : PanelEvent(source), keyId_(keyId) {}
    // The id RegisterHotKey gave.
    std::int32_t GetKeyId() const { return keyId_; }

private:
    std::int32_t keyId_;
};

class PanelObserver {
public:
    virtual ~PanelObserver();
    virtual void PanelOpened(const PanelOpenEvent& ev);
    virtual void PanelClosed(const PanelCloseEvent& ev);
    // The close box; leave `accepted` true to let the panel close.
    virtual void PanelCloseRequested(const PanelCloseRequestEvent& ev, bool* accepted);
    virtual void PanelIdle(const PanelIdleEvent& ev);
    virtual void PanelResized(const PanelResizeEvent& ev);
    // The user has let go of the panel's edge; the change is that of the whole drag.
    virtual void PanelResizeExited(const PanelResizeEvent& ev);
    // Set `processed` when the key was handled.
    virtual void PanelHotkeyPressed(const PanelHotKeyEvent& ev, bool* processed);
};

class Panel {
public:
    virtual ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // False when the dialog resource could not be read; such a panel has no
    // items and its operations do nothing.
    bool IsValid() const;
    std::int16_t GetResourceId() const;
    std::int16_t GetItemCount() const;

    void Attach(PanelObserver& observer);
    void Detach(PanelObserver& observer);

    GS::UniString GetTitle() const;
    void SetTitle(const GS::UniString& title);

    std::int16_t GetClientWidth() const;
    std::int16_t GetClientHeight() const;
    // The client size is never below the minimum client size.
    void SetClientSize(std::int16_t width, std::int16_t height, FixPoint fix = TopLeft, bool animated = false);
    void SetClientWidth(std::int16_t width, FixPoint fix = TopLeft, bool animated = false);
    void SetClientHeight(std::int16_t height, FixPoint fix = TopLeft, bool animated = false);
    std::int16_t GetMinClientWidth() const;
    std::int16_t GetMinClientHeight() const;
    void SetMinClientSize(std::int16_t width, std::int16_t height);
    GrowType GetGrowType() const;
    void SetGrowType(GrowType type);

    void Show(std::int16_t inFrontOf = kTopMost);
    void Hide();
    bool IsVisible() const;
    void BringToFront();

    // Idle events (PanelIdle) while the panel processes events; with
    // `sendForInactiveApp` also while the host is in the background.
    void EnableIdleEvent(bool sendForInactiveApp = false);
    void DisableIdleEvent();

    void EnableItems(); // every item of the panel and of its tab pages
    void DisableItems();

    void Redraw();

    // Items by their index, without an item object.
    Rect GetItemRect(std::int16_t index) const;
    void SetItemStatus(std::int16_t index, bool enabled);
    void SetItemVisibility(std::int16_t index, bool visible);
    void InvalidateItem(std::int16_t index);
    // Moves and grows item `index` to `rect`.
    void MoveAndResizeItem(std::int16_t index, const Rect& rect);
    // Item moves between these two are laid out once, at the end.
    void BeginMoveResizeItems();
    void EndMoveResizeItems();

    // A hot key of this panel: the id that PanelHotkeyPressed reports.
    std::int32_t RegisterHotKey(std::int32_t key, std::int32_t modifiers = Key::NoModifier);
    void UnregisterHotKey(std::int32_t id);

    DGHost::PanelState& State() const { return *state_; }

protected:
    // The panel of dialog resource `resId` of `resModule`; icons of its items
    // come from `iconModule`.
    Panel(GSResModule resModule, std::int16_t resId, GSResModule iconModule);

private:
    std::unique_ptr<DGHost::PanelState> state_;
};

// The design client size of dialog resource `resId` of `resModule`, before any
// panel of it is built; false when there is no such resource.
bool GetDialogResourceSize(GSResModule resModule, std::int16_t resId, std::int16_t* width, std::int16_t* height);

} // namespace DG
