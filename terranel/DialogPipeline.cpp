// The Terranel dialog's pipeline: a file is loaded, and every change of a
// choice derives the survey, the preview model, the trim sliders, the message
// line and the enabling of the buttons again from scratch.
#include "terranel/TerranelDialog.hpp"

#include "host/api/AddOnApi.hpp"
#include "host/api/Preferences.hpp"
#include "platform/Clock.hpp"
#include "platform/Memory.hpp"
#include "terranel/ConvexHull.hpp"
#include "terranel/CoordinateText.hpp"
#include "terranel/DialogParts.hpp"
#include "terranel/FileNameAndDate.hpp"
#include "terranel/IntegerText.hpp"
#include "terranel/SurveyPoint.hpp"
#include "terranel/SurveyPreparation.hpp"
#include "terranel/TextFormat.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace TRN {

namespace {

constexpr const char* kOpenQuote = "\xE2\x80\x9C";
constexpr const char* kCloseQuote = "\xE2\x80\x9D";

} // namespace

// The entities of the file that the layer table and the Show toggles select,
// in file order, where they lie in the file.
std::vector<const DxfEntity*> SelectedEntities(const DialogParts& p)
{
    // The pointers lead into p.dxf.entities, so the result must be used up before the file is read
    // again or cleared. The reserved size is the upper bound, and the list never has to grow.
    std::vector<const DxfEntity*> chosen;
    chosen.reserve(p.dxf.entities.size());
    // Entities of one layer mostly come one after another: the row is looked
    // up again only when the layer changes.
    const std::string* rowOf = nullptr;
    // Stays null for a layer without a usable row, and that answer is kept for the whole run of
    // its entities, which are then all skipped.
    const LayerRow* row = nullptr;
    for (const DxfEntity& entity : p.dxf.entities) {
        if (rowOf == nullptr || entity.layer != *rowOf) {
            // Points at the name inside the entity instead of copying it; the entities don't move
            // during the loop.
            rowOf = &entity.layer;
            const auto found = p.layerNameIndex.find(entity.layer);
            row = found == p.layerNameIndex.end() || found->second < 0 ||
                          static_cast<std::size_t>(found->second) >= p.table.rows.size()
                      ? nullptr
                      : &p.table.rows[static_cast<std::size_t>(found->second)];
        }
        // The kind is checked before it becomes an index into the show and use arrays.
        if (row == nullptr || entity.kind < 0 || entity.kind >= kLayerKinds)
            continue;
        const auto kind = static_cast<std::size_t>(entity.kind);
        if (p.table.show[kind] && row->use[kind])
            chosen.push_back(&entity);
    }
    return chosen;
}

MeshOptions MakeMeshOptions(const DialogParts& p, double x, double y, double z)
{
    MeshOptions m;
    // Row i belongs to layer name i. The smaller size keeps the loop inside both lists should
    // their lengths differ.
    const std::size_t n = std::min(p.dxf.layerNames.size(), p.table.rows.size());
    for (std::size_t i = 0; i < n; ++i) {
        const LayerRow& row = p.table.rows[i];
        bool used = false;
        // A layer counts as selected when at least one kind is ticked in its row, shown by the
        // toggles and has something kept. A ticked layer with nothing kept is left out, also from
        // the layer count in the message line.
        for (std::size_t k = 0; k < kLayerKinds; ++k)
            used = used || (row.use[k] && p.table.show[k] && row.kept[k] > 0);
        if (used)
            m.selectedLayers.push_back(p.dxf.layerNames[i]);
        // The ridge mark is passed on for any layer that has lines or polylines, whether or not
        // they are ticked or shown. The selection of entities is made separately in
        // SelectedEntities.
        if (row.ridge && (row.count[kDxfLine] > 0 || row.count[kDxfPolyline] > 0))
            m.ridgeLayers.push_back(p.dxf.layerNames[i]);
    }
    m.swapXY = p.options.swapXY;
    m.ignoreZeroZ = p.options.ignoreZeroZ;
    m.ignoreFarZ = p.options.ignoreFarZ;
    m.zMin = p.zBandMin;
    m.zMax = p.zBandMax;
    m.placement = p.options.placement;
    // In the other placement modes the offsets keep the defaults of MeshOptions, whatever the
    // caller passed.
    if (p.options.placement == PlacementMode::Offset) {
        m.offsetX = x;
        m.offsetY = y;
        m.offsetZ = z;
    }
    m.trimBays = p.options.trimBays;
    m.trimMaxEdge = p.options.trimMaxEdge;
    m.trimMinAngle = p.options.trimMinAngle;
    return m;
}

