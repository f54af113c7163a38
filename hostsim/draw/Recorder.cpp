/*
 * Appends each drawing call to ops_ as one DrawOp, in call order, and offers the list filtered,
 * counted or as text. Nothing is merged or tracked between calls: a LineTo does not carry the
 * colour or width in force, which a reader finds in the setter operations before it.
 */
#include "hostsim/draw/Recorder.hpp"

#include <cstdio>

namespace HostDraw {

namespace {

// "%g" keeps six significant digits and drops trailing zeros: 4.50 gives "4.5", 3.0 gives "3" and
// 1234567 gives "1.23457e+06". Coordinates that differ only beyond that print alike.
std::string Num(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string ColorText(const Gfx::Color& c)
{
    return std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue) + " " +
           std::to_string(c.alpha);
}

const char* KindName(DrawOp::Kind kind)
{
    switch (kind) {
    case DrawOp::Kind::SetForeColor: return "SetForeColor";
    case DrawOp::Kind::SetLineWidth: return "SetLineWidth";
    case DrawOp::Kind::SetLineDash: return "SetLineDash";
    case DrawOp::Kind::MoveTo: return "MoveTo";
    case DrawOp::Kind::LineTo: return "LineTo";
    case DrawOp::Kind::FrameRect: return "FrameRect";
    case DrawOp::Kind::FillRect: return "FillRect";
    case DrawOp::Kind::BeginPolygon: return "BeginPolygon";
    case DrawOp::Kind::EndPolygon: return "EndPolygon";
    case DrawOp::Kind::Text: return "Text";
    case DrawOp::Kind::Image: return "Image";
    }
    return "?";
}

} // namespace

// The line is the kind's name, then the values, then what only that kind has. Quotes inside a text
// are not escaped, and an Image line shows place and opacity but not which image was drawn.
std::string DrawOp::ToString() const
{
    std::string line = KindName(kind);
    for (double v : values)
        line += " " + Num(v);
    if (kind == Kind::SetForeColor)
        line += " " + ColorText(color);
    else if (kind == Kind::BeginPolygon)
        line += " " + ColorText(color) + " " + ColorText(color2);
    else if (kind == Kind::Text)
        line += " \"" + text + "\" " + Num(font.GetSize()) + " " + std::to_string(font.GetStyle());
    return line;
}

void Recorder::SetForeColor(const Gfx::Color& color)
{
    DrawOp op;
    op.kind = DrawOp::Kind::SetForeColor;
    op.color = color;
    ops_.push_back(op);
}

void Recorder::SetLineWidth(double width)
{
    // The initialisers here and below follow DrawOp's field order (kind, values, color, color2,
    // text, font, image), so a field added in the middle means changing them all.
    ops_.push_back(DrawOp{DrawOp::Kind::SetLineWidth, {width}, {}, {}, {}, {}, nullptr});
}

void Recorder::SetLineDash(const std::vector<double>& pattern)
{
    ops_.push_back(DrawOp{DrawOp::Kind::SetLineDash, pattern, {}, {}, {}, {}, nullptr});
}

void Recorder::MoveTo(double x, double y)
{
    ops_.push_back(DrawOp{DrawOp::Kind::MoveTo, {x, y}, {}, {}, {}, {}, nullptr});
}

void Recorder::LineTo(double x, double y)
{
    ops_.push_back(DrawOp{DrawOp::Kind::LineTo, {x, y}, {}, {}, {}, {}, nullptr});
}

void Recorder::FrameRect(double left, double top, double right, double bottom)
{
    ops_.push_back(DrawOp{DrawOp::Kind::FrameRect, {left, top, right, bottom}, {}, {}, {}, {}, nullptr});
}

void Recorder::FillRect(double left, double top, double right, double bottom)
{
    ops_.push_back(DrawOp{DrawOp::Kind::FillRect, {left, top, right, bottom}, {}, {}, {}, {}, nullptr});
}

void Recorder::BeginPolygon(const NewDisplay::LinearGradientFillEffect& fill)
{
    // The gradient's axis goes into values as start point then end point, and its two colours into
    // color and color2, the order ToString prints them in.
    ops_.push_back(
        DrawOp{DrawOp::Kind::BeginPolygon, {fill.x0, fill.y0, fill.x1, fill.y1}, fill.from, fill.to, {}, {}, nullptr});
}

void Recorder::EndPolygon()
{
    ops_.push_back(DrawOp{DrawOp::Kind::EndPolygon, {}, {}, {}, {}, {}, nullptr});
}

void Recorder::DrawPlainText(const GS::UniString& text, const TE::Font& font, double x, double baseline)
{
    ops_.push_back(DrawOp{DrawOp::Kind::Text, {x, baseline}, {}, {}, text.ToUtf8(), font, nullptr});
}

void Recorder::DrawImage(const NewDisplay::VectorImage& image, double left, double top, double right, double bottom,
                         double opacity)
{
    // Only the image's address is kept, so the image must outlive any use of the recorded pointer.
    ops_.push_back(DrawOp{DrawOp::Kind::Image, {left, top, right, bottom, opacity}, {}, {}, {}, {}, &image});
}

// Returns copies, which stay valid after Clear or further recording, unlike the reference from
// Ops.
std::vector<DrawOp> Recorder::OpsOf(DrawOp::Kind kind) const
{
    std::vector<DrawOp> found;
    for (const DrawOp& op : ops_)
        if (op.kind == kind)
            found.push_back(op);
    return found;
}

std::size_t Recorder::Count(DrawOp::Kind kind) const
{
    std::size_t n = 0;
    for (const DrawOp& op : ops_)
        n += op.kind == kind ? 1 : 0;
    return n;
}

// The last line ends in a newline too; with nothing recorded the result is empty.
std::string Recorder::Dump() const
{
    std::string text;
    for (const DrawOp& op : ops_)
        text += op.ToString() + "\n";
    return text;
}

} // namespace HostDraw
