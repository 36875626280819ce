/*
 * Turns UTF-8 text into UTF-16, cuts it into runs that share a font, and adds up the shaped width
 * of each run. A one-line width collapses white space first; a line count splits the text at
 * newlines and fills lines piece by piece between the break opportunities ICU reports. Both, like
 * the glyph check, go through a Measurer that is made once for each resources directory and then
 * kept. Its fonts are used only while its own mutex is held.
 */
#include "Platform/ui/TextMeasure.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/foundation/Files.h"
#include "Platform/ui/FontChain.h"
#include "Platform/ui/FontFace.h"

namespace ui {
namespace {

// Without any font (the table or the files missing) a character is taken to be this wide.
constexpr double kEstimatedEm = 0.6;
// A character no font has is drawn by whatever the browser finds; most such (emoji, symbols) are
// about a square.
constexpr double kMissingGlyphEm = 1.0;

bool isCollapsibleSpace(UChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// One-line labels collapse white space as the page does (CSS `white-space: nowrap`).
icu::UnicodeString collapsed(const icu::UnicodeString& text) {
    // A space is held back until a visible character follows it, so trailing white space is never
    // written, and an empty result drops the leading kind. For example "  a \n b " becomes "a b".
    icu::UnicodeString out;
    bool pendingSpace = false;
    for (int i = 0; i < text.length(); ++i) {
        const UChar c = text.charAt(i);
        if (isCollapsibleSpace(c)) {
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace) out.append(u' ');
        pendingSpace = false;
        out.append(c);
    }
    return out;
}

// Characters that belong with the one before them: marks, joiners and selectors.
bool followsPrevious(UChar32 c) {
    const auto type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK ||
           u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
           u_hasBinaryProperty(c, UCHAR_VARIATION_SELECTOR);
}

// The public methods take the mutex and the private helpers rely on it being held. The mutex is
// not recursive, so a helper must not call width or covers.
class Measurer {
public:
    // A family is kept only when both its files open, so later code can pick either weight without
    // a null check. The order of the chain is kept, because faceFor takes the first match.
    explicit Measurer(const FontChain& chain) {
        for (const auto& family : chain.families()) {
            auto regular = FontFace::open(library_, chain.pathOf(family.regular));
            auto bold = FontFace::open(library_, chain.pathOf(family.bold));
            if (regular && bold) faces_.push_back({std::move(regular), std::move(bold)});
        }
    }

    double width(const icu::UnicodeString& text, int start, int end, const Font& font) {
        std::lock_guard lock(mutex_);
        // Counts code points, not UTF-16 units, so a surrogate pair is one character: ten
        // characters at size 20 come to 0.6 * 20 * 10 = 120.
        if (faces_.empty()) return kEstimatedEm * font.size * text.countChar32(start, end - start);
        const bool bold = drawsBold(font);
        double total = 0;
        // A run is measured when the face changes, and the last one after the loop. At the first
        // character the run is still empty and its face is kNone, so it adds nothing.
        int runStart = start, runFace = kNone;
        for (int i = start; i < end; i = text.moveIndex32(i, 1)) {
            const int face = faceFor(text.char32At(i), runFace);
            if (face == runFace) continue;
            total += runWidth(text, runStart, i, runFace, bold, font.size);
            runStart = i;
            runFace = face;
        }
        return total + runWidth(text, runStart, end, runFace, bold, font.size);
    }

    // Empty text is covered. With no fonts loaded, any other text is not.
    bool covers(const icu::UnicodeString& text) {
        std::lock_guard lock(mutex_);
        int face = kNone;
        for (int i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
            face = faceFor(text.char32At(i), face);
            if (face == kMissing) return false;
        }
        return true;
    }

private:
    static constexpr int kNone = -2;     // before the first character
    static constexpr int kMissing = -1;  // no font has the character

    struct Faces {
        std::unique_ptr<FontFace> regular, bold;
    };

    // A mark stays in the font of the character before it, even if that font lacks the mark, so
    // that both are shaped in one run. Other characters go to the first family whose regular face
    // has the glyph; the bold face is not asked, so a character gets the same family in either
    // weight.
    int faceFor(UChar32 c, int current) const {
        if (current >= 0 && followsPrevious(c)) return current;
        for (std::size_t i = 0; i < faces_.size(); ++i)
            if (faces_[i].regular->hasGlyph(static_cast<char32_t>(c))) return static_cast<int>(i);
        return followsPrevious(c) && current != kNone ? current : kMissing;
    }

    double runWidth(const icu::UnicodeString& text, int start, int end, int face, bool bold, double size) const {
        if (start >= end || face == kNone) return 0;
        if (face == kMissing) {
            // Marks, joiners and selectors take no room of their own here: a missing emoji
            // followed by a variation selector in the same run counts as one square.
            int shown = 0;
            for (int i = start; i < end; i = text.moveIndex32(i, 1))
                if (!followsPrevious(text.char32At(i))) ++shown;
            return kMissingGlyphEm * size * shown;
        }
        const auto& f = faces_[static_cast<std::size_t>(face)];
        return (bold ? f.bold : f.regular)->advance(text, start, end - start, size);
    }

    std::mutex mutex_;
    // Declared before the faces so that it is destroyed after them, as they were opened with it.
    FontLibrary library_;
    std::vector<Faces> faces_;
};

// The lock covers the making too, so two threads cannot build the same Measurer twice. Entries are
// never erased, which keeps the returned reference valid after the lock is released.
Measurer& measurer() {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Measurer>> made;
    const std::string dir = fnd::Files::resourcesDir();
    std::lock_guard lock(mutex);
    auto& m = made[dir];
    if (!m) m = std::make_unique<Measurer>(*FontChain::of(dir));
    return *m;
}

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// The lines one paragraph (no line breaks inside) takes: each piece between two break
// opportunities goes on the current line when it fits, its trailing spaces hanging past the end.
int paragraphLines(Measurer& m, icu::BreakIterator& breaks, const icu::UnicodeString& text, int start, int end,
                   const Font& font, double maxWidth) {
    // An empty paragraph still takes a line, so "a\n\nb" has three.
    if (start >= end) return 1;
    const icu::UnicodeString paragraph(text, start, end - start);
    breaks.setText(paragraph);
    int lines = 1;
    double line = 0;
    for (int from = breaks.first(), to = breaks.next(); to != icu::BreakIterator::DONE; from = to, to = breaks.next()) {
        // The trailing spaces do not count when deciding whether a piece fits, but they do push
        // the next piece along. With a width of 100, a piece 50 wide (55 with its space) leaves
        // the line at 55; a next piece of 48 would reach 103 and starts a second line.
        int visibleEnd = to;
        while (visibleEnd > from && isCollapsibleSpace(paragraph.charAt(visibleEnd - 1))) --visibleEnd;
        const double visible = m.width(paragraph, from, visibleEnd, font);
        const double whole = visibleEnd == to ? visible : m.width(paragraph, from, to, font);
        // The test for a line already begun keeps a word wider than the maximum from leaving an
        // empty line before it.
        if (line > 0 && line + visible > maxWidth) {
            ++lines;
            line = whole;
        } else {
            line += whole;
        }
    }
    return lines;
}

}  // namespace

double TextMeasure::width(std::string_view text, const Font& font) {
    const icu::UnicodeString shown = collapsed(unicode(text));
    return measurer().width(shown, 0, shown.length(), font);
}

int TextMeasure::lineCount(std::string_view text, const Font& font, double width) {
    if (text.empty()) return 0;
    const icu::UnicodeString u = unicode(text);
    // If ICU cannot make the iterator, each paragraph counts as one line and the iterator is not
    // touched.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    Measurer& m = measurer();
    int lines = 0;
    // A newline at the very end leaves an empty last paragraph, which counts: "a\n" takes two
    // lines.
    for (int start = 0;;) {
        int end = u.indexOf(u'\n', start);
        if (end < 0) end = u.length();
        lines += U_SUCCESS(status) ? paragraphLines(m, *breaks, u, start, end, font, width) : 1;
        if (end == u.length()) break;
        start = end + 1;
    }
    return lines;
}

bool TextMeasure::covers(std::string_view text) { return measurer().covers(unicode(text)); }

}  // namespace ui
