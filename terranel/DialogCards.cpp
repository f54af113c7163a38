/*
 * Paints the dialog's cards onto a native drawing context from the size, theme and texts passed
 * in, and keeps nothing between calls. A card lays down its rounded background first and puts icon
 * and text over it, so the order of calls is the stacking order. Texts are measured, then
 * shortened or wrapped to the width left beside the margins and the icon. Colour, line width and
 * dash are state of the context that carries over from one stroke to the next, so each drawing
 * step sets what it needs.
 */
#include "terranel/DialogCards.hpp"

#include "host/dg/Types.hpp"
#include "shell/kit/Painters.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace TRN {

namespace {

const Rgba kWhite{255, 255, 255, 255};

// Leaves the dash pattern alone, so a caller that wants a dashed outline sets it before the call
// and clears it afterwards. The colour and line width stay set on the context.
void StrokeRoundRect(NewDisplay::NativeContext& context, double left, double top, double right, double bottom,
                     double radius, const Rgba& colour, double lineWidth)
{
    context.SetForeColor(colour);
    context.SetLineWidth(lineWidth);
    UiKit::RoundRectPath(context, left, top, right, bottom, radius);
}

void Line(NewDisplay::NativeContext& context, double x0, double y0, double x1, double y1)
{
    context.MoveTo(x0, y0);
    context.LineTo(x1, y1);
}

} // namespace

void DrawSectionCard(NewDisplay::NativeContext& context, double width, double height, const PreviewTheme& theme,
                     const GS::UniString& title, const GS::UniString& detail)
{
    UiKit::FillRoundRect(context, 0, 0, width, height, 6, theme.sectionFill);
    const TE::Font titleFont = UiKit::UiFont(DG::Font::Large, DG::Font::Bold);
    const TE::Font detailFont = UiKit::UiFont(DG::Font::Large, DG::Font::Plain);
    // Centres the capitals, not the whole line: with a height of 24 and capitals 10 high the
    // baseline is at 17, which leaves 7 above and 7 below.
    const double baseline = (UiKit::CapHeight(titleFont) + height) / 2;
    double titleWidth = width - 20;
    // The detail is placed first and may take up to 65% of the inner width; the title gets what is
    // left after a gap of 12. At a width of 320 the detail takes at most 195 of 300, so the title
    // keeps at least 93.
    if (!detail.IsEmpty()) {
        const std::string shown = UiKit::EllipsizeText(detail.ToUtf8(), detailFont, (width - 20) * 0.65);
        const double w = UiKit::TextWidth(shown, detailFont);
        UiKit::DrawText(context, shown, detailFont, width - 10 - w, baseline, theme.sectionDetail);
        titleWidth -= w + 12;
    }
    UiKit::DrawText(context, UiKit::EllipsizeText(title.ToUtf8(), titleFont, titleWidth), titleFont, 10, baseline,
                    theme.sectionTitle);
}

namespace {

// The file card's detail in one line, or else in two: a list of counts
// ("5 layers · 313 points · …") breaks between two counts, other text between
// words; a second line that is still too long ends in "…".
std::vector<std::string> DetailLines(const std::string& text, const TE::Font& font, double width)
{
    if (UiKit::TextWidth(text, font) <= width)
        return {text};
    const std::string dot = " \xC2\xB7 ";
    std::vector<std::string> parts;
    // Splits at each separator. The last pass finds none and takes the tail, so the list holds at
    // least one part, the whole text if it has no separator.
    for (std::size_t at = 0;;) {
        const std::size_t next = text.find(dot, at);
        parts.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            break;
        at = next + dot.size();
    }
    if (parts.size() < 2)
        return UiKit::WrapText(text, font, width, 2);
    std::string first = parts[0];
    std::size_t k = 1;
    // Takes counts while they fit. All of them together are the full text, which was found too
    // wide above, so the loop stops with k still inside the list and parts[k] below exists.
    while (k < parts.size() && UiKit::TextWidth(first + dot + parts[k], font) <= width)
        first += dot + parts[k++];
    std::string rest = parts[k];
    for (std::size_t i = k + 1; i < parts.size(); ++i)
        rest += dot + parts[i];
    // The first line needs shortening too: parts[0] goes in without being measured, and it can be
    // wider than the card by itself.
    return {UiKit::EllipsizeText(first, font, width), UiKit::EllipsizeText(rest, font, width)};
}

} // namespace

