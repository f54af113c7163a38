/*
 * Runs the modal survey dialog: it lays the controls out and turns clicks, keys, slider moves and
 * mouse moves into changes of the working options, the layer table and the view state, which all
 * live in one DialogParts record behind p_. The constructor attaches the observers; PanelOpened
 * then fills the controls from the stored options, sets `ready`, lays out, and loads the given
 * file or computes an empty state. Handlers that change what is meshed update the option or table
 * first and then call RecomputeIfReady, which does nothing before `ready`; handlers that change
 * the view alone just redraw. PanelClosed writes the options back to the settings.
 */
#include "terranel/TerranelDialog.hpp"

#include "core/ShellOpen.hpp"
#include "host/api/AddOnApi.hpp"
#include "resources/ResourceIds.hpp"
#include "shell/kit/MakerLinks.hpp"
#include "shell/kit/OwnIcon.hpp"
#include "terranel/CoordinateText.hpp"
#include "terranel/DialogParts.hpp"
#include "terranel/FileNameAndDate.hpp"

#include <algorithm>
#include <cmath>

namespace TRN {

namespace {

// The size LayoutDialog's fixed coordinates are drawn for. At this size its surplus height is 0;
// raising either number without moving the coordinates would leave gaps or shift the lower rows.
constexpr std::int16_t kMinWidth = 1080;
constexpr std::int16_t kMinHeight = 680;
// The host's alignment of an icon beside a button's text.
constexpr std::int16_t kIconBesideText = 1;
// Zoom doubles from 1 with each click, so the limit is reached in five: 2, 4, 8, 16, 32.
constexpr double kMaxZoom = 32.0;

} // namespace

// Binds each control to its resource index in the dialog. The handlers tell controls apart by
// comparing an event's source with the addresses of these members, so the record must stay in one
// place while the dialog lives; the dialog holds it through a unique_ptr.
DialogParts::DialogParts(TerranelDialog& d, TerranelSettings& settingsRecord, const std::string& path)
    : settings(settingsRecord), initialPath(path), generate(d, DialogItem::Generate), close(d, DialogItem::Close),
      fileBar(d, DialogItem::FileBar), fileCard(d, DialogItem::FileCard), open(d, DialogItem::Open),
      recent(d, DialogItem::Recent), layersBar(d, DialogItem::LayersBar), showPoints(d, DialogItem::ShowPoints),
      showLines(d, DialogItem::ShowLines), showPolylines(d, DialogItem::ShowPolylines),
      selectAll(d, DialogItem::SelectAll), deselectAll(d, DialogItem::DeselectAll), layers(d, DialogItem::Layers),
      optionsBar(d, DialogItem::OptionsBar), swapXY(d, DialogItem::SwapXY), ignoreZeroZ(d, DialogItem::IgnoreZeroZ),
      ignoreFarZ(d, DialogItem::IgnoreFarZ), placementBar(d, DialogItem::PlacementBar),
      automatic(d, DialogItem::Automatic), offset(d, DialogItem::Offset), surveyPoint(d, DialogItem::SurveyPoint),
      offsetX(d, DialogItem::OffsetX), offsetY(d, DialogItem::OffsetY), offsetZ(d, DialogItem::OffsetZ),
      placementHint(d, DialogItem::PlacementHint), unitHintText(d, DialogItem::UnitHint),
      previewBar(d, DialogItem::PreviewBar), previewTop(d, DialogItem::PreviewTop), preview3D(d, DialogItem::Preview3D),
      message(d, DialogItem::Message), guide(d, DialogItem::Guide), showSymbols(d, DialogItem::ShowSymbols),
      topZoomOut(d, DialogItem::TopZoomOut), topZoomIn(d, DialogItem::TopZoomIn), topFit(d, DialogItem::TopFit),
      turnLeft(d, DialogItem::TurnLeft), turnRight(d, DialogItem::TurnRight), zoomOut3D(d, DialogItem::ZoomOut3D),
      zoomIn3D(d, DialogItem::ZoomIn3D), fit3D(d, DialogItem::Fit3D), display(d, DialogItem::Display),
      trimBays(d, DialogItem::TrimBays), trimEdge(d, DialogItem::TrimEdge), trimEdgeValue(d, DialogItem::TrimEdgeValue),
      trimAngle(d, DialogItem::TrimAngle), trimAngleValue(d, DialogItem::TrimAngleValue),
      pickOrigin(d, DialogItem::PickOrigin)
{}

// Builds the parts, then registers for events. The controls get their texts and states later, in
// PanelOpened, so an event that arrives in between finds `ready` still false.
TerranelDialog::TerranelDialog(TerranelSettings& settings, const std::string& path)
    : DG::ModalDialog(ACAPI_GetOwnResModule(), Resources::kTerranelDialog, ACAPI_GetOwnResModule()),
      p_(std::make_unique<DialogParts>(*this, settings, path))
{
    DialogParts& p = *p_;
    Attach(static_cast<DG::PanelObserver&>(*this));
    // The casts give the braced list one element type. Without them the differing derived pointer
    // types could not form a list for the loop.
    for (DG::ButtonItem* b : {static_cast<DG::ButtonItem*>(&p.generate), static_cast<DG::ButtonItem*>(&p.close),
                              static_cast<DG::ButtonItem*>(&p.open), static_cast<DG::ButtonItem*>(&p.selectAll),
                              static_cast<DG::ButtonItem*>(&p.deselectAll), static_cast<DG::ButtonItem*>(&p.guide),
                              static_cast<DG::ButtonItem*>(&p.topZoomOut), static_cast<DG::ButtonItem*>(&p.topZoomIn),
                              static_cast<DG::ButtonItem*>(&p.topFit), static_cast<DG::ButtonItem*>(&p.turnLeft),
                              static_cast<DG::ButtonItem*>(&p.turnRight), static_cast<DG::ButtonItem*>(&p.zoomOut3D),
                              static_cast<DG::ButtonItem*>(&p.zoomIn3D), static_cast<DG::ButtonItem*>(&p.fit3D)})
        b->Attach(*this);
    for (DG::CheckItem* c : {static_cast<DG::CheckItem*>(&p.showPoints), static_cast<DG::CheckItem*>(&p.showLines),
                             static_cast<DG::CheckItem*>(&p.showPolylines), static_cast<DG::CheckItem*>(&p.showSymbols),
                             static_cast<DG::CheckItem*>(&p.swapXY), static_cast<DG::CheckItem*>(&p.ignoreZeroZ),
                             static_cast<DG::CheckItem*>(&p.ignoreFarZ), static_cast<DG::CheckItem*>(&p.trimBays),
                             static_cast<DG::CheckItem*>(&p.pickOrigin)})
        c->Attach(*this);
    p.trimEdge.Attach(*this);
    p.trimAngle.Attach(*this);
    for (DG::RadioItem* r : {static_cast<DG::RadioItem*>(&p.automatic), static_cast<DG::RadioItem*>(&p.offset),
                             static_cast<DG::RadioItem*>(&p.surveyPoint)})
        r->Attach(*this);
    for (DG::TextEdit* e : {&p.offsetX, &p.offsetY, &p.offsetZ})
        e->Attach(*this);
    for (DG::UserItem* u : {&p.fileBar, &p.fileCard, &p.layersBar, &p.optionsBar, &p.placementBar, &p.previewBar,
                            &p.previewTop, &p.preview3D, &p.message})
        u->Attach(*this);
    p.recent.Attach(*this);
    p.display.Attach(*this);
    p.layers.Attach(*this);
    // The list's row colours come from the theme: a change of appearance
    // fills it again.
    DG::AppearanceManager::onAppearanceChanged.Subscribe(this, [this] {
        // A theme change before PanelOpened has set up the list header and the options is ignored;
        // the list is filled afterwards with the theme then in force.
        if (p_->ready)
            RefreshLayerList();
    });
    // The returned ids are kept because PanelHotkeyPressed compares against them and the
    // destructor needs them to unregister. Enter and Return are two keys here, and both mean
    // accept.
    p.escKey = RegisterHotKey(DG::Key::Esc);
    p.enterKey = RegisterHotKey(DG::Key::Enter);
    p.returnKey = RegisterHotKey(DG::Key::Return);
}

// Undoes the constructor in reverse order. The two lists must stay in step: a control attached
// there and not detached here would keep an observer that no longer exists.
TerranelDialog::~TerranelDialog()
{
    DialogParts& p = *p_;
    UnregisterHotKey(p.returnKey);
    UnregisterHotKey(p.enterKey);
    UnregisterHotKey(p.escKey);
    // The subscribed lambda captures `this`, so it must be gone before the object is.
    DG::AppearanceManager::onAppearanceChanged.Unsubscribe(this);
    p.layers.Detach(*this);
    p.display.Detach(*this);
    p.recent.Detach(*this);
    for (DG::UserItem* u : {&p.message, &p.preview3D, &p.previewTop, &p.previewBar, &p.placementBar, &p.optionsBar,
                            &p.layersBar, &p.fileCard, &p.fileBar})
        u->Detach(*this);
    for (DG::TextEdit* e : {&p.offsetZ, &p.offsetY, &p.offsetX})
        e->Detach(*this);
    for (DG::RadioItem* r : {static_cast<DG::RadioItem*>(&p.surveyPoint), static_cast<DG::RadioItem*>(&p.offset),
                             static_cast<DG::RadioItem*>(&p.automatic)})
        r->Detach(*this);
    p.trimAngle.Detach(*this);
    p.trimEdge.Detach(*this);
    for (DG::CheckItem* c : {static_cast<DG::CheckItem*>(&p.pickOrigin), static_cast<DG::CheckItem*>(&p.trimBays),
                             static_cast<DG::CheckItem*>(&p.ignoreFarZ), static_cast<DG::CheckItem*>(&p.ignoreZeroZ),
                             static_cast<DG::CheckItem*>(&p.swapXY), static_cast<DG::CheckItem*>(&p.showSymbols),
                             static_cast<DG::CheckItem*>(&p.showPolylines), static_cast<DG::CheckItem*>(&p.showLines),
                             static_cast<DG::CheckItem*>(&p.showPoints)})
        c->Detach(*this);
    for (DG::ButtonItem* b : {static_cast<DG::ButtonItem*>(&p.fit3D), static_cast<DG::ButtonItem*>(&p.zoomIn3D),
                              static_cast<DG::ButtonItem*>(&p.zoomOut3D), static_cast<DG::ButtonItem*>(&p.turnRight),
                              static_cast<DG::ButtonItem*>(&p.turnLeft), static_cast<DG::ButtonItem*>(&p.topFit),
                              static_cast<DG::ButtonItem*>(&p.topZoomIn), static_cast<DG::ButtonItem*>(&p.topZoomOut),
                              static_cast<DG::ButtonItem*>(&p.guide), static_cast<DG::ButtonItem*>(&p.deselectAll),
                              static_cast<DG::ButtonItem*>(&p.selectAll), static_cast<DG::ButtonItem*>(&p.open),
                              static_cast<DG::ButtonItem*>(&p.close), static_cast<DG::ButtonItem*>(&p.generate)})
        b->Detach(*this);
    Detach(static_cast<DG::PanelObserver&>(*this));
}

// An empty text is what CloseRequest takes to mean that there is no result yet, so this also tells
// the caller whether the dialog ended with one.
const std::string& TerranelDialog::ResultText() const
{
    return p_->resultText;
}

MessageKind TerranelDialog::ShownMessageKind() const
{
    return p_->messageKind;
}

std::string TerranelDialog::MessageTextUtf8() const
{
    return p_->messageText.ToUtf8();
}

// ---- opening, layout and closing ------------------------------------------

void TerranelDialog::PanelOpened(const DG::PanelOpenEvent& ev)
{
    if (ev.GetSource() != this)
        return;
    DialogParts& p = *p_;
    p.open.SetIcon(UiKit::OwnIcon(31140));
    p.open.SetAlignment(kIconBesideText);
    // The escaped bytes are the UTF-8 form of the ellipsis, so the literal does not depend on the
    // encoding of the source file.
    p.open.SetText(GS::UniString::FromUtf8("Open\xE2\x80\xA6"));
    const std::pair<DG::PushCheck*, std::int16_t> shows[] = {
        {&p.showPoints, 31143}, {&p.showLines, 31144}, {&p.showPolylines, 31145}, {&p.showSymbols, 31146}};
    for (const auto& [check, icon] : shows) {
        check->SetIcon(UiKit::OwnIcon(icon));
        check->SetAlignment(kIconBesideText);
    }
    p.automatic.SetIcon(UiKit::OwnIcon(31160));
    p.offset.SetIcon(UiKit::OwnIcon(31161));
    p.surveyPoint.SetIcon(UiKit::OwnIcon(31162));
    p.pickOrigin.SetIcon(UiKit::OwnIcon(31163));
    p.pickOrigin.SetAlignment(kIconBesideText);
    p.guide.SetText(GS::UniString());
    p.guide.SetIcon(UiKit::OwnIcon(31101));
    const std::pair<DG::IconButton*, std::int16_t> views[] = {
        {&p.topZoomOut, 31173}, {&p.topZoomIn, 31174}, {&p.topFit, 31175},   {&p.turnLeft, 31176},
        {&p.turnRight, 31177},  {&p.zoomOut3D, 31173}, {&p.zoomIn3D, 31174}, {&p.fit3D, 31175}};
    for (const auto& [button, icon] : views) {
        button->SetText(GS::UniString());
        button->SetIcon(UiKit::OwnIcon(icon));
    }
    // The order of the modes is a contract with PopUpChanged, which reads the item number: 2 is
    // Shaded, 3 is Height map, and anything else is Wireframe. Items count from 1.
    p.display.DeleteAllItems();
    for (const char* mode : {"Wireframe", "Shaded", "Height map"})
        p.display.AppendItem(GS::UniString::FromUtf8(mode));
    p.display.SelectItem(1);
    p.previewTop.EnableMouseMoveEvent();
    p.preview3D.EnableMouseMoveEvent();

    SetupLayerListHeader();
    ApplyShowToggles();

    // Loading comes before the table and the controls are set, since both are filled from
    // p.options. From here on the working copy is in range.
    LoadOptions();
    // The order must match the kind constants, because SetShowChecks and CheckItemChanged index
    // this array with kDxfPoint, kDxfLine, kDxfPolyline and kDxfSymbol.
    p.table.show = {p.options.showPoints, p.options.showLines, p.options.showPolylines, p.options.showSymbols};
    SetShowChecks();
    SetSortArrows();

    // Should setting a state here raise a change event, no computation follows from it, as `ready`
    // is still false.
    p.swapXY.SetState(p.options.swapXY);
    p.ignoreZeroZ.SetState(p.options.ignoreZeroZ);
    p.ignoreFarZ.SetState(p.options.ignoreFarZ);
    p.trimBays.SetState(p.options.trimBays);
    (p.options.placement == PlacementMode::Offset        ? static_cast<DG::RadioItem&>(p.offset)
     : p.options.placement == PlacementMode::SurveyPoint ? static_cast<DG::RadioItem&>(p.surveyPoint)
                                                         : static_cast<DG::RadioItem&>(p.automatic))
        .Select();

    RefreshRecentPopup();
    UnitHintText();

    SetMinClientSize(kMinWidth, kMinHeight);
    // From this line on, handlers may recompute and resize events lay the dialog out. It comes
    // after the controls are filled, so that no computation starts from half-set options.
    p.ready = true;
    LayoutDialog();

    if (!p.initialPath.empty())
        LoadDxfFile(p.initialPath);
    else
        Recompute();
}

void TerranelDialog::PanelResized(const DG::PanelResizeEvent& ev)
{
    // A resize before `ready` needs no work, because PanelOpened does the first layout itself.
    if (ev.GetSource() == this && p_->ready)
        LayoutDialog();
}

void TerranelDialog::PanelResizeExited(const DG::PanelResizeEvent& ev)
{
    // Repeats the layout for the final size once the drag ends; PanelResized makes the source and
    // ready checks.
    PanelResized(ev);
}

// Takes a position and a size, and works out the right and bottom edges from them. The rectangle
// is recorded as well, and LayoutDialog reads it back later in the same pass to place the error
// icon.
void TerranelDialog::MoveItem(std::int16_t index, std::int16_t x, std::int16_t y, std::int16_t width,
                              std::int16_t height)
{
    const DG::Rect wanted(x, y, static_cast<std::int16_t>(x + width), static_cast<std::int16_t>(y + height));
    // An item already in place is not moved again, but its rectangle is still recorded below.
    if (GetItemRect(index) != wanted)
        MoveAndResizeItem(index, wanted);
    if (index >= 0 && index <= DialogItem::kLast)
        p_->rects[static_cast<std::size_t>(index)] = wanted;
}

// Spreads the space beyond the minimum size. On the left the layer list takes all the extra height
// and the rows under it move down; on the right the two previews share it and also take all the
// extra width. For a client area of 1200 by 781, a is 101, e is 50, d is 51 and g is 560: the list
// is 295 high, the previews 318 and 319.
void TerranelDialog::LayoutDialog()
{
    namespace I = DialogItem;
    const auto s = [](int v) { return static_cast<std::int16_t>(v); };
    // Clamping keeps a at 0 or more and g at 440 or more, so no width or height computed below can
    // turn negative when the client area is smaller than the minimum.
    const int W = std::max<int>(GetClientWidth(), kMinWidth);
    const int H = std::max<int>(GetClientHeight(), kMinHeight);
    const int a = H - kMinHeight;
    const int e = a / 2;
    // Taken as the remainder, not as a second half, so that e + d is exactly a; an odd pixel goes
    // to the lower preview.
    const int d = a - e;
    const int g = W - 640;

    BeginMoveResizeItems();
    MoveItem(I::Generate, s(W - 160), s(637 + a), 148, 28);
    MoveItem(I::Close, s(W - 258), s(637 + a), 90, 28);
    MoveItem(I::Layers, 12, 184, 600, s(194 + a));
    MoveItem(I::OptionsBar, 12, s(390 + a), 600, 24);
    MoveItem(I::SwapXY, 12, s(422 + a), 184, 22);
    MoveItem(I::IgnoreZeroZ, 204, s(422 + a), 168, 22);
    MoveItem(I::IgnoreFarZ, 380, s(422 + a), 232, 22);
    // Each entry is item, left edge and width; the top and height are the same for the whole row.
    const std::int16_t trimRow[][3] = {{I::TrimBays, 12, 150},       {I::TrimEdgeLabel, 166, 64},
                                       {I::TrimEdge, 232, 120},      {I::TrimEdgeValue, 356, 58},
                                       {I::TrimAngleLabel, 420, 70}, {I::TrimAngle, 492, 80},
                                       {I::TrimAngleValue, 576, 36}};
    for (const auto& [item, x, w] : trimRow)
        MoveItem(item, x, s(452 + a), w, 24);
    MoveItem(I::PlacementBar, 12, s(486 + a), 478, 24);
    MoveItem(I::PickOrigin, 496, s(486 + a), 116, 24);
    MoveItem(I::Automatic, 12, s(518 + a), 196, 24);
    MoveItem(I::Offset, 214, s(518 + a), 196, 24);
    MoveItem(I::SurveyPoint, 416, s(518 + a), 196, 24);
    // The left edges of the third item in each group of three. A group is placed back from it: for
    // 376 the first item starts at 214, in line with the Offset button, the second runs from 232
    // to 372, and the third starts at 376.
    const int us[] = {174, 376, 578};
    for (int row = 0; row < 3; ++row) {
        const int u = us[row];
        // Relies on the resource indices: three consecutive items per group, and the groups
        // directly after one another from XLabel on.
        const auto label = s(I::XLabel + 3 * row);
        MoveItem(label, s(u - 162), s(550 + a), 14, 24);
        MoveItem(s(label + 1), s(u - 144), s(550 + a), 140, 24);
        MoveItem(s(label + 2), s(u), s(550 + a), 14, 24);
    }
    // With no bad field the icon is parked beside the X field. The loop above must have run first,
    // since the position comes from the rectangle it recorded: a field starting at 30 puts the
    // icon at 192, just past the group's end at 188.
    const std::int16_t errorField = p_->badOffsetItem != 0 ? p_->badOffsetItem : std::int16_t{I::OffsetX};
    MoveItem(I::FieldError, s(p_->rects[static_cast<std::size_t>(errorField)].left + 162), s(554 + a), 16, 16);
    MoveItem(I::PlacementHint, 12, s(H - 100), 600, 16);
    MoveItem(I::UnitWarning, 12, s(H - 83), 16, 16);
    MoveItem(I::UnitHint, 32, s(H - 84), 580, 16);
    MoveItem(I::PreviewBar, 628, 12, s(g - 32), 24);
    MoveItem(I::Guide, s(W - 36), 12, 24, 24);
    MoveItem(I::PreviewTop, 628, 44, s(g), s(268 + e));
    MoveItem(I::Preview3D, 628, s(344 + e), s(g), s(268 + d));
    MoveItem(I::TopViewLabel, 628, s(316 + e), 52, 24);
    MoveItem(I::TopZoomOut, 682, s(316 + e), 24, 24);
    MoveItem(I::TopZoomIn, 708, s(316 + e), 24, 24);
    MoveItem(I::TopFit, 734, s(316 + e), 24, 24);
    MoveItem(I::View3DLabel, s(g + 330), s(316 + e), 52, 24);
    // Five items with consecutive indices from TurnLeft, 26 apart. At the minimum width g is 440,
    // so they start at 824 and the last ends at 952, four short of the display popup.
    for (int k = 0; k < 5; ++k)
        MoveItem(s(I::TurnLeft + k), s(g + 384 + 26 * k), s(316 + e), 24, 24);
    MoveItem(I::Display, s(g + 516), s(316 + e), 112, 24);
    MoveItem(I::Footer, 12, s(H - 57), s(W - 24), 2);
    MoveItem(I::Message, 12, s(H - 46), s(W - 278), 34);
    EndMoveResizeItems();
    // MoveItem leaves items alone whose rectangle is unchanged, so each index is invalidated here
    // whether it moved or not.
    for (std::int16_t item = 1; item <= I::kLast; ++item)
        InvalidateItem(item);
    Redraw();
}

void TerranelDialog::PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted)
{
    // The answer is yes unless this dialog's own CloseRequest refuses below. The pointer may be
    // null; CloseRequest stands first in that test, so picking is stopped even then.
    if (accepted != nullptr)
        *accepted = true;
    if (ev.GetSource() != this)
        return;
    // The close box asks as Esc does.
    if (!CloseRequest(false) && accepted != nullptr)
        *accepted = false;
}

