#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ui/TextMeasure.h"

namespace {

using ui::Font;
using ui::TextMeasure;

TEST(TextMeasureTest, WidthsFollowTheFontsTheTextTakes) {
    const Font body = Font::system(14);
    // One-line labels collapse white space: none at either end, one between words.
    EXPECT_EQ(TextMeasure::width("", body), 0);
    EXPECT_EQ(TextMeasure::width(" \t\n ", body), 0);
    EXPECT_DOUBLE_EQ(TextMeasure::width("  Home \n Rent ", body), TextMeasure::width("Home Rent", body));
    // Sizes scale the advances; the bold faces are wider.
    EXPECT_NEAR(TextMeasure::width("Category/Subcategory", Font::system(28)),
                2 * TextMeasure::width("Category/Subcategory", body), 1e-9);
    EXPECT_GT(TextMeasure::width("Category/Subcategory", Font::boldSystem(14)),
              TextMeasure::width("Category/Subcategory", body));
    EXPECT_DOUBLE_EQ(TextMeasure::width("Rent", Font::named("Helvetica-Bold", 14)),
                     TextMeasure::width("Rent", Font::boldSystem(14)));
    // Proportional Latin: an "i" is far narrower than an "M", not 0.6 em each.
    EXPECT_LT(TextMeasure::width("iiii", body), 0.5 * TextMeasure::width("MMMM", body));
    // CJK ideographs are a square each.
    EXPECT_DOUBLE_EQ(TextMeasure::width("\xE6\x97\xA5\xE7\x94\xA8\xE5\x93\x81", body), 42);  // 日用品
    // Arabic letters are shaped: joined, they are not as wide as alone.
    const double word = TextMeasure::width("\xD8\xA8\xD9\x8A\xD8\xAA", body);  // بيت
    const double alone = TextMeasure::width("\xD8\xA8", body) + TextMeasure::width("\xD9\x8A", body) +
                         TextMeasure::width("\xD8\xAA", body);
    EXPECT_GT(word, 0);
    EXPECT_NE(word, alone);
    // A mixed text is the sum of its runs, each in the first font that has it.
    EXPECT_NEAR(TextMeasure::width("Rent\xE6\x97\xA5", body), TextMeasure::width("Rent", body) + 14, 1e-9);
}

TEST(TextMeasureTest, EveryScriptOfTheAppIsInTheFontsAndNothingElseIs) {
    for (const std::string text :
         {"Caf\xC3\xA9 cr\xC3\xA8me \xC5\x93uvre", "\xD0\x96\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB",
          "\xE2\x82\xAC \xC2\xA3 \xC2\xA5 \xE2\x82\xB9 \xE2\x82\xBD \xE2\x82\xA9",
          "\xD8\xA7\xD9\x84\xD8\xA8\xD9\x82\xD8\xA7\xD9\x84\xD8\xA9",
          "\xE6\x97\xA5\xE7\x94\xA8\xE5\x93\x81\xE3\x81\xA8\xED\x95\x9C\xEA\xB8\x80",
          "\xF0\x9F\x93\x8E \xF0\x9F\x8E\x82"}) {  // emoji: the paper clip, a cake
        SCOPED_TRACE(text);
        EXPECT_TRUE(TextMeasure::covers(text));
    }
    EXPECT_FALSE(TextMeasure::covers("\xF4\x8F\xBF\xBD"));  // a character of private use
    // What no font has is measured as about a square; broken bytes measure as characters too.
    EXPECT_DOUBLE_EQ(TextMeasure::width("\xF4\x8F\xBF\xBD", Font::system(14)), 14);
    EXPECT_GT(TextMeasure::width("a\xC3", Font::system(14)), TextMeasure::width("a", Font::system(14)));
}

TEST(TextMeasureTest, LinesBreakWhereTheTextAllows) {
    const Font body = Font::system(13);
    const double word = TextMeasure::width("Budget", body);
    struct Case {
        const char* name;
        std::string text;
        double width;
        int lines;
    } cases[] = {
        {"no text", "", 100, 0},
        {"fits", "Budget Budget", 2 * word + 10, 1},
        {"one word a line", "Budget Budget Budget", word + 1, 3},
        {"trailing spaces hang", "Budget   ", word + 1, 1},
        {"kept line breaks", "Budget\n\nBudget", 500, 3},
        {"a long word stays whole", "Supercalifragilistic", 20, 1},
        {"between CJK characters", "\xE6\x97\xA5\xE7\x94\xA8\xE5\x93\x81\xE6\x97\xA5\xE7\x94\xA8\xE5\x93\x81", 40, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextMeasure::lineCount(c.text, body, c.width), c.lines);
    }
}

}  // namespace
