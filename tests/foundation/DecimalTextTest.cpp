#include <gtest/gtest.h>

#include <optional>

#include "Platform/foundation/DecimalText.h"

namespace {

// "\u202f" is a narrow no-break space (French grouping); "\u066b" and "\u066c" are the Arabic decimal
// and grouping signs, "\u0660".."\u0669" the Arabic-Indic digits.
TEST(DecimalText, AmountsAreReadAsTheLocaleWritesThem) {
    const struct {
        const char* locale;
        const char* typed;
        std::optional<double> value;
    } cases[] = {
        {"de_DE", "1.234", 1234},
        {"de_DE", "1.234,5", 1234.5},
        {"de_DE", "12,50", 12.5},
        {"de_DE", " -3 ", -3},
        {"de_DE", "1,234.5", std::nullopt},
        {"fr_FR", "1 234,5", 1234.5},
        {"fr_FR", "1\u202f234,5", 1234.5},
        {"fr_FR", "0,005", 0.005},
        {"ar_KW", "\u0661\u066c\u0662\u0663\u0664\u066b\u0665", 1234.5},
        {"ar_KW", "\u0661\u066b\u0662\u0663\u0664", 1.234},
        {"en_US", "1.234", 1.234},
        {"en_US", "1,234.5", 1234.5},
        {"en_US", "", std::nullopt},
        {"en_US", "12abc", std::nullopt},
        {"en_US", "1e3", std::nullopt},
        {"en_US", "-", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " [" + c.typed + "]");
        EXPECT_EQ(fnd::DecimalText::read(c.typed, c.locale), c.value);
    }
}

TEST(DecimalText, PlainTextIsWrittenInTheLocaleWithEveryDigitAndReadsBack) {
    const struct {
        const char* locale;
        const char* plain;
        const char* written;
        double value;
    } cases[] = {
        {"de_DE", "-1234.50", "-1234,50", -1234.5},
        {"fr_FR", "100.555", "100,555", 100.555},
        {"en_US", "1234.5", "1234.5", 1234.5},
        {"ja_JP", "1235", "1235", 1235},
        {"ar_KW", "1.234", "\u0661\u066b\u0662\u0663\u0664", 1.234},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.plain);
        EXPECT_EQ(fnd::DecimalText::write(c.plain, c.locale), c.written);
        EXPECT_EQ(fnd::DecimalText::read(c.written, c.locale), c.value);
    }
    EXPECT_EQ(fnd::DecimalText::write("12,5", "de_DE"), "12,5") << "not plain: as it is";
}

TEST(DecimalText, RoundingIsThatOfTheAmountsPlainText) {
    EXPECT_EQ(fnd::DecimalText::plain(100.55, 0), "101");
    EXPECT_EQ(fnd::DecimalText::plain(1.234, 3), "1.234");
    // 2.675 is stored just below itself; 0.125 exactly, and a tie goes to the even digit.
    EXPECT_EQ(fnd::DecimalText::rounded(2.675, 2), 2.67);
    EXPECT_EQ(fnd::DecimalText::rounded(0.125, 2), 0.12);
    EXPECT_EQ(fnd::DecimalText::rounded(1.234, 3), 1.234);
    EXPECT_EQ(fnd::DecimalText::rounded(1e20, 2), 1e20);
}

}  // namespace
