#pragma once
// Drawing into a cairo context: the back-end of the host's snapshots. Text is
// drawn in the text engine's fixed face; lines keep their dash pattern across
// the segments of one MoveTo/LineTo run.
#include "host/draw/NativeContext.hpp"

#include <filesystem>
#include <functional>
#include <string>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace HostDraw {

class CairoTarget : public NewDisplay::DrawTarget {
public:
    // Draws into `cr` (not owned) as it stands (its transformation and clip).
    explicit CairoTarget(cairo_t* cr);
    ~CairoTarget() override; // strokes what is still open

    void SetForeColor(const Gfx::Color& color) override;
    void SetLineWidth(double width) override;
    void SetLineDash(const std::vector<double>& pattern) override;
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void FrameRect(double left, double top, double right, double bottom) override;
    void FillRect(double left, double top, double right, double bottom) override;
    void BeginPolygon(const NewDisplay::LinearGradientFillEffect& fill) override;
    void EndPolygon() override;
    void DrawPlainText(const GS::UniString& text, const TE::Font& font, double x, double baseline) override;
    void DrawImage(const NewDisplay::VectorImage& image, double left, double top, double right, double bottom,
                   double opacity) override;

    // Strokes the open line run, if any.
    void Flush();

private:
    void SetSource(const Gfx::Color& color, double opacity = 1.0);
    cairo_t* cr_;
    Gfx::Color color_;
    double lineWidth_ = 1.0;
    bool lineOpen_ = false;
    bool inPolygon_ = false;
    bool polygonHasPoint_ = false;
    NewDisplay::LinearGradientFillEffect fill_;
};

// A line of text as a CairoTarget draws it, in the device space of its
// surface: where its ink may reach (from the baseline less the ascent to the
// baseline plus the descent, over its advance), the clip it is drawn in, and
// its colour.
struct TextInk {
    std::string text;
    double left = 0, top = 0, right = 0, bottom = 0;
    double clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    double capTop = 0; // the top of a capital letter
    double baseline = 0;
    double size = 0;
    bool bold = false;
    Gfx::Color color;
};
// While set, every text drawn is told to it; with `drawText` false the text
// is not drawn (what lies under it stays).
void WatchTexts(std::function<void(const TextInk&)> watcher, bool drawText);

// An image surface of `width` × `height` points at `scale` pixels per point,
// cleared to transparent; its context has the scale applied.
class CairoImage {
public:
    CairoImage(int width, int height, double scale);
    ~CairoImage();
    CairoImage(const CairoImage&) = delete;
    CairoImage& operator=(const CairoImage&) = delete;

    cairo_t* Context() const { return cr_; }
    cairo_surface_t* Surface() const { return surface_; }
    // False with a reason when the file could not be written.
    bool WritePng(const std::filesystem::path& file, std::string* error) const;

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

} // namespace HostDraw
