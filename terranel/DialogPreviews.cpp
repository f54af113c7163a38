// The Terranel dialog's two previews: their drawing, what lies under the
// mouse, and the clicks in them.
#include "terranel/TerranelDialog.hpp"

#include "terranel/DialogParts.hpp"
#include "terranel/Picking.hpp"
#include "terranel/PreviewTheme.hpp"
#include "terranel/TopView.hpp"
#include "terranel/TopViewFit.hpp"
#include "terranel/View3D.hpp"
#include "terranel/View3DCamera.hpp"

#include <algorithm>
#include <optional>

namespace TRN {

// Finds what lies under a position given in the view's own client coordinates. The view is
// recognized by its address: whatever isn't previewTop is handled as the 3D view, where
// forPickOrigin has no effect.
PreviewHit TerranelDialog::HitAt(const DG::UserItem& view, float x, float y, bool forPickOrigin) const
{
    const DialogParts& p = *p_;
    const double w = view.GetClientWidth();
    const double h = view.GetClientHeight();
    const PickResult hit = &view == &p.previewTop ? PickTopViewAt(p.preview, p.view, w, h, x, y, forPickOrigin)
                                                  : PickView3DAt(p.preview, p.view, w, h, x, y);
    return PreviewHit{hit.kind, hit.layer, hit.index};
}

// Turns a mouse position into a position on the view's plane, for centring. On false, u and v are
// left untouched.
bool TerranelDialog::ViewPlaneAt(const DG::UserItem& view, float x, float y, double& u, double& v) const
{
    const DialogParts& p = *p_;
    const double w = view.GetClientWidth();
    const double h = view.GetClientHeight();
    const std::optional<PlanePosition> at = &view == &p.previewTop ? TopViewToSurvey(p.preview, p.view, w, h, x, y)
                                                                   : View3DToPlane(p.preview, p.view, w, h, x, y);
    if (!at)
        return false;
    u = at->x;
    v = at->y;
    return true;
}

bool TerranelDialog::InZScaleCorner(double width, double height, double x, double y)
{
    return InZScaleLabel(width, height, x, y);
}

double TerranelDialog::NextZScaleStep(double current)
{
    return NextZScale(current);
}

void TerranelDialog::DrawPreview(NewDisplay::NativeContext& context, const DG::UserItem& view) const
{
    const DialogParts& p = *p_;
    const PreviewTheme theme;
    if (&view == &p.previewTop)
        DrawTopView(context, view.GetClientWidth(), view.GetClientHeight(), theme, p.preview, p.view);
    else
        DrawView3D(context, view.GetClientWidth(), view.GetClientHeight(), theme, p.preview, p.view);
}

// Tries the uses of a click in a fixed order: the height scale corner of the 3D view, picking an
// origin, selecting a layer, and last centring a zoomed view or clearing the selection. processed
// is set only when the click was used.
void TerranelDialog::PreviewMouseDown(const DG::UserItem& item, DG::Point at, bool* processed)
{
    DialogParts& p = *p_;
    if (!p.preview.hasData)
        return;
    const auto handled = [processed] {
        if (processed != nullptr)
            *processed = true;
    };
    const bool top = &item == &p.previewTop;
    const double w = item.GetClientWidth();
    const double h = item.GetClientHeight();
    PreviewViewState& v = p.view;
    if (!top && InZScaleCorner(w, h, at.x, at.y)) {
        v.zScale = NextZScaleStep(v.zScale);
        // The centre was chosen under the old height scale, so it is dropped with it.
        v.view3dCentred = false;
        UpdateViewButtons();
        RedrawPreviews();
        return handled();
    }
    PreviewHit hit;
    bool pickMiss = false;
    if (top && v.pickOrigin) {
        hit = HitAt(item, at.x, at.y, true);
        if (hit.kind == PickKind::Point) {
            PickOrigin(hit.index);
            return handled();
        }
        // While picking, a click that misses the points must not select a layer, so the hit is
        // emptied. It can still centre a zoomed view, and picking stays on.
        pickMiss = true;
        hit = PreviewHit();
    } else {
        hit = HitAt(item, at.x, at.y, false);
    }
    if (!pickMiss && hit.layer >= 0) {
        // Clicking the selected layer again deselects it.
        const std::int32_t selection = hit.layer == p.selectedRow ? -1 : hit.layer;
        if (selection == hit.layer) {
            const auto row = std::find(p.layerList.displayedRows.begin(), p.layerList.displayedRows.end(), hit.layer);
            if (row != p.layerList.displayedRows.end()) {
                // List items count from 1, hence the + 1.
                const int l = static_cast<int>(row - p.layerList.displayedRows.begin()) + 1;
                const int first = p.layers.GetScrollPosition();
                // A height of 244 gives (244 - 24) / 22 = 10 visible rows. With the list at item
                // 1, item 30 is out of sight, and the list scrolls to 30 - 5 = 25, which puts it
                // near the middle. Both lower limits of 1 keep the values valid for a very short
                // list or an early item.
                const int visible = std::max(1, (p.layers.GetHeight() - 24) / 22);
                if (l < first || l >= first + visible)
                    p.layers.SetScrollPosition(static_cast<std::int16_t>(std::max(1, l - visible / 2)));
            }
        }
        // A remaining hover row would win over the selection in UpdateRowFocus, so it is cleared
        // before the selection changes.
        p.previewHoverRow = -1;
        p.hoverIgnoredLayer = hit.layer;
        SelectLayerRow(selection);
        return handled();
    }
    const double zoom = top ? v.topZoom : v.view3dZoom;
    // An unzoomed view has nothing to centre, so a click on empty ground clears the selection
    // instead. A missed pick keeps the selection, and with nothing selected the click stays
    // unprocessed.
    if (zoom <= 1.0) {
        if (pickMiss || p.selectedRow == -1)
            return;
        SelectLayerRow(-1);
        return handled();
    }
    double cx = 0.0;
    double cy = 0.0;
    // Without a position on the plane the old centre stays and the click isn't marked as
    // processed.
    if (!ViewPlaneAt(item, at.x, at.y, cx, cy))
        return;
    (top ? v.topCentred : v.view3dCentred) = true;
    (top ? v.topCentreX : v.view3dCentreX) = cx;
    (top ? v.topCentreY : v.view3dCentreY) = cy;
    RedrawPreviews();
    handled();
}

} // namespace TRN
