// The Terranel dialog's placement panel, Pick origin, the hover state of the
// two previews, and Generate.
#include "terranel/TerranelDialog.hpp"

#include "host/api/AddOnApi.hpp"
#include "platform/Clock.hpp"
#include "terranel/CoordinateText.hpp"
#include "terranel/DialogParts.hpp"
#include "terranel/FileNameAndDate.hpp"
#include "terranel/MeshBuilder.hpp"
#include "terranel/SurveyPoint.hpp"
#include "terranel/SurveyPreparation.hpp"
#include "terranel/TextFormat.hpp"

#include <cmath>

namespace TRN {

std::vector<const DxfEntity*> SelectedEntities(const DialogParts& p);
MeshOptions MakeMeshOptions(const DialogParts& p, double x, double y, double z);

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";

// At most 22 bytes of a name longer than 24, cut at a character boundary,
// and an ellipsis.
std::string ShortLayerName(const std::string& name)
{
    if (name.size() <= 24)
        return name;
    // name[cut] is the first byte left out. If it is a UTF-8 continuation byte, the cut falls
    // inside a character and moves back to that character's start. With a two-byte character at
    // bytes 21 and 22, cut goes from 22 to 21 and the whole character is dropped rather than
    // halved.
    std::size_t cut = 22;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut) + kEllipsis;
}

} // namespace

