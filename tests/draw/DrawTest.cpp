// The drawing library: the recorder's operations, text metrics from the fixed
// face, and what cairo makes of gradients, dashes and PNG files.
#include "host/draw/NativeContext.hpp"
#include "hostsim/draw/CairoTarget.hpp"
#include "hostsim/draw/FontFace.hpp"
#include "hostsim/draw/Recorder.hpp"
#include "tests/support/ImagePixels.hpp"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

using HostDraw::DrawOp;

// One comparison of the whole dump checks order, arguments and number format together: 2.0 prints
// as 2 while 1.5 and 4.5 keep their fraction. A call that is dropped, merged or moved breaks the
// string.
TEST(Recorder, KeepsEveryCallInOrderWithItsValues)
{
    HostDraw::Recorder recorder;
    NewDisplay::NativeContext context(recorder);
    context.SetForeColor(Gfx::Color(10, 20, 30, 255));
    context.SetLineWidth(1.5);
    context.SetLineDash({3.0, 2.0});
    context.MoveTo(1.0, 2.0);
    context.LineTo(3.0, 4.5);
    // An empty dash list has to be recorded as an operation of its own. It dumps as the bare word
    // SetLineDash, with no values after it.
    context.SetLineDash({});
    context.BeginPolygon({0.0, 1.0, 0.0, 9.0, Gfx::Color(1, 2, 3, 255), Gfx::Color(4, 5, 6, 255)});
    context.MoveTo(0.0, 1.0);
    context.LineTo(5.0, 1.0);
    context.LineTo(5.0, 8.0);
    context.EndPolygon();
    context.DrawPlainText(GS::UniString::FromUtf8("Home \u00B7 x"), TE::Font(12.0, TE::kBold), 12.0, 20.0);
    EXPECT_EQ(recorder.Dump(), "SetForeColor 10 20 30 255\n"
                               "SetLineWidth 1.5\n"
                               "SetLineDash 3 2\n"
                               "MoveTo 1 2\n"
                               "LineTo 3 4.5\n"
                               "SetLineDash\n"
                               "BeginPolygon 0 1 0 9 1 2 3 255 4 5 6 255\n"
                               "MoveTo 0 1\n"
                               "LineTo 5 1\n"
                               "LineTo 5 8\n"
                               "EndPolygon\n"
                               "Text 12 20 \"Home \u00B7 x\" 12 16\n");
    // The count takes in the whole recording: one LineTo from the open path and two from inside
    // the polygon.
    EXPECT_EQ(recorder.Count(DrawOp::Kind::LineTo), 3u);
    // The last of the two dash operations is the empty one, so it must carry no values, not the
    // earlier 3 and 2.
    EXPECT_EQ(recorder.OpsOf(DrawOp::Kind::SetLineDash).back().values.size(), 0u);
}

// The advance of `text` (ASCII) summed from the font file's own metrics.
double FreeTypeWidth(const std::string& text, bool bold, double size)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, HostDraw::FontFile(bold).c_str(), 0, &face), 0);
    double units = 0.0;
    // Each byte is loaded as one character, which is right for ASCII only. The plain sum adds no
    // kerning between neighbours.
    for (char c : text) {
        // FT_LOAD_NO_SCALE gives the advance in font units, so no size has to be set on the face
        // and no hinting can round it. The cast through unsigned char keeps a high byte from
        // turning into a huge code.
        EXPECT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(static_cast<unsigned char>(c)), FT_LOAD_NO_SCALE), 0);
        units += static_cast<double>(face->glyph->advance.x);
    }
    // Font units become a width at this size: 14,344 units at size 12 with 2,048 to the em give
    // about 84.047. The face still owns units_per_EM, so this has to come before FT_Done_Face.
    const double width = units * size / face->units_per_EM;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return width;
}

