// The Overmont page's own drawing: the three section bars and the selection
// card with its position strip.
#include "overmont/OvermontPage.hpp"
#include "shell/kit/Painters.hpp"
#include "shell/kit/TextFit.hpp"

#include <cmath>
#include <cstdio>

namespace OVT {

namespace {

using UiKit::UiFont;

// Here y is the text's baseline, and text wider than maxWidth is cut with an ellipsis.
void Text(NewDisplay::NativeContext& context, const std::string& text, const TE::Font& font, double x, double y,
          const UiKit::Rgba& colour, double maxWidth)
{
    UiKit::DrawText(context, UiKit::EllipsizeText(text, font, maxWidth), font, x, y, colour);
}

// Draws one stroke for each pair of neighbouring points; fewer than two points draw nothing.
void Polyline(NewDisplay::NativeContext& context, const std::vector<UiKit::Point>& points, const UiKit::Rgba& colour,
              double width)
{
    for (std::size_t i = 1; i < points.size(); ++i)
        UiKit::StrokeLine(context, points[i - 1].first, points[i - 1].second, points[i].first, points[i].second, colour,
                          width);
}

// The card's fonts, line steps and text room (the card's width less this).
struct CardText {
    TE::Font title;
    TE::Font subtitle;
    double titleStep;
    double subtitleStep;
    double titleBaseline;    // of the first line
    double subtitleBaseline; // of the first line, below one title line
    // Texts start at x 56, so this is 56 plus the room kept free at the right: 26 with a
    // selection, where the position strip stands, and 10 without.
    double margin;
};

// The emphasis swaps between the two states: with a selection the small title stands over a large
// bold subtitle, without one the title is the bold line. The values are listed in the field order
// of CardText.
CardText CardTextOf(bool hasSelection)
{
    if (hasSelection)
        return {UiFont(DG::Font::Large, DG::Font::Plain, 12),
                UiFont(DG::Font::Large, DG::Font::Bold, 17),
                15,
                20,
                22,
                41,
                82};
    return {UiFont(DG::Font::Large, DG::Font::Bold), UiFont(DG::Font::Small, DG::Font::Plain), 16, 14, 24, 40, 66};
}

std::vector<std::string> Wrapped(const GS::UniString& text, const TE::Font& font, double width, int maxLines)
{
    // Measures with the font the lines are later drawn in; with another one the wrapped lines
    // could overrun the card.
    return UiKit::WrapWordsLimited(
        text.ToUtf8(), [&font](const std::string& t) { return UiKit::TextWidth(t, font); }, width, maxLines);
}

} // namespace

// Must run again whenever the texts, the selection state or the width change, as both the card's
// height and its drawing use the stored lines and not the texts.
void WrapSelectionCard(SelectionCard& card, double width)
{
    const CardText t = CardTextOf(card.hasSelection);
    card.titleLines = Wrapped(card.title, t.title, width - t.margin, 3);
    card.subtitleLines = Wrapped(card.subtitle, t.subtitle, width - t.margin, 2);
}

// Three title lines and two subtitle lines with a selection give 56 + 2 * 15 + 20 = 106. A card
// that hasn't been wrapped yet counts as one line of each and gives 56.
std::int16_t SelectionCardHeight(const SelectionCard& card)
{
    const CardText t = CardTextOf(card.hasSelection);
    const auto more = [](const std::vector<std::string>& lines) {
        // The test also covers an empty list, where the unsigned size less one would wrap round to
        // a huge number.
        return lines.size() > 1 ? static_cast<double>(lines.size() - 1) : 0.0;
    };
    return static_cast<std::int16_t>(56 + more(card.titleLines) * t.titleStep +
                                     more(card.subtitleLines) * t.subtitleStep);
}

void OVTPage::DrawCardTexts(NewDisplay::NativeContext& context, double w, const UiKit::Rgba& titleColour,
                            const UiKit::Rgba& subtitleColour) const
{
    const CardText t = CardTextOf(card_.hasSelection);
    double y = t.titleBaseline;
    for (const std::string& line : card_.titleLines) {
        Text(context, line, t.title, 56, y, titleColour, w - t.margin);
        y += t.titleStep;
    }
    // Each title line beyond the first pushes the subtitle down by one title step: with a
    // selection and two title lines it starts at 41 + 15 = 56.
    y = t.subtitleBaseline +
        (card_.titleLines.size() > 1 ? static_cast<double>(card_.titleLines.size() - 1) * t.titleStep : 0.0);
    for (const std::string& line : card_.subtitleLines) {
        Text(context, line, t.subtitle, 56, y, subtitleColour, w - t.margin);
        y += t.subtitleStep;
    }
}

void OVTPage::DrawSectionBar(NewDisplay::NativeContext& context, int section) const
{
    // These are the item numbers of the three bars, the same ones that SectionOfBar finds through
    // kSections.
    const DG::Item& bar = *items_[section == 0 ? 1 : section == 1 ? 12 : 14];
    const double w = bar.GetWidth();
    const double h = bar.GetHeight();
    const OvtColors colors = MakeOvtColors(UiKit::ThemePalette());
    const OvtUiState& ui = UiState();
    const bool open = ui.sectionOpen[static_cast<std::size_t>(section)];
    std::string title;
    std::string summary;
    char buf[64];
    if (section == 0) {
        title = "Draw Order";
    } else if (section == 1) {
        title = ui.inspecting ? "Stack at Point" : "Draw Order Stack";
        // At an inspected point the summary sets the listed rows against the whole stack, such as
        // "5 of 40"; otherwise it is the stack's size alone.
        if (ui.inspecting)
            std::snprintf(buf, sizeof buf, "%u of %u", static_cast<unsigned>(rows_.size()),
                          static_cast<unsigned>(stack_.size()));
        else
            std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(stack_.size()));
        summary = buf;
    } else {
        title = "View State";
        if (cutPlane_.text.GetLength() > 0)
            summary = "Cut plane " + cutPlane_.text.ToUtf8();
    }

