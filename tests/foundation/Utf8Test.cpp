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

}  // namespace