void TerranelDialog::LoadDxfFile(const std::string& path)
{
    DialogParts& p = *p_;
    p.filePath = path;
    // Generate's error and the picked origin belong to the file before, so both go before anything
    // is derived from the new one.
    p.generateError.clear();
    p.pickedOrigin = PickedOrigin();
    ResetViews();
    // Zero stands for the automatic edge length in UpdateTrimSliders. Opening the same file again
    // keeps the length the user chose; another file, with other point distances, starts from
    // automatic.
    if (path != p.options.trimEdgeFile)
        p.options.trimMaxEdge = 0.0;
    p.options.trimEdgeFile = path;
    if (!p.dxf.ReadDxf(path)) {
        // Drops whatever the failed read left behind, so the steps below find no entities of a
        // half-read file.
        p.dxf.ClearDxf();
        p.fileState = FileState::OpenFailed;
    } else if (p.dxf.layerNames.empty()) {
        p.fileState = FileState::Empty;
    } else {
        p.fileState = FileState::Loaded;
        // A file that fails to open or has no layers never gets here, so it isn't added to the
        // recent files.
        AddRecentFile(p.settings, path, static_cast<std::int64_t>(Platform::WallClockNow()));
        StoreOptions();
        RefreshRecentPopup();
    }
    // Must come before Recompute, which looks up each entity's row through the name index and
    // takes the Z band; both are renewed here. It runs for a failed file too, so that the list
    // doesn't keep the old rows.
    ApplyShowToggles();
    Recompute();
}

void TerranelDialog::Recompute()
{
    namespace I = DialogItem;
    DialogParts& p = *p_;
    p.badOffsetItem = 0;
    double offsets[3] = {0.0, 0.0, 0.0};
    if (p.options.placement == PlacementMode::Offset) {
        const std::string* texts[3] = {&p.options.offsetX, &p.options.offsetY, &p.options.offsetZ};
        const std::int16_t items[3] = {I::OffsetX, I::OffsetY, I::OffsetZ};
        // Counts down so that the first bad field in the order X, Y, Z is the one reported: if X
        // and Z are both bad, Z is noted first and X then replaces it. A bad field counts as 0
        // here, and ValidateSelection keeps Generate disabled.
        for (int i = 2; i >= 0; --i) {
            double value = 0.0;
            if (!ParseCoordinate(*texts[i], value))
                p.badOffsetItem = items[i];
            else
                offsets[i] = value;
        }
    }
    // Cleared first, so that without a loaded file the steps below work on an empty survey and
    // counts of zero.
    p.survey = PreparedSurvey();
    p.selectedEntityCount = 0;
    p.selectedLayerCount = 0;
    p.distinctPointCount = 0;
    if (p.fileState == FileState::Loaded) {
        const std::vector<const DxfEntity*> entities = SelectedEntities(p);
        p.selectedEntityCount = static_cast<std::int32_t>(entities.size());
        const MeshOptions options = MakeMeshOptions(p, offsets[0], offsets[1], offsets[2]);
        p.selectedLayerCount = static_cast<std::int32_t>(options.selectedLayers.size());
        p.survey = PreparePoints(entities, options);
    }
    // Each step needs the ones before it: the sliders take their range from the new triangulation,
    // the validation reads the hull and the heights of the preview model, and the Generate button
    // follows the validation's result. The drawn items come last, when everything they show is up
    // to date.
    BuildPreviewModel();
    UpdateTrimSliders();
    ValidateSelection();
    UpdatePlacementPanel();
    p.generate.SetStatus(p.canGenerate);
    p.selectAll.SetStatus(p.fileState == FileState::Loaded);
    p.deselectAll.SetStatus(p.fileState == FileState::Loaded);
    UpdateViewButtons();
    for (DG::UserItem* item : {&p.fileCard, &p.layersBar, &p.optionsBar, &p.placementBar, &p.previewBar, &p.previewTop,
                               &p.preview3D, &p.message})
        item->Redraw();
}