// Fills the three coordinate fields, the hint and the two warnings from p.options, p.survey and
// p.surveyPointInfo. It changes no option, so it can run again after any change. The fields hold
// the typed offsets in Offset mode and computed values in the other two.
void TerranelDialog::UpdatePlacementPanel()
{
    namespace I = DialogItem;
    DialogParts& p = *p_;
    const double north = p.surveyPointInfo.north;
    const double t = NorthTurn(north);
    // A turn this small counts as none, so rounding in the north angle doesn't bring up the
    // wording about a turned survey.
    const bool turned = std::abs(t) > 1e-6;
    const std::string turnText = "turned " + AngleText(std::abs(t)) + (t < 0 ? " clockwise" : " counterclockwise");
    const std::string northText = "Project North " + AngleText(north);
    std::string x;
    std::string y;
    std::string z;
    std::string hint;
    const TerranelOptions& o = p.options;
    if (o.placement == PlacementMode::Offset) {
        x = o.offsetX;
        y = o.offsetY;
        z = o.offsetZ;
        hint = turned ? "Meters, with a minus sign. The survey is then " + turnText + " to " + northText + "."
                      : "Meters, whatever the working unit. Enter the real-world reference point with a minus sign.";
        const PickedOrigin& picked = p.pickedOrigin;
        // The picked point is named only while the offsets and the X/Y swap are still exactly
        // those PickOrigin stored. Editing one field, or swapping the axes, brings back the
        // general hint, because the offsets no longer stand for that point.
        if (picked.picked && picked.swapXY == o.swapXY && picked.offsetX == o.offsetX && picked.offsetY == o.offsetY &&
            picked.offsetZ == o.offsetZ)
            hint = "Origin at a point of \xE2\x80\x9C" + ShortLayerName(picked.layerName) + "\xE2\x80\x9D (X " +
                   FormatMeters3(picked.x) + ", Y " + FormatMeters3(picked.y) + ", Z " + FormatMeters3(picked.z) + ")" +
                   (turned ? ", " + turnText + "." : ".");
    } else if (o.placement == PlacementMode::SurveyPoint) {
        if (p.surveyPointOk) {
            const MeshPoint& sp = p.surveyPointInfo.surveyPointTurned;
            x = FormatMeters3(sp.x);
            y = FormatMeters3(sp.y);
            z = FormatMeters3(sp.z);
            hint = "The Survey Point\xE2\x80\x99s Easting, Northing and Elevation. " + northText +
                   (turned ? ": the survey is " + turnText + "." : ", so the survey isn\xE2\x80\x99t turned.");
        } else {
            hint = "Couldn\xE2\x80\x99t read the project\xE2\x80\x99s Survey Point.";
        }
    } else {
        const PreparedSurvey& s = p.survey;
        // The values shown are the shift applied to the survey: its mean, turned like the points,
        // then negated. Without a turn (c = 1, sn = 0) that is simply minus the mean. With c = 0
        // and sn = 1, a mean of (300, 200) gives X -200 and Y 300.
        if (s.meanSubtracted) {
            const double c = s.cosTurn;
            const double sn = s.sinTurn;
            x = FormatMeters3(-(s.meanX * c + s.meanY * sn));
            y = FormatMeters3(-(s.meanY * c - s.meanX * sn));
            z = FormatMeters3(-s.meanZ);
            // Adding 0.5 before the cast rounds to the nearest kilometer: 123,600 m becomes 123.6,
            // then 124.1, and is shown as 124. The larger of the two axes decides.
            const long long k = static_cast<long long>(std::max(s.maxAbsX, s.maxAbsY) / 1000.0 + 0.5);
            hint = turned ? "About " + std::to_string(k) + " km from the origin: moved next to it (values above), " +
                                turnText + " to " + northText + "."
                          : "The survey is about " + std::to_string(k) +
                                " km from the origin, so it is moved next to it (values above).";
        } else if (p.fileState == FileState::Loaded && s.pointCount > 2) {
            x = y = z = "0";
            hint = turned ? "Within 100 km of the origin: used as it is, but " + turnText + " to " + northText + "."
                          : "The survey is within 100 km of the origin and is used as it is.";
        } else {
            // General wording for when there is no result to describe: no file loaded, or a survey
            // of two points or fewer.
            hint = "Moves the survey next to the origin when it is more than 100 km away.";
        }
    }
    // Marks the writes below as the dialog's own rather than typing. The flag must be lowered
    // again right after them, or later typing would look like the dialog's writes too.
    p.updatingFields = true;
    SetEditTextIfChanged(p.offsetX, x);
    SetEditTextIfChanged(p.offsetY, y);
    SetEditTextIfChanged(p.offsetZ, z);
    p.updatingFields = false;
    const bool offset = o.placement == PlacementMode::Offset;
    // Relies on the labels, fields and units having consecutive item numbers from XLabel to ZUnit.
    // An item numbered into that range would be switched along with them. Outside Offset mode the
    // fields only display values.
    for (std::int16_t item = I::XLabel; item <= I::ZUnit; ++item)
        SetItemStatus(item, offset);
    // One error icon serves all three fields, so it is moved beside the bad one before it is
    // shown. Zero means that no field is bad.
    if (p.badOffsetItem != 0) {
        const DG::Rect field = GetItemRect(p.badOffsetItem);
        MoveItem(I::FieldError, static_cast<std::int16_t>(field.left + 162), static_cast<std::int16_t>(field.top + 4),
                 16, 16);
        SetItemVisibility(I::FieldError, true);
    } else {
        SetItemVisibility(I::FieldError, false);
    }
    p.placementHint.SetText(GS::UniString::FromUtf8(hint));
    if (!p.unitHint.IsEmpty()) {
        p.unitHintText.SetText(p.unitHint);
        SetItemVisibility(I::UnitWarning, true);
        SetItemVisibility(I::UnitHint, true);
    } else {
        SetItemVisibility(I::UnitWarning, false);
        SetItemVisibility(I::UnitHint, false);
    }
}

// Writes only when the text differs, so refreshing the panel leaves a field alone while it already
// holds the right text.
void TerranelDialog::SetEditTextIfChanged(DG::TextEdit& edit, const std::string& text)
{
    if (Utf8FromUniString(edit.GetText()) != text)
        edit.SetText(GS::UniString::FromUtf8(text));
}

void TerranelDialog::RadioItemChanged(const DG::RadioItemChangeEvent&)
{
    DialogParts& p = *p_;
    const PlacementMode placement = p.offset.IsSelected()        ? PlacementMode::Offset
                                    : p.surveyPoint.IsSelected() ? PlacementMode::SurveyPoint
                                                                 : PlacementMode::Automatic;
    // Ignores a button that matches the current mode, and events that come before the dialog is
    // ready. PickOrigin relies on the first part, as it sets the mode before it selects the
    // button.
    if (placement == p.options.placement || !p.ready)
        return;
    // Must come before the mode changes: outside Offset mode UpdatePlacementPanel overwrites these
    // fields with computed values, and typed offsets not yet read would be lost.
    ReadOffsetFields();
    p.options.placement = placement;
    p.generateError.clear();
    Recompute();
}