// Decides whether the dialog may close now, and does the nearer step instead when there is one.
// Cancelling while an origin is being picked ends the picking, and a second Esc closes. Accepting
// without a result generates the mesh and keeps the dialog open; once there is a result text, the
// next Enter closes.
bool TerranelDialog::CloseRequest(bool accept)
{
    DialogParts& p = *p_;
    if (!accept) {
        if (p.view.pickOrigin) {
            StopPicking();
            return false;
        }
        return true;
    }
    if (p.resultText.empty()) {
        GenerateMesh();
        return false;
    }
    return true;
}

void TerranelDialog::PanelHotkeyPressed(const DG::PanelHotKeyEvent& ev, bool* processed)
{
    DialogParts& p = *p_;
    const std::int32_t key = ev.GetKeyId();
    if (key != p.escKey && key != p.enterKey && key != p.returnKey)
        return;
    // Marked as processed before CloseRequest decides, so the key is used up even when it just
    // ends picking or starts the generation.
    if (processed != nullptr)
        *processed = true;
    const bool accept = key != p.escKey;
    if (CloseRequest(accept))
        PostCloseRequest(accept ? DG::ModalResponse::Accept : DG::ModalResponse::Cancel);
}

void TerranelDialog::PanelClosed(const DG::PanelCloseEvent& ev)
{
    if (ev.GetSource() != this)
        return;
    // The fields are read first, because StoreOptions saves what p.options holds. The response is
    // not looked at, so the options are kept after Cancel too.
    ReadOffsetFields();
    StoreOptions();
}

