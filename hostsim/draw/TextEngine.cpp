/*
 * Measures text and font heights with the scaled fonts of FontFace.cpp, so the sizes rest on the
 * same faces and options. When a font can't be loaded, the zeroed extents remain and the measures
 * come out as 0.
 */
#include "host/draw/Font.hpp"
#include "hostsim/draw/FontFace.hpp"

#include <cairo.h>

#include <string>

namespace TE {

const TextEngine textEngine;

namespace {

cairo_text_extents_t Extents(bool bold, double size, const std::string& utf8)
{
    cairo_text_extents_t extents{};
    cairo_scaled_font_t* font = HostDraw::ScaledFont(bold, size);
    if (font != nullptr)
        cairo_scaled_font_text_extents(font, utf8.c_str(), &extents);
    return extents;
}

} // namespace

double FontFamily::GetCapISize(double size) const
{
    // cairo's y axis points down, so the top of the "I" has a negative bearing; a bearing of -8.75
    // becomes a height of 8.75.
    return -Extents(bold_, size, "I").y_bearing;
}

double FontFamily::GetAscent(double size) const
{
    cairo_font_extents_t extents{};
    if (cairo_scaled_font_t* font = HostDraw::ScaledFont(bold_, size))
        cairo_scaled_font_extents(font, &extents);
    return extents.ascent;
}

double FontFamily::GetDescent(double size) const
{
    cairo_font_extents_t extents{};
    if (cairo_scaled_font_t* font = HostDraw::ScaledFont(bold_, size))
        cairo_scaled_font_extents(font, &extents);
    return extents.descent;
}

double TextEngine::GetTextWidth(const GS::UniString& text, const Font& font) const
{
    // The advance, not the ink's width, so trailing spaces count.
    return Extents(font.IsBold(), font.GetSize(), text.ToUtf8()).x_advance;
}

double TextEngine::GetTextWidth(const char* utf8, const Font& font) const
{
    // A null pointer is measured as empty text, since a std::string can't be built from null.
    return Extents(font.IsBold(), font.GetSize(), utf8 == nullptr ? std::string() : std::string(utf8)).x_advance;
}

} // namespace TE
