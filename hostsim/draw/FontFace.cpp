/*
 * Loads the regular and bold DejaVu Sans files through FreeType and hands them out as cairo faces
 * and sized fonts. FontFace and ScaledFont take one shared mutex and go through FaceLocked, which
 * starts FreeType and opens a file on first use. Results, failures included, stay in the
 * process-wide Faces.
 */
#include "hostsim/draw/FontFace.hpp"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <iostream>
#include <map>
#include <mutex>
#include <utility>

namespace HostDraw {

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu";

struct Faces {
    std::mutex mutex;
    FT_Library library = nullptr;
    bool triedLibrary = false;
    cairo_font_face_t* faces[2] = {nullptr, nullptr};
    // Set with a null face, this marks a load that failed: it is not tried again, so its note
    // appears once.
    bool tried[2] = {false, false};
    // Keyed by weight and exact size, so 12 and 12.5 are two entries; none is removed, which keeps
    // returned pointers valid.
    std::map<std::pair<bool, double>, cairo_scaled_font_t*> scaled;
};

Faces& TheFaces()
{
    static Faces* faces = new Faces; // lives as long as the process: fonts are used up to the end
    return *faces;
}

cairo_font_options_t* Options()
{
    static cairo_font_options_t* options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        return o;
    }();
    return options;
}

// The caller must hold f.mutex, as this changes the shared state without locking.
cairo_font_face_t* FaceLocked(Faces& f, bool bold)
{
    const int i = bold ? 1 : 0;
    if (f.tried[i])
        return f.faces[i];
    f.tried[i] = true;
    if (!f.triedLibrary) {
        f.triedLibrary = true;
        if (FT_Init_FreeType(&f.library) != 0) {
            f.library = nullptr;
            std::cerr << "talvero: FreeType could not be started; text is not drawn\n";
        }
    }
    if (f.library == nullptr)
        return nullptr;
    const std::filesystem::path file = FontFile(bold);
    FT_Face face = nullptr;
    if (FT_New_Face(f.library, file.c_str(), 0, &face) != 0) {
        std::cerr << "talvero: the font " << file << " can't be read (package fonts-dejavu-core); text is not drawn\n";
        return nullptr;
    }
    // cairo does not take over the FT_Face, which has to outlive the cairo face; it is therefore
    // never released here.
    f.faces[i] = cairo_ft_font_face_create_for_ft_face(face, 0);
    return f.faces[i];
}

} // namespace

std::filesystem::path FontFile(bool bold)
{
    return std::filesystem::path(kFontFolder) / (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
}

cairo_font_face_t* FontFace(bool bold)
{
    Faces& f = TheFaces();
    std::lock_guard lock(f.mutex);
    return FaceLocked(f, bold);
}

cairo_scaled_font_t* ScaledFont(bool bold, double size)
{
    Faces& f = TheFaces();
    std::lock_guard lock(f.mutex);
    const auto key = std::make_pair(bold, size);
    const auto it = f.scaled.find(key);
    if (it != f.scaled.end())
        return it->second;
    cairo_font_face_t* face = FaceLocked(f, bold);
    if (face == nullptr)
        return nullptr;
    cairo_matrix_t fontMatrix;
    cairo_matrix_t identity;
    // The size sits in the font matrix and the other matrix is identity, so extents come back in
    // the units of `size`.
    cairo_matrix_init_scale(&fontMatrix, size, size);
    cairo_matrix_init_identity(&identity);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &fontMatrix, &identity, Options());
    f.scaled.emplace(key, scaled);
    return scaled;
}

void ApplyFontOptions(void* cairoContext)
{
    cairo_set_font_options(static_cast<cairo_t*>(cairoContext), Options());
}

} // namespace HostDraw