TEST(TextEngine, WidthsAreTheFontFilesAdvancesWithoutHinting)
{
    struct Case {
        const char* text;
        bool bold;
        double size;
    };
    const Case cases[] = {{"TALVERO One", false, 12.0},
                          {"TALVERO One", true, 12.0},
                          {"Home", false, 10.0},
                          {"Korvane has its own installer.", false, 11.0},
                          {"iiii WWWW", true, 10.5}};
    for (const Case& c : cases) {
        const double width = TE::textEngine.GetTextWidth(GS::UniString::FromUtf8(c.text),
                                                         TE::Font(c.size, c.bold ? TE::kBold : TE::kPlain));
        // The tolerance is far below one pixel, so an engine that rounds each advance to whole
        // pixels fails here.
        EXPECT_NEAR(width, FreeTypeWidth(c.text, c.bold, c.size), 1e-3) << c.text;
    }
    EXPECT_DOUBLE_EQ(TE::textEngine.GetTextWidth(GS::UniString(), TE::Font(12.0, TE::kPlain)), 0.0);
}

// The test above takes its expected widths from whichever font file is in use. These literal
// numbers also pin the font itself, so another face or another edition with different advances
// shows up here.
TEST(TextEngine, FixedNumbersOfTheDialogFonts)
{
    // DejaVu Sans: "TALVERO One" is 14,344 font units of 2,048 wide, bold 15,890.
    EXPECT_NEAR(TE::textEngine.GetTextWidth("TALVERO One", TE::Font(12.0, TE::kPlain)), 14344.0 * 12.0 / 2048.0, 1e-3);
    EXPECT_NEAR(TE::textEngine.GetTextWidth("TALVERO One", TE::Font(12.0, TE::kBold)), 15890.0 * 12.0 / 2048.0, 1e-3);
    // A capital I stands 1,493 units tall.
    EXPECT_NEAR(TE::FontFamily(false).GetCapISize(12.0), 1493.0 * 12.0 / 2048.0, 1e-2);
    // The bold face is held to the same capital height as the plain one: 1,493 units at size 10
    // are about 7.29.
    EXPECT_NEAR(TE::FontFamily(true).GetCapISize(10.0), 1493.0 * 10.0 / 2048.0, 1e-2);
}

// Pixel (x, y) of an ARGB32 surface as red, green, blue, alpha.
Gfx::Color Pixel(cairo_surface_t* surface, int x, int y)
{
    return TestSupport::ImagePixels(surface).Pixel(x, y);
}

TEST(CairoTarget, PolygonGradientRunsFromItsStartToItsEndColour)
{
    HostDraw::CairoImage image(20, 100, 1.0);
    {
        HostDraw::CairoTarget target(image.Context());
        // The gradient runs down from y = 0 to y = 100. A pixel is coloured at its centre, so row
        // 0 is about half a percent blue and row 50 is 50.5 percent along, with red near 126 and
        // blue near 129. The limits below leave room for that.
        target.BeginPolygon({0.0, 0.0, 0.0, 100.0, Gfx::Color(255, 0, 0, 255), Gfx::Color(0, 0, 255, 255)});
        target.MoveTo(0.0, 0.0);
        target.LineTo(20.0, 0.0);
        target.LineTo(20.0, 100.0);
        target.LineTo(0.0, 100.0);
        target.EndPolygon();
    }
    const Gfx::Color top = Pixel(image.Surface(), 10, 0);
    const Gfx::Color middle = Pixel(image.Surface(), 10, 50);
    const Gfx::Color bottom = Pixel(image.Surface(), 10, 99);
    EXPECT_GE(top.red, 250);
    EXPECT_LE(top.blue, 5);
    EXPECT_NEAR(middle.red, 127, 4);
    EXPECT_NEAR(middle.blue, 127, 4);
    EXPECT_LE(bottom.red, 5);
    EXPECT_GE(bottom.blue, 250);
    EXPECT_EQ(bottom.alpha, 255);
}

