#include "Platform/web/FontStyleSheet.h"

#include "Platform/foundation/Format.h"

namespace web {

std::string fontStyleSheet(const ui::FontChain& chain) {
    std::string css;
    std::string families;
    for (const auto& f : chain.families()) {
        // Weights up to 500 draw with the regular face, from 600 with the bold one: the renderer
        // asks 300 for light text and 600 for bold.
        css += fnd::format("@font-face { font-family: \"%@\"; src: url(\"fonts/%@\"); font-weight: 100 500; }\n",
                           f.family, f.regular);
        css += fnd::format("@font-face { font-family: \"%@\"; src: url(\"fonts/%@\"); font-weight: 600 900; }\n",
                           f.family, f.bold);
        families += "\"" + f.family + "\", ";
    }
    // Unhinted advances, as the app measures them, whatever the screen's hinting settings.
    css += "html, body { font-family: " + families + "sans-serif; text-rendering: geometricPrecision; }\n";
    return css;
}

}  // namespace web
