#pragma once
// UiKit::Page: the base of every page the palette shows on its tabs, a tab page
// built from a dialog resource of the add-on. It adds the palette's six
// notifications, item placement that waits while the page is not the visible
// one, and the page's own height, which the palette sizes itself to.
// Main thread only.
#include "host/dg/Item.hpp"
#include "host/dg/TabControl.hpp"
#include "shell/kit/PageHost.hpp"

#include <cstdint>
#include <vector>

namespace UiKit {

class Page : public DG::TabPage {
public:
    // The tab page on item `tabItem` of `tabControl`, from dialog resource
    // `resId` of the add-on's own resource module.
    Page(PageHost& host, DG::TabControl& tabControl, std::int16_t tabItem, std::int16_t resId);
    ~Page() override;

    virtual void OnAppearanceChanged() {}
    virtual void Refresh() {}
    // Each idle tick while the page is the visible, enabled current page.
    virtual void OnIdle() {}
    virtual void OnShown() {}
    virtual void OnHidden() {}
    // After the host re-enabled the palette's items.
    virtual void OnItemsEnabled() {}
    // The room the page has to fit into changed (see Room).
    virtual void OnRoomChanged() {}

    // An item whose design position is known: the host's shift of the page's
    // items is read from it.
    void SetAnchor(DG::Item* item, std::int16_t designX, std::int16_t designY);
    bool IsActive() const { return active_; }
    // Moves the item's top left corner to the layout offset + (dx, dy); waits
    // while the page is inactive (a later placement of the same item replaces
    // a waiting one).
    void Place(DG::Item& item, std::int16_t dx, std::int16_t dy);
    void PlaceRect(DG::Item& item, std::int16_t dx, std::int16_t dy, std::int16_t width, std::int16_t height);
    // Shown or hidden as the current tab of a visible palette.
    void SetActive(bool on);
    void SetHeight(std::int16_t height, bool notifyHost);
    // The height the page has to fit into: the page area's while the palette
    // is docked, 0 while it floats and grows to the page's own height.
    std::int16_t Room() const { return room_; }
    // Told by the palette; OnRoomChanged when it differs from before.
    void SetRoom(std::int16_t room);
    std::int16_t Height() const { return height_; }
    // Whether a placement or a new layout offset moved something since the last call.
    bool TakeLayoutChanged();
    // Once a resize has settled: a new layout offset for later placements.
    void UpdateLayoutOffsetAfterResize();

protected:
    PageHost& Host() const { return *host_; }

private:
    struct Placement {
        DG::Item* item = nullptr;
        std::int16_t dx = 0;
        std::int16_t dy = 0;
        std::int16_t width = 0;
        std::int16_t height = 0;
        bool setRect = false;
    };

    void Ask(const Placement& placement);
    void Apply(const Placement& placement);
    DG::Point OffsetFromAnchor() const;

    PageHost* host_;
    bool active_ = false;
    std::int16_t height_;
    std::int16_t room_ = 0;
    DG::TabControl* tabControl_;
    DG::Item* anchor_ = nullptr;
    std::int16_t anchorDesignX_ = 0;
    std::int16_t anchorDesignY_ = 0;
    std::int16_t layoutOffsetX_ = 0;
    std::int16_t layoutOffsetY_ = 0;
    std::vector<Placement> placements_;
    std::int16_t originalFixPoint_;
    bool layoutChanged_ = false;
};

// Tests: forget the layout offset the pages logged last.
void ResetLoggedLayoutOffsetForTesting();

} // namespace UiKit
