#include <gtest/gtest.h>

#include "Platform/foundation/NumberFormatter.h"

namespace {

struct NumberCase {
    const char* locale;
    double amount;
    const char* text;
    int fractionDigits;
    const char* code;
};

// Texts as ICU writes them: "\u00a0" is a no-break space, "\u202f" a narrow one.
TEST(NumberFormatter, CurrencyTextsOfLocales) {
    const NumberCase cases[] = {
        {"en_US", 1234.5, "$1,234.50", 2, "USD"},
        {"en_US", -12.5, "-$12.50", 2, "USD"},
        {"de_DE", 1234.5, "1.234,50\u00a0\u20ac", 2, "EUR"},
        {"de_DE", -12.5, "-12,50\u00a0\u20ac", 2, "EUR"},
        {"ja_JP", 1234.5, "\uffe51,234", 0, "JPY"},
        {"ja_JP", -12.0, "-\uffe512", 0, "JPY"},
        {"fr_CH", 1234.5, "1\u202f234.50\u00a0CHF", 2, "CHF"},
        {"en_KW", 1234.5, "KWD\u00a01,234.500", 3, "KWD"},
        {"en_KW", -12.5, "-KWD\u00a012.500", 3, "KWD"},
        {"hr_HR@currency=HRK", 12.5, "12,50\u00a0kn", 2, "HRK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.amount));
        const auto f = fnd::NumberFormatter::currencyStyle(c.locale);
        EXPECT_EQ(f.string(c.amount), c.text);
        EXPECT_EQ(f.maximumFractionDigits(), c.fractionDigits);
        EXPECT_EQ(f.currencyCode(), c.code);
        EXPECT_EQ(f.locale(), c.locale);
    }
}

TEST(NumberFormatter, CopiesShareTheFormatterAndAnUnknownLocaleStillFormats) {
    const auto f = fnd::NumberFormatter::currencyStyle("en_GB");
    const auto copy = f;
    EXPECT_EQ(copy.string(3), "\u00a33.00");
    EXPECT_EQ(copy.currencySymbol(), "\u00a3");
    EXPECT_FALSE(fnd::NumberFormatter::currencyStyle("who_knows").string(1).empty());
}

}  // namespace