void TerranelDialog::BuildPreviewModel()
{
    DialogParts& p = *p_;
    // A fresh model that keeps the large lists' memory: a click on a big survey
    // fills them again with about as many points.
    PreviewModel before = std::move(p.preview);
    p.preview = PreviewModel();
    // Moving takes over the old list's storage, and clearing empties it without giving the storage
    // back.
    const auto reuse = [](auto& list, auto& from) {
        list = std::move(from);
        list.clear();
    };
    reuse(p.preview.levelLines, before.levelLines);
    reuse(p.preview.meshVertices, before.meshVertices);
    reuse(p.preview.triangles, before.triangles);
    p.triangulation = Triangulation();
    p.trimResult = TrimResult();
    p.view.pickHover = -1;
    PickOriginHint();
    PreviewModel& m = p.preview;
    m.hasData = p.fileState == FileState::Loaded;
    if (!m.hasData)
        return;
    for (const std::string& name : p.dxf.layerNames) {
        m.layerColourIndex.push_back(p.dxf.LayerColourOf(name));
        m.layerNames.push_back(name);
    }
    p.triangulation = MeshTriangulation(p.survey);
    // The same points as the survey's, in the same order: the level lines'
    // points, then the single points. Nothing reads the survey's single and
    // dropped points after the triangulation, so the model takes their lists
    // over rather than copies of them (fresh memory on a first call): the
    // single points' list has room for every vertex of the selection, the
    // level lines' points included, so they go in front of it in place.
    m.levelLines = p.survey.levelLines;
    std::size_t levelPoints = 0;
    for (const auto& line : p.survey.levelLines)
        levelPoints += line.size();
    m.points = std::move(p.survey.singlePoints);
    p.survey.singlePoints.clear();
    if (levelPoints > 0) {
        // The single points move once, however many level lines there are. With lines of 3 and 2
        // points and 4 single points, the singles shift by 5 to places 5 to 8, and the lines fill
        // 0 to 2 and 3 to 4.
        m.points.reserve(m.points.size() + levelPoints);
        m.points.insert(m.points.begin(), levelPoints, MeshPoint{});
        auto at = m.points.begin();
        for (const auto& line : p.survey.levelLines)
            at = std::copy(line.begin(), line.end(), at);
    }
    m.removedPoints = std::move(p.survey.droppedPoints);
    p.survey.droppedPoints.clear();
    // Taken after the level lines' points went in, so the hull covers the whole selection and its
    // indexes fit the final list. ValidateSelection treats fewer than 3 hull points as no mesh
    // boundary.
    const std::vector<int> hull = ConvexHull(m.points);
    m.hullRing.assign(hull.begin(), hull.end());
    // The triangulation keeps every distinct plan position once, whether or
    // not it is built, so its points are the survey's count.
    p.distinctPointCount = static_cast<std::int32_t>(p.triangulation.points.size());
    m.pointCount = p.distinctPointCount;
    // Reserved before the assignment, so that the copy goes into this memory.
    Platform::ReserveLarge(m.meshVertices, p.triangulation.points.size());
    m.meshVertices = p.triangulation.points;
    TrimPreview();

    // Lowest and highest X, then Y, then Z; all zero when there are no points.
    std::array<double, 6> box{};
    if (!m.points.empty()) {
        box = {m.points[0].x, m.points[0].x, m.points[0].y, m.points[0].y, m.points[0].z, m.points[0].z};
        for (const MeshPoint& q : m.points) {
            box[0] = std::min(box[0], q.x);
            box[1] = std::max(box[1], q.x);
            box[2] = std::min(box[2], q.y);
            box[3] = std::max(box[3], q.y);
            box[4] = std::min(box[4], q.z);
            box[5] = std::max(box[5], q.z);
        }
    }
    // An exact comparison: a change that leaves the extent alone, such as leaving out a point
    // inside it, keeps the user's position in both views. Any other extent drops both, since the
    // old centre may no longer lie on the survey.
    if (box != p.surveyBox) {
        p.view.topCentred = false;
        p.view.view3dCentred = false;
    }
    p.surveyBox = box;
    // The direction of the Y axis, turned with the survey: without a turn it is a quarter circle,
    // which gives (0, 1).
    const double north = p.survey.turn + std::numbers::pi / 2.0;
    m.northX = std::cos(north);
    m.northY = std::sin(north);
    if (!m.points.empty()) {
        // Leads from the model's heights back to those shown to the user: the mean is added if it
        // was subtracted, and the origin's height is taken off. With a mean of 250 and an origin
        // at 200 the offset is 50, so a point at -3 shows as 47.
        m.zOffset = (p.survey.meanSubtracted ? p.survey.meanZ : 0.0) - p.survey.turnedOrigin[2];
        m.zLow = box[4] + m.zOffset;
        m.zHigh = box[5] + m.zOffset;
    }
}