// ---- working options ------------------------------------------------------

namespace {

// The options with every value in its range: an unknown placement is
// Automatic, an unknown sort is file order (never reversed), a NaN Max. edge
// is automatic.
TerranelOptions InRange(TerranelOptions o)
{
    if (o.placement != PlacementMode::Offset && o.placement != PlacementMode::SurveyPoint)
        o.placement = PlacementMode::Automatic;
    if (o.sort < 0 || o.sort > 5)
        o.sort = 0;
    if (o.sort == 0)
        o.sortReversed = false;
    // NaN needs its own test: both comparisons in std::clamp are false for it, and it would come
    // back unchanged. Otherwise -5 becomes 0 and 2000000 becomes 1000000.
    o.trimMaxEdge = std::isnan(o.trimMaxEdge) ? 0.0 : std::clamp(o.trimMaxEdge, 0.0, 1000000.0);
    o.trimMinAngle = std::clamp<std::int32_t>(o.trimMinAngle, 0, 30);
    return o;
}

} // namespace

void TerranelDialog::LoadOptions()
{
    // The range check runs on loading as well as on storing, so a damaged settings record cannot
    // reach the controls or the computation.
    p_->options = InRange(p_->settings.options);
}

void TerranelDialog::StoreOptions()
{
    p_->settings.options = InRange(p_->options);
    SaveSettings();
}

