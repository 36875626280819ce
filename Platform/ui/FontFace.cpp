/*
 * Opens a font file in FreeType, puts a HarfBuzz font on top of it, and measures text as the sum
 * of the shaped advances. `FontFace::open` needs a started library and hands back either a
 * complete face or nullptr. Glyph look-ups go to FreeType, shaping goes to HarfBuzz, and both work
 * on the same underlying face. Each FontFace must be destroyed before its FontLibrary, because
 * closing FreeType also frees the faces opened from it.
 */
#include "Platform/ui/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include "Platform/foundation/Log.h"

namespace ui {

FontLibrary::FontLibrary() {
    if (FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        fnd::logf("FreeType could not be started: text is measured by an estimate");
    }
}

FontLibrary::~FontLibrary() {
    if (library_) FT_Done_FreeType(library_);
}

std::unique_ptr<FontFace> FontFace::open(const FontLibrary& library, const std::string& path) {
    if (!library.handle()) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library.handle(), path.c_str(), 0, &face) != 0) {
        if (face) FT_Done_Face(face);
        fnd::logf("Font file missing or unreadable: %@", path);
        return nullptr;
    }
    // HarfBuzz reads the tables through FreeType's face and shapes in font units; the advances
    // are the unhinted ones the page lays text out with. A face of pictures only (colour emoji)
    // has no outlines, and FreeType leaves its units unset: its own table says them.
    hb_face_t* shaping = hb_ft_face_create_referenced(face);
    const int upem = face->units_per_EM ? face->units_per_EM : static_cast<int>(hb_face_get_upem(shaping));
    if (upem <= 0) {
        hb_face_destroy(shaping);
        FT_Done_Face(face);
        fnd::logf("Font file missing or unreadable: %@", path);
        return nullptr;
    }
    hb_font_t* font = hb_font_create(shaping);
    // The font keeps its own reference to the shaping face.
    hb_face_destroy(shaping);
    // With the scale equal to the units per em, positions come out in font units, which `advance`
    // relies on.
    hb_font_set_scale(font, upem, upem);
    return std::unique_ptr<FontFace>(new FontFace(face, font, upem));
}

FontFace::FontFace(FT_FaceRec_* face, hb_font_t* font, double unitsPerEm)
    : face_(face), font_(font), unitsPerEm_(unitsPerEm) {}

FontFace::~FontFace() {
    hb_font_destroy(font_);
    FT_Done_Face(face_);
}

bool FontFace::hasGlyph(char32_t c) const { return FT_Get_Char_Index(face_, c) != 0; }

std::vector<std::pair<char32_t, char32_t>> FontFace::characterRuns() const {
    std::vector<std::pair<char32_t, char32_t>> runs;
    FT_UInt glyph = 0;
    for (FT_ULong c = FT_Get_First_Char(face_, &glyph); glyph != 0; c = FT_Get_Next_Char(face_, c, &glyph)) {
        const auto code = static_cast<char32_t>(c);
        // Characters arrive in ascending order, so comparing with the last run is enough: 65, 66,
        // 67, 97 become (65, 67) and (97, 97).
        if (!runs.empty() && runs.back().second + 1 == code)
            runs.back().second = code;
        else
            runs.emplace_back(code, code);
    }
    return runs;
}

double FontFace::advance(const icu::UnicodeString& text, int start, int length, double size) const {
    hb_buffer_t* buffer = hb_buffer_create();
    // The whole text is passed with the range marked in it, so HarfBuzz sees the neighbours and
    // joins letters across the range's ends.
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.getBuffer()), text.length(),
                        static_cast<unsigned>(start), length);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font_, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    double units = 0;
    for (unsigned i = 0; i < count; ++i) units += positions[i].x_advance;
    hb_buffer_destroy(buffer);
    // For example, 1024 units in a face of 2048 per em at size 17 give 8.5.
    return units * size / unitsPerEm_;
}

}  // namespace ui
