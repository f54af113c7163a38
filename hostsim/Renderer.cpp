/*
 * Paints a dialog panel with cairo and delivers either a PNG file or a list of the texts drawn,
 * with their places and colours. Both ways end in DrawPanel, which moves the origin to an item's
 * top left corner, clips to its rectangle and lets DrawItem choose the drawing function by kind. A
 * tab control calls DrawPanel again for its page, so panels nest. The file-level pointers
 * gShortened and gDrawing tell the text watcher of DrawnTexts what is being drawn, so two drawings
 * must not run at the same time.
 */
#include "hostsim/Renderer.hpp"

#include "hostsim/dg/DGHost.hpp"
#include "hostsim/draw/CairoTarget.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace HostSim {

namespace {

// The plain look of standard items.
struct Look {
    Gfx::Color window;
    Gfx::Color text;
    Gfx::Color disabledText;
    Gfx::Color face; // buttons
    Gfx::Color border;
    Gfx::Color field;     // edits, pop-ups, lists
    Gfx::Color accent;    // check marks, selections, slider thumbs
    Gfx::Color selection; // selected list rows and pushed buttons
    Gfx::Color rule;      // separators, list headers
};

// The colours are listed in the order of Look's fields, so a field added or moved there has to be
// added or moved in both lists here. Dark mode is asked on every call, so a switch shows in the
// next drawing.
Look TheLook()
{
    if (DGHost::DarkMode())
        return Look{{0x2B, 0x2B, 0x2B}, {0xE6, 0xE6, 0xE6}, {0x7A, 0x7A, 0x7A}, {0x3C, 0x3C, 0x3C}, {0x5C, 0x5C, 0x5C},
                    {0x1F, 0x1F, 0x1F}, {0x5B, 0x9B, 0xF0}, {0x30, 0x48, 0x6E}, {0x4A, 0x4A, 0x4A}};
    return Look{{0xEE, 0xEE, 0xEE}, {0x1F, 0x1F, 0x1F}, {0x9A, 0x9A, 0x9A}, {0xFD, 0xFD, 0xFD}, {0xAD, 0xAD, 0xAD},
                {0xFF, 0xFF, 0xFF}, {0x2F, 0x6F, 0xD0}, {0xCF, 0xE0, 0xF8}, {0xC8, 0xC8, 0xC8}};
}

// The height of a list's header row; the rows below it take their height from the item.
constexpr double kListRowHeight = 18.0;

// Colours have 8 bits a channel while cairo wants 0 to 1, hence the division: 255 becomes 1.0 and
// 51 becomes 0.2.
void Source(cairo_t* cr, const Gfx::Color& c)
{
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // The radius is held to half the shorter side, or the corner arcs would overlap: a box of 12
    // by 6 with radius 4 gets radius 3.
    r = std::min({r, w / 2.0, h / 2.0});
    // Without a new sub-path, cairo would join the current point to the first arc with a line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2.0, 0.0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0.0, M_PI / 2.0);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2.0, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

// A box with a face and a one-point border.
void Box(cairo_t* cr, double w, double h, double radius, const Gfx::Color& face, const Gfx::Color& border)
{
    // A line of width 1 reaches half a point to each side of its path. Inset by 0.5, the left edge
    // covers exactly 0 to 1 and stays sharp at scale 1; on whole coordinates it would smear over
    // two pixels and be half cut off by the item's clip.
    RoundRect(cr, 0.5, 0.5, w - 1.0, h - 1.0, radius);
    Source(cr, face);
    // The path is kept after the fill because the border is stroked along the same outline.
    cairo_fill_preserve(cr);
    Source(cr, border);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
}

void Text(cairo_t* cr, const GS::UniString& text, const TE::Font& font, double x, double baseline,
          const Gfx::Color& color)
{
    HostDraw::CairoTarget target(cr);
    target.SetForeColor(color);
    target.DrawPlainText(text, font, x, baseline);
}

// While the texts of a panel are gathered: the texts Fit and FitMiddle
// shortened.
std::vector<std::string>* gShortened = nullptr;
// The item being drawn, while the texts are gathered.
const DGHost::ItemState* gDrawing = nullptr;

// Fit and FitMiddle return their cut texts through here, so that DrawnTexts can recognise them.
// Outside DrawnTexts the pointer is null and nothing is noted.
GS::UniString Shortened(const GS::UniString& text)
{
    if (gShortened != nullptr)
        gShortened->push_back(text.ToUtf8());
    return text;
}

// The text shortened with "…" to `width`.
GS::UniString Fit(const GS::UniString& text, const TE::Font& font, double width)
{
    if (TE::textEngine.GetTextWidth(text, font) <= width)
        return text;
    std::u16string units = text.Units();
    while (!units.empty()) {
        // One unit is dropped before each measurement, so the first text that fits is the longest
        // of those tried. The last one tried is the ellipsis alone.
        units.pop_back();
        const GS::UniString shorter(units + u"\u2026");
        if (TE::textEngine.GetTextWidth(shorter, font) <= width)
            return Shortened(shorter);
    }
    // The ellipsis is returned even when it is wider than `width`, for example when `width` is 0;
    // the caller's clip then cuts it.
    return Shortened(GS::UniString(u"\u2026"));
}

// The text shortened in its middle with "…" to `width`: as much of its end
// as of its beginning is kept.
GS::UniString FitMiddle(const GS::UniString& text, const TE::Font& font, double width)
{
    if (TE::textEngine.GetTextWidth(text, font) <= width)
        return text;
    const std::u16string units = text.Units();
    for (std::size_t keep = units.size(); keep-- > 0;) {
        // The beginning gets the extra unit when `keep` is odd. For "abcdefg" the first try keeps
        // 6 units and gives "abc…efg"; the next keeps 5, with head 3 and tail 2, and gives
        // "abc…fg".
        const std::size_t head = (keep + 1) / 2;
        const GS::UniString shorter(units.substr(0, head) + u"\u2026" + units.substr(units.size() - (keep - head)));
        if (TE::textEngine.GetTextWidth(shorter, font) <= width)
            return Shortened(shorter);
    }
    return Shortened(GS::UniString(u"\u2026"));
}

// One line of text placed in a box of `w` × `h`, vertically centred.
void CentredLine(cairo_t* cr, const GS::UniString& text, const TE::Font& font, double x, double w, double h,
                 DG::Justification justification, const Gfx::Color& color)
{
    // Callers subtract margins from the item's width, which can make `w` negative in a narrow
    // item.
    const GS::UniString shown = Fit(text, font, std::max(0.0, w));
    const double width = TE::textEngine.GetTextWidth(shown, font);
    const double cap = font.GetFontFamily().GetCapISize(font.GetSize());
    double left = x;
    if (justification == DG::Justification::Center)
        left = x + (w - width) / 2.0;
    else if (justification == DG::Justification::Right)
        left = x + w - width;
    // The capitals are centred, not the whole line height. With h = 20 and a cap height of 8 the
    // baseline is at 14, so the capitals run from 6 to 14 with 6 left above and below. Rounding
    // keeps baselines on whole points.
    Text(cr, shown, font, left, std::round((h + cap) / 2.0), color);
}

// Word wrap of a static text into its rectangle, from the top.
void WrappedText(cairo_t* cr, const DGHost::ItemState& item, const Gfx::Color& color)
{
    const TE::Font font = DG::GetFont(item.fontSize, item.fontStyle);
    const double w = item.rect.GetWidth();
    const double lineHeight = std::round(font.GetSize() * 1.3);
    const double ascent = font.GetFontFamily().GetAscent(font.GetSize());
    std::vector<std::u16string> lines;
    std::u16string line;
    std::u16string word;
    // Ends the word being gathered: it joins the current line if both fit, otherwise the line is
    // finished and the word starts the next one. A word wider than the rectangle still gets a line
    // of its own, which Fit shortens when it is drawn.
    auto endWord = [&] {
        if (word.empty())
            return;
        const std::u16string tried = line.empty() ? word : line + u" " + word;
        if (line.empty() || TE::textEngine.GetTextWidth(GS::UniString(tried), font) <= w) {
            line = tried;
        } else {
            lines.push_back(line);
            line = word;
        }
        word.clear();
    };
    for (char16_t c : item.text.Units()) {
        // A run of spaces acts as one, because endWord ignores an empty word.
        if (c == u' ') {
            endWord();
        } else if (c == u'\n') {
            endWord();
            // The line is stored even when it is empty, so two line feeds in a row leave a blank
            // line.
            lines.push_back(line);
            line.clear();
        } else {
            word.push_back(c);
        }
    }
    // The last word has no space or line feed after it, so it is ended here. An empty last line is
    // dropped, and a line feed at the end of the text adds no line.
    endWord();
    if (!line.empty())
        lines.push_back(line);
    // The first line's ascent touches the top of the rectangle. Further lines follow at 1.3 times
    // the font size, rounded: 13 points for a size of 10. Lines below the rectangle are cut by the
    // item's clip.
    double baseline = std::round(ascent);
    for (const std::u16string& l : lines) {
        const GS::UniString shown = Fit(GS::UniString(l), font, w);
        const double width = TE::textEngine.GetTextWidth(shown, font);
        double x = 0.0;
        if (item.justification == DG::Justification::Center)
            x = (w - width) / 2.0;
        else if (item.justification == DG::Justification::Right)
            x = w - width;
        Text(cr, shown, font, x, baseline, color);
        baseline += lineHeight;
    }
}

void DrawIconIn(cairo_t* cr, const DG::Icon& icon, double x, double y, double w, double h, bool grayed)
{
    // Icons are drawn square, in the middle of the box: in a box of 20 by 12 at the origin the
    // icon is 12 wide and spans 4 to 16 across and 0 to 12 down.
    const double side = std::min(w, h);
    HostDraw::CairoTarget target(cr);
    NewDisplay::NativeContext context(target);
    DG::DrawIcon(context, icon, x + (w - side) / 2.0, y + (h - side) / 2.0, x + (w + side) / 2.0, y + (h + side) / 2.0,
                 grayed);
}

void CheckMark(cairo_t* cr, double x, double y, double size, const Gfx::Color& color)
{
    // The corners are fractions of `size`, so the mark scales with its box; the line width does
    // not.
    cairo_new_path(cr);
    cairo_move_to(cr, x + size * 0.22, y + size * 0.52);
    cairo_line_to(cr, x + size * 0.42, y + size * 0.72);
    cairo_line_to(cr, x + size * 0.78, y + size * 0.28);
    Source(cr, color);
    cairo_set_line_width(cr, 1.8);
    cairo_stroke(cr);
}

// Declared ahead because DrawTabControl, which DrawPanel reaches through DrawItem, draws its page
// with it.
void DrawPanel(cairo_t* cr, const DGHost::PanelState& panel, double width, double height, const Look& look);

// A button's icon before its text, the two centred together.
void IconAndText(cairo_t* cr, const DGHost::ItemState& item, const TE::Font& font, const Gfx::Color& text)
{
    const double w = item.rect.GetWidth();
    const double h = item.rect.GetHeight();
    const double side = std::min(16.0, h - 8.0);
    const double gap = item.text.IsEmpty() ? 0.0 : 6.0;
    // What is left for the text after margins of 6 on both sides, the icon and the gap. A button
    // of 100 by 24 has a 16 point icon and 100 - 12 - 16 - 6 = 66 for the text; a text 30 wide
    // then puts the icon at (100 - 16 - 6 - 30) / 2 = 24.
    const double room = std::max(0.0, w - 12.0 - side - gap);
    const double textWidth = std::min(TE::textEngine.GetTextWidth(item.text, font), room);
    const double left = std::max(6.0, std::floor((w - side - gap - textWidth) / 2.0));
    DrawIconIn(cr, item.icon, left, std::floor((h - side) / 2.0), side, side, !item.enabled);
    CentredLine(cr, item.text, font, left + side + gap, room, h, DG::Justification::Left, text);
}

// One standard item as its drawing starts from it: its size, its font and
// the colour of its text (dimmed when the item is disabled).
struct ItemDraw {
    // Item and look are references, so an ItemDraw must not outlive the DrawItem call that builds
    // it.
    const DGHost::ItemState& item;
    const Look& look;
    double w;
    double h;
    TE::Font font;
    Gfx::Color text;
};

void DrawButton(cairo_t* cr, const ItemDraw& d)
{
    Box(cr, d.w, d.h, 4.0, d.look.face, d.look.border);
    if (d.item.icon.IsEmpty())
        CentredLine(cr, d.item.text, d.font, 6.0, d.w - 12.0, d.h, DG::Justification::Center, d.text);
    else
        IconAndText(cr, d.item, d.font, d.text);
}

void DrawIconButton(cairo_t* cr, const ItemDraw& d)
{
    Box(cr, d.w, d.h, 4.0, d.look.face, d.look.border);
    DrawIconIn(cr, d.item.icon, 3.0, 3.0, d.w - 6.0, d.h - 6.0, !d.item.enabled);
}

// A push check or push radio: a button that shows when it is on.
void DrawPushToggle(cairo_t* cr, const ItemDraw& d)
{
    const DGHost::ItemState& item = d.item;
    // The two kinds keep their state in different fields: a push check in `checked`, a push radio
    // in `selected`.
    const bool on = item.kind == DG::ItemKind::PushCheck ? item.checked : item.selected;
    Box(cr, d.w, d.h, 4.0, on ? d.look.selection : d.look.face, on ? d.look.accent : d.look.border);
    if (!item.icon.IsEmpty() && !item.text.IsEmpty())
        IconAndText(cr, item, d.font, d.text);
    else if (!item.icon.IsEmpty())
        DrawIconIn(cr, item.icon, 3.0, 3.0, d.w - 6.0, d.h - 6.0, !item.enabled);
    else
        CentredLine(cr, item.text, d.font, 4.0, d.w - 8.0, d.h, DG::Justification::Center, d.text);
}

void DrawCheckBox(cairo_t* cr, const ItemDraw& d)
{
    const double box = 13.0;
    // The shift centres the box vertically and is undone before the label, which CentredLine
    // centres in the item's full height by itself.
    cairo_save(cr);
    cairo_translate(cr, 0.0, std::round((d.h - box) / 2.0));
    Box(cr, box, box, 2.0, d.look.field, d.look.border);
    if (d.item.checked)
        CheckMark(cr, 0.0, 0.0, box, d.look.accent);
    cairo_restore(cr);
    CentredLine(cr, d.item.text, d.font, box + 5.0, d.w - box - 5.0, d.h, DG::Justification::Left, d.text);
}

void DrawRadioButton(cairo_t* cr, const ItemDraw& d)
{
    const double r = 6.5;
    const double cy = d.h / 2.0;
    cairo_new_path(cr);
    cairo_arc(cr, r, cy, r - 0.5, 0.0, 2.0 * M_PI);
    Source(cr, d.look.field);
    cairo_fill_preserve(cr);
    Source(cr, d.look.border);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    if (d.item.selected) {
        cairo_arc(cr, r, cy, 3.0, 0.0, 2.0 * M_PI);
        Source(cr, d.look.accent);
        cairo_fill(cr);
    }
    CentredLine(cr, d.item.text, d.font, 2.0 * r + 5.0, d.w - 2.0 * r - 5.0, d.h, DG::Justification::Left, d.text);
}

// The selected entry and the pop-up's arrow.
void DrawPopUp(cairo_t* cr, const ItemDraw& d)
{
    const DGHost::ItemState& item = d.item;
    const double w = d.w;
    const double h = d.h;
    Box(cr, w, h, 3.0, d.look.face, d.look.border);
    // Entries count from 1. With 0, or a number past the last entry, the pop-up is drawn without
    // text.
    const GS::UniString shown =
        item.selectedEntry >= 1 && static_cast<std::size_t>(item.selectedEntry) <= item.entries.size()
            ? item.entries[static_cast<std::size_t>(item.selectedEntry) - 1]
            : GS::UniString();
    // Raising the number to 1 before subtracting keeps the unsigned index from wrapping round at
    // 0. The check of selectedEntry below still keeps an icon from being shown when nothing is
    // selected.
    const std::size_t at = static_cast<std::size_t>(std::max<std::int16_t>(item.selectedEntry, 1)) - 1;
    double left = 6.0;
    if (item.selectedEntry >= 1 && at < item.entryIcons.size() && !item.entryIcons[at].IsEmpty()) {
        const double side = std::min(16.0, h - 4.0);
        DrawIconIn(cr, item.entryIcons[at], 5.0, std::floor((h - side) / 2.0), side, side, !item.enabled);
        left = 5.0 + side + 5.0;
    }
    // The 18 points kept free on the right hold the arrow, which is drawn from w - 14 to w - 6.
    CentredLine(cr, shown, d.font, left, w - 18.0 - left, h, DG::Justification::Left, d.text);
    cairo_new_path(cr);
    cairo_move_to(cr, w - 14.0, h / 2.0 - 2.0);
    cairo_line_to(cr, w - 10.0, h / 2.0 + 2.0);
    cairo_line_to(cr, w - 6.0, h / 2.0 - 2.0);
    Source(cr, d.text);
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
}

// A text, integer or real edit: numbers are shown right-aligned.
void DrawEdit(cairo_t* cr, const ItemDraw& d)
{
    const DGHost::ItemState& item = d.item;
    Box(cr, d.w, d.h, 2.0, d.look.field, d.look.border);
    GS::UniString shown = item.text;
    DG::Justification justification = DG::Justification::Left;
    if (item.kind != DG::ItemKind::TextEdit) {
        char number[64];
        // Integers are rounded with halves going away from zero, so 2.5 shows as 3. Reals show at
        // most six significant digits, so 1234567 appears as 1.23457e+06.
        if (item.kind == DG::ItemKind::IntEdit)
            std::snprintf(number, sizeof number, "%lld", static_cast<long long>(std::llround(item.value)));
        else
            std::snprintf(number, sizeof number, "%g", item.value);
        shown = GS::UniString::FromUtf8(number);
        justification = DG::Justification::Right;
    }
    CentredLine(cr, shown, d.font, 4.0, d.w - 8.0, d.h, justification, d.text);
}

// The track and the thumb at the item's value.
void DrawSlider(cairo_t* cr, const ItemDraw& d)
{
    const DGHost::ItemState& item = d.item;
    const double w = d.w;
    const double h = d.h;
    // The lower bound keeps the division below defined when min and max are equal.
    const double span = std::max(1e-9, item.max - item.min);
    const double t = (item.value - item.min) / span;
    // The track leaves 6 points at both ends, the radius of the thumb, so that the thumb stays
    // whole at min and max. For a width of 112, a range of 0 to 10 and a value of 5, x is 6 + 0.5
    // * 100 = 56.
    const double x = 6.0 + t * (w - 12.0);
    cairo_new_path(cr);
    cairo_move_to(cr, 6.0, h / 2.0);
    cairo_line_to(cr, w - 6.0, h / 2.0);
    Source(cr, d.look.border);
    cairo_set_line_width(cr, 3.0);
    cairo_stroke(cr);
    cairo_arc(cr, x, h / 2.0, 6.0, 0.0, 2.0 * M_PI);
    Source(cr, item.enabled ? d.look.accent : d.look.disabledText);
    cairo_fill(cr);
}

void DrawIconItem(cairo_t* cr, const ItemDraw& d)
{
    DrawIconIn(cr, d.item.icon, 0.0, 0.0, d.w, d.h, !d.item.enabled);
}

// A one-point rule across the longer side.
void DrawSeparator(cairo_t* cr, const ItemDraw& d)
{
    Source(cr, d.look.rule);
    if (d.w >= d.h)
        cairo_rectangle(cr, 0.0, std::floor(d.h / 2.0), d.w, 1.0);
    else
        cairo_rectangle(cr, std::floor(d.w / 2.0), 0.0, 1.0, d.h);
    cairo_fill(cr);
}

// One cell of a list box: an icon (centred when the cell has no text and is
// centred) and a line of text, cut at the end or clipped.
void DrawListCell(cairo_t* cr, const Look& look, const TE::Font& small, const DGHost::ListField& f,
                  const DG::Icon* icon, const GS::UniString& shown, double cy, double ch, const Gfx::Color& color,
                  double pad)
{
    const double fw = f.end - f.begin;
    // The clip and the shift last until the restore, so a cell can't paint over its neighbour. The
    // divider after it is placed in the item's coordinates again.
    cairo_save(cr);
    cairo_rectangle(cr, f.begin, cy, fw, ch);
    cairo_clip(cr);
    cairo_translate(cr, f.begin, cy);
    double left = pad;
    if (icon != nullptr && !icon->IsEmpty()) {
        const double side = std::min(ch - 2.0, 18.0);
        const bool centred = shown.IsEmpty() && f.justification == DG::Justification::Center;
        const double ix = centred ? (fw - side) / 2.0 : 2.0;
        DrawIconIn(cr, *icon, ix, (ch - side) / 2.0, side, side, false);
        // The text starts after the icon, and what the icon takes is missing from the text's width
        // below.
        left = ix + side + 4.0;
    }
    if (!shown.IsEmpty()) {
        const double width = fw - left - pad;
        const double room = std::max(0.0, width);
        const GS::UniString line = f.truncation == DG::Truncation::None     ? shown
                                   : f.truncation == DG::Truncation::Middle ? FitMiddle(shown, small, room)
                                                                            : Fit(shown, small, room);
        CentredLine(cr, line, small, left, width, ch, f.justification, color);
    }
    cairo_restore(cr);
    if (f.separator) {
        Source(cr, look.rule);
        cairo_rectangle(cr, f.end - 1.0, cy + 3.0, 1.0, ch - 6.0);
        cairo_fill(cr);
    }
}

// The list box's header row at `y`: a cell per field, the dividers of a
// pushable header, and the sort arrows.
void DrawListHeader(cairo_t* cr, const ItemDraw& d, const TE::Font& small, double y)
{
    const DGHost::ItemState& item = d.item;
    const Look& look = d.look;
    Source(cr, look.rule);
    cairo_rectangle(cr, 1.0, 1.0, d.w - 2.0, kListRowHeight);
    cairo_fill(cr);
    for (const DGHost::ListField& f : DGHost::HeaderItems(item)) {
        const double fw = f.end - f.begin;
        if (item.headerPushable) {
            Source(cr, look.border);
            cairo_rectangle(cr, f.end - 1.0, 1.0, 1.0, kListRowHeight);
            cairo_fill(cr);
        }
        // The divider flag is cleared in a copy, because the header draws its own dividers above,
        // and only when it is pushable. The field itself still rules the dividers of the rows.
        DGHost::ListField plain = f;
        plain.separator = false;
        DrawListCell(cr, look, small, plain, &f.headerIcon, f.header, y, kListRowHeight, look.text, 4.0);
        if (f.arrow != DG::SortArrow::None) {
            const double ax = f.begin + fw - 9.0;
            // y grows downwards, so -1 turns the triangle up: its base lies 2 points below the
            // middle of the row and its tip 2.5 above.
            const double dir = f.arrow == DG::SortArrow::Up ? -1.0 : 1.0;
            cairo_new_path(cr);
            cairo_move_to(cr, ax - 3.5, y + kListRowHeight / 2.0 - 2.0 * dir);
            cairo_line_to(cr, ax + 3.5, y + kListRowHeight / 2.0 - 2.0 * dir);
            cairo_line_to(cr, ax, y + kListRowHeight / 2.0 + 2.5 * dir);
            cairo_close_path(cr);
            Source(cr, look.text);
            cairo_fill(cr);
        }
    }
}

// The frame, the header when there is one, and the rows that fit, unless
// drawing is locked.
void DrawListBox(cairo_t* cr, const ItemDraw& d)
{
    const DGHost::ItemState& item = d.item;
    const Look& look = d.look;
    Box(cr, d.w, d.h, 0.0, look.field, look.border);
    // While a lock is held the list shows as an empty frame, without header or rows.
    if (item.drawLocks > 0)
        return;
    double y = 1.0;
    const double rowHeight = item.itemHeight;
    const TE::Font small = DG::GetFont(DG::Font::Small, DG::Font::Plain);
    if (item.header) {
        DrawListHeader(cr, d, small, y);
        y += kListRowHeight;
    }
    // From the first row shown on.
    for (auto r = static_cast<std::size_t>(std::max<int>(item.scrollRow, 1) - 1); r < item.rows.size() && y < d.h;
         ++r) {
        // Rows count from 1 in scrollRow and selectedRow but from 0 in `r`, so a scrollRow of 3
        // starts at rows[2], and 0 starts at the first row like 1. The loop stops once a row would
        // begin below the box; the last row drawn may be cut.
        const DGHost::ListRow& row = item.rows[r];
        const bool selected = item.selectedRow == static_cast<std::int16_t>(r + 1);
        if (selected || row.background) {
            // The selection wins over a row's own background.
            Source(cr, selected ? look.selection : *row.background);
            cairo_rectangle(cr, 1.0, y, d.w - 2.0, rowHeight);
            cairo_fill(cr);
        }
        // Cells are drawn as far as both a field and a text exist. Icons and colours may have
        // fewer entries than the texts; a cell without them gets no icon and the next colour in
        // line: the cell's own, then the row's, then the item's.
        for (std::size_t f = 0; f < item.fields.size() && f < row.texts.size(); ++f) {
            const DG::Icon* icon = f < row.icons.size() ? &row.icons[f] : nullptr;
            const Gfx::Color color =
                f < row.fieldColors.size() && row.fieldColors[f] ? *row.fieldColors[f] : row.textColor.value_or(d.text);
            DrawListCell(cr, look, small, item.fields[f], icon, row.texts[f], y, rowHeight, color, 4.0);
        }
        y += rowHeight;
    }
}

// The tabs (unless the control is a simple one) and the selected tab's page.
void DrawTabControl(cairo_t* cr, const ItemDraw& d)
{
    const DGHost::ItemState& item = d.item;
    const Look& look = d.look;
    double top = 0.0;
    // A simple tab control has no row of tabs, so its page starts at the top.
    if (!item.simpleTab) {
        top = DGHost::kTabHeaderHeight;
        double x = 0.0;
        const TE::Font tabFont = DG::GetFont(DG::Font::Large, DG::Font::Plain);
        for (std::size_t t = 0; t < item.tabs.size(); ++t) {
            // A tab is as wide as its text plus 10 points on either side, and the next one starts
            // where it ends.
            const double tw = TE::textEngine.GetTextWidth(item.tabs[t].text, tabFont) + 20.0;
            const bool selected = item.selectedTab == static_cast<std::int16_t>(t + 1);
            cairo_save(cr);
            cairo_translate(cr, x, 0.0);
            Box(cr, tw, top, 3.0, selected ? look.face : look.window, look.border);
            CentredLine(cr, item.tabs[t].text, tabFont, 10.0, tw - 20.0, top, DG::Justification::Left, d.text);
            cairo_restore(cr);
            x += tw;
        }
    }
    // Tabs count from 1; with 0 or a number past the last tab only the tabs are drawn.
    if (item.selectedTab >= 1 && static_cast<std::size_t>(item.selectedTab) <= item.tabs.size()) {
        const DG::TabPage* page = item.tabs[static_cast<std::size_t>(item.selectedTab) - 1].page;
        if (page != nullptr) {
            const DGHost::PanelState& p = page->State();
            cairo_save(cr);
            cairo_translate(cr, 0.0, top);
            // The page is clipped to the smaller of its own size and the space under the tabs,
            // since its size need not match the control's.
            cairo_rectangle(cr, 0.0, 0.0, std::min<double>(p.width, d.w), std::min<double>(p.height, d.h - top));
            cairo_clip(cr);
            DrawPanel(cr, p, p.width, p.height, look);
            cairo_restore(cr);
        }
    }
}

// A user item is drawn by its observer, the add-on's own code.
void DrawUserItemByObserver(cairo_t* cr, const ItemDraw& d)
{
    HostDraw::CairoTarget target(cr);
    DGHost::DrawUserItem(const_cast<DGHost::ItemState&>(d.item), target);
}

void DrawItem(cairo_t* cr, const DGHost::ItemState& item, const Look& look)
{
    const double w = item.rect.GetWidth();
    const double h = item.rect.GetHeight();
    // The font and the text colour are settled once here, so a disabled item's text is dimmed the
    // same way in the standard kinds.
    const ItemDraw d{
        item, look, w, h, DG::GetFont(item.fontSize, item.fontStyle), item.enabled ? look.text : look.disabledText};
    switch (item.kind) {
    case DG::ItemKind::StaticText: WrappedText(cr, item, d.text); break;
    case DG::ItemKind::Button: DrawButton(cr, d); break;
    case DG::ItemKind::IconButton: DrawIconButton(cr, d); break;
    case DG::ItemKind::PushCheck:
    case DG::ItemKind::PushRadio: DrawPushToggle(cr, d); break;
    case DG::ItemKind::CheckBox: DrawCheckBox(cr, d); break;
    case DG::ItemKind::RadioButton: DrawRadioButton(cr, d); break;
    case DG::ItemKind::PopUp: DrawPopUp(cr, d); break;
    case DG::ItemKind::TextEdit:
    case DG::ItemKind::IntEdit:
    case DG::ItemKind::RealEdit: DrawEdit(cr, d); break;
    case DG::ItemKind::Slider: DrawSlider(cr, d); break;
    case DG::ItemKind::Icon: DrawIconItem(cr, d); break;
    case DG::ItemKind::Separator: DrawSeparator(cr, d); break;
    case DG::ItemKind::ListBox: DrawListBox(cr, d); break;
    case DG::ItemKind::TabControl: DrawTabControl(cr, d); break;
    case DG::ItemKind::UserItem: DrawUserItemByObserver(cr, d); break;
    }
}

void DrawPanel(cairo_t* cr, const DGHost::PanelState& panel, double width, double height, const Look& look)
{
    cairo_save(cr);
    Source(cr, look.window);
    cairo_rectangle(cr, 0.0, 0.0, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
    // Items are painted in the order of the list, so a later one covers an earlier one where they
    // overlap.
    for (const auto& item : panel.items) {
        if (item->removed || !item->visible || item->rect.GetWidth() <= 0 || item->rect.GetHeight() <= 0)
            continue;
        cairo_save(cr);
        cairo_translate(cr, item->rect.left, item->rect.top);
        cairo_rectangle(cr, 0.0, 0.0, item->rect.GetWidth(), item->rect.GetHeight());
        cairo_clip(cr);
        cairo_new_path(cr);
        // The outer item is put back afterwards, because this function nests: once a tab's page is
        // drawn, gDrawing names the tab control again, and after the outermost panel it is null.
        const DGHost::ItemState* outer = gDrawing;
        gDrawing = item.get();
        DrawItem(cr, *item, look);
        gDrawing = outer;
        cairo_restore(cr);
    }
}

} // namespace

bool SnapshotPanel(const DG::Panel& panel, const std::filesystem::path& file, double scale, std::string* error)
{
    const DGHost::PanelState& state = panel.State();
    // An image needs a positive size, so an invalid or empty panel fails here, before any file is
    // written.
    if (!state.valid || state.width <= 0 || state.height <= 0) {
        if (error != nullptr)
            *error = DGHost::Describe(state) + " is empty";
        return false;
    }
    HostDraw::CairoImage image(state.width, state.height, scale);
    DrawPanel(image.Context(), state, state.width, state.height, TheLook());
    return image.WritePng(file, error);
}

namespace {

// The colour most pixels of the box have in the surface (scale 1).
Gfx::Color CommonColour(cairo_surface_t* surface, double left, double top, double right, double bottom)
{
    // Cairo may still hold drawing back; the flush completes it before the pixels are read
    // directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<std::pair<std::uint32_t, int>> counts;
    // The box is widened to whole pixels and held inside the image: 2.3 to 5.1 covers columns 2 to
    // 5. A box wholly outside leaves no pixels, and the default colour is returned.
    const int x0 = std::clamp(static_cast<int>(std::floor(left)), 0, width);
    const int x1 = std::clamp(static_cast<int>(std::ceil(right)), 0, width);
    const int y0 = std::clamp(static_cast<int>(std::floor(top)), 0, height);
    const int y1 = std::clamp(static_cast<int>(std::ceil(bottom)), 0, height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            std::uint32_t pixel = 0;
            // A pixel is 4 bytes, read as one number with alpha in its top byte. Rows are `stride`
            // bytes apart, which can be more than the width times 4.
            std::memcpy(&pixel, data + y * stride + x * 4, 4);
            auto it = std::find_if(counts.begin(), counts.end(), [pixel](const auto& c) { return c.first == pixel; });
            if (it == counts.end())
                counts.emplace_back(pixel, 1);
            else
                ++it->second;
        }
    if (counts.empty())
        return {};
    // On a tie the colour met first, going row by row from the top, wins.
    const std::uint32_t p = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first;
    const auto a = static_cast<std::uint8_t>(p >> 24);
    // Cairo stores channels already multiplied by alpha, and this divides it out again: a stored
    // 64 at alpha 128 gives 64 * 255 / 128 = 127. Alpha 0 gives 0 instead of a division by zero.
    const auto un = [a](std::uint32_t c) {
        return static_cast<std::uint8_t>(a == 0 ? 0 : std::min<std::uint32_t>(255, (c & 0xFF) * 255 / a));
    };
    return Gfx::Color(un(p >> 16), un(p >> 8), un(p), a);
}

// Blends `top` onto `under` and returns an opaque colour, taking `under` as opaque. With alpha 51,
// which is 0.2, a channel of 200 over 100 gives 40 + 80 = 120.
Gfx::Color Over(const Gfx::Color& top, const Gfx::Color& under)
{
    const double a = top.alpha / 255.0;
    const auto mix = [a](std::uint8_t t, std::uint8_t u) {
        return static_cast<std::uint8_t>(std::lround(t * a + u * (1.0 - a)));
    };
    return Gfx::Color(mix(top.red, under.red), mix(top.green, under.green), mix(top.blue, under.blue), 255);
}

} // namespace

std::vector<DrawnText> DrawnTexts(const DG::Panel& panel)
{
    const DGHost::PanelState& state = panel.State();
    std::vector<DrawnText> texts;
    if (!state.valid || state.width <= 0 || state.height <= 0)
        return texts;
    std::vector<std::string> shortened;
    // Points to a local list, so it is set back to null before the function returns.
    gShortened = &shortened;
    HostDraw::WatchTexts(
        [&](const HostDraw::TextInk& ink) {
            DrawnText t;
            t.text = ink.text;
            t.left = ink.left;
            t.top = ink.top;
            t.right = ink.right;
            t.bottom = ink.bottom;
            t.capTop = ink.capTop;
            t.baseline = ink.baseline;
            t.size = ink.size;
            t.bold = ink.bold;
            // Names the innermost item being drawn, so a text on a tab's page is listed under the
            // page's item and not under the tab control.
            if (gDrawing != nullptr) {
                t.item = DGHost::Describe(*gDrawing->panel) + " item " + std::to_string(gDrawing->index) + " (" +
                         DGHost::KindName(gDrawing->kind) + ")";
                t.enabled = gDrawing->enabled;
            }
            t.clipLeft = ink.clipLeft;
            t.clipTop = ink.clipTop;
            t.clipRight = ink.clipRight;
            t.clipBottom = ink.clipBottom;
            t.color = ink.color;
            // Fit notes a cut text before it is drawn, so the list already holds it when the
            // watcher gets here.
            t.shortenedByHost = std::find(shortened.begin(), shortened.end(), ink.text) != shortened.end();
            texts.push_back(t);
        },
        false);
    const Look look = TheLook();
    // At scale 1 a panel point is one pixel, so the texts' coordinates can be used directly to
    // look up pixels.
    HostDraw::CairoImage under(state.width, state.height, 1.0);
    DrawPanel(under.Context(), state, state.width, state.height, look);
    // The watcher refers to local variables and is replaced by an empty one as soon as the panel
    // is drawn.
    HostDraw::WatchTexts({}, true);
    gShortened = nullptr;
    for (DrawnText& t : texts) {
        // What lies under the letters, from a capital's top down.
        t.background = Over(CommonColour(under.Surface(), t.left, t.capTop, t.right, t.bottom), look.window);
        // Comes after the background, because a translucent text colour is blended over it to give
        // the colour seen.
        t.color = Over(t.color, t.background);
    }
    return texts;
}

} // namespace HostSim