void TerranelDialog::ReadOffsetFields()
{
    DialogParts& p = *p_;
    // In the other placements the fields are not read, and the offset texts entered earlier stay
    // in the options. The texts are taken as typed; nothing is parsed here.
    if (p.options.placement != PlacementMode::Offset)
        return;
    p.options.offsetX = Utf8FromUniString(p.offsetX.GetText());
    p.options.offsetY = Utf8FromUniString(p.offsetY.GetText());
    p.options.offsetZ = Utf8FromUniString(p.offsetZ.GetText());
}

// The common end of the handlers that change the input. The offset fields are read before
// computing so that the latest typing counts, and the error of the last generation is dropped
// because it belonged to the earlier input.
void TerranelDialog::RecomputeIfReady()
{
    if (!p_->ready)
        return;
    ReadOffsetFields();
    p_->generateError.clear();
    Recompute();
}

// ---- small steps ----------------------------------------------------------

void TerranelDialog::ResetViews()
{
    DialogParts& p = *p_;
    // Must come before the flags below are cleared: StopPicking refreshes the hint and the top
    // view just when view.pickOrigin is still set.
    StopPicking();
    PreviewViewState& v = p.view;
    v.topZoom = 1.0;
    v.view3dZoom = 1.0;
    v.topCentred = false;
    v.view3dCentred = false;
    v.topCentreX = v.topCentreY = v.view3dCentreX = v.view3dCentreY = 0.0;
    v.azimuthStep = 0;
    // Here and below, -1 stands for no layer, point or row, since 0 is a valid index; the list's
    // highlightedItem uses 0 for none instead.
    v.litLayer = -1;
    v.layerSelected = false;
    v.pickOrigin = false;
    v.pickHover = -1;
    v.pickHint.clear();
    p.listHoverRow = -1;
    p.hoverIgnoredLayer = -1;
    p.selectedRow = -1;
    p.layerList.highlightedItem = 0;
    // Last, because the state of the buttons follows from the zooms reset above.
    UpdateViewButtons();
}

