/*
 * Carries out drawing commands on a cairo context and provides an image surface that can be saved
 * as PNG. Lines are collected in cairo's current path and stroked only by Flush, which runs before
 * a pen setting changes or something else is drawn. Between BeginPolygon and EndPolygon the same
 * MoveTo and LineTo build an outline to be filled instead. Text can also be reported to a watcher
 * shared by all targets, with its place in device coordinates.
 */
#include "hostsim/draw/CairoTarget.hpp"

#include "hostsim/draw/FontFace.hpp"

#include <cairo.h>

#include <cmath>

namespace HostDraw {

namespace {

// Maps 0-255 to cairo's 0-1, so 255 gives exactly 1.0.
double Channel(std::uint8_t value)
{
    return value / 255.0;
}

void AddStop(cairo_pattern_t* pattern, double offset, const Gfx::Color& c)
{
    cairo_pattern_add_color_stop_rgba(pattern, offset, Channel(c.red), Channel(c.green), Channel(c.blue),
                                      Channel(c.alpha));
}

std::function<void(const TextInk&)> gTextWatcher;
bool gDrawText = true;

} // namespace

// Replaces the previous watcher for every target. `drawText` counts only while a watcher is set;
// with an empty function, texts are drawn regardless.
void WatchTexts(std::function<void(const TextInk&)> watcher, bool drawText)
{
    gTextWatcher = std::move(watcher);
    gDrawText = drawText;
}

// Takes no reference to the context, which must outlive this object. A path, line width or dash
// left by earlier users would show up in the first line, so they are reset.
CairoTarget::CairoTarget(cairo_t* cr) : cr_(cr)
{
    cairo_new_path(cr_);
    cairo_set_line_width(cr_, lineWidth_);
    cairo_set_dash(cr_, nullptr, 0, 0.0);
    ApplyFontOptions(cr_);
}

// Without the flush, a last line that nothing followed would never be stroked.
CairoTarget::~CairoTarget()
{
    Flush();
    cairo_new_path(cr_);
}

void CairoTarget::SetSource(const Gfx::Color& color, double opacity)
{
    cairo_set_source_rgba(cr_, Channel(color.red), Channel(color.green), Channel(color.blue),
                          Channel(color.alpha) * opacity);
}

// Strokes the pending line with the colour and width in force when it was collected; the setters
// therefore call this before they store a new value.
void CairoTarget::Flush()
{
    if (!lineOpen_)
        return;
    lineOpen_ = false;
    SetSource(color_);
    cairo_set_line_width(cr_, lineWidth_);
    cairo_stroke(cr_);
}

void CairoTarget::SetForeColor(const Gfx::Color& color)
{
    Flush();
    color_ = color;
}

void CairoTarget::SetLineWidth(double width)
{
    Flush();
    lineWidth_ = width;
}

void CairoTarget::SetLineDash(const std::vector<double>& pattern)
{
    // cairo applies the dash when stroking, so the pending line has to be drawn with the old
    // pattern first. An empty pattern means solid lines.
    Flush();
    cairo_set_dash(cr_, pattern.empty() ? nullptr : pattern.data(), static_cast<int>(pattern.size()), 0.0);
}

void CairoTarget::MoveTo(double x, double y)
{
    // Inside a polygon, a move starts another contour of the same shape and must not clear the
    // path.
    if (inPolygon_) {
        cairo_move_to(cr_, x, y);
        polygonHasPoint_ = true;
        return;
    }
    Flush();
    cairo_new_path(cr_);
    cairo_move_to(cr_, x, y);
}

// Stroking clears cairo's current point, and a line without one only sets the starting point.
// After a pen change, call MoveTo before going on.
void CairoTarget::LineTo(double x, double y)
{
    cairo_line_to(cr_, x, y);
    if (inPolygon_)
        polygonHasPoint_ = true;
    else
        lineOpen_ = true;
}

void CairoTarget::FrameRect(double left, double top, double right, double bottom)
{
    Flush();
    // cairo centres a stroke on its path, so the path is moved inwards by half the line width to
    // keep the frame inside the rectangle. With width 2, a frame from 0 to 10 follows 1 to 9 and
    // covers 0 to 10.
    const double inset = lineWidth_ / 2.0;
    cairo_new_path(cr_);
    cairo_rectangle(cr_, left + inset, top + inset, right - left - lineWidth_, bottom - top - lineWidth_);
    SetSource(color_);
    cairo_set_line_width(cr_, lineWidth_);
    cairo_stroke(cr_);
}

void CairoTarget::FillRect(double left, double top, double right, double bottom)
{
    Flush();
    cairo_new_path(cr_);
    cairo_rectangle(cr_, left, top, right - left, bottom - top);
    SetSource(color_);
    cairo_fill(cr_);
}

// Until EndPolygon, use only MoveTo and LineTo: rectangles, texts and images start a new path and
// would drop the outline.
void CairoTarget::BeginPolygon(const NewDisplay::LinearGradientFillEffect& fill)
{
    Flush();
    cairo_new_path(cr_);
    inPolygon_ = true;
    polygonHasPoint_ = false;
    fill_ = fill;
}

void CairoTarget::EndPolygon()
{
    if (!inPolygon_)
        return;
    inPolygon_ = false;
    if (!polygonHasPoint_) {
        cairo_new_path(cr_);
        return;
    }
    cairo_close_path(cr_);
    // Equal colours need no gradient, and an axis of length zero gives no direction to blend
    // along; both are filled with the first colour.
    if (fill_.from == fill_.to || (fill_.x0 == fill_.x1 && fill_.y0 == fill_.y1)) {
        SetSource(fill_.from);
    } else {
        cairo_pattern_t* pattern = cairo_pattern_create_linear(fill_.x0, fill_.y0, fill_.x1, fill_.y1);
        AddStop(pattern, 0.0, fill_.from);
        AddStop(pattern, 1.0, fill_.to);
        cairo_set_source(cr_, pattern);
        // The context holds its own reference to the pattern, so ours can go before the fill.
        cairo_pattern_destroy(pattern);
    }
    cairo_fill(cr_);
}

// Without a font face, nothing is drawn and the watcher isn't called.
void CairoTarget::DrawPlainText(const GS::UniString& text, const TE::Font& font, double x, double baseline)
{
    Flush();
    cairo_font_face_t* face = FontFace(font.IsBold());
    if (face == nullptr)
        return;
    cairo_new_path(cr_);
    cairo_set_font_face(cr_, face);
    cairo_set_font_size(cr_, font.GetSize());
    ApplyFontOptions(cr_);
    if (gTextWatcher) {
        TextInk ink;
        ink.text = text.ToUtf8();
        ink.color = color_;
        const double size = font.GetSize();
        // The box spans the text's advance width and the font's ascent and descent, not the
        // outlines of the glyphs. The corners are converted to device coordinates, while ink.size
        // stays in user units: at scale 2, a baseline of 50 is reported as 100 but size 12 as 12.
        double x0 = x;
        double y0 = baseline - font.GetFontFamily().GetAscent(size);
        double x1 = x + TE::textEngine.GetTextWidth(text, font);
        double y1 = baseline + font.GetFontFamily().GetDescent(size);
        double cap = baseline - font.GetFontFamily().GetCapISize(size);
        double line = baseline;
        double unused = x;
        cairo_user_to_device(cr_, &x0, &y0);
        cairo_user_to_device(cr_, &x1, &y1);
        cairo_user_to_device(cr_, &unused, &cap);
        // The conversion overwrites both coordinates, so x must be restored before the next point
        // is converted.
        unused = x;
        cairo_user_to_device(cr_, &unused, &line);
        ink.baseline = line;
        ink.size = size;
        ink.bold = font.IsBold();
        ink.left = x0;
        ink.top = y0;
        ink.right = x1;
        ink.bottom = y1;
        ink.capTop = cap;
        double c0x = 0, c0y = 0, c1x = 0, c1y = 0;
        // cairo gives the clip in user units; after conversion it can be compared directly with
        // the text box.
        cairo_clip_extents(cr_, &c0x, &c0y, &c1x, &c1y);
        cairo_user_to_device(cr_, &c0x, &c0y);
        cairo_user_to_device(cr_, &c1x, &c1y);
        ink.clipLeft = c0x;
        ink.clipTop = c0y;
        ink.clipRight = c1x;
        ink.clipBottom = c1y;
        gTextWatcher(ink);
        if (!gDrawText)
            return;
    }
    SetSource(color_);
    cairo_move_to(cr_, x, baseline);
    cairo_show_text(cr_, text.ToUtf8().c_str());
    // Showing text leaves a current point behind it, from which a following line would otherwise
    // start.
    cairo_new_path(cr_);
}

void CairoTarget::DrawImage(const NewDisplay::VectorImage& image, double left, double top, double right, double bottom,
                            double opacity)
{
    Flush();
    // Also keeps the scale below from dividing by zero.
    if (image.width <= 0.0 || image.height <= 0.0)
        return;
    cairo_save(cr_);
    cairo_translate(cr_, left, top);
    // Fits the image's own coordinates into the target rectangle. Line widths scale too: a 24-unit
    // image drawn 48 wide doubles a width of 1.5 to 3.
    cairo_scale(cr_, (right - left) / image.width, (bottom - top) / image.height);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_dash(cr_, nullptr, 0, 0.0);
    for (const NewDisplay::VectorShape& shape : image.shapes) {
        cairo_new_path(cr_);
        SetSource(shape.color, opacity);
        if (shape.kind == NewDisplay::VectorShape::Kind::Disc) {
            // A disc is stored as centre x, centre y and radius; one with fewer numbers is
            // skipped.
            if (shape.points.size() >= 3) {
                cairo_arc(cr_, shape.points[0], shape.points[1], shape.points[2], 0.0, 2.0 * M_PI);
                cairo_fill(cr_);
            }
            continue;
        }
        // Points are x, y pairs; an odd number left at the end is ignored, so five numbers give
        // two points.
        for (std::size_t i = 0; i + 1 < shape.points.size(); i += 2) {
            if (i == 0)
                cairo_move_to(cr_, shape.points[i], shape.points[i + 1]);
            else
                cairo_line_to(cr_, shape.points[i], shape.points[i + 1]);
        }
        if (shape.kind == NewDisplay::VectorShape::Kind::Fill) {
            cairo_close_path(cr_);
            cairo_fill(cr_);
        } else {
            cairo_set_line_width(cr_, shape.lineWidth);
            cairo_stroke(cr_);
        }
    }
    cairo_restore(cr_);
    cairo_new_path(cr_);
}

// The surface has width and height times scale pixels, rounded, and the context is scaled to
// match, so callers draw in unscaled units: 101 at scale 1.5 gives 152 pixels. cr_ is created from
// surface_, which must stay declared before it.
CairoImage::CairoImage(int width, int height, double scale)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::lround(width * scale)),
                                          static_cast<int>(std::lround(height * scale)))),
      cr_(cairo_create(surface_))
{
    cairo_scale(cr_, scale, scale);
}

CairoImage::~CairoImage()
{
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

// `error` may be null and is written only on failure.
bool CairoImage::WritePng(const std::filesystem::path& file, std::string* error) const
{
    cairo_surface_flush(surface_);
    const cairo_status_t status = cairo_surface_write_to_png(surface_, file.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        if (error != nullptr)
            *error = file.string() + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

} // namespace HostDraw