void DrawFileCard(NewDisplay::NativeContext& context, double width, double height, const PreviewTheme& theme,
                  const FileCardInfo& info)
{
    // Rounding down keeps the icon square of 40 on whole points. The frame is inset by 0.75, half
    // its line width of 1.5, so that its outer edge falls on the square's edge.
    const double c = std::floor((height - 40) / 2);
    Rgba titleColour = kWhite;
    Rgba textColour = kWhite;
    if (info.filled) {
        UiKit::FillRoundRect(context, 0, 0, width, height, 8, theme.fileCardFill);
        StrokeRoundRect(context, 12.75, c + 0.75, 51.25, c + 39.25, 8, Rgba{255, 255, 255, 184}, 1.5);
        UiKit::DrawResourceIcon(context, 12, c, 52, c + 40, kFileCardIconLoaded);
    } else {
        // The inset of 0.5 keeps the outline, 1 wide and centred on the same edge, inside the item
        // instead of half cut off.
        UiKit::FillRoundRect(context, 0.5, 0.5, width - 0.5, height - 0.5, 8, theme.emptyCardFill);
        context.SetLineDash({3, 2});
        StrokeRoundRect(context, 0.5, 0.5, width - 0.5, height - 0.5, 8, theme.emptyCardDash, 1);
        // Back to a solid line before the icon's frame is drawn; otherwise the frame would be
        // dashed as well.
        context.SetLineDash({});
        StrokeRoundRect(context, 12.75, c + 0.75, 51.25, c + 39.25, 8, theme.emptyCardText, 1.5);
        UiKit::DrawResourceIcon(context, 12, c, 52, c + 40, kFileCardIconEmpty);
        titleColour = theme.emptyCardTitle;
        textColour = theme.emptyCardText;
    }
    // The text starts at 64, right of the icon, and keeps a margin of 14 on the right.
    const double available = width - 78;
    const TE::Font titleFont = UiKit::UiFont(DG::Font::Large, DG::Font::Bold, 14);
    const TE::Font detailFont = UiKit::UiFont(DG::Font::Large, DG::Font::Plain, 12);
    const TE::Font footnoteFont = UiKit::UiFont(DG::Font::Small, DG::Font::Plain, 11);
    // A detail too long for one line takes two, and the lines move up by
    // half a line to make room.
    const std::vector<std::string> detail = DetailLines(info.detail.ToUtf8(), detailFont, available);
    // Measured from the middle of the card, one detail line gives baselines at -9, +7 and +21; two
    // give -13, +3, +16 and +30.
    const double up = detail.size() > 1 ? 4 : 0;
    UiKit::DrawText(context, UiKit::EllipsizeText(info.title.ToUtf8(), titleFont, available), titleFont, 64,
                    height / 2 - 9 - up, titleColour);
    double y = height / 2 + 7 - up;
    for (const std::string& line : detail) {
        UiKit::DrawText(context, line, detailFont, 64, y, textColour);
        y += 13;
    }
    // A path loses its start because its end names the folder itself.
    const std::string footnote = info.footnoteIsPath
                                     ? UiKit::EllipsizeTextStart(info.footnote.ToUtf8(), footnoteFont, available)
                                     : UiKit::EllipsizeText(info.footnote.ToUtf8(), footnoteFont, available);
    UiKit::DrawText(context, footnote, footnoteFont, 64, y + 1, textColour);
}

void DrawMessageCard(NewDisplay::NativeContext& context, double width, double height, const PreviewTheme& theme,
                     MessageKind kind, const GS::UniString& text)
{
    const Rgba fill = kind == MessageKind::Warning ? theme.warningFill
                      : kind == MessageKind::Error ? theme.errorFill
                                                   : theme.messageFill;
    UiKit::FillRoundRect(context, 0, 0, width, height, 6, fill);
    DrawStatusIcon(context, 21, height / 2, kind, theme);
    const TE::Font font = UiKit::UiFont(DG::Font::Large, DG::Font::Plain, 12);
    const std::vector<std::string> lines = UiKit::WrapText(text.ToUtf8(), font, width - 52, 2);
    // One line is centred by its capitals, two are set around the middle, 15 apart. If wrapping
    // gives no line, just the icon shows.
    if (lines.size() == 1) {
        UiKit::DrawText(context, lines[0], font, 40, (UiKit::CapHeight(font) + height) / 2, theme.messageText);
    } else if (lines.size() >= 2) {
        UiKit::DrawText(context, lines[0], font, 40, height / 2 - 2, theme.messageText);
        UiKit::DrawText(context, lines[1], font, 40, height / 2 + 13, theme.messageText);
    }
}

void DrawStatusIcon(NewDisplay::NativeContext& context, double x, double y, MessageKind kind, const PreviewTheme& theme)
{
    switch (kind) {
    case MessageKind::Info:
        context.SetForeColor(theme.infoIcon);
        context.SetLineWidth(1.5);
        UiKit::DrawCirclePolygon(context, x, y, 7.25, 24);
        Line(context, x, y - 0.75, x, y + 4);
        UiKit::FillCircle(context, x, y - 3.6, 0.95, theme.infoIcon);
        break;
    case MessageKind::Done:
        context.SetForeColor(theme.doneIcon);
        context.SetLineWidth(1.5);
        // The ring's radius of 7.25 plus half the line width comes to 8, so the icon fills a
        // square of 16.
        UiKit::DrawCirclePolygon(context, x, y, 7.25, 24);
        context.SetLineWidth(1.75);
        context.MoveTo(x - 3.25, y + 0.25);
        context.LineTo(x - 1, y + 2.5);
        context.LineTo(x + 3.25, y - 2.25);
        break;
    case MessageKind::Warning:
        context.SetForeColor(theme.warningIcon);
        context.SetLineWidth(1.5);
        context.MoveTo(x, y - 6.75);
        context.LineTo(x + 7.25, y + 6);
        context.LineTo(x - 7.25, y + 6);
        // Returns to the apex to close the triangle.
        context.LineTo(x, y - 6.75);
        context.SetLineWidth(1.75);
        Line(context, x, y - 2, x, y + 2);
        UiKit::FillCircle(context, x, y + 4, 1, theme.warningIcon);
        break;
    case MessageKind::Error:
        UiKit::FillCircle(context, x, y, 7.25, theme.errorIcon);
        context.SetForeColor(kWhite);
        context.SetLineWidth(1.75);
        Line(context, x - 2.5, y - 2.5, x + 2.5, y + 2.5);
        Line(context, x + 2.5, y - 2.5, x - 2.5, y + 2.5);
        break;
    }
}

} // namespace TRN
