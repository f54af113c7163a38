#pragma once
// Reading a picture drawn through cairo back, the way a person would look at
// it: the colour at a place, whether a colour shows near a place or along a
// line, where a colour lies, and whether a colour fills a patch. Places are in
// the drawing's points (the picture may be drawn at a scale of several pixels
// per point). Header-only; every test folder that draws through cairo may
// include it.
#include "host/draw/Color.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace TestSupport {

class ImagePixels {
public:
    // `scale` pixels per point, as the picture was made. The surface is
    // flushed; it must outlive this reader.
    explicit ImagePixels(cairo_surface_t* surface, double scale = 1.0) : scale_(scale)
    {
        cairo_surface_flush(surface);
        data_ = cairo_image_surface_get_data(surface);
        stride_ = cairo_image_surface_get_stride(surface);
        width_ = cairo_image_surface_get_width(surface);
        height_ = cairo_image_surface_get_height(surface);
    }

    int Width() const { return width_; }   // pixels
    int Height() const { return height_; } // pixels

    // Pixel (x, y) of the ARGB32 surface as red, green, blue, alpha, as stored
    // (premultiplied: an opaque picture reads as drawn).
    Gfx::Color Pixel(int x, int y) const
    {
        std::uint32_t argb = 0;
        std::memcpy(&argb, data_ + static_cast<std::ptrdiff_t>(y) * stride_ + static_cast<std::ptrdiff_t>(x) * 4, 4);
        return Gfx::Color(static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                          static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24));
    }

    // The pixel under the point (x, y) of the drawing.
    Gfx::Color At(double x, double y) const { return Pixel(ToPixel(x, width_), ToPixel(y, height_)); }

    // Red, green and blue each within `tolerance` of the colour's.
    static bool Matches(const Gfx::Color& pixel, const Gfx::Color& colour, int tolerance = 0)
    {
        return std::abs(pixel.red - colour.red) <= tolerance && std::abs(pixel.green - colour.green) <= tolerance &&
               std::abs(pixel.blue - colour.blue) <= tolerance;
    }

    // Whether a pixel within `radius` points of (x, y) has the colour.
    bool ShowsNear(double x, double y, double radius, const Gfx::Color& colour, int tolerance = 0) const
    {
        const double r = radius * scale_;
        const double cx = x * scale_, cy = y * scale_;
        const int top = std::max(0, static_cast<int>(std::floor(cy - r)));
        const int bottom = std::min(height_ - 1, static_cast<int>(std::ceil(cy + r)));
        const int left = std::max(0, static_cast<int>(std::floor(cx - r)));
        const int right = std::min(width_ - 1, static_cast<int>(std::ceil(cx + r)));
        for (int py = top; py <= bottom; ++py)
            for (int px = left; px <= right; ++px) {
                const double dx = px + 0.5 - cx, dy = py + 0.5 - cy;
                if (dx * dx + dy * dy <= r * r && Matches(Pixel(px, py), colour, tolerance))
                    return true;
            }
        return false;
    }

    // How many pixels have the colour.
    int Count(const Gfx::Color& colour, int tolerance = 0) const
    {
        int found = 0;
        ForEach(colour, tolerance, [&found](double, double) { ++found; });
        return found;
    }

    // How many pixels of the colour lie in the rectangle, in points.
    int CountIn(const Gfx::Color& colour, int tolerance, double left, double top, double right, double bottom) const
    {
        int found = 0;
        ForEach(colour, tolerance, [&](double x, double y) {
            if (x >= left && x < right && y >= top && y < bottom)
                ++found;
        });
        return found;
    }

    // Calls `visit` with the centre, in points, of every pixel of the colour.
    void ForEach(const Gfx::Color& colour, int tolerance, const std::function<void(double, double)>& visit) const
    {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (Matches(Pixel(x, y), colour, tolerance))
                    visit((x + 0.5) / scale_, (y + 0.5) / scale_);
    }

    // Whether a square of `side` × `side` points lies wholly in the colour: a
    // patch of it, not a few pixels of an edge, a thin line or a letter.
    // Pixels at places where `skip` holds count as not of the colour.
    bool HasPatchOf(const Gfx::Color& colour, int tolerance, double side,
                    const std::function<bool(double, double)>& skip = {}) const
    {
        const int n = std::max(1, static_cast<int>(std::lround(side * scale_)));
        // run: how many pixels of the colour end at (x, y) in row y; tall[x]:
        // for how many rows up to y such a run has been at least n long.
        std::vector<int> tall(static_cast<std::size_t>(width_), 0);
        for (int y = 0; y < height_; ++y) {
            int run = 0;
            for (int x = 0; x < width_; ++x) {
                const bool of =
                    Matches(Pixel(x, y), colour, tolerance) && !(skip && skip((x + 0.5) / scale_, (y + 0.5) / scale_));
                run = of ? run + 1 : 0;
                int& rows = tall[static_cast<std::size_t>(x)];
                rows = run >= n ? rows + 1 : 0;
                if (rows >= n)
                    return true;
            }
        }
        return false;
    }