// Makes a preview point the origin by switching to Offset mode with minus its survey coordinates.
// A point at X 512300 gives an X offset of -512300. An index outside the preview's points is
// ignored.
void TerranelDialog::PickOrigin(std::int32_t index)
{
    DialogParts& p = *p_;
    if (index < 0 || static_cast<std::size_t>(index) >= p.preview.points.size())
        return;
    const MeshPoint& point = p.preview.points[static_cast<std::size_t>(index)];
    // Preview points are already placed, so the point is taken back to survey coordinates first.
    // This needs the p.survey that the preview was made with, and so has to happen before
    // Recompute.
    const MeshPoint at = PlacedToSurveyXY(p.dxf.entities, p.options.swapXY, p.survey, point);
    PickedOrigin& picked = p.pickedOrigin;
    picked.picked = true;
    picked.swapXY = p.options.swapXY;
    // The tag is an index into the layer names. One out of range leaves the name empty, and the
    // pick still goes through.
    picked.layerName = point.tag >= 0 && static_cast<std::size_t>(point.tag) < p.dxf.layerNames.size()
                           ? p.dxf.layerNames[static_cast<std::size_t>(point.tag)]
                           : std::string();
    picked.x = at.x;
    picked.y = at.y;
    picked.z = at.z;
    // The same texts go into the pick record and the options, because UpdatePlacementPanel
    // compares the two as text to decide whether its hint may name the point.
    picked.offsetX = FormatMeters3(-at.x);
    picked.offsetY = FormatMeters3(-at.y);
    picked.offsetZ = FormatMeters3(-at.z);
    p.options.offsetX = picked.offsetX;
    p.options.offsetY = picked.offsetY;
    p.options.offsetZ = picked.offsetZ;
    p.options.placement = PlacementMode::Offset;
    p.offset.Select();
    StopPicking();
    p.generateError.clear();
    Recompute();
    // The new offsets put the picked point at 0, 0, so a zoomed top view is centred there to keep
    // the point in sight. At zoom 1 or less the centre is left as it was.
    if (p.view.topZoom > 1.0) {
        p.view.topCentred = true;
        p.view.topCentreX = 0.0;
        p.view.topCentreY = 0.0;
        UpdateViewButtons();
        RedrawPreviews();
    }
}

void TerranelDialog::PickOriginHint()
{
    DialogParts& p = *p_;
    // Cleared first, so each early return leaves no stale hint. The coordinates come from the same
    // conversion as in PickOrigin, so the hint shows what a click would use.
    p.view.pickHint.clear();
    const std::int32_t hover = p.view.pickHover;
    if (!p.view.pickOrigin || hover < 0 || static_cast<std::size_t>(hover) >= p.preview.points.size())
        return;
    const MeshPoint at =
        PlacedToSurveyXY(p.dxf.entities, p.options.swapXY, p.survey, p.preview.points[static_cast<std::size_t>(hover)]);
    p.view.pickHint = "Click to put the origin here: X " + FormatMeters3(at.x) + ", Y " + FormatMeters3(at.y) + ", Z " +
                      FormatMeters3(at.z) + ".";
}

