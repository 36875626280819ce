#pragma once
// The fonts the page draws text with, in the order a character looks for a glyph: the first
// family that has one draws it. The chain is the table fonts/fonts.json of the app's resources;
// the page is given the same files and the same order (web::FontStyleSheet), and TextMeasure
// measures with them, so a width worked out here is the width the page draws.
#include <memory>
#include <string>
#include <vector>

#include "Platform/ui/Geometry.h"

namespace ui {

struct FontFamily {
    std::string family;   // the name the page knows it by
    std::string regular;  // file names inside the resources' fonts/ folder
    std::string bold;
};

class FontChain {
public:
    // The table of `resourcesDir`, read once; a missing or unreadable table gives an empty chain
    // (logged), and text is then measured by an estimate.
    static std::shared_ptr<const FontChain> of(const std::string& resourcesDir);

    const std::vector<FontFamily>& families() const { return families_; }
    // The path of one of the chain's files.
    std::string pathOf(const std::string& file) const;

private:
    std::string dir_;
    std::vector<FontFamily> families_;
};

// Whether the page draws `font` with the bold faces (the weight the renderer is told).
bool drawsBold(const Font& font);
// Whether the page draws `font` light.
bool drawsLight(const Font& font);

}  // namespace ui