// Brings the check and the view flag to off, each if it is not already. Calling it while nothing
// is being picked changes nothing and redraws nothing, so callers need not ask first.
void TerranelDialog::StopPicking()
{
    DialogParts& p = *p_;
    if (p.pickOrigin.IsChecked())
        p.pickOrigin.SetState(false);
    if (p.view.pickOrigin) {
        p.view.pickOrigin = false;
        p.view.pickHover = -1;
        PickOriginHint();
        RedrawTopView();
    }
}

// Brings the check and the view flag to `on`, testing each separately because a click has changed
// the check before this runs. The hovered point is forgotten at each switch, so a new round of
// picking does not start with an old one.
void TerranelDialog::SetPickMode(bool on)
{
    DialogParts& p = *p_;
    if (p.pickOrigin.IsChecked() != on)
        p.pickOrigin.SetState(on);
    if (on != p.view.pickOrigin) {
        p.view.pickOrigin = on;
        p.view.pickHover = -1;
        PickOriginHint();
        RedrawTopView();
    }
}

// Selects a row, or with any negative number clears the selection.
void TerranelDialog::SelectLayerRow(std::int32_t row)
{
    DialogParts& p = *p_;
    p.selectedRow = row < 0 ? -1 : row;
    SyncListSelection();
    const bool wasSelected = p.view.layerSelected;
    p.view.layerSelected = row >= 0;
    // UpdateRowFocus stands left of the && and so runs in each case. When it reports false, the
    // previews still need a redraw if the selected flag flipped, because that flag is part of
    // their view state.
    if (!UpdateRowFocus() && wasSelected != p.view.layerSelected)
        RedrawPreviews();
}

