// The Terranel dialog's drawn items with the texts they show, and the
// tooltips of its controls.
#include "terranel/TerranelDialog.hpp"

#include "core/TextConvert.hpp"
#include "terranel/CoordinateText.hpp"
#include "terranel/DialogCards.hpp"
#include "terranel/DialogParts.hpp"
#include "terranel/FileNameAndDate.hpp"
#include "terranel/IntegerText.hpp"
#include "terranel/PreviewTheme.hpp"

#include <algorithm>

namespace TRN {

namespace {

// A middle dot (U+00B7) between two spaces, spelled as UTF-8 bytes because the texts here are
// built as UTF-8 and converted for display afterwards.
constexpr const char* kDot = " \xC2\xB7 ";

} // namespace

// Layers, points and vertices are listed even when they are 0, while polylines, lines and symbols
// appear only when there are some. For example, 3 layers with 120 points and 2 polylines of 10
// vertices each give "3 layers · 120 points · 2 polylines · 140 vertices".
std::string FileCountsLine(const DxfData& dxf)
{
    // Indexed by the entity kind constants, 0 for points to 3 for symbols. The range test in the
    // loop keeps any other kind from writing outside the array; the vertices of such an entity
    // would still be counted.
    std::int64_t kinds[kLayerKinds] = {0, 0, 0, 0};
    std::int64_t vertices = 0;
    for (const DxfEntity& e : dxf.entities) {
        if (e.kind >= 0 && e.kind < kLayerKinds)
            ++kinds[e.kind];
        // The copy of the first vertex that ends a closed polyline counts too, so a square closed
        // by its flag adds 5, not 4.
        vertices += static_cast<std::int64_t>(e.vertices.size());
    }
    // The layer count comes from the layers that kept entities name, not from the file's LAYER
    // table, so a table layer without entities is not included.
    std::string line = CountTextUtf8(static_cast<std::int64_t>(dxf.layerNames.size()), " layer", " layers") + kDot +
                       CountTextUtf8(kinds[kDxfPoint], " point", " points");
    if (kinds[kDxfPolyline] > 0)
        line += kDot + CountTextUtf8(kinds[kDxfPolyline], " polyline", " polylines");
    if (kinds[kDxfLine] > 0)
        line += kDot + CountTextUtf8(kinds[kDxfLine], " line", " lines");
    if (kinds[kDxfSymbol] > 0)
        line += kDot + CountTextUtf8(kinds[kDxfSymbol], " symbol", " symbols");
    return line + kDot + CountTextUtf8(vertices, " vertex", " vertices");
}

// Builds a text such as "2 of 5 layers · 340 points", followed by the number of hidden layers when
// the Z filters hide some. The 5 is the number of rows displayed in the list, so hidden rows are
// not part of it.
std::string TerranelDialog::LayersBarDetail() const
{
    const DialogParts& p = *p_;
    // The figures below describe a loaded survey. In the other file states the empty text leaves
    // the bar with its title alone.
    if (p.fileState != FileState::Loaded)
        return {};
    std::string text = IntegerTextUtf8(p.selectedLayerCount) + " of " +
                       CountTextUtf8(static_cast<std::int64_t>(p.layerList.displayedRows.size()), " layer", " layers") +
                       kDot + CountTextUtf8(p.distinctPointCount, " point", " points");
    // The argument is true when at least one of the two Z filters is on.
    const int hidden = p.table.CountHiddenRows(p.options.ignoreZeroZ || p.options.ignoreFarZ);
    if (hidden > 0) {
        // Finds out which reason to give. A row counts as hidden here when it has entities but is
        // missing from the displayed rows, and one such row with a non-zero Z is enough to switch
        // to the general wording: with two hidden rows flat at Z = 0 and a third at real heights,
        // the text is "3 hidden by the Z filters".
        bool allZero = true;
        for (std::size_t r = 0; r < p.table.rows.size(); ++r) {
            const int row = static_cast<int>(r);
            if (!p.table.RowHasEntities(row) ||
                std::find(p.layerList.displayedRows.begin(), p.layerList.displayedRows.end(), row) !=
                    p.layerList.displayedRows.end())
                continue;
            allZero = allZero && p.table.rows[r].allZeroZ;
        }
        text += kDot + IntegerTextUtf8(hidden) + (allZero ? " hidden (all Z = 0)" : " hidden by the Z filters");
    }
    return text;
}

// Reports what the two Z filters took out of the survey, read from the counts kept with it. With
// nothing removed the text stays empty.
std::string TerranelDialog::OptionsBarDetail() const
{
    const DialogParts& p = *p_;
    if (p.fileState != FileState::Loaded)
        return {};
    std::string text;
    if (p.survey.zeroZDropped > 0)
        text = CountTextUtf8(p.survey.zeroZDropped, " point at Z = 0 removed", " points at Z = 0 removed");
    // The dot goes in only when the zero-Z part is already there, so the outlier part can also
    // stand first. Counts of 12 and 3 give "12 points at Z = 0 removed · 3 outliers removed";
    // counts of 0 and 3 give just "3 outliers removed".
    if (p.survey.bandDropped > 0)
        text +=
            (text.empty() ? "" : kDot) + CountTextUtf8(p.survey.bandDropped, " outlier removed", " outliers removed");
    return text;
}

std::string TerranelDialog::PreviewBarDetail() const
{
    const DialogParts& p = *p_;
    // The test for no points must come before the first point is read below.
    if (p.fileState != FileState::Loaded || p.preview.points.empty())
        return {};
    // The limits start at the first point rather than at 0. Survey coordinates can lie far from
    // the origin, and a start at 0 would measure the distance to the origin instead of the
    // survey's extent.
    double minX = p.preview.points[0].x, maxX = minX, minY = p.preview.points[0].y, maxY = minY;
    for (const MeshPoint& q : p.preview.points) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return FormatFixed(maxX - minX, 0) + " \xC3\x97 " + FormatFixed(maxY - minY, 0) + " m" + kDot + "Z " +
           FormatFixed(p.preview.zLow, 1) + "\xE2\x80\x93" + FormatFixed(p.preview.zHigh, 1) + " m";
}

// Turns the file state into the texts and flags that DrawFileCard shows. It reads the state afresh
// on each call, so the card follows a newly opened file at its next redraw.
FileCardInfo TerranelDialog::FileCard() const
{
    const DialogParts& p = *p_;
    FileCardInfo info;
    const std::string name = FileNameOfPath(p.filePath);
    const std::string folder = FolderOfPath(p.filePath);
    // There is no default case, so a state added to FileState needs its own case here; without one
    // the card would be returned with nothing filled in.
    switch (p.fileState) {
    case FileState::None:
        info.title = Core::UniStringFromUtf8("No DXF file");
        info.detail = Core::UniStringFromUtf8("Click here or use Open\xE2\x80\xA6 to choose a topographic survey.");
        // This footnote is a sentence, so footnoteIsPath is left alone; the other three states put
        // the file's folder there and set it.
        info.footnote = Core::UniStringFromUtf8("POINT, INSERT, LINE and POLYLINE entities, for example in Stereo 70");
        break;
    case FileState::Loaded:
        info.title = Core::UniStringFromUtf8(name);
        info.detail = Core::UniStringFromUtf8(FileCountsLine(p.dxf));
        info.footnote = Core::UniStringFromUtf8(folder);
        // Of the four states, only a loaded file sets this flag. The two failure states show a
        // name and folder as well, but leave it as it was.
        info.filled = true;
        info.footnoteIsPath = true;
        break;
    case FileState::OpenFailed:
        info.title = Core::UniStringFromUtf8(name);
        info.detail = Core::UniStringFromUtf8("Couldn\xE2\x80\x99t open this file. Click here to choose another one.");
        info.footnote = Core::UniStringFromUtf8(folder);
        info.footnoteIsPath = true;
        break;
    // Unlike OpenFailed, this state's message says that the file holds no usable entities, not
    // that it couldn't be opened.
    case FileState::Empty:
        info.title = Core::UniStringFromUtf8(name);
        info.detail = Core::UniStringFromUtf8("No points, lines or polylines. Click here to choose another file.");
        info.footnote = Core::UniStringFromUtf8(folder);
        info.footnoteIsPath = true;
        break;
    }
    return info;
}

// One handler draws the dialog's own items, telling them apart by address. The texts are worked
// out anew at each redraw, so a change of state needs only a redraw to show. This also means that
// the loops over entities, rows and preview points in the detail methods run each time their item
// is drawn. A source that matches none of the items draws nothing.
void TerranelDialog::UserItemUpdate(const DG::UserItemUpdateEvent& ev)
{
    const DialogParts& p = *p_;
    const DG::UserItem* item = ev.GetSource();
    NewDisplay::UserItemUpdateNativeContext context(ev);
    const PreviewTheme theme;
    // The size is read at each redraw, so the cards follow a resized item.
    const double w = item->GetClientWidth();
    const double h = item->GetClientHeight();
    if (item == &p.fileBar)
        DrawSectionCard(context, w, h, theme, Core::UniStringFromUtf8("DXF File"), GS::UniString());
    else if (item == &p.fileCard)
        DrawFileCard(context, w, h, theme, FileCard());
    else if (item == &p.layersBar)
        DrawSectionCard(context, w, h, theme, Core::UniStringFromUtf8("Layers"),
                        Core::UniStringFromUtf8(LayersBarDetail()));
    else if (item == &p.optionsBar)
        DrawSectionCard(context, w, h, theme, Core::UniStringFromUtf8("Import Options"),
                        Core::UniStringFromUtf8(OptionsBarDetail()));
    else if (item == &p.placementBar)
        DrawSectionCard(context, w, h, theme, Core::UniStringFromUtf8("Placement"),
                        Core::UniStringFromUtf8(p.options.placement == PlacementMode::SurveyPoint
                                                    ? "Keeps the Survey Point"
                                                    : "Sets the Survey Point"));
    else if (item == &p.previewBar)
        DrawSectionCard(context, w, h, theme, Core::UniStringFromUtf8("Preview"),
                        Core::UniStringFromUtf8(PreviewBarDetail()));
    else if (item == &p.previewTop || item == &p.preview3D)
        DrawPreview(context, *item);
    else if (item == &p.message)
        DrawMessageCard(context, w, h, theme, p.messageKind, p.messageText);
}

// The range and the Auto value are given only when trimming applies to the current triangulation;
// otherwise the tooltip is the first sentence alone. With a spacing of 12.5 m and a longest
// outline edge of 180 m, the range reads from 25.0 m to 180.0 m.
std::string TerranelDialog::TrimEdgeToolTip() const
{
    const Triangulation& t = p_->triangulation;
    std::string text = "The longest outline edge to keep";
    if (TrimApplies(t))
        text += ": from twice the usual point spacing (" + FormatFixed(2.0 * t.spacing, 1) +
                " m) to the longest edge of the full outline (" + FormatFixed(t.longestOutlineEdge, 1) +
                " m). Auto for this survey: " + FormatFixed(AutoTrimEdge(t), 1) +
                " m; another file starts at its own Auto";
    return text + ".";
}

// Picks the text by the control's index, builds it as UTF-8 and converts it once at the end.
// Controls that act as a group, such as a label with its value, share one text.
void TerranelDialog::ItemToolTipRequested(const DG::ItemHelpEvent& ev, GS::UniString* toolTipText)
{
    if (toolTipText == nullptr || ev.GetSource() == nullptr)
        return;
    namespace I = DialogItem;
    // Shared endings, so that related controls explain the same behaviour in the same words. A
    // change here shows in each tooltip that appends the note.
    const std::string onOff =
        " Off: unticks them in every layer. On: ticks them in the layers in use, and gives back what turning them "
        "off cleared.";
    const std::string northNote = " Assumes Project North 90\xC2\xB0 (north up); with another Project North it warns, "
                                  "then turns the survey to it.";
    // Ends without a full stop because the two previews continue it differently: the Top view adds
    // "; " and the click note, and the 3D view puts a remark in brackets first. The click note
    // starts in lower case for the same reason.
    const std::string hoverNote = "Hover over a point or Ridge line to light up its layer";
    const std::string clickNote = "click it to select that layer in the table (it stays lit). Click empty space to "
                                  "clear the selection, or in a zoomed view to centre the view there.";
    std::string text;
    switch (ev.GetSource()->GetIndex()) {
    case I::SwapXY:
        text = "Only for files whose X is the Northing, such as a point list in the surveyor\xE2\x80\x99s N, E order: "
               "exchanges the DXF X and Y. CAD drawings, Stereo 70 ones included, store X = Easting and need it off. "
               "If the Top view looks mirrored against the topographic plan, turn it on.";
        break;
    case I::IgnoreZeroZ:
        text = "Skip survey points whose Z elevation is exactly 0. Useful when the file mixes 3D survey points with "
               "flat 2D geometry. Turn off for purely 2D surveys.";
        break;
    case I::IgnoreFarZ:
        // By the rule stated here, quartiles of 100 and 110 give a range of 10, so points below 50
        // or above 160 are dropped. The text must be kept in step with the filter's own factor.
        text = "Reject survey points whose Z is far outside the rest of the data (outliers from bad measurements). "
               "Uses the IQR rule: any point more than 5\xC3\x97 the interquartile range past Q1 or Q3 is dropped.";
        break;
    case I::ShowPoints: text = "POINT entities (survey points)." + onOff; break;
    case I::ShowLines: text = "LINE entities (two-vertex line segments)." + onOff; break;
    case I::ShowPolylines: text = "LWPOLYLINE and POLYLINE entities (contours, edges)." + onOff; break;
    case I::ShowSymbols:
        text = "INSERT entities: symbols such as survey crosses, poles, manholes or trees, at their insertion point. "
               "Off by default: they are usually 2D marks or repeat a measured point. A file whose only points are "
               "symbols turns them on by itself.";
        break;
    case I::Automatic:
        text = "Use the coordinates as they are. A survey more than 100 km from the origin is moved next to it, and "
               "the Survey Point is set to its real-world position." +
               northNote;
        break;
    case I::Offset:
        text = "Add the X, Y and Z offsets below to every coordinate, and set the Survey Point to them." + northNote;
        break;
    case I::SurveyPoint:
        // The literal is split after the opening quotation mark's bytes on purpose. A hex escape
        // takes in as many hex digits as follow it, so the "A" of "Align" would otherwise become
        // part of the last byte's escape.
        text = "Put the DXF origin on the project\xE2\x80\x99s Survey Point and turn the survey to Project North, as "
               "Merge does with \xE2\x80\x9C"
               "Align Merged File\xE2\x80\x99s Origin and Rotate to Survey "
               "Point\xE2\x80\x9D. For example a Survey Point set by an earlier import. The Survey Point "
               "doesn\xE2\x80\x99t "
               "move.";
        break;
    case I::Recent: text = "The last five DXF files you opened here."; break;
    case I::Guide: text = "Terranel workflow guide (opens in your browser)"; break;
    case I::TopZoomIn:
    case I::ZoomIn3D: text = "Zoom in. Click empty space in the zoomed view to centre it there."; break;
    case I::TopZoomOut:
    case I::ZoomOut3D: text = "Zoom out."; break;
    case I::TopFit:
    case I::Fit3D: text = "Show the whole survey."; break;
    case I::TurnLeft: text = "Turn the terrain 30\xC2\xB0 to the left."; break;
    case I::TurnRight: text = "Turn the terrain 30\xC2\xB0 to the right."; break;
    case I::Display:
        text = "Wireframe: points and lines in their layer colours. Shaded: the surface in grey, lit from the "
               "north-west. Height map: the surface in 7 colours from low to high. Over the surface only Ridge lines "
               "can be pointed at and clicked: to select a layer by its points, use Wireframe or the Top view.";
        break;
    case I::Layers:
        text = "Point at a layer to light it up in the previews. Click its name to select it: it stays lit, also while "
               "you point at other rows, until you click the name again.";
        break;
    case I::PreviewTop: text = hoverNote + "; " + clickNote; break;
    case I::Preview3D:
        // The breaks before the digits 1, 2, 3 and 5 are needed as well: joined to the
        // multiplication sign before it, a digit would be read as part of the hex escape.
        text =
            hoverNote + " (over Shaded and Height map: a Ridge line); " + clickNote +
            " Click \xE2\x80\x9CZ \xC3\x97\xE2\x80\x9D in the bottom right corner to change how much the heights are "
            "stretched: Auto, then \xC3\x97"
            "1 (true scale), \xC3\x97"
            "2, \xC3\x97"
            "3 and \xC3\x97"
            "5. The mesh "
            "always gets the true heights.";
        break;
    case I::PickOrigin:
        // The zero after the plus-minus sign starts a new literal for the same reason.
        text = "Turn on, then click a survey point in the Top view: it becomes the project origin (0, 0, \xC2\xB1"
               "0.00). "
               "Switches to Offset placement and fills X, Y and Z with that point\xE2\x80\x99s coordinates, negated; "
               "you can still change them. Click the button again or press Esc to stop.";
        break;
    case I::TrimBays:
        text = "Let the mesh boundary follow the survey into its empty bays instead of running straight round all the "
               "points (the convex hull). Outline triangles are cut away from the outside while their outer edge is "
               "longer than Max. edge. No point is ever left out and Ridge lines always stay inside; where a drawn "
               "line joins two neighbouring points, the trimming stops at it. If Archicad doesn\xE2\x80\x99t take the "
               "boundary, the convex hull is placed.";
        break;
    case I::TrimEdgeLabel:
    case I::TrimEdge:
    // The one tooltip here made from the survey's own figures, so its numbers change with the
    // file.
    case I::TrimEdgeValue: text = TrimEdgeToolTip(); break;
    case I::TrimAngleLabel:
    case I::TrimAngle:
    case I::TrimAngleValue:
        // The edge limit named here is the same twice-the-spacing figure that TrimEdgeToolTip
        // gives as the low end of its range: 25 m for a spacing of 12.5 m.
        text = "Also cut thin slivers off the outline: triangles with an angle smaller than this, where their outer "
               "edge is longer than twice the usual point spacing. 0\xC2\xB0: off.";
        break;
    // Returning here skips the assignment below, so for a control without a text the caller's
    // string keeps what it had.
    default: return;
    }
    *toolTipText = Core::UniStringFromUtf8(text);
}

} // namespace TRN