TEST(CairoTarget, DashRunsOnAcrossSegmentsAndSolidComesBack)
{
    HostDraw::CairoImage image(40, 20, 1.0);
    {
        HostDraw::CairoTarget target(image.Context());
        target.SetForeColor(Gfx::Color(0, 0, 0, 255));
        // A line one unit wide centred on y = 5.5 covers row 5 exactly. On a whole y its ink would
        // be split over two rows at half strength, too close to the threshold of 128.
        target.SetLineWidth(1.0);
        target.SetLineDash({3.0, 2.0});
        target.MoveTo(0.0, 5.5); // two segments: the pattern goes on at x = 2
        target.LineTo(2.0, 5.5);
        target.LineTo(40.0, 5.5);
        target.SetLineDash({});
        target.MoveTo(0.0, 12.5);
        target.LineTo(40.0, 12.5);
    }
    auto on = [&](int x, int y) { return Pixel(image.Surface(), x, y).alpha > 128; };
    // On 0-3, off 3-5, on 5-8, off 8-10 ...
    EXPECT_TRUE(on(1, 5));
    EXPECT_TRUE(on(2, 5));
    // Pixels 3, 4 and 6 tell a running pattern from a restarted one. Started afresh at x = 2 it
    // would be on from 2 to 5 and off from 5 to 7, which reverses all three.
    EXPECT_FALSE(on(3, 5));
    EXPECT_FALSE(on(4, 5));
    EXPECT_TRUE(on(6, 5));
    EXPECT_FALSE(on(9, 5));
    EXPECT_TRUE(on(11, 5));
    // These columns fall in the gaps of the 3-2 pattern, so they are inked only if the empty dash
    // list really brought back a solid line.
    for (int x : {3, 4, 8, 9, 13})
        EXPECT_TRUE(on(x, 12)) << x;
}

TEST(CairoImage, WritesAPngThatReadsBackWithItsSizeAndColours)
{
    // The process id in the name keeps test processes that run side by side from writing the same
    // file.
    const std::filesystem::path file =
        std::filesystem::path(testing::TempDir()) / ("talvero-draw-test-" + std::to_string(getpid()) + ".png");
    {
        // At scale 2 the 30 by 20 units become 60 by 40 pixels, the size expected of the file
        // below.
        HostDraw::CairoImage image(30, 20, 2.0);
        HostDraw::CairoTarget target(image.Context());
        target.SetForeColor(Gfx::Color(0x25, 0x25, 0x25, 255));
        target.FillRect(0.0, 0.0, 30.0, 20.0);
        target.SetForeColor(Gfx::Color(0xE0, 0x7B, 0x3C, 255));
        target.FillRect(10.0, 5.0, 20.0, 15.0);
        // The target is still alive when the PNG is written, so its drawing is flushed to the
        // surface first.
        target.Flush();
        std::string error;
        ASSERT_TRUE(image.WritePng(file, &error)) << error;
    }
    cairo_surface_t* read = cairo_image_surface_create_from_png(file.c_str());
    // On failure cairo returns a surface in an error state, not null, so the status is what has to
    // be checked.
    ASSERT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(read), 60);
    EXPECT_EQ(cairo_image_surface_get_height(read), 40);
    // Pixel (2, 2) is unit (1, 1), outside the inner rectangle that starts at unit (10, 5). Pixel
    // (30, 20) is unit (15, 10), inside it.
    EXPECT_EQ(Pixel(read, 2, 2), Gfx::Color(0x25, 0x25, 0x25, 255));
    EXPECT_EQ(Pixel(read, 30, 20), Gfx::Color(0xE0, 0x7B, 0x3C, 255));
    cairo_surface_destroy(read);
    std::filesystem::remove(file);

    std::string error;
    // A folder that doesn't exist makes the write fail, which must come back as false together
    // with a message.
    EXPECT_FALSE(HostDraw::CairoImage(4, 4, 1.0).WritePng("/nonexistent-folder/x.png", &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