void TerranelDialog::TrimPreview()
{
    DialogParts& p = *p_;
    TrimOptions options;
    options.trim = p.options.trimBays;
    options.maxEdge = p.options.trimMaxEdge;
    options.minAngle = p.options.trimMinAngle;
    p.trimResult = TrimEmptyBays(p.triangulation, options);
    PreviewModel& m = p.preview;
    // The trim can be applied again without a new triangulation, since that is just read here; the
    // list is emptied first and filled from the start.
    m.triangles.clear();
    Platform::ReserveLarge(m.triangles, p.triangulation.triangles.size());
    const std::size_t count = p.triangulation.triangles.size() / 3;
    // The marks count only if there is one for each triangle. Otherwise, for instance when the
    // list is empty, every triangle is kept.
    const bool marks = p.trimResult.kept.size() == count;
    for (std::size_t t = 0; t < count; ++t)
        if (!marks || p.trimResult.kept[t] != 0)
            for (std::size_t k = 0; k < 3; ++k)
                m.triangles.push_back(p.triangulation.triangles[3 * t + k]);
    m.outlineRing.assign(p.trimResult.ring.begin(), p.trimResult.ring.end());
    m.trimmed = p.trimResult.applied;
    // The share of the area taken away: 200 before and 150 after give 0.25. The test for a
    // positive area avoids a division by zero.
    m.trimmedFraction =
        m.trimmed && p.trimResult.areaBefore > 0.0 ? 1.0 - p.trimResult.areaAfter / p.trimResult.areaBefore : 0.0;
}

void TerranelDialog::UpdateTrimSliders()
{
    namespace I = DialogItem;
    DialogParts& p = *p_;
    // Stays set while the sliders are changed from code, which tells these changes from the user's
    // own.
    p.sliderUpdate = true;
    const bool canTrim = p.fileState == FileState::Loaded && TrimApplies(p.triangulation);
    if (canTrim) {
        const double s = p.triangulation.spacing;
        const double longest = p.triangulation.longestOutlineEdge;
        // The slider counts tenths of a metre and starts at twice the point spacing, rounded up:
        // 1.53 m gives 30.6 and so 31, or 3.1 m. The small subtraction keeps a rounding error such
        // as 30.0000000001 from becoming 31.
        const double lo = std::ceil(2.0 * s * 10.0 - 1e-9);
        // Never below the lower end, even if the longest outline edge is shorter than twice the
        // spacing.
        const double hi = std::max(lo, std::ceil(longest * 10.0 - 1e-9));
        // A chosen length is limited to the slider's range for display, while the option itself
        // keeps its value and can apply again when the range widens.
        const double edge = p.options.trimMaxEdge > 0.0
                                ? std::min(hi / 10.0, std::max(p.options.trimMaxEdge, lo / 10.0))
                                : AutoTrimEdge(p.triangulation);
        // The lower end goes to 0 first so that the range is never upside down on the way. Going
        // from 50 to 80 down to 10 to 30, setting the upper end first would put 30 below the old
        // lower end of 50.
        p.trimEdge.SetMin(0);
        p.trimEdge.SetMax(static_cast<std::int32_t>(hi));
        p.trimEdge.SetMin(static_cast<std::int32_t>(lo));
        const double tenths = std::round(edge * 10.0);
        p.trimEdge.SetValue(static_cast<std::int32_t>(std::min(std::max(lo, tenths), hi)));
        p.trimEdgeValue.SetText(GS::UniString::FromUtf8(FormatFixed(edge, 1) + " m"));
    } else {
        p.trimEdgeValue.SetText(GS::UniString::FromUtf8("\xE2\x80\x94"));
    }
    p.trimAngle.SetMin(0);
    p.trimAngle.SetMax(30);
    const std::int32_t angle = std::min(std::max(p.options.trimMinAngle, 0), 30);
    p.trimAngle.SetValue(angle);
    p.trimAngleValue.SetText(GS::UniString::FromUtf8(std::to_string(angle) + "\xC2\xB0"));
    p.sliderUpdate = false;
    // Relies on the trim items having consecutive numbers, from the edge's label to the angle's
    // value; an item numbered in between would be switched along with them.
    for (std::int16_t item = I::TrimEdgeLabel; item <= I::TrimAngleValue; ++item)
        SetItemStatus(item, canTrim && p.options.trimBays);
}

