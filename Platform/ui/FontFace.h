#pragma once
// One font file opened for measuring: FreeType reads the file (and answers which characters it
// has), HarfBuzz shapes runs of text with it. Not thread-safe: TextMeasure serialises its use.
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;

namespace ui {

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;
    FT_LibraryRec_* handle() const { return library_; }

private:
    FT_LibraryRec_* library_ = nullptr;
};

class FontFace {
public:
    // The first face of `path` (of a collection too); nullptr, logged, when it cannot be read.
    static std::unique_ptr<FontFace> open(const FontLibrary& library, const std::string& path);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool hasGlyph(char32_t c) const;
    // The characters the face has, as runs of consecutive code points (first, last), in order.
    std::vector<std::pair<char32_t, char32_t>> characterRuns() const;
    // The advance of text[start, start + length) shaped in its context, for a font `size` high.
    double advance(const icu::UnicodeString& text, int start, int length, double size) const;

private:
    FontFace(FT_FaceRec_* face, hb_font_t* font, double unitsPerEm);
    FT_FaceRec_* face_;
    hb_font_t* font_;
    double unitsPerEm_;
};

}  // namespace ui