    UiKit::FillRoundRect(context, 0, 0, w, h, 6, hovered_ == &bar ? colors.c[1] : colors.c[0]);
    const double m = h / 2.0;
    // The arrow points down for an open section and to the right for a closed one.
    if (open)
        Polyline(context, {{10, m - 1.5}, {13, m + 1.5}, {16, m - 1.5}}, colors.c[2], 1.6);
    else
        Polyline(context, {{11.5, m - 3}, {14.5, m}, {11.5, m + 3}}, colors.c[2], 1.6);
    const TE::Font titleFont = UiFont(DG::Font::Large, DG::Font::Bold);
    const TE::Font summaryFont = UiFont(DG::Font::Large, DG::Font::Plain);
    // Centres the capitals in the bar: with a height of 24 and capitals of 10 the baseline is at
    // 17, leaving 7 above and below.
    const double baseline = (UiKit::CapHeight(titleFont) + h) / 2.0;
    double sw = 0.0;
    if (!summary.empty()) {
        sw = UiKit::TextWidth(summary, summaryFont);
        // One unit more than the measured width, so that rounding doesn't make the ellipsis cut a
        // summary that fits.
        Text(context, summary, summaryFont, w - 8 - sw, baseline, colors.c[3], sw + 1);
    }
    // The title gives way to the summary. In a bar 240 wide with a summary of 40, the summary
    // starts at 192 and the title gets 240 - 32 - 48 = 160 from x 24, ending 8 before it.
    Text(context, title, titleFont, 24, baseline, colors.c[2], w - 32 - (sw > 0 ? sw + 8 : 0));
}

void OVTPage::DrawSelectionCard(NewDisplay::NativeContext& context) const
{
    const double w = cardItem_.GetWidth();
    const double h = cardItem_.GetHeight();
    // The icon and the strip share a band 36 high, centred in the card: from 10 to 46 in a card of
    // 56. A taller card moves the band, not its size.
    const double c = (h - 36) / 2.0;
    const double d = c + 36;
    const OvtColors colors = MakeOvtColors(UiKit::ThemePalette());
    // A selected card uses white for its texts and marks in both themes.
    const UiKit::Rgba white(255, 255, 255);
    if (card_.hasSelection) {
        UiKit::FillRoundRect(context, 0, 0, w, h, 8, colors.c[4]);
        context.SetForeColor(UiKit::Rgba(255, 255, 255, 184));
        context.SetLineWidth(1.5);
        UiKit::RoundRectPath(context, 10.75, c + 0.75, 45.25, d - 0.75, 7);
        UiKit::DrawResourceIcon(context, 10, c, 46, d, static_cast<std::int16_t>(card_.iconId));
        const double sx = w - 16;
        UiKit::FillRectangle(context, sx, c, sx + 4, d, UiKit::Rgba(255, 255, 255, 77));
        if (card_.stackCount > 0 && !card_.positions.empty()) {
            // Flags merge positions that fall into the same cell, and neighbouring cells can then
            // be drawn as one bar.
            std::array<bool, 36> marked{};
            for (const int cell : PositionStripCells(card_.positions, card_.stackCount))
                marked[static_cast<std::size_t>(cell)] = true;
            for (int i = 0; i < 36;) {
                if (!marked[static_cast<std::size_t>(i)]) {
                    ++i;
                    continue;
                }
                int r = 0;
                while (i + r < 36 && marked[static_cast<std::size_t>(i + r)])
                    ++r;
                // A mark is at least 3 high to stay visible and is shifted up if it would pass the
                // strip's end: cell 35 alone is drawn over cells 33 to 35.
                const int length = std::max(r, 3);
                const int s = std::min(i, 36 - length);
                UiKit::FillRectangle(context, sx - 2, c + s, sx + 6, c + s + length, white);
                // Advances by the marked cells, not by the drawn length, so a mark close behind a
                // lengthened one isn't skipped.
                i += r;
            }
        }
        DrawCardTexts(context, w, white, white);
        return;
    }
    // The half-unit inset keeps the one-wide frame, drawn on the same outline, within the card's
    // bounds.
    UiKit::FillRoundRect(context, 0.5, 0.5, w - 0.5, h - 0.5, 8, colors.c[5]);
    context.SetForeColor(colors.c[6]);
    context.SetLineWidth(1);
    context.SetLineDash({3, 2});
    UiKit::RoundRectPath(context, 0.5, 0.5, w - 0.5, h - 0.5, 8);
    // The dash pattern stays set on the context, so it is cleared before the solid frame round the
    // icon.
    context.SetLineDash({});
    context.SetForeColor(colors.c[8]);
    context.SetLineWidth(1.5);
    UiKit::RoundRectPath(context, 10.75, c + 0.75, 45.25, d - 0.75, 7);
    UiKit::DrawResourceIcon(context, 10, c, 46, d, static_cast<std::int16_t>(DrawOrderUtils::ListIconId(19)));
    DrawCardTexts(context, w, colors.c[7], colors.c[8]);
}

} // namespace OVT