void TerranelDialog::ValidateSelection()
{
    DialogParts& p = *p_;
    // Every return before this becomes true below leaves Generate disabled. The first check that
    // applies decides the message, so the order runs from the file through placement and selection
    // to the survey itself.
    p.canGenerate = false;
    const std::string q = std::string(kOpenQuote) + FileNameOfPath(p.filePath) + kCloseQuote;
    const auto say = [&](MessageKind kind, const std::string& text) {
        p.messageKind = kind;
        p.messageText = GS::UniString::FromUtf8(text);
    };
    const PreparedSurvey& s = p.survey;
    if (p.fileState == FileState::None)
        return say(MessageKind::Info,
                   "Open a DXF survey file to begin. Your last five files are in the Recent Files menu.");
    if (p.fileState == FileState::OpenFailed)
        return say(MessageKind::Error,
                   "Couldn\xE2\x80\x99t open " + q + ". Check that the file still exists and that you can read it.");
    if (p.fileState == FileState::Empty)
        return say(MessageKind::Warning, q + " has no points, lines or polylines in its ENTITIES section. Terranel "
                                             "reads POINT, INSERT, LINE, LWPOLYLINE and POLYLINE entities.");
    if (!p.anyNonZeroZ && p.options.ignoreZeroZ)
        return say(MessageKind::Warning,
                   q + " has no height coordinates: every point and line in it is at Z = 0. Turn off " + kOpenQuote +
                       "Ignore zero Z values" + kCloseQuote + " to import it as a flat survey.");
    if (p.options.placement == PlacementMode::SurveyPoint && !p.surveyPointOk)
        return say(
            MessageKind::Error,
            "Couldn\xE2\x80\x99t read the project\xE2\x80\x99s Survey Point. Use Automatic or Offset placement.");
    // Set by Recompute in Offset mode alone, so a bad text left in a field doesn't matter in the
    // other modes.
    if (p.badOffsetItem != 0) {
        const char* axis = p.badOffsetItem == DialogItem::OffsetX   ? "X"
                           : p.badOffsetItem == DialogItem::OffsetY ? "Y"
                                                                    : "Z";
        const std::string& typed = p.badOffsetItem == DialogItem::OffsetX   ? p.options.offsetX
                                   : p.badOffsetItem == DialogItem::OffsetY ? p.options.offsetY
                                                                            : p.options.offsetZ;
        return say(MessageKind::Error, std::string("Offset ") + axis + " " + kOpenQuote + typed + kCloseQuote +
                                           " isn\xE2\x80\x99t a number. Use digits with one decimal point or comma, "
                                           "for example \xE2\x88\x92"
                                           "556610.2.");
    }
    if (p.selectedEntityCount == 0)
        return say(MessageKind::Warning, "No points are selected. Turn on at least one layer, or Points, Lines, "
                                         "Polylines or Symbols under Show.");
    // Nothing the filters keep can be represented: the preparation's own
    // far-away text says so.
    if (s.farError && s.pointCount == 0)
        return say(MessageKind::Error, s.message);
    if (s.pointCount < 3) {
        // Singled out because the remedy is one checkbox: the zero-height filter has removed
        // points and nothing is left.
        if (s.pointCount == 0 && s.zeroZDropped > 0)
            return say(MessageKind::Warning,
                       "All " + std::to_string(s.zeroZDropped) +
                           (s.zeroZDropped == 1 ? " selected point has" : " selected points have") + " Z = 0, and " +
                           kOpenQuote + "Ignore zero Z values" + kCloseQuote +
                           " removes them. Turn it off to import a flat survey.");
        return say(MessageKind::Warning, "Only " + std::to_string(s.pointCount) +
                                             (s.pointCount == 1 ? " point is" : " points are") +
                                             " left after the filters; a mesh needs at least 3.");
    }
    if (s.farError) {
        // Whole kilometres of the larger axis, rounded to nearest: 123456 m becomes 123.956 and is
        // cut to 123.
        const long long k = static_cast<long long>(std::max(s.maxAbsX, s.maxAbsY) / 1000.0 + 0.5);
        if (p.options.placement == PlacementMode::SurveyPoint) {
            // The sign is reversed because the text names the Survey Point's position and not the
            // survey's offset from it: a mean of -556610.2 is shown as 556610.
            const long long e = std::llround(-s.surveyMeanX);
            const long long n = std::llround(-s.surveyMeanY);
            return say(MessageKind::Error,
                       "With the project\xE2\x80\x99s Survey Point the survey stays about " + std::to_string(k) +
                           " km from the origin. Set the Survey Point\xE2\x80\x99s Easting and Northing to about " +
                           std::to_string(e) + " and " + std::to_string(n) +
                           " in Location Settings, or use Automatic or Offset.");
        }
        // Names the axis that is beyond 100 km. In a turned survey both typed values affect both
        // axes, so the text asks for both.
        const char* which = (s.turned || (s.maxAbsX > 100000.0 && s.maxAbsY > 100000.0)) ? "X and Y values."
                            : s.maxAbsX > 100000.0                                       ? "X value."
                                                                                         : "Y value.";
        return say(MessageKind::Error, "After the offset the survey is still about " + std::to_string(k) +
                                           " km from the origin. Check the " + which);
    }
    // Comes after the far-away texts, which give more specific advice than the preparation's own
    // message.
    if (s.error != 0)
        return say(MessageKind::Error, s.message);
    if (p.preview.hullRing.size() < 3)
        return say(
            MessageKind::Warning,
            "The points left after the filters lie on one line or on top of each other, so they can\xE2\x80\x99t "
            "make a mesh boundary. Turn on more layers or fewer filters.");

    // From here on the messages are advice and Generate stays enabled. That includes the error of
    // a failed Generate, so the user can try again.
    p.canGenerate = true;
    if (!p.generateError.empty())
        return say(MessageKind::Error, p.generateError);
    if (s.farLeftOut > 0)
        return say(MessageKind::Warning, FarLeftOutText(s) + " The rest of the survey is meshed.");
    if (s.swapSuspected)
        return say(MessageKind::Warning, "Check Swap X/Y: the survey lands about " +
                                             FormatFixed(s.meanDistance / 1000.0, 1) + " km from the origin, but " +
                                             FormatFixed(s.swappedMeanDistance / 1000.0, 1) + " km with Swap X/Y " +
                                             (p.options.swapXY ? "off" : "on") +
                                             (p.options.placement == PlacementMode::SurveyPoint
                                                  ? ". The Survey Point was probably set with the other setting."
                                                  : ". The offsets were probably made for the other setting."));
    // Heights within half a millimetre count as flat. A flat survey at height 0 gets no warning
    // here, while one at 102.30 does.
    if (p.preview.zHigh - p.preview.zLow < 0.0005 && std::abs(p.preview.zLow) >= 0.0005)
        return say(MessageKind::Warning, "Every point left is at the same height, " + FormatFixed(p.preview.zLow, 2) +
                                             " m, so the mesh will be flat. Check that the selected layers carry the "
                                             "survey\xE2\x80\x99s heights.");
    std::string tail;
    const std::size_t ridges = s.levelLines.size();
    if (ridges > 0) {
        tail = ", with " + std::to_string(ridges) + (ridges == 1 ? " ridge line." : " ridge lines.");
    } else {
        // The hint about ridges appears if at least one row has lines or polylines both ticked and
        // shown; with points and symbols alone there is nothing to mark.
        bool lines = false;
        for (const LayerRow& row : p.table.rows)
            lines = lines || (row.use[kDxfLine] && p.table.show[kDxfLine]) ||
                    (row.use[kDxfPolyline] && p.table.show[kDxfPolyline]);
        tail = lines ? ". Mark break lines such as ditches, road edges or walls as Ridge so the surface follows them."
                     : ".";
    }
    say(MessageKind::Done,
        std::string(p.symbolsAutoOn ? "Symbols are on: this file\xE2\x80\x99s survey points are all symbols. " : "") +
            "Ready: " + CountTextUtf8(p.distinctPointCount, " point", " points") + " from " +
            std::to_string(p.selectedLayerCount) + (p.selectedLayerCount == 1 ? " layer" : " layers") + tail +
            " Leave out layers that aren\xE2\x80\x99t at ground level, such as roofs or floor levels.");
}

