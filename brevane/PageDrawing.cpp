#include "brevane/PageDrawing.hpp"

#include "shell/kit/Painters.hpp"

#include <cmath>
#include <utility>
#include <vector>

namespace BRV {
namespace {

using Shell::Rgba;

const Rgba kWhite(255, 255, 255);
const Rgba kWhiteFrame(255, 255, 255, 184);

double CapHeight(const TE::Font& font)
{
    return font.GetFontFamily().GetCapISize(font.GetSize());
}

void Text(Context& context, const std::string& text, const TE::Font& font, double x, double baseline,
          const Rgba& colour)
{
    if (text.empty()) {
        return;
    }
    context.SetForeColor(colour);
    context.DrawPlainText(GS::UniString::FromUtf8(text), font, x, baseline);
}

void FittedText(Context& context, const std::string& text, const TE::Font& font, double x, double baseline,
                const Rgba& colour, double width)
{
    Text(context, Shell::EllipsizeText(text, font, width), font, x, baseline, colour);
}

// An open line through the points in the current colour and width.
void Polyline(Context& context, std::initializer_list<std::pair<double, double>> points)
{
    bool first = true;
    for (const auto& [x, y] : points) {
        if (first) {
            context.MoveTo(x, y);
        } else {
            context.LineTo(x, y);
        }
        first = false;
    }
}

} // namespace

BrvColors MakeBrvColors(bool dark)
{
    BrvColors c;
    c.dark = dark;
    const auto pick = [dark](Rgba light, Rgba darkColour) { return dark ? darkColour : light; };
    c.barFill = pick({222, 222, 222}, {58, 58, 58});
    c.barHoverFill = pick({213, 213, 213}, {68, 68, 68});
    c.barText = pick({38, 38, 38}, {237, 237, 237});
    c.barSummaryText = pick({110, 110, 110}, {160, 160, 160});
    c.cardFill = Rgba(118, 118, 118);
    c.placeholderFill = pick({245, 245, 245}, {53, 53, 53});
    c.placeholderBorder = pick({189, 189, 189}, {92, 92, 92});
    c.placeholderTitle = pick({38, 38, 38}, {230, 230, 230});
    c.placeholderText = pick({110, 110, 110}, {160, 160, 160});
    c.infoFill = pick({226, 226, 226}, {56, 56, 56});
    c.warningFill = pick({252, 235, 215}, {74, 52, 32});
    c.errorFill = pick({251, 225, 222}, {77, 37, 35});
    c.bodyText = pick({38, 38, 38}, {230, 230, 230});
    c.secondaryText = pick({110, 110, 110}, {160, 160, 160});
    c.infoIconColour = pick({110, 110, 110}, {160, 160, 160});
    c.successColour = pick({46, 139, 79}, {76, 195, 138});
    c.warningColour = pick({210, 105, 30}, {240, 144, 79});
    c.errorColour = pick({214, 58, 39}, {255, 107, 87});
    return c;
}

BrvColors CurrentBrvColors()
{
    return MakeBrvColors(Shell::ThemePalette().isDark);
}

void DrawSectionText(Context& context, double width, double height, const BrvColors& colours, const std::string& title,
                     const std::string& summary, double left)
{
    const TE::Font titleFont = Shell::UiFont(0, 16);
    const TE::Font summaryFont = Shell::UiFont(0, 0);
    const double baseline = (CapHeight(titleFont) + height) * 0.5;
    if (!summary.empty()) {
        const double right = width - 8;
        const double room = right - (Shell::TextWidth(title, titleFont) + left + 12);
        if (room > 24) {
            const std::string shown = Shell::EllipsizeText(summary, summaryFont, room);
            Text(context, shown, summaryFont, right - Shell::TextWidth(shown, summaryFont), baseline,
                 colours.barSummaryText);
        }
    }
    FittedText(context, title, titleFont, left, baseline, colours.barText, width - left - 8);
}

void DrawSectionBar(Context& context, double width, double height, const BrvColors& colours, const std::string& title,
                    const std::string& summary, bool open, bool hovered)
{
    Shell::FillRoundRect(context, 0, 0, width, height, 6, hovered ? colours.barHoverFill : colours.barFill);
    context.SetForeColor(colours.barText);
    context.SetLineWidth(1.6);
    const double mid = height * 0.5;
    if (open) {
        Polyline(context, {{10, mid - 1.5}, {13, mid + 1.5}, {16, mid - 1.5}});
    } else {
        Polyline(context, {{11.5, mid - 3}, {14.5, mid}, {11.5, mid + 3}});
    }
    DrawSectionText(context, width, height, colours, title, summary, 24);
}

void DrawPlainSectionBar(Context& context, double width, double height, const BrvColors& colours,
                         const std::string& title, const std::string& summary)
{
    Shell::FillRoundRect(context, 0, 0, width, height, 6, colours.barFill);
    DrawSectionText(context, width, height, colours, title, summary, 10);
}

void DrawStatusCard(Context& context, double width, double height, const BrvColors& colours,
                    const StatusCardContent& content)
{
    const double iconTop = (height - 40) * 0.5;
    const double iconLeft = 12;
    const double iconRight = 52;
    const double top = std::trunc(iconTop);
    const double bottom = std::trunc(iconTop + 40);
    Rgba line1Colour = kWhite;
    Rgba otherColour = kWhite;
    if (!content.placeholder) {
        Shell::FillRoundRect(context, 0, 0, width, height, 8, colours.cardFill);
        context.SetForeColor(kWhiteFrame);
        context.SetLineWidth(1.5);
        Shell::RoundRectPath(context, 12.75, iconTop + 0.75, 51.25, iconTop + 40 - 0.75, 8);
        Shell::DrawResourceIcon(context, iconLeft, top, iconRight, bottom, kProjectCardIcon);
    } else {
        Shell::FillRoundRect(context, 0.5, 0.5, width - 0.5, height - 0.5, 8, colours.placeholderFill);
        context.SetForeColor(colours.placeholderBorder);
        context.SetLineWidth(1);
        context.SetLineDash({3, 2});
        Shell::RoundRectPath(context, 0.5, 0.5, width - 0.5, height - 0.5, 8);
        context.SetLineDash({});
        context.SetForeColor(colours.placeholderText);
        context.SetLineWidth(1.5);
        Shell::RoundRectPath(context, 12.75, iconTop + 0.75, 51.25, iconTop + 40 - 0.75, 8);
        Shell::DrawResourceIcon(context, iconLeft, top, iconRight, bottom, kPlaceholderCardIcon);
        line1Colour = colours.placeholderTitle;
        otherColour = colours.placeholderText;
    }
    const TE::Font font1 = Shell::UiFont(0, 16, 14);
    const TE::Font font2 = Shell::UiFont(0, 0, 12);
    const TE::Font font3 = Shell::UiFont(4, 0, 11);
    const double textWidth = width - 64 - 12;
    const double mid = height * 0.5;
    FittedText(context, content.line1, font1, 64, mid - 9, line1Colour, textWidth);
    FittedText(context, content.line2, font2, 64, mid + 7, otherColour, textWidth);
    double x3 = 64;
    if (!content.placeholder && content.tone != CardTone::None) {
        const double y = (mid + 21) - 3.5;
        context.SetForeColor(kWhite);
        context.SetLineWidth(1.5);
        if (content.tone == CardTone::Ok) {
            Polyline(context, {{65, y + 0.25}, {67.75, y + 3}, {73, y - 2.75}});
        } else {
            Polyline(context, {{69, y - 4.5}, {74, y + 4}, {64, y + 4}, {69, y - 4.5}});
            Polyline(context, {{69, y - 1.25}, {69, y + 1.25}});
        }
    }
    if (content.tone != CardTone::None) {
        x3 = 78;
    }
    FittedText(context, content.line3, font3, x3, mid + 21, otherColour, textWidth - (x3 - 64));
}

void DrawDocumentationCard(Context& context, double width, double height, const BrvColors& colours,
                           const DocumentationCardContent& content)
{
    const double top = std::trunc((height - 16) * 0.5);
    Shell::DrawResourceIcon(context, 2, top, 18, top + 16, kDocumentsIcon);
    const TE::Font font1 = Shell::UiFont(0, 0, 12);
    const TE::Font font2 = Shell::UiFont(4, 0, 11);
    const double textWidth = width - 26 - 2;
    FittedText(context, content.line1, font1, 26, height * 0.5 - 2,
               content.placeholder ? colours.secondaryText : colours.bodyText, textWidth);
    FittedText(context, content.line2, font2, 26, height * 0.5 + 11,
               content.warning ? colours.warningColour : colours.secondaryText, textWidth);
}

void DrawMessageBox(Context& context, double width, double height, const BrvColors& colours, MessageType type,
                    const std::string& text, bool large)
{
    const Rgba& fill = type == MessageType::Warning ? colours.warningFill
                       : type == MessageType::Error ? colours.errorFill
                                                    : colours.infoFill;
    Shell::FillRoundRect(context, 0, 0, width, height, 6, fill);
    DrawMessageIcon(context, 17, height * 0.5, type, colours);
    const TE::Font font = Shell::UiFont(4, 0, large ? 12 : 11);
    const std::vector<std::string> lines = Shell::WrapText(text, font, width - 32 - 8, 2);
    if (lines.size() == 1) {
        Text(context, lines[0], font, 32, (CapHeight(font) + height) * 0.5, colours.bodyText);
    } else if (lines.size() >= 2) {
        const double first = height * 0.5 - 2;
        Text(context, lines[0], font, 32, first, colours.bodyText);
        Text(context, lines[1], font, 32, first + (large ? 13 : 12), colours.bodyText);
    }
}

void DrawMessageIcon(Context& context, double cx, double cy, MessageType type, const BrvColors& colours)
{
    switch (type) {
    case MessageType::Information:
        context.SetForeColor(colours.infoIconColour);
        context.SetLineWidth(1.4);
        Shell::DrawCirclePolygon(context, cx, cy, 6.5, 24);
        Polyline(context, {{cx, cy - 0.5}, {cx, cy + 3.5}});
        Shell::FillCircle(context, cx, cy - 3.2, 0.9, colours.infoIconColour);
        break;
    case MessageType::Success:
        context.SetForeColor(colours.successColour);
        context.SetLineWidth(1.4);
        Shell::DrawCirclePolygon(context, cx, cy, 6.5, 24);
        context.SetLineWidth(1.6);
        Polyline(context, {{cx - 3, cy + 0.25}, {cx - 0.9, cy + 2.3}, {cx + 3, cy - 2}});
        break;
    case MessageType::Warning:
        context.SetForeColor(colours.warningColour);
        context.SetLineWidth(1.4);
        Polyline(context, {{cx, cy - 6}, {cx + 6.5, cy + 5.5}, {cx - 6.5, cy + 5.5}, {cx, cy - 6}});
        context.SetLineWidth(1.6);
        Polyline(context, {{cx, cy - 1.75}, {cx, cy + 1.75}});
        Shell::FillCircle(context, cx, cy + 3.6, 0.9, colours.warningColour);
        break;
    case MessageType::Error:
        Shell::FillCircle(context, cx, cy, 6.5, colours.errorColour);
        context.SetForeColor(kWhite);
        context.SetLineWidth(1.6);
        Polyline(context, {{cx - 2.25, cy - 2.25}, {cx + 2.25, cy + 2.25}});
        Polyline(context, {{cx + 2.25, cy - 2.25}, {cx - 2.25, cy + 2.25}});
        break;
    }
}

} // namespace BRV