void TerranelDialog::SetShowChecks()
{
    DialogParts& p = *p_;
    p.showPoints.SetState(p.table.show[kDxfPoint]);
    p.showLines.SetState(p.table.show[kDxfLine]);
    p.showPolylines.SetState(p.table.show[kDxfPolyline]);
    p.showSymbols.SetState(p.table.show[kDxfSymbol]);
}

// Rebuilds the popup with a heading as item 1 and the files from item 2 on, in the order of the
// settings. PopUpChanged maps an item back by that position, not by its text, since two files in
// different folders can share a name.
void TerranelDialog::RefreshRecentPopup()
{
    DialogParts& p = *p_;
    const auto& recent = p.settings.recent;
    p.recent.DeleteAllItems();
    p.recent.AppendItem(GS::UniString::FromUtf8(recent.empty() ? "No Recent Files" : "Recent Files"));
    p.recent.SetItemIcon(1, UiKit::OwnIcon(31142));
    for (const RecentFile& file : recent) {
        p.recent.AppendItem(GS::UniString::FromUtf8(FileNameOfPath(file.path)));
        p.recent.SetItemIcon(p.recent.GetItemCount(), UiKit::OwnIcon(Resources::kRecentFileIcon));
    }
    // The heading stays selected while the popup is idle; without recent files it reads as a
    // notice and the popup is disabled.
    p.recent.SelectItem(1);
    p.recent.SetStatus(!recent.empty());
}

void TerranelDialog::RedrawPreviews()
{
    p_->previewTop.Redraw();
    p_->preview3D.Redraw();
}

void TerranelDialog::RedrawTopView()
{
    p_->previewTop.Redraw();
}

void TerranelDialog::ChooseDxfFile()
{
    DG::FileDialog chooser(DG::FileDialog::Type::OpenFile);
    chooser.SetTitle(GS::UniString::FromUtf8("Select DXF Survey File"));
    chooser.AddFilter(GS::UniString::FromUtf8("DXF Files (*.dxf)"), GS::UniString::FromUtf8("*.dxf"));
    // Cancelling, or a location that cannot be turned into a path, leaves the loaded file and the
    // options as they are.
    if (!chooser.Invoke())
        return;
    GS::UniString path;
    if (chooser.GetSelectedFile().ToPath(&path) != 0)
        return;
    LoadDxfFile(Utf8FromUniString(path));
}

