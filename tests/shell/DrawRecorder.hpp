/*
 * Turns the drawing calls of a painter into lines of text in one list, in the order they were
 * made, so a test can compare positions, colours and sequence as strings. The overrides share Num
 * and Hex for their formatting, and Starting picks out the calls of one kind. Nothing here empties
 * the list: a recorder used for two drawings holds both.
 */
#pragma once
// A drawing target that keeps every call as one line of text, for the painter
// tests: "move x,y", "line x,y", "polygon x0,y0 x1,y1 #rrggbb #rrggbb", "end",
// "colour #rrggbb", "width w", "dash a b", "text 'utf8' x,y size bold".
#include "host/draw/NativeContext.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace TestSupport {

class DrawRecorder : public NewDisplay::DrawTarget {
public:
    std::vector<std::string> calls;

    void SetForeColor(const Gfx::Color& color) override { calls.push_back("colour " + Hex(color)); }
    void SetLineWidth(double width) override { calls.push_back("width " + Num(width)); }
    // An empty pattern leaves the bare word "dash".
    void SetLineDash(const std::vector<double>& pattern) override
    {
        std::string line = "dash";
        for (const double length : pattern)
            line += " " + Num(length);
        calls.push_back(line);
    }
    void MoveTo(double x, double y) override { calls.push_back("move " + Num(x) + "," + Num(y)); }
    void LineTo(double x, double y) override { calls.push_back("line " + Num(x) + "," + Num(y)); }
    void FrameRect(double l, double t, double r, double b) override
    {
        calls.push_back("frame " + Num(l) + "," + Num(t) + " " + Num(r) + "," + Num(b));
    }
    void FillRect(double l, double t, double r, double b) override
    {
        calls.push_back("fill " + Num(l) + "," + Num(t) + " " + Num(r) + "," + Num(b));
    }
    // Keeps the gradient's two end points and colours. The outline follows as separate "move" and
    // "line" entries up to "end".
    void BeginPolygon(const NewDisplay::LinearGradientFillEffect& f) override
    {
        calls.push_back("polygon " + Num(f.x0) + "," + Num(f.y0) + " " + Num(f.x1) + "," + Num(f.y1) + " " +
                        Hex(f.from) + " " + Hex(f.to));
    }
    void EndPolygon() override { calls.push_back("end"); }
    void DrawPlainText(const GS::UniString& text, const TE::Font& font, double x, double baseline) override
    {
        // The text is put between the quotes unchanged, so an apostrophe within it is not escaped.
        calls.push_back("text '" + text.ToUtf8() + "' " + Num(x) + "," + Num(baseline) + " " + Num(font.GetSize()) +
                        (font.IsBold() ? " bold" : ""));
    }
    // Only the rectangle is kept; which image it was and the last number are not recorded.
    void DrawImage(const NewDisplay::VectorImage&, double l, double t, double r, double b, double) override
    {
        calls.push_back("image " + Num(l) + "," + Num(t) + " " + Num(r) + "," + Num(b));
    }

    // The calls that begin with `prefix`.
    std::vector<std::string> Starting(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& call : calls)
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }

    static std::string Num(double value)
    {
        char text[32];
        // Adding 0.0 turns a negative zero into a plain one, which would otherwise print as "-0".
        // %g drops trailing zeros and keeps six digits: 10.50 becomes "10.5".
        std::snprintf(text, sizeof text, "%g", value + 0.0);
        return text;
    }
    static std::string Hex(const Gfx::Color& c)
    {
        char text[16];
        // Two digits for each channel: 255, 128, 0 gives "#FF8000".
        std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
        return text;
    }
};

} // namespace TestSupport
