#pragma once
// NewDisplay::NativeContext: the drawing context of a user item's update.
// Coordinates are points inside the item, x to the right, y downwards; text is
// written at a left x and a baseline y.
//
// Outside a polygon, MoveTo starts a line and LineTo draws the next segment in
// the current colour, line width and dash pattern; between BeginPolygon and
// EndPolygon the same calls give the polygon's outline, which EndPolygon fills
// with the fill effect.
//
// The context hands every call to a DrawTarget: the host's renderer (cairo)
// or, in tests, a recorder.
#include "host/draw/Color.hpp"
#include "host/draw/Font.hpp"
#include "host/draw/VectorImage.hpp"
#include "host/gs/UniString.hpp"

#include <vector>

namespace NewDisplay {

// A linear gradient from `from` at (x0, y0) to `to` at (x1, y1); two equal
// colours make a solid fill.
struct LinearGradientFillEffect {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
    Gfx::Color from;
    Gfx::Color to;
};

class DrawTarget {
public:
    virtual ~DrawTarget() = default;
    virtual void SetForeColor(const Gfx::Color& color) = 0;
    virtual void SetLineWidth(double width) = 0;
    // Lengths on and off, in points; empty for solid lines.
    virtual void SetLineDash(const std::vector<double>& pattern) = 0;
    virtual void MoveTo(double x, double y) = 0;
    virtual void LineTo(double x, double y) = 0;
    virtual void FrameRect(double left, double top, double right, double bottom) = 0;
    virtual void FillRect(double left, double top, double right, double bottom) = 0;
    virtual void BeginPolygon(const LinearGradientFillEffect& fill) = 0;
    virtual void EndPolygon() = 0;
    virtual void DrawPlainText(const GS::UniString& text, const TE::Font& font, double x, double baseline) = 0;
    // `image` scaled into the rectangle; opacity 0 to 1.
    virtual void DrawImage(const VectorImage& image, double left, double top, double right, double bottom,
                           double opacity) = 0;
};

class NativeContext {
public:
    explicit NativeContext(DrawTarget& target) : target_(&target) {}
    virtual ~NativeContext() = default;
    NativeContext(const NativeContext&) = delete;
    NativeContext& operator=(const NativeContext&) = delete;

    void SetForeColor(const Gfx::Color& color) { target_->SetForeColor(color); }
    void SetLineWidth(double width) { target_->SetLineWidth(width); }
    void SetLineDash(const std::vector<double>& pattern) { target_->SetLineDash(pattern); }
    void MoveTo(double x, double y) { target_->MoveTo(x, y); }
    void LineTo(double x, double y) { target_->LineTo(x, y); }
    void FrameRect(double left, double top, double right, double bottom)
    {
        target_->FrameRect(left, top, right, bottom);
    }
    void FillRect(double left, double top, double right, double bottom) { target_->FillRect(left, top, right, bottom); }
    void BeginPolygon(const LinearGradientFillEffect& fill) { target_->BeginPolygon(fill); }
    void EndPolygon() { target_->EndPolygon(); }
    void DrawPlainText(const GS::UniString& text, const TE::Font& font, double x, double baseline)
    {
        target_->DrawPlainText(text, font, x, baseline);
    }
    void DrawImage(const VectorImage& image, double left, double top, double right, double bottom, double opacity = 1.0)
    {
        target_->DrawImage(image, left, top, right, bottom, opacity);
    }

protected:
    NativeContext() = default;
    void SetTarget(DrawTarget& target) { target_ = &target; }

private:
    DrawTarget* target_ = nullptr;
};

} // namespace NewDisplay