// Follows the mouse over either preview and keeps two separate states: the point under the mouse
// while picking an origin, which exists in the top view only, and the layer lit by hovering.
// Redraws only when one of them changes.
void TerranelDialog::PreviewHoverMoved(const DG::UserItem& view, float x, float y)
{
    DialogParts& p = *p_;
    if (!p.preview.hasData)
        return;
    const bool top = &view == &p.previewTop;
    const bool picking = top && p.view.pickOrigin;
    const PreviewHit hit = HitAt(view, x, y, picking);
    bool redrawTop = false;
    bool redrawn = false;
    if (picking) {
        const std::int32_t i = hit.kind == PickKind::Point ? hit.index : -1;
        if (i != p.view.pickHover) {
            p.view.pickHover = i;
            PickOriginHint();
            redrawTop = true;
        }
    }
    std::int32_t layer = hit.layer;
    // PreviewMouseDown stores the clicked layer here. Until the mouse meets another layer or none,
    // hovering doesn't light it; otherwise a click that deselects a layer would see it lit again
    // at the next small movement.
    if (layer == p.hoverIgnoredLayer && layer >= 0) {
        layer = -1;
    } else {
        p.hoverIgnoredLayer = -1;
    }
    if (layer >= 0) {
        p.hoverAnchorX = x;
        p.hoverAnchorY = y;
        p.hoverAnchorTop = top;
        if (layer != p.previewHoverRow) {
            p.previewHoverRow = layer;
            redrawn = UpdateRowFocus();
        }
    } else {
        const float dx = x - p.hoverAnchorX;
        const float dy = y - p.hoverAnchorY;
        // Keeps the layer lit across small gaps: nothing may be under the mouse, and it must be in
        // the same view and less than 12 from the last place that hit the layer. Moving by 6 and 8
        // is a distance of 10 and keeps it; 9 and 9 is about 12.7 and drops it.
        const bool keep = p.previewHoverRow >= 0 && top == p.hoverAnchorTop && hit.kind == PickKind::None &&
                          std::sqrt(dx * dx + dy * dy) < 12.0f;
        if (!keep && p.previewHoverRow != -1) {
            p.previewHoverRow = -1;
            redrawn = UpdateRowFocus();
        }
    }
    // UpdateRowFocus returns true when it has redrawn both previews, so the top view isn't drawn a
    // second time.
    if (redrawTop && !redrawn)
        RedrawTopView();
}

void TerranelDialog::ClearPreviewHover()
{
    DialogParts& p = *p_;
    p.hoverIgnoredLayer = -1;
    bool cleared = false;
    if (p.view.pickHover >= 0) {
        // Reset before PickOriginHint runs, which then finds no point and leaves the hint empty.
        p.view.pickHover = -1;
        PickOriginHint();
        cleared = true;
    }
    bool redrawn = false;
    if (p.previewHoverRow >= 0) {
        p.previewHoverRow = -1;
        redrawn = UpdateRowFocus();
    }
    if (cleared && !redrawn)
        RedrawTopView();
}

// Brings the list highlight and the lit layer in line with the hover and selection state. Returns
// true only when the previews were redrawn; a change of the list highlight alone returns false.
bool TerranelDialog::UpdateRowFocus()
{
    DialogParts& p = *p_;
    // A row hovered in a preview wins over the selected row, and that over the row hovered in the
    // list. With no preview hover, row 4 selected and row 2 hovered in the list, row 4 is lit.
    // With all three at -1, nothing is.
    const std::int32_t lit = p.previewHoverRow >= 0 ? p.previewHoverRow
                             : p.selectedRow >= 0   ? p.selectedRow
                                                    : p.listHoverRow;
    const std::int32_t item = FocusedListItem();
    if (item != p.layerList.highlightedItem) {
        const std::int32_t old = p.layerList.highlightedItem;
        // Stored before either row is repainted, so both repaints run with the new state.
        p.layerList.highlightedItem = item;
        SetRowBackground(old);
        SetRowBackground(item);
    }
    if (lit == p.view.litLayer)
        return false;
    p.view.litLayer = lit;
    RedrawPreviews();
    return true;
}

