// The text and icon functions of Painters.hpp and the composite painters
// built on them.
#include "shell/kit/Painters.hpp"

#include "host/api/AddOnApi.hpp"
#include "host/dg/Drawing.hpp"
#include "host/dg/Types.hpp"
#include "shell/kit/TextFit.hpp"

#include <algorithm>
#include <cmath>

namespace UiKit {

namespace {

const Rgba kWhite{255, 255, 255, 255};

// The function holds its own copy of the font, so it does not depend on the caller's font staying
// alive.
MeasureText MeasureIn(const TE::Font& font)
{
    return [font](const std::string& text) { return TextWidth(text, font); };
}

} // namespace

void DrawText(NewDisplay::NativeContext& context, const std::string& text, const TE::Font& font, double x, double y,
              const Rgba& color)
{
    context.SetForeColor(color);
    context.DrawPlainText(GS::UniString::FromUtf8(text), font, x, y);
}

double CapHeight(const TE::Font& font)
{
    // The painters below centre a line in a height h with the baseline (cap height + h) / 2: a cap
    // height of 10 in 24 gives 17, leaving 7 above and 7 below the capitals.
    return font.GetFontFamily().GetCapISize(font.GetSize());
}

TE::Font PageFont(bool bold, bool small)
{
    return DG::GetFont(small ? DG::Font::Small : DG::Font::Large, bold ? DG::Font::Bold : DG::Font::Plain);
}

void DrawResourceIcon(NewDisplay::NativeContext& context, double left, double top, double right, double bottom,
                      std::int16_t iconId)
{
    DG::DrawIcon(context, DG::Icon(ACAPI_GetOwnResModule(), iconId), left, top, right, bottom, false, 256, 1024);
}

TE::Font UiFont(std::int32_t sizeCode, std::int32_t styleCode, double points)
{
    TE::Font font = DG::GetFont(sizeCode, styleCode);
    // Zero or negative points keep the host's size, and a difference within 1e-8 counts as equal,
    // so rounding noise does not set the size anew.
    if (points > 0.0 && std::fabs(font.GetSize() - points) > 1e-8)
        font.SetSize(points);
    return font;
}

double LineHeight(bool small)
{
    return small ? 14.0 : 16.0;
}

double TextWidth(const std::string& text, const TE::Font& font)
{
    return TE::textEngine.GetTextWidth(text.c_str(), font);
}

std::string EllipsizeText(const std::string& text, const TE::Font& font, double maxWidth)
{
    return Ellipsize(text, MeasureIn(font), maxWidth);
}

std::string EllipsizeTextStart(const std::string& text, const TE::Font& font, double maxWidth)
{
    return EllipsizeStart(text, MeasureIn(font), maxWidth);
}

void DrawTextLine(NewDisplay::NativeContext& context, const std::string& text, double x, double y, bool bold,
                  bool small, const Rgba& color, double maxWidth)
{
    // The same font measures and draws the line; otherwise the shortened text could miss maxWidth.
    const TE::Font font = PageFont(bold, small);
    DrawText(context, EllipsizeText(text, font, maxWidth), font, x, y, color);
}

std::vector<std::string> WrapLines(const std::string& text, bool bold, bool small, double maxWidth)
{
    return WrapWords(text, MeasureIn(PageFont(bold, small)), maxWidth);
}

double WrappedTextHeight(const std::string& text, bool bold, bool small, double maxWidth)
{
    // Keep this in step with DrawWrappedText, which returns the same product of line count and
    // line height. An empty text still counts as one line.
    return static_cast<double>(WrapLines(text, bold, small, maxWidth).size()) * LineHeight(small);
}

double DrawWrappedText(NewDisplay::NativeContext& context, const std::string& text, double x, double y, bool bold,
                       bool small, const Rgba& color, double maxWidth)
{
    const std::vector<std::string> lines = WrapLines(text, bold, small, maxWidth);
    const double lineHeight = LineHeight(small);
    // Small text at y 0 has its baselines at 10, 24, 38 and so on.
    double baseline = y + lineHeight - 4.0;
    for (const std::string& line : lines) {
        // Wrapped lines already fit, so the shortening in DrawTextLine affects only a single word
        // wider than maxWidth.
        DrawTextLine(context, line, x, baseline, bold, small, color, maxWidth);
        baseline += lineHeight;
    }
    return static_cast<double>(lines.size()) * lineHeight;
}

double StaticTextHeight(const std::string& text, bool small, double width)
{
    // Rounded per line, before the multiplication: a font size of 11 gives 14.3, so 14, and three
    // lines take 42.
    const double lineHeight = std::round(PageFont(false, small).GetSize() * 1.3);
    return static_cast<double>(WrapLines(text, false, small, width).size()) * lineHeight;
}

std::vector<std::string> WrapText(const std::string& text, const TE::Font& font, double maxWidth, int maxLines)
{
    return WrapWordsLimited(text, MeasureIn(font), maxWidth, maxLines);
}

void DrawDashedCard(NewDisplay::NativeContext& context, double w, double h, const ThemeColors& theme,
                    const std::string& title, const std::string& detail)
{
    // The fill comes first, so that it does not cover the dashed outline.
    FillRoundRectShape(context, 0, 0, w, h, 8, theme[card]);
    context.SetForeColor(theme[dashedFrame]);
    context.SetLineWidth(1);
    context.SetLineDash({3, 2});
    // The inset of 0.5 is half the line width, which keeps the whole stroke inside the card.
    RoundRectPath(context, 0.5, 0.5, w - 0.5, h - 0.5, 8);
    // Back to a solid line, or later strokes on this context would be dashed too.
    context.SetLineDash({});
    // Both baselines are set from the middle: a height of 40 puts the title at 17 and the detail
    // at 33. The width w − 24 leaves 12 on either side.
    DrawTextLine(context, title, 12, h / 2 - 3, true, false, theme[text], w - 24);
    DrawTextLine(context, detail, 12, h / 2 + 13, false, true, theme[secondaryText], w - 24);
}

void DrawPageHeader(NewDisplay::NativeContext& context, double w, double h, const ThemeColors& theme,
                    const std::string& title, std::int16_t iconId)
{
    FillRoundRectShape(context, 0, 0, w, h, 6, theme[headerCard]);
    double x = 10;
    if (iconId != 0) {
        // Truncated so that the icon starts on a whole point: a height of 31 gives 3, not 3.5.
        const double t = std::trunc((h - 24) / 2);
        DrawResourceIcon(context, 8, t, 32, t + 24, iconId);
        // The icon ends at 32, so the title starts 8 after it; without an icon it starts at 10.
        // Its width leaves 10 free on the right in both cases.
        x = 40;
    }
    const double c = CapHeight(PageFont(true, false));
    DrawTextLine(context, title, x, (c + h) / 2, true, false, theme[headerTitle], w - x - 10);
}

void DrawTextTile(NewDisplay::NativeContext& context, double h, const ThemeColors& theme, const std::string& label)
{
    const double t = std::trunc((h - 26) / 2);
    FillRoundRectShape(context, 2, t, 28, t + 26, 6, theme[tileFill]);
    TE::Font font = PageFont(true, true);
    double width = TextWidth(label, font);
    // Up to six cuts of a tenth each, down to about 53% of the starting size. A label still wider
    // than 20 is then drawn as it is, without "…".
    for (int step = 0; step < 6 && width > 20; ++step) {
        font.SetSize(font.GetSize() * 0.9);
        width = TextWidth(label, font);
    }
    // Centred across the tile's 26 points; the baseline sits below the tile's middle, t + 13, by a
    // share of the final font size, so it moves up as the label shrinks.
    DrawText(context, label, font, 2 + (26 - width) / 2, t + 13 + 0.36 * font.GetSize(), kWhite);
}

void DrawLinkLine(NewDisplay::NativeContext& context, double w, double h, const ThemeColors& theme,
                  const std::string& prefix, const std::string& linkText, const std::string& suffix)
{
    const TE::Font font = PageFont(false, false);
    const double baseline = (CapHeight(font) + h) / 2;
    const double prefixWidth = prefix.empty() ? 0 : TextWidth(prefix, font);
    const double suffixWidth = suffix.empty() ? 0 : TextWidth(suffix, font);
    if (!prefix.empty())
        DrawText(context, prefix, font, 0, baseline, theme[text]);
    // Only the link text gives way: with w 200, a prefix of 50 and a suffix of 30, it gets 120.
    const std::string shown = EllipsizeText(linkText, font, w - prefixWidth - suffixWidth);
    // Measured again after shortening, so that the underline and the suffix follow the text
    // actually shown.
    const double linkWidth = TextWidth(shown, font);
    DrawText(context, shown, font, prefixWidth, baseline, theme[link]);
    StrokeLine(context, prefixWidth, baseline + 2, prefixWidth + linkWidth, baseline + 2, theme[link], 1);
    if (!suffix.empty())
        DrawText(context, suffix, font, prefixWidth + linkWidth, baseline, theme[text]);
}

void DrawWarningBadge(NewDisplay::NativeContext& context, double x, double y, const ThemeColors& theme,
                      const Rgba& outer)
{
    // The larger triangle goes first and stays visible as a rim around the accent one. List rows
    // pass the card colour, which sets the badge off from the icon under it.
    FillPolygon(context, {{x, y - 6.5}, {x + 6.5, y + 5}, {x - 6.5, y + 5}}, outer);
    FillPolygon(context, {{x, y - 4.5}, {x + 4.8, y + 3.8}, {x - 4.8, y + 3.8}}, theme[accent]);
}

void DrawSectionHeader(NewDisplay::NativeContext& context, double w, double b, const ThemeColors& theme,
                       const std::string& title, const std::string& status)
{
    // The status gets its own width, but at most half the row: with w 200, a status 130 wide is
    // shortened to 100 and the title keeps 92.
    const double s = status.empty() ? 0 : std::min(w / 2, TextWidth(status, PageFont(false, true)));
    DrawTextLine(context, title, 0, b - 7, true, false, theme[text], w - s - 8);
    if (!status.empty())
        DrawTextLine(context, status, w - s, b - 7, false, true, theme[secondaryText], s);
    FillRectangle(context, 0, b - 1, w, b, theme[rule]);
}

void DrawListRow(NewDisplay::NativeContext& context, double w, double h, const ThemeColors& theme, std::int16_t iconId,
                 const std::string& title, const std::string& detail, const std::string& extra, const Rgba& statusColor,
                 bool warning, bool last)
{
    const double t = std::trunc((h - 26) / 2);
    if (iconId != 0)
        DrawResourceIcon(context, 2, t, 28, t + 26, iconId);
    // Drawn after the icon so that it lies on top, at the icon's upper right corner.
    if (warning)
        DrawWarningBadge(context, 27, t + 1, theme, theme[card]);
    // Title and detail both end 16 before the right edge (38 + w − 54 and 48 + w − 64), clear of
    // the arrow that starts at w − 11.
    DrawTextLine(context, title, 38, h / 2 - 3, true, false, theme[text], w - 54);
    FillDot(context, 41, h / 2 + 8.5, 3, statusColor);
    DrawTextLine(context, detail, 48, h / 2 + 12, false, true, statusColor, w - 64);
    // The detail's width as drawn, capped at its room. The extra text follows only when more than
    // 20 points remain: with w 260 and a detail of 100, it starts at 148 and has 96.
    const double d = std::min(w - 64, TextWidth(detail, PageFont(false, true)));
    if (!extra.empty() && d < w - 84)
        DrawTextLine(context, " \xC2\xB7 " + extra, 48 + d, h / 2 + 12, false, true, theme[secondaryText], w - 64 - d);
    // An arrowhead pointing right, its tip level with the row's middle.
    context.SetForeColor(theme[secondaryText]);
    context.SetLineWidth(1.4);
    context.MoveTo(w - 11, h / 2 - 4.5);
    context.LineTo(w - 6.5, h / 2);
    context.LineTo(w - 11, h / 2 + 4.5);
    // The dividing line starts under the title rather than the icon, and the last row has none.
    if (!last)
        FillRectangle(context, 38, h - 1, w, h, theme[rule]);
}

} // namespace UiKit