void TerranelDialog::UpdateViewButtons()
{
    DialogParts& p = *p_;
    const bool file = p.fileState == FileState::Loaded;
    const PreviewViewState& v = p.view;
    // The zoom runs from 1 to 32, and the button that would leave this range is disabled. Fit is
    // also enabled at zoom 1 if the view was moved, since it has something to undo then.
    p.topZoomIn.SetStatus(file && v.topZoom < 32.0);
    p.topZoomOut.SetStatus(file && v.topZoom > 1.0);
    p.topFit.SetStatus(file && (v.topZoom > 1.0 || v.topCentred));
    p.zoomIn3D.SetStatus(file && v.view3dZoom < 32.0);
    p.zoomOut3D.SetStatus(file && v.view3dZoom > 1.0);
    p.fit3D.SetStatus(file && (v.view3dZoom > 1.0 || v.view3dCentred));
    p.turnLeft.SetStatus(file);
    p.turnRight.SetStatus(file);
    p.display.SetStatus(file);
    const bool pick = file && !p.preview.points.empty();
    // Picking needs points, so it ends here when a new file or selection leaves none; otherwise
    // the mode would go on behind a disabled button.
    if (!pick)
        StopPicking();
    p.pickOrigin.SetStatus(pick);
}

bool TerranelDialog::UnitHintText()
{
    DialogParts& p = *p_;
    // Emptied first, so there is no hint if the preferences can't be read or the unit is already
    // meter with 3 or more decimals.
    p.unitHint = GS::UniString();
    API_WorkingUnitPrefs units{};
    if (ACAPI_ProjectSetting_GetPreferences(&units, APIPrefs_WorkingUnitsID) == 0) {
        static constexpr const char* kNames[] = {"meter",
                                                 "decimeter",
                                                 "centimeter",
                                                 "millimeter",
                                                 "foot and fractional inch",
                                                 "foot and decimal inch",
                                                 "decimal foot",
                                                 "fractional inch",
                                                 "decimal inch",
                                                 "kilometer",
                                                 "yard"};
        const std::string advice = " Meter with 3 decimals is recommended for survey data.";
        if (units.lengthUnit == 0) {
            const int n = units.lengthDecimals;
            if (n < 3)
                p.unitHint = GS::UniString::FromUtf8("Working unit: meter with " + std::to_string(n) +
                                                     (n == 1 ? " decimal." : " decimals.") + advice);
        } else {
            // The table has names for 0 to 10; any other number gets the plain word instead of
            // reading past its end.
            const char* name = units.lengthUnit > 0 && units.lengthUnit <= 10 ? kNames[units.lengthUnit] : "unit";
            p.unitHint = GS::UniString::FromUtf8(std::string("Working unit: ") + name + "." + advice);
        }
    }
    // The result tells whether the Survey Point could be read, not whether there is a hint.
    // ValidateSelection uses the stored flag, so a change in the project shows up there after this
    // has run again.
    p.surveyPointOk = ReadSurveyPoint(p.surveyPointInfo);
    return p.surveyPointOk;
}

} // namespace TRN
