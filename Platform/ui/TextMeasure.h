#pragma once
// The size of text as the page draws it: the same font files in the same order (FontChain),
// shaped with HarfBuzz, each character drawn by the first font that has it. Widths are in points
// (the page's CSS pixels). Thread-safe.
#include <string_view>

#include "Platform/ui/Geometry.h"

namespace ui {

class TextMeasure {
public:
    // The width of `text` in `font` on one line, as a one-line label draws it: white space
    // collapsed, none at either end.
    static double width(std::string_view text, const Font& font);
    // The lines `text` takes in `font` wrapped to `width`, as a label of several lines draws it:
    // its line breaks kept, lines broken where the text allows (between words, between CJK
    // characters); a word longer than a line stays whole. 0 for no text.
    static int lineCount(std::string_view text, const Font& font, double width);
    // How far apart the page draws the lines of a label.
    static double lineHeight(const Font& font) { return 1.2 * font.size; }
    // Whether the fonts have a glyph for every character of `text`.
    static bool covers(std::string_view text);
};

}  // namespace ui
