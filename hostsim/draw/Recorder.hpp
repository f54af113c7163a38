#pragma once
// A drawing target that records every call as one operation, for tests.
#include "host/draw/NativeContext.hpp"

#include <string>
#include <vector>

namespace HostDraw {

struct DrawOp {
    enum class Kind {
        SetForeColor,
        SetLineWidth,
        SetLineDash,
        MoveTo,
        LineTo,
        FrameRect,
        FillRect,
        BeginPolygon,
        EndPolygon,
        Text,
        Image,
    };
    Kind kind = Kind::MoveTo;
    // MoveTo, LineTo: x, y; FrameRect, FillRect, Image: left, top, right,
    // bottom (Image: then opacity); SetLineWidth: width; SetLineDash: the
    // pattern; BeginPolygon: x0, y0, x1, y1 of the gradient; Text: x, baseline.
    std::vector<double> values;
    Gfx::Color color;                               // SetForeColor; BeginPolygon: the gradient's start
    Gfx::Color color2;                              // BeginPolygon: the gradient's end
    std::string text;                               // Text (UTF-8)
    TE::Font font;                                  // Text
    const NewDisplay::VectorImage* image = nullptr; // Image

    // One line, e.g. "LineTo 3 4.5", "SetForeColor 255 0 0 255",
    // "Text 12 20 \"Home\" 12 16".
    std::string ToString() const;
};

class Recorder : public NewDisplay::DrawTarget {
public:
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

    const std::vector<DrawOp>& Ops() const { return ops_; }
    std::vector<DrawOp> OpsOf(DrawOp::Kind kind) const;
    std::size_t Count(DrawOp::Kind kind) const;
    // Every operation's ToString, one a line.
    std::string Dump() const;
    void Clear() { ops_.clear(); }

private:
    std::vector<DrawOp> ops_;
};

} // namespace HostDraw