// ---- handlers -------------------------------------------------------------

void TerranelDialog::ButtonClicked(const DG::ButtonClickEvent& ev)
{
    DialogParts& p = *p_;
    const DG::ButtonItem* source = ev.GetSource();
    if (source == &p.generate) {
        GenerateMesh();
    } else if (source == &p.close) {
        // Unlike Esc, this button closes at the first click. Picking has to be stopped before the
        // request, because PanelCloseRequested refuses to close while it is on.
        StopPicking();
        PostCloseRequest(DG::ModalResponse::Cancel);
    } else if (source == &p.open) {
        ChooseDxfFile();
    } else if (source == &p.selectAll || source == &p.deselectAll) {
        if (source == &p.selectAll)
            p.table.TickAllRows();
        else
            p.table.ClearAllRows();
        // The table is already changed at this point, so the list and then the computation both
        // see the new ticks.
        RefreshLayerList();
        RecomputeIfReady();
    } else if (source == &p.guide) {
        Core::OpenWithShell(GS::UniString::FromUtf8(std::string(UiKit::kMakerWebsite) + "/courses/terranel/"));
    } else if (source == &p.turnLeft || source == &p.turnRight) {
        // Steps run from 0 to 11 and wrap. Turning right adds 11, which is one back modulo 12
        // without a negative remainder: from 0, left gives 1 and right gives 11.
        p.view.azimuthStep = (p.view.azimuthStep + (source == &p.turnLeft ? 1 : 11)) % 12;
        // A centre set for the former direction does not carry over to the new one.
        p.view.view3dCentred = false;
        RedrawPreviews();
    } else {
        // The attached buttons left over are the zoom and fit buttons of the two views.
        ZoomClicked(source->GetIndex());
    }
}

// Serves both views: the reference `zoom` points at the value of the view whose button was
// clicked, and the rest is the same for either. Zooming in doubles up to kMaxZoom, zooming out
// halves down to 1, and the fit buttons go straight to 1.
void TerranelDialog::ZoomClicked(std::int16_t index)
{
    PreviewViewState& v = p_->view;
    const bool top = index == DialogItem::TopZoomIn || index == DialogItem::TopZoomOut || index == DialogItem::TopFit;
    if (!top && index != DialogItem::ZoomIn3D && index != DialogItem::ZoomOut3D && index != DialogItem::Fit3D)
        return;
    double& zoom = top ? v.topZoom : v.view3dZoom;
    if (index == DialogItem::TopZoomIn || index == DialogItem::ZoomIn3D)
        zoom = std::min(2.0 * zoom, kMaxZoom);
    else if (index == DialogItem::TopZoomOut || index == DialogItem::ZoomOut3D)
        zoom = std::max(zoom / 2.0, 1.0);
    else
        zoom = 1.0;
    // At zoom 1 the chosen centre is dropped, whether it was reached by fitting or by zooming out
    // from 2, so a later zoom does not start from an old centre.
    if (zoom <= 1.0)
        (top ? v.topCentred : v.view3dCentred) = false;
    UpdateViewButtons();
    RedrawPreviews();
}

void TerranelDialog::CheckItemChanged(const DG::CheckItemChangeEvent& ev)
{
    DialogParts& p = *p_;
    const DG::CheckItem* source = ev.GetSource();
    const bool on = source->IsChecked();
    const std::pair<const DG::CheckItem*, int> kinds[] = {{&p.showPoints, kDxfPoint},
                                                          {&p.showLines, kDxfLine},
                                                          {&p.showPolylines, kDxfPolyline},
                                                          {&p.showSymbols, kDxfSymbol}};
    for (const auto& [check, kind] : kinds) {
        if (source != check)
            continue;
        // The table already has this state when the check was set from it by SetShowChecks;
        // nothing has to be rebuilt then.
        if (on == p.table.show[static_cast<std::size_t>(kind)])
            return;
        // Indexed by kind, so its order must match the kind constants as `kinds` pairs them.
        bool* option[] = {&p.options.showPoints, &p.options.showLines, &p.options.showPolylines,
                          &p.options.showSymbols};
        *option[kind] = on;
        if (kind == kDxfSymbol)
            p.symbolsAutoOn = false;
        p.table.SetKindShown(kind, on);
        RefreshLayerList();
        RecomputeIfReady();
        return;
    }
    if (source == &p.swapXY) {
        p.options.swapXY = on;
        RecomputeIfReady();
    } else if (source == &p.ignoreZeroZ || source == &p.ignoreFarZ) {
        (source == &p.ignoreZeroZ ? p.options.ignoreZeroZ : p.options.ignoreFarZ) = on;
        // The Z filters affect the counts shown for the layers, so the counts are redone before
        // the list is refreshed from them.
        p.table.ClearUndo();
        UpdateLayerCounts();
        RefreshLayerList();
        RecomputeIfReady();
    } else if (source == &p.trimBays) {
        p.options.trimBays = on;
        RecomputeIfReady();
    } else if (source == &p.pickOrigin) {
        // Picking is a view mode and not an option of the mesh, so no computation follows.
        SetPickMode(on);
    }
}

