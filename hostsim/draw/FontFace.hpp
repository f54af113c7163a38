#pragma once
// The one face every font is drawn and measured with: DejaVu Sans, regular or
// bold, loaded by file through FreeType, with hinting off so that widths do
// not depend on the machine.
#include <filesystem>

typedef struct _cairo_scaled_font cairo_scaled_font_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace HostDraw {

std::filesystem::path FontFile(bool bold);
// The face; null when the font file can't be read (a note goes to stderr once).
cairo_font_face_t* FontFace(bool bold);
// The face at `size` points; null as above. Kept for the whole run.
cairo_scaled_font_t* ScaledFont(bool bold, double size);
// The font options used for measuring and drawing (no hinting).
void ApplyFontOptions(void* cairoContext);

} // namespace HostDraw
