#pragma once
// Brevane's own painting into host user items: the colour set in its light
// and dark form, the page's section bars, status card, documentation card and
// message line, and the plain bars and message boxes of the tool's dialogs.
// Every routine draws into the context of the item being updated, given the
// item's width and height in points; none keeps or changes any state.
#include "brevane/PageTexts.hpp"
#include "host/draw/NativeContext.hpp"
#include "shell/kit/ThemeColors.hpp"

#include <string>

namespace BRV {

struct BrvColors {
    bool dark = false;
    UiKit::Rgba barFill;
    UiKit::Rgba barHoverFill;
    UiKit::Rgba barText;
    UiKit::Rgba barSummaryText;
    UiKit::Rgba cardFill;
    UiKit::Rgba placeholderFill;
    UiKit::Rgba placeholderBorder;
    UiKit::Rgba placeholderTitle;
    UiKit::Rgba placeholderText;
    UiKit::Rgba infoFill;
    UiKit::Rgba warningFill;
    UiKit::Rgba errorFill;
    UiKit::Rgba bodyText;
    UiKit::Rgba secondaryText;
    UiKit::Rgba infoIconColour;
    UiKit::Rgba successColour;
    UiKit::Rgba warningColour;
    UiKit::Rgba errorColour;
};

// The set for the light or the dark appearance.
BrvColors MakeBrvColors(bool dark);
// The set for the host's appearance now.
BrvColors CurrentBrvColors();

// Icons the painting draws from the add-on's resources.
inline constexpr std::int16_t kDocumentsIcon = 29121;
inline constexpr std::int16_t kProjectCardIcon = 29150;
inline constexpr std::int16_t kPlaceholderCardIcon = 29151;

using Context = NewDisplay::NativeContext;

void DrawSectionText(Context& context, double width, double height, const BrvColors& colours, const std::string& title,
                     const std::string& summary, double left);
void DrawSectionBar(Context& context, double width, double height, const BrvColors& colours, const std::string& title,
                    const std::string& summary, bool open, bool hovered);
void DrawPlainSectionBar(Context& context, double width, double height, const BrvColors& colours,
                         const std::string& title, const std::string& summary);
// The heights the cards and the message line need for their wrapped texts: 64,
// 30 and 30 when each text takes one line (the message line two).
double StatusCardHeight(const StatusCardContent& content, double width);
double DocumentationCardHeight(const DocumentationCardContent& content, double width);
double MessageBoxHeight(const std::string& text, double width, bool large);

void DrawStatusCard(Context& context, double width, double height, const BrvColors& colours,
                    const StatusCardContent& content);
void DrawDocumentationCard(Context& context, double width, double height, const BrvColors& colours,
                           const DocumentationCardContent& content);
// The page passes large false, the dialogs true.
void DrawMessageBox(Context& context, double width, double height, const BrvColors& colours, MessageType type,
                    const std::string& text, bool large);
void DrawMessageIcon(Context& context, double cx, double cy, MessageType type, const BrvColors& colours);

} // namespace BRV