void TerranelDialog::PopUpChanged(const DG::PopUpChangeEvent& ev)
{
    DialogParts& p = *p_;
    if (ev.GetSource() == &p.recent) {
        const std::int16_t a = p.recent.GetSelectedItem();
        // Item 1 is the heading and item a stands for file a - 2: with three files, items 2 to 4
        // are valid and map to 0 to 2.
        if (a < 2 || static_cast<std::size_t>(a) > p.settings.recent.size() + 1)
            return;
        // Copied, so that the path stays valid should loading the file rearrange the recent list.
        const std::string path = p.settings.recent[static_cast<std::size_t>(a - 2)].path;
        // Back to the heading before loading, so that the same file can be chosen again as a fresh
        // selection.
        p.recent.SelectItem(1);
        LoadDxfFile(path);
    } else if (ev.GetSource() == &p.display) {
        switch (p.display.GetSelectedItem()) {
        case 2: p.view.displayMode = DisplayMode::Shaded; break;
        case 3: p.view.displayMode = DisplayMode::HeightMap; break;
        default: p.view.displayMode = DisplayMode::Wireframe; break;
        }
        RedrawPreviews();
    }
}

void TerranelDialog::TextEditChanged(const DG::TextEditChangeEvent&)
{
    const DialogParts& p = *p_;
    // Changes made while updatingFields is set are skipped: a recompute reads all three fields,
    // and some could still hold their former text.
    if (!p.updatingFields && p.options.placement == PlacementMode::Offset && p.ready)
        RecomputeIfReady();
}

void TerranelDialog::SliderTracked(const DG::SliderMoveEvent& ev)
{
    OnTrimSliderChanged(ev.GetSource());
}

void TerranelDialog::SliderChanged(const DG::SliderMoveEvent& ev)
{
    // The final position usually repeats the last tracked one; the equality tests in
    // OnTrimSliderChanged then end the call without work.
    OnTrimSliderChanged(ev.GetSource());
}

void TerranelDialog::OnTrimSliderChanged(const DG::Slider* source)
{
    DialogParts& p = *p_;
    // sliderUpdate shields against slider moves that are not to be taken as the user's input.
    if (p.sliderUpdate || !p.ready)
        return;
    if (source == &p.trimEdge) {
        // The slider counts tenths of a metre: position 125 is 12.5 m.
        const double metres = p.trimEdge.GetValue() / 10.0;
        if (metres == p.options.trimMaxEdge)
            return;
        p.options.trimMaxEdge = metres;
        // The edge length is stored together with the file it was set for.
        p.options.trimEdgeFile = p.filePath;
    } else if (source == &p.trimAngle) {
        const std::int32_t degrees = p.trimAngle.GetValue();
        if (degrees == p.options.trimMinAngle)
            return;
        p.options.trimMinAngle = degrees;
    } else {
        return;
    }
    // A generation error has to be cleared by the full path. Otherwise trimming alone is redone,
    // which spares preparing the survey again at each slider step.
    if (!p.generateError.empty()) {
        RecomputeIfReady();
        return;
    }
    TrimPreview();
    if (source == &p.trimAngle)
        p.trimAngleValue.SetText(GS::UniString::FromUtf8(std::to_string(p.options.trimMinAngle) + "\xC2\xB0"));
    else
        p.trimEdgeValue.SetText(GS::UniString::FromUtf8(FormatFixed(p.options.trimMaxEdge, 1) + " m"));
    RedrawPreviews();
}

void TerranelDialog::UserItemMouseDown(const DG::UserItemMouseDownEvent& ev, bool* processed)
{
    DialogParts& p = *p_;
    const DG::UserItem* source = ev.GetSource();
    if (source == &p.fileCard) {
        // Until a file is loaded the whole card acts as an open button; afterwards a click on it
        // is left unprocessed.
        if (p.fileState != FileState::Loaded) {
            ChooseDxfFile();
            if (processed != nullptr)
                *processed = true;
        }
        return;
    }
    if (source == &p.previewTop || source == &p.preview3D)
        PreviewMouseDown(*source, ev.GetMouseOffset(), processed);
}

void TerranelDialog::UserItemMouseMoved(const DG::UserItemMouseMoveEvent& ev, bool*)
{
    const DG::UserItem* source = ev.GetSource();
    if (source == &p_->previewTop || source == &p_->preview3D)
        PreviewHoverMoved(*source, ev.GetMouseOffset().x, ev.GetMouseOffset().y);
}

void TerranelDialog::UserItemMouseExited(const DG::UserItemMouseExitEvent& ev)
{
    const DG::UserItem* source = ev.GetSource();
    if (source == &p_->previewTop || source == &p_->preview3D)
        ClearPreviewHover();
}

void TerranelDialog::ItemMouseExited(const DG::ItemMouseExitEvent& ev)
{
    DialogParts& p = *p_;
    const DG::Item* source = ev.GetSource();
    if (source == &p.layers) {
        // Cleared before UpdateRowFocus, so that the focus is worked out without the row the mouse
        // has left.
        p.listHoverRow = -1;
        UpdateRowFocus();
    } else if (source == &p.previewTop || source == &p.preview3D) {
        ClearPreviewHover();
    }
}

} // namespace TRN
