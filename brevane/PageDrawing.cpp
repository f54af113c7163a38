/*
 * Paints bars, cards and message boxes from fixed offsets in points, with y growing downwards.
 * Texts that may wrap go through three steps: a block list gives each text its font, left edge,
 * width, first baseline and line step, Wrap breaks them into lines and sums the extra height, and
 * DrawBlocks paints them. The height functions run the same first two steps as the drawing, so an
 * item sized by StatusCardHeight or DocumentationCardHeight fits its texts as long as content and
 * width are the same in both calls. MessageBoxHeight and DrawMessageBox likewise have to agree on
 * font, width and line step.
 */
#include "brevane/PageDrawing.hpp"

#include "shell/kit/Painters.hpp"

#include <cmath>
#include <utility>
#include <vector>

namespace BRV {
namespace {

using UiKit::Rgba;

// Used on the status card's grey fill and on the error icon's disc, so it needs no dark
// counterpart.
const Rgba kWhite(255, 255, 255);
const Rgba kWhiteFrame(255, 255, 255, 184);

using UiKit::CapHeight;

void Text(Context& context, const std::string& text, const TE::Font& font, double x, double baseline,
          const Rgba& colour)
{
    if (text.empty()) {
        return;
    }
    UiKit::DrawText(context, text, font, x, baseline, colour);
}

// Cuts the text to the given width first, so it stays on one line and ends before x + width.
void FittedText(Context& context, const std::string& text, const TE::Font& font, double x, double baseline,
                const Rgba& colour, double width)
{
    Text(context, UiKit::EllipsizeText(text, font, width), font, x, baseline, colour);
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

// Picks each colour from a light and dark pair. The exception is cardFill, which is the same grey
// in both sets because the status card draws white text and lines on it.
BrvColors MakeBrvColors(bool dark)
{
    BrvColors c;
    c.dark = dark;
    const auto pick = [dark](Rgba light, Rgba darkColour) { return dark ? darkColour : light; };
    c.barFill = pick({222, 222, 222}, {58, 58, 58});
    c.barHoverFill = pick({213, 213, 213}, {68, 68, 68});
    c.barText = pick({38, 38, 38}, {237, 237, 237});
    c.barSummaryText = pick({97, 97, 97}, {170, 170, 170});
    c.cardFill = Rgba(118, 118, 118);
    c.placeholderFill = pick({245, 245, 245}, {53, 53, 53});
    c.placeholderBorder = pick({189, 189, 189}, {92, 92, 92});
    c.placeholderTitle = pick({38, 38, 38}, {230, 230, 230});
    c.placeholderText = pick({97, 97, 97}, {170, 170, 170});
    c.infoFill = pick({226, 226, 226}, {56, 56, 56});
    c.warningFill = pick({252, 235, 215}, {74, 52, 32});
    c.errorFill = pick({251, 225, 222}, {77, 37, 35});
    c.bodyText = pick({38, 38, 38}, {230, 230, 230});
    c.secondaryText = pick({97, 97, 97}, {170, 170, 170});
    c.infoIconColour = pick({110, 110, 110}, {160, 160, 160});
    c.successColour = pick({46, 139, 79}, {76, 195, 138});
    c.warningColour = pick({210, 105, 30}, {240, 144, 79});
    c.errorColour = pick({214, 58, 39}, {255, 107, 87});
    return c;
}

// Asks the palette on each call. A set the caller holds on to keeps its old colours when the
// host's appearance changes.
BrvColors CurrentBrvColors()
{
    return MakeBrvColors(UiKit::ThemePalette().isDark);
}

// Puts the title at the left and the summary flush right, 8 points from the edge, on one shared
// baseline. Half the sum of cap height and bar height centres the capitals: a cap height of 8 in a
// bar of 24 gives baseline 16.
void DrawSectionText(Context& context, double width, double height, const BrvColors& colours, const std::string& title,
                     const std::string& summary, double left)
{
    const TE::Font titleFont = UiKit::UiFont(0, 16);
    const TE::Font summaryFont = UiKit::UiFont(0, 0);
    const double baseline = (CapHeight(titleFont) + height) * 0.5;
    if (!summary.empty()) {
        const double right = width - 8;
        // What is left for the summary after the title and a gap of 12. With width 300, left 24
        // and a title 100 wide, that is 292 - 136 = 156.
        const double room = right - (UiKit::TextWidth(title, titleFont) + left + 12);
        // With 24 points or less the summary is dropped rather than cut to a stub. When it is
        // drawn, the title is known to fit whole, so the two can't overlap.
        if (room > 24) {
            const std::string shown = UiKit::EllipsizeText(summary, summaryFont, room);
            Text(context, shown, summaryFont, right - UiKit::TextWidth(shown, summaryFont), baseline,
                 colours.barSummaryText);
        }
    }
    FittedText(context, title, titleFont, left, baseline, colours.barText, width - left - 8);
}

// The arrow points down when open and right when closed. Both shapes are centred on x = 13, so the
// arrow doesn't jump when the section toggles, and the text starts at 24 to clear it.
void DrawSectionBar(Context& context, double width, double height, const BrvColors& colours, const std::string& title,
                    const std::string& summary, bool open, bool hovered)
{
    UiKit::FillRoundRect(context, 0, 0, width, height, 6, hovered ? colours.barHoverFill : colours.barFill);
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

// Has no arrow and no hover state, so its text can start at 10.
void DrawPlainSectionBar(Context& context, double width, double height, const BrvColors& colours,
                         const std::string& title, const std::string& summary)
{
    UiKit::FillRoundRect(context, 0, 0, width, height, 6, colours.barFill);
    DrawSectionText(context, width, height, colours, title, summary, 10);
}

namespace {

// A text of a card that wraps to its width: its first baseline in a box of
// one line each, and the step from line to line.
struct TextBlock {
    std::string text;
    TE::Font font;
    double x;
    double width;
    double baseline;
    double step;
};

// Each block's lines, and how much taller than one line each they are.
struct WrappedBlocks {
    std::vector<std::vector<std::string>> lines;
    double extra = 0;
};

// Breaks each block into at most maxLines lines and adds up the height beyond one line each. If
// the first status text takes two lines and the third takes two, extra is 16 + 13 = 29.
WrappedBlocks Wrap(const std::vector<TextBlock>& blocks, int maxLines)
{
    WrappedBlocks wrapped;
    for (const TextBlock& block : blocks) {
        // An empty text still gets an entry, with no lines in it, because DrawBlocks pairs lines,
        // blocks and colours by index.
        wrapped.lines.push_back(block.text.empty() ? std::vector<std::string>{}
                                                   : UiKit::WrapText(block.text, block.font, block.width, maxLines));
        // The test also keeps the unsigned size() - 1 from wrapping round for a block without
        // lines.
        if (wrapped.lines.back().size() > 1)
            wrapped.extra += static_cast<double>(wrapped.lines.back().size() - 1) * block.step;
    }
    return wrapped;
}

// Draws the blocks' lines, each block below the lines of those before it.
void DrawBlocks(Context& context, const std::vector<TextBlock>& blocks, const WrappedBlocks& wrapped,
                const std::vector<Rgba>& colours)
{
    // Grows by the extra lines of each finished block, so a wrapped text pushes down those after
    // it but not its own first line.
    double shift = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        double y = blocks[i].baseline + shift;
        for (const std::string& line : wrapped.lines[i]) {
            Text(context, line, blocks[i].font, blocks[i].x, y, colours[i]);
            y += blocks[i].step;
        }
        if (wrapped.lines[i].size() > 1)
            shift += static_cast<double>(wrapped.lines[i].size() - 1) * blocks[i].step;
    }
}

// The limit per text, not per card. A status card thus grows to at most 64 + 2 * (16 + 14 + 13) =
// 150 and a documentation card to 30 + 2 * (14 + 12) = 82.
constexpr int kCardLines = 3;
constexpr double kStatusCardHeight = 64;
constexpr double kDocumentationCardHeight = 30;
constexpr double kMessageLineHeight = 30;

// A card with a tone has a mark between 64 and 74 in front of its third line, so that text starts
// at 78.
double StatusLine3Left(const StatusCardContent& content)
{
    return content.tone != CardTone::None ? 78 : 64;
}

// The texts start 12 points right of the icon frame, which ends at 52, and stop 12 before the
// card's edge. The third line loses in width what it is moved right, so all three share one right
// edge: at width 260, 64 + 184 and 78 + 170 both give 248.
std::vector<TextBlock> StatusBlocks(const StatusCardContent& content, double width)
{
    const double textWidth = width - 64 - 12;
    const double x3 = StatusLine3Left(content);
    return {{content.line1, UiKit::UiFont(0, 16, 14), 64, textWidth, 23, 16},
            {content.line2, UiKit::UiFont(0, 0, 12), 64, textWidth, 39, 14},
            {content.line3, UiKit::UiFont(4, 0, 11), x3, textWidth - (x3 - 64), 53, 13}};
}

std::vector<TextBlock> DocumentationBlocks(const DocumentationCardContent& content, double width)
{
    return {{content.line1, UiKit::UiFont(0, 0, 12), 26, width - 28, 13, 14},
            {content.line2, UiKit::UiFont(4, 0, 11), 26, width - 28, 26, 12}};
}

// Shared by MessageBoxHeight and DrawMessageBox. If they used different steps, the box would hold
// another number of lines than it was sized for.
double MessageStep(bool large)
{
    return large ? 13 : 12;
}

} // namespace

double StatusCardHeight(const StatusCardContent& content, double width)
{
    return kStatusCardHeight + Wrap(StatusBlocks(content, width), kCardLines).extra;
}

double DocumentationCardHeight(const DocumentationCardContent& content, double width)
{
    return kDocumentationCardHeight + Wrap(DocumentationBlocks(content, width), kCardLines).extra;
}

// Two lines fit the base height of 30, and each further one adds a step. Four lines in the small
// size need 30 + 2 * 12 = 54; the limit of six gives 78.
double MessageBoxHeight(const std::string& text, double width, bool large)
{
    const TE::Font font = UiKit::UiFont(4, 0, large ? 12 : 11);
    // Turned into a double so that lines - 2 can go below zero for a single line and be caught by
    // the max below.
    const auto lines = static_cast<double>(UiKit::WrapText(text, font, width - 32 - 8, 6).size());
    return kMessageLineHeight + std::max(0.0, lines - 2) * MessageStep(large);
}

// Expects the height from StatusCardHeight, but a taller item works too: icon and texts are
// centred in it. A placeholder gets a dashed outline and themed colours instead of the grey fill
// with white.
void DrawStatusCard(Context& context, double width, double height, const BrvColors& colours,
                    const StatusCardContent& content)
{
    const double iconTop = (height - 40) * 0.5;
    const double iconLeft = 12;
    const double iconRight = 52;
    // The icon is placed on whole points while its frame keeps the fraction. At height 77 iconTop
    // is 18.5 and the icon runs from 18 to 58, still 40 high.
    const double top = std::trunc(iconTop);
    const double bottom = std::trunc(iconTop + 40);
    Rgba line1Colour = kWhite;
    Rgba otherColour = kWhite;
    if (!content.placeholder) {
        UiKit::FillRoundRect(context, 0, 0, width, height, 8, colours.cardFill);
        context.SetForeColor(kWhiteFrame);
        context.SetLineWidth(1.5);
        // Inset by half the line width of 1.5, so the outer edge of the stroke lies on 12 and 52.
        UiKit::RoundRectPath(context, 12.75, iconTop + 0.75, 51.25, iconTop + 40 - 0.75, 8);
        UiKit::DrawResourceIcon(context, iconLeft, top, iconRight, bottom, kProjectCardIcon);
    } else {
        UiKit::FillRoundRect(context, 0.5, 0.5, width - 0.5, height - 0.5, 8, colours.placeholderFill);
        context.SetForeColor(colours.placeholderBorder);
        context.SetLineWidth(1);
        context.SetLineDash({3, 2});
        UiKit::RoundRectPath(context, 0.5, 0.5, width - 0.5, height - 0.5, 8);
        // Takes the dash off again, otherwise the icon frame drawn next would be dashed as well.
        context.SetLineDash({});
        context.SetForeColor(colours.placeholderText);
        context.SetLineWidth(1.5);
        UiKit::RoundRectPath(context, 12.75, iconTop + 0.75, 51.25, iconTop + 40 - 0.75, 8);
        UiKit::DrawResourceIcon(context, iconLeft, top, iconRight, bottom, kPlaceholderCardIcon);
        line1Colour = colours.placeholderTitle;
        otherColour = colours.placeholderText;
    }
    // The texts keep the places of a 64-point card, moved to the middle of a
    // taller one; a wrapped line moves those below it down.
    const std::vector<TextBlock> blocks = StatusBlocks(content, width);
    // Wrapping depends on text, font and width but not on the baseline, so this result still holds
    // for the moved blocks below.
    const WrappedBlocks wrapped = Wrap(blocks, kCardLines);
    // Zero when the item has just the height its texts need. With no wrapped line in an item 80
    // high it is 8, and the baselines become 31, 47 and 61.
    const double dy = (height - kStatusCardHeight - wrapped.extra) * 0.5;
    std::vector<TextBlock> placed = blocks;
    for (TextBlock& block : placed)
        block.baseline += dy;
    DrawBlocks(context, placed, wrapped, {line1Colour, otherColour, otherColour});
    if (!content.placeholder && content.tone != CardTone::None) {
        // Repeats the shift DrawBlocks applied for the first two texts, so that the mark stands
        // beside the first line of the third one, wherever that ended up.
        double line3 = placed[2].baseline;
        for (std::size_t i = 0; i < 2; ++i)
            if (wrapped.lines[i].size() > 1)
                line3 += static_cast<double>(wrapped.lines[i].size() - 1) * placed[i].step;
        // Lifts the centre of the mark from the baseline to about the middle of the letters.
        const double y = line3 - 3.5;
        context.SetForeColor(kWhite);
        context.SetLineWidth(1.5);
        if (content.tone == CardTone::Ok) {
            Polyline(context, {{65, y + 0.25}, {67.75, y + 3}, {73, y - 2.75}});
        } else {
            // Polyline doesn't close its shape, so the first corner is given again at the end.
            Polyline(context, {{69, y - 4.5}, {74, y + 4}, {64, y + 4}, {69, y - 4.5}});
            Polyline(context, {{69, y - 1.25}, {69, y + 1.25}});
        }
    }
}

// Only the icon follows the height; the texts keep their distance from the top. The placeholder
// flag affects the colour of the first text, the warning flag that of the second.
void DrawDocumentationCard(Context& context, double width, double height, const BrvColors& colours,
                           const DocumentationCardContent& content)
{
    const double top = std::trunc((height - 16) * 0.5);
    UiKit::DrawResourceIcon(context, 2, top, 18, top + 16, kDocumentsIcon);
    const std::vector<TextBlock> blocks = DocumentationBlocks(content, width);
    DrawBlocks(context, blocks, Wrap(blocks, kCardLines),
               {content.placeholder ? colours.secondaryText : colours.bodyText,
                content.warning ? colours.warningColour : colours.secondaryText});
}

// Success has no fill of its own and shares the one for information; its icon tells them apart.
void DrawMessageBox(Context& context, double width, double height, const BrvColors& colours, MessageType type,
                    const std::string& text, bool large)
{
    const Rgba& fill = type == MessageType::Warning ? colours.warningFill
                       : type == MessageType::Error ? colours.errorFill
                                                    : colours.infoFill;
    UiKit::FillRoundRect(context, 0, 0, width, height, 6, fill);
    DrawMessageIcon(context, 17, height * 0.5, type, colours);
    const TE::Font font = UiKit::UiFont(4, 0, large ? 12 : 11);
    // As many lines as the box holds: two in a box of the line's own height.
    const double step = MessageStep(large);
    // The inverse of MessageBoxHeight: a small box 54 high gives 2 + 24 / 12 = 4 lines. The tiny
    // addend keeps a quotient that rounding left just below a whole number from losing a line, and
    // a box lower than 30 still counts as two.
    const int fits = 2 + static_cast<int>(std::max(0.0, std::floor((height - kMessageLineHeight) / step + 1e-9)));
    const std::vector<std::string> lines = UiKit::WrapText(text, font, width - 32 - 8, fits);
    // A single line is centred by its cap height like a section title; the placing below is meant
    // for two or more.
    if (lines.size() == 1) {
        Text(context, lines[0], font, 32, (CapHeight(font) + height) * 0.5, colours.bodyText);
        return;
    }
    // Spreads the lines evenly around the middle. Two small lines in a box of 30 get baselines 13
    // and 25; four in a box of 54 get 13, 25, 37 and 49, so the first stays put as the box grows.
    double y = height * 0.5 - 2 - static_cast<double>(lines.size() - 2) * step * 0.5;
    for (const std::string& line : lines) {
        Text(context, line, font, 32, y, colours.bodyText);
        y += step;
    }
}

// Each shape stays within 6.5 points of the centre to either side. Colour and line width are set
// before each stroke that needs them, and the last ones set remain in the context afterwards.
void DrawMessageIcon(Context& context, double cx, double cy, MessageType type, const BrvColors& colours)
{
    switch (type) {
    case MessageType::Information:
        context.SetForeColor(colours.infoIconColour);
        context.SetLineWidth(1.4);
        UiKit::DrawCirclePolygon(context, cx, cy, 6.5, 24);
        Polyline(context, {{cx, cy - 0.5}, {cx, cy + 3.5}});
        UiKit::FillCircle(context, cx, cy - 3.2, 0.9, colours.infoIconColour);
        break;
    case MessageType::Success:
        context.SetForeColor(colours.successColour);
        context.SetLineWidth(1.4);
        UiKit::DrawCirclePolygon(context, cx, cy, 6.5, 24);
        context.SetLineWidth(1.6);
        Polyline(context, {{cx - 3, cy + 0.25}, {cx - 0.9, cy + 2.3}, {cx + 3, cy - 2}});
        break;
    case MessageType::Warning:
        context.SetForeColor(colours.warningColour);
        context.SetLineWidth(1.4);
        Polyline(context, {{cx, cy - 6}, {cx + 6.5, cy + 5.5}, {cx - 6.5, cy + 5.5}, {cx, cy - 6}});
        context.SetLineWidth(1.6);
        Polyline(context, {{cx, cy - 1.75}, {cx, cy + 1.75}});
        UiKit::FillCircle(context, cx, cy + 3.6, 0.9, colours.warningColour);
        break;
    case MessageType::Error:
        UiKit::FillCircle(context, cx, cy, 6.5, colours.errorColour);
        context.SetForeColor(kWhite);
        context.SetLineWidth(1.6);
        Polyline(context, {{cx - 2.25, cy - 2.25}, {cx + 2.25, cy + 2.25}});
        Polyline(context, {{cx + 2.25, cy - 2.25}, {cx - 2.25, cy + 2.25}});
        break;
    }
}

} // namespace BRV
