#pragma once
// The text engine: fonts, text widths and cap heights. Every font is drawn and
// measured with one fixed face (DejaVu Sans, regular or bold), loaded by file,
// so widths are the same on every machine.
#include "host/gs/UniString.hpp"

#include <cstdint>

namespace TE {

// Font style bits.
inline constexpr std::int32_t kPlain = 0;
inline constexpr std::int32_t kBold = 16;

class FontFamily {
public:
    explicit FontFamily(bool bold = false) : bold_(bold) {}
    // The height of a capital I at `size` points, in points.
    double GetCapISize(double size) const;
    // The distance from the baseline to the top and bottom of the face's
    // letters at `size` points (positive numbers).
    double GetAscent(double size) const;
    double GetDescent(double size) const;

private:
    bool bold_;
};

class Font {
public:
    Font() = default;
    Font(double size, std::int32_t style) : size_(size), style_(style) {}

    double GetSize() const { return size_; }
    void SetSize(double size) { size_ = size; }
    std::int32_t GetStyle() const { return style_; }
    void SetStyle(std::int32_t style) { style_ = style; }
    bool IsBold() const { return (style_ & kBold) != 0; }
    FontFamily GetFontFamily() const { return FontFamily(IsBold()); }

    friend bool operator==(const Font&, const Font&) = default;

private:
    double size_ = 12.0;
    std::int32_t style_ = kPlain;
};

class TextEngine {
public:
    // The advance width of `text` in `font`, in points.
    double GetTextWidth(const GS::UniString& text, const Font& font) const;
    double GetTextWidth(const char* utf8, const Font& font) const;
};

// The host's one text engine.
extern const TextEngine textEngine;

} // namespace TE