// Reads the fields, asks before changes that need consent, builds the mesh, then stores the result
// and closes the dialog. A filled resultText means a mesh has been made, and blocks a second run.
void TerranelDialog::GenerateMesh()
{
    DialogParts& p = *p_;
    if (!p.resultText.empty())
        return;
    // The typed text is read and evaluated again here, so canGenerate speaks for what the fields
    // hold now.
    ReadOffsetFields();
    Recompute();
    if (!p.canGenerate)
        return;
    // Stay zero in the other two modes, which don't use typed offsets.
    double offsets[3] = {0.0, 0.0, 0.0};
    if (p.options.placement == PlacementMode::Offset) {
        const std::string* texts[3] = {&p.options.offsetX, &p.options.offsetY, &p.options.offsetZ};
        for (int i = 0; i < 3; ++i)
            if (!ParseCoordinate(*texts[i], offsets[i]))
                return;
    }
    const PreparedSurvey& s = p.survey;
    // Survey Point placement needs neither warning, which is why both texts offer it as the way
    // out.
    const bool moves = p.options.placement != PlacementMode::SurveyPoint;
    const bool northWarning = moves && s.turned;
    const bool surveyPointWarning = moves && WouldMoveSurveyPoint(s);
    if (northWarning || surveyPointWarning) {
        constexpr std::int64_t kAlertSpacingNs = 500'000'000;
        // Stops a second alert while one is open, or within half a second of the last one closing:
        // a request 300 ms after closing is dropped. The steady clock keeps this right when the
        // system time is changed.
        if (p.alertOpen ||
            (p.lastAlertClosedNs && Platform::SteadyNanoseconds() - *p.lastAlertClosedNs < kAlertSpacingNs))
            return;
        const std::string mode = p.options.placement == PlacementMode::Offset ? "Offset" : "Automatic";
        const std::string current = EastingNorthingText(s.surveyPoint.surveyPointTurned);
        std::string title;
        std::string body;
        // When both warnings apply there is still one alert: the north warning gives the title,
        // and the Survey Point warning is added to its body.
        if (northWarning) {
            title = "This project\xE2\x80\x99s Project North is " + AngleText(s.north) + ".";
            body = mode + " placement assumes 90\xC2\xB0 (north up). Continue to turn the terrain to Project North, or "
                          "cancel and use Survey Point placement.";
            if (surveyPointWarning)
                body += " Continuing also replaces the project\xE2\x80\x99s Survey Point (now " + current +
                        "), and Undo can\xE2\x80\x99t bring it back.";
        } else {
            title = "This replaces the project\xE2\x80\x99s Survey Point.";
            body = "It is now at " + current +
                   " (Location Settings). Undo removes the mesh but can\xE2\x80\x99t bring the Survey Point back, so "
                   "note these values if you need them. Continue to replace it, or cancel and use Survey Point "
                   "placement to keep it.";
        }
        p.alertOpen = true;
        const std::int16_t answer =
            DG::WarningAlert(GS::UniString::FromUtf8(title), GS::UniString::FromUtf8(body),
                             GS::UniString::FromUtf8("Continue"), GS::UniString::FromUtf8("Cancel"), GS::UniString());
        p.alertOpen = false;
        p.lastAlertClosedNs = Platform::SteadyNanoseconds();
        // Answer 1 is the first button, Continue. resultText is checked again because its state
        // may have changed while the alert was open.
        if (answer != 1 || !p.resultText.empty())
            return;
    }
    const MeshOptions options = MakeMeshOptions(p, offsets[0], offsets[1], offsets[2]);
    // The selected entities where the dialog holds them, not copied.
    const std::vector<const DxfEntity*> entities = SelectedEntities(p);
    const MeshResult result = BuildMesh(entities, options);
    if (result.error != 0) {
        ACAPI_WriteReportFormat(false, "Terranel ERROR: %s", result.message.c_str());
        // The dialog stays open with the message kept in generateError. resultText stays empty, so
        // Generate can be tried again.
        p.generateError = result.message;
        Recompute();
        return;
    }
    ACAPI_WriteReportFormat(false, "Terranel: %s", result.message.c_str());
    p.resultText = result.message;
    LastResult& last = p.settings.lastResult;
    last.made = static_cast<std::int64_t>(Platform::WallClockNow());
    last.file = FileNameOfPath(p.filePath);
    last.layer = result.layerName;
    last.points = result.surveyPoints;
    last.placement = (p.options.placement == PlacementMode::Offset || p.options.placement == PlacementMode::SurveyPoint)
                         ? p.options.placement
                         : PlacementMode::Automatic;
    // Taken from the wording of the result message, so this phrase and the one BuildMesh writes
    // have to be changed together.
    last.surveyPointSet = p.options.placement != PlacementMode::SurveyPoint &&
                          result.message.find("Survey Point set to") != std::string::npos;
    SaveSettings();
    PostCloseRequest(DG::ModalResponse::Accept);
}

} // namespace TRN
