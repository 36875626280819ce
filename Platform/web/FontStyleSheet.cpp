#include "Platform/web/FontStyleSheet.h"

#include <charconv>
#include <map>
#include <mutex>

#include "Platform/foundation/Format.h"
#include "Platform/ui/FontFace.h"

namespace web {

namespace {

std::string hex(char32_t c) {
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned>(c), 16).ptr;
    return std::string(digits, end);
}

// The characters a file of the chain has, as a unicode-range: the page then fetches a file only
// for text it can draw, never each file in turn for a character none has (an emoji, say; the
// collections of the CJK family are tens of megabytes). Empty when the file cannot be read.
std::string unicodeRangeOf(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, std::string> known;
    std::lock_guard lock(mutex);
    auto [it, fresh] = known.try_emplace(path);
    if (!fresh) return it->second;
    const ui::FontLibrary library;
    const auto face = ui::FontFace::open(library, path);
    if (!face) return {};
    std::string range;
    for (const auto& [first, last] : face->characterRuns()) {
        range += range.empty() ? " unicode-range: " : ", ";
        range += "U+" + hex(first);
        if (last != first) range += "-" + hex(last);
    }
    if (!range.empty()) range += ";";
    it->second = range;
    return range;
}

}  // namespace

std::string fontStyleSheet(const ui::FontChain& chain) {
    std::string css;
    std::string families;
    for (const auto& f : chain.families()) {
        // Weights up to 500 draw with the regular face, from 600 with the bold one: the renderer
        // asks 300 for light text and 600 for bold.
        css += fnd::format("@font-face { font-family: \"%@\"; src: url(\"fonts/%@\"); font-weight: 100 500;%@ }\n",
                           f.family, f.regular, unicodeRangeOf(chain.pathOf(f.regular)));
        css += fnd::format("@font-face { font-family: \"%@\"; src: url(\"fonts/%@\"); font-weight: 600 900;%@ }\n",
                           f.family, f.bold, unicodeRangeOf(chain.pathOf(f.bold)));
        families += "\"" + f.family + "\", ";
    }
    // Unhinted advances, as the app measures them, whatever the screen's hinting settings.
    css += "html, body { font-family: " + families + "sans-serif; text-rendering: geometricPrecision; }\n";
    return css;
}

}  // namespace web