private:
    int ToPixel(double v, int limit) const
    {
        return std::clamp(static_cast<int>(std::floor(v * scale_)), 0, limit - 1);
    }

    double scale_;
    const unsigned char* data_ = nullptr;
    int stride_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// A straight piece of a drawn line, in points.
struct Segment {
    double x0, y0, x1, y1;
};

// The distance from (x, y) to the segment.
inline double DistanceToSegment(double x, double y, const Segment& s)
{
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (s.x0 + t * dx), y - (s.y0 + t * dy));
}

// The segments of the line through the places (anything with x and y in
// points), back to the first one when `closed`.
template <typename Place>
std::vector<Segment> SegmentsThrough(const std::vector<Place>& places, bool closed)
{
    std::vector<Segment> segments;
    for (std::size_t i = 1; i < places.size(); ++i)
        segments.push_back({places[i - 1].x, places[i - 1].y, places[i].x, places[i].y});
    if (closed && places.size() >= 3)
        segments.push_back({places.back().x, places.back().y, places.front().x, places.front().y});
    return segments;
}

// Of the segments at least `minLength` points long, the share that shows the
// colour within `radius` points of a place in their middle third: how much of
// a line is seen where it should run. The middle, because marks drawn later
// at a line's corners may cover its ends; three places in it, because a mark
// drawn beside the line may cover one.
inline double ShareShownAlong(const ImagePixels& pixels, const std::vector<Segment>& segments, double minLength,
                              double radius, const Gfx::Color& colour, int tolerance = 0)
{
    int tried = 0, shown = 0;
    for (const Segment& s : segments) {
        if (std::hypot(s.x1 - s.x0, s.y1 - s.y0) < minLength)
            continue;
        ++tried;
        for (const double t : {1.0 / 3, 0.5, 2.0 / 3})
            if (pixels.ShowsNear(s.x0 + t * (s.x1 - s.x0), s.y0 + t * (s.y1 - s.y0), radius, colour, tolerance)) {
                ++shown;
                break;
            }
    }
    return tried == 0 ? 0.0 : static_cast<double>(shown) / tried;
}

// Of the places (anything with x and y in points) inside the rectangle, how
// many there are and how many lack the colour at their very pixel: marks
// drawn where they should be, or missing from there.
struct MarksSeen {
    int inside = 0;
    int missing = 0;
};
template <typename Place>
MarksSeen MarksAt(const ImagePixels& pixels, const std::vector<Place>& places, const Gfx::Color& colour, double left,
                  double top, double right, double bottom)
{
    MarksSeen seen;
    for (const Place& p : places) {
        if (p.x < left || p.x > right || p.y < top || p.y > bottom)
            continue;
        ++seen.inside;
        if (!ImagePixels::Matches(pixels.At(p.x, p.y), colour))
            ++seen.missing;
    }
    return seen;
}

// How far, in points, the pixel of the colour farthest from every segment
// lies; pixels at places where `skip` holds are left out.
inline double FarthestFrom(const ImagePixels& pixels, const Gfx::Color& colour, int tolerance,
                           const std::vector<Segment>& segments, const std::function<bool(double, double)>& skip)
{
    double farthest = 0.0;
    pixels.ForEach(colour, tolerance, [&](double x, double y) {
        if (skip && skip(x, y))
            return;
        double nearest = std::numeric_limits<double>::infinity();
        for (const Segment& s : segments)
            nearest = std::min(nearest, DistanceToSegment(x, y, s));
        farthest = std::max(farthest, nearest);
    });
    return farthest;
}

} // namespace TestSupport
