#pragma once
// The small drawing functions every page, the rail, the About dialog and the
// previews share: filled circles, dots, rounded rectangles and polygons, lines,
// text fitted to a width, icons, and the composite cards and rows built from
// them. Coordinates are points inside the user item, x to the right, y
// downwards; text positions are baselines.
//
// Every fill is one polygon of the drawing context, filled with a vertical
// linear gradient whose two ends are both the requested colour.
#include "host/draw/Font.hpp"
#include "host/draw/NativeContext.hpp"
#include "host/gs/UniString.hpp"
#include "shell/kit/ThemeColors.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace UiKit {

using Point = std::pair<double, double>;

// Adds a circle as a path: a move to (x + radius, y), then lines to the n
// points at the angles 2π·i/n, i = 1 to n.
void DrawCirclePolygon(NewDisplay::NativeContext& context, double x, double y, double radius, int segments);
// The circle with 20 segments.
void FillCircle(NewDisplay::NativeContext& context, double x, double y, double radius, const Rgba& color);
// The circle with 24 segments: badges, status dots, list-row dots.
void FillDot(NewDisplay::NativeContext& context, double x, double y, double radius, const Rgba& color);
// Adds a rounded rectangle as a path: four quarter arcs of 6 segments each.
void RoundRectPath(NewDisplay::NativeContext& context, double left, double top, double right, double bottom,
                   double radius);
void FillRoundRectShape(NewDisplay::NativeContext& context, double left, double top, double right, double bottom,
                        double radius, const Rgba& color);
// The same as FillRoundRectShape, under the name the previews and tool pages use.
void FillRoundRect(NewDisplay::NativeContext& context, double left, double top, double right, double bottom,
                   double radius, const Rgba& color);
// The closed polygon; fewer than three points draw nothing.
void FillPolygon(NewDisplay::NativeContext& context, const std::vector<Point>& points, const Rgba& color);
void FillRectangle(NewDisplay::NativeContext& context, double left, double top, double right, double bottom,
                   const Rgba& color);
void StrokeLine(NewDisplay::NativeContext& context, double x0, double y0, double x1, double y1, const Rgba& color,
                double lineWidth);

// The dialog font: small or large, bold or plain.
TE::Font PageFont(bool bold, bool small);
// The host dialog font of a size code (0 large, 4 small) and a style code (0
// plain, 16 bold); a point size above 0 that differs from the font's replaces it.
TE::Font UiFont(std::int32_t sizeCode, std::int32_t styleCode, double points = 0.0);
// The height of a capital letter of the font: the text engine's capital-I
// height of its family at its size.
double CapHeight(const TE::Font& font);
// One line of UTF-8 text in the colour, its baseline at y, as it is.
void DrawText(NewDisplay::NativeContext& context, const std::string& text, const TE::Font& font, double x, double y,
              const Rgba& color);
// Line height: 14 for small text, 16 otherwise.
double LineHeight(bool small);
// The width of a UTF-8 text in `font`.
double TextWidth(const std::string& text, const TE::Font& font);

std::string EllipsizeText(const std::string& text, const TE::Font& font, double maxWidth);
std::string EllipsizeTextStart(const std::string& text, const TE::Font& font, double maxWidth);
void DrawTextLine(NewDisplay::NativeContext& context, const std::string& text, double x, double y, bool bold,
                  bool small, const Rgba& color, double maxWidth);
std::vector<std::string> WrapLines(const std::string& text, bool bold, bool small, double maxWidth);
double WrappedTextHeight(const std::string& text, bool bold, bool small, double maxWidth);
// The height the host's static text item of `width` needs for the text in
// the plain small or large dialog font: its lines wrapped at that width, each
// in the host's line spacing of 1.3 times the font's size.
double StaticTextHeight(const std::string& text, bool small, double width);
// The wrapped lines, the first baseline at y + line height − 4; returns their height.
double DrawWrappedText(NewDisplay::NativeContext& context, const std::string& text, double x, double y, bool bold,
                       bool small, const Rgba& color, double maxWidth);
std::vector<std::string> WrapText(const std::string& text, const TE::Font& font, double maxWidth, int maxLines);

// An icon of the add-on's resource module scaled into the rectangle.
void DrawResourceIcon(NewDisplay::NativeContext& context, double left, double top, double right, double bottom,
                      std::int16_t iconId);
void DrawDashedCard(NewDisplay::NativeContext& context, double w, double h, const ThemeColors& theme,
                    const std::string& title, const std::string& detail);
void DrawPageHeader(NewDisplay::NativeContext& context, double w, double h, const ThemeColors& theme,
                    const std::string& title, std::int16_t iconId);
void DrawTextTile(NewDisplay::NativeContext& context, double h, const ThemeColors& theme, const std::string& text);
void DrawLinkLine(NewDisplay::NativeContext& context, double w, double h, const ThemeColors& theme,
                  const std::string& prefix, const std::string& linkText, const std::string& suffix);
void DrawWarningBadge(NewDisplay::NativeContext& context, double x, double y, const ThemeColors& theme,
                      const Rgba& outer);
void DrawSectionHeader(NewDisplay::NativeContext& context, double w, double b, const ThemeColors& theme,
                       const std::string& title, const std::string& status);
void DrawListRow(NewDisplay::NativeContext& context, double w, double h, const ThemeColors& theme, std::int16_t iconId,
                 const std::string& title, const std::string& detail, const std::string& extra, const Rgba& statusColor,
                 bool warning, bool last);

} // namespace UiKit
