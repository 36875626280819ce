#include <gtest/gtest.h>

#include <string>

#include "Platform/foundation/Utf8.h"

namespace {

// Cuts count characters of every width, so a cut never lands inside one.
TEST(Utf8Test, CutsAndCountsCharactersNotBytes) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t cut;
        std::string first;
        std::size_t characters;
        std::size_t lastLength;
    };
    const Case cases[] = {
        {"ASCII", "Groceries", 4, "Groc", 9, 1},
        {"an accent at the cut", "Remboursement mutuelle décembre", 25, "Remboursement mutuelle dé", 31, 1},
        {"CJK shorter than the cut", "東京で買った新しい家具の代金", 25, "東京で買った新しい家具の代金", 14, 3},
        {"CJK cut", "東京で買った新しい家具の代金", 2, "東京", 14, 3},
        {"right to left", "שלום עולם", 4, "שלום", 9, 2},
        {"emoji", "🏠 rent 🎉", 1, "🏠", 8, 4},
        {"empty", "", 3, "", 0, 0},
        {"a cut of nothing", "abc", 0, "", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fnd::firstCharacters(c.text, c.cut), c.first);
        EXPECT_EQ(fnd::characterCount(c.text), c.characters);
        EXPECT_EQ(fnd::lastCharacterLength(c.text), c.lastLength);
    }
}

// Bytes that make no character are shown by their value; whole characters stay as they are.
TEST(Utf8Test, ShowsBytesThatAreNoTextByTheirValue) {
    const struct {
        const char* name;
        std::string text, shown;
    } cases[] = {
        {"whole text", "Bäckerei 🎄 八百屋", "Bäckerei 🎄 八百屋"},
        {"a Latin-1 byte", "Caf\xe9 'x'", "Caf\\xE9 'x'"},
        {"a stray continuation", "a\x80-b", "a\\x80-b"},
        {"a character cut short at the end", "ab\xe2\x82", "ab\\xE2\\x82"},
        {"a character cut short by another", "\xe2\x82\xc3\xa4", "\\xE2\\x82ä"},
        {"too long a form of '/'", "\xc0\xaf", "\\xC0\\xAF"},
        {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"a NUL character", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fnd::visibleBytes(c.text), c.shown);
    }
}

// Characters as a person sees them: an emoji with its skin tone, a family joined into one, a flag,
// a letter with a combining accent, a Korean syllable of jamo, each counts once, and a cut never
// separates their parts.
TEST(Utf8Test, CountsAndCutsCharactersAsAPersonSeesThem) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t count;
        std::size_t cut;
        std::string first;
    };
    const Case cases[] = {
        {"ASCII", "Groceries", 9, 4, "Groc"},
        {"a combining accent", "Cafe\u0301 noir", 9, 4, "Cafe\u0301"},
        {"emoji of four bytes", "🛒🛒🛒", 3, 2, "🛒🛒"},
        {"an emoji with its skin tone", "👍🏽 ok", 4, 1, "👍🏽"},
        {"a family joined into one", "👨‍👩‍👧 home", 6, 1, "👨‍👩‍👧"},
        {"flags of two letters each", "🇫🇷🇩🇪🇯🇵", 3, 2, "🇫🇷🇩🇪"},
        {"a syllable of jamo", "\u1100\u1161\u11A8 가", 3, 1, "\u1100\u1161\u11A8"},
        {"CJK and right to left", "東京 שלום", 7, 3, "東京 "},
        {"empty", "", 0, 3, ""},
        {"a cut of nothing", "abc", 3, 0, ""},
        {"bytes that are no UTF-8 count one each",
         "a\x80\xff"
         "b",
         4, 2, "a\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fnd::graphemeCount(c.text), c.count);
        EXPECT_EQ(fnd::firstGraphemes(c.text, c.cut), c.first);
        EXPECT_EQ(fnd::graphemeBoundaryAtOrBefore(c.text, c.first.size()), c.first.size());
    }
    // A byte inside a character falls back to where the character begins.
    EXPECT_EQ(fnd::graphemeBoundaryAtOrBefore("Cafe\u0301", 4), 3u) << "the accent belongs to its letter";
    EXPECT_EQ(fnd::graphemeBoundaryAtOrBefore("🛒🛒", 5), 4u);
    EXPECT_EQ(fnd::graphemeBoundaryAtOrBefore("🇫🇷🇩🇪", 12), 8u) << "between the halves of a flag";
    EXPECT_EQ(fnd::graphemeBoundaryAtOrBefore("abc", 10), 3u);
    // A hundred emoji count as a hundred, whatever their bytes (four each) or UTF-16 units (two).
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += "😀";
    EXPECT_EQ(fnd::graphemeCount(hundred), 100u);
    EXPECT_EQ(fnd::firstGraphemes(hundred + "😀", 100), hundred);
}

}  // namespace
