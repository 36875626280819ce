/*
 * Pins the exact text that currency amounts and plain counts get in a range of locales. Each table
 * row is formatted from its locale identifier alone, so currency, symbol, decimals and grouping
 * all have to follow from that identifier. The expected texts depend on ICU's locale data and may
 * need updating when that data changes.
 */
#include <gtest/gtest.h>

#include "Platform/foundation/NumberFormatter.h"

namespace {

struct NumberCase {
    const char* locale;
    double amount;
    const char* text;
    // The decimals come from the currency: 1234.5 shows none in JPY, two in USD and three in KWD.
    int fractionDigits;
    const char* code;
};

// Texts as ICU writes them: "\u00a0" is a no-break space, "\u202f" a narrow one.
TEST(NumberFormatter, CurrencyTextsOfLocales) {
    // The region picks the currency, as CH gives CHF, unless the identifier names one with
    // "@currency=".
    const NumberCase cases[] = {
        {"en_US", 1234.5, "$1,234.50", 2, "USD"},
        {"en_US", -12.5, "-$12.50", 2, "USD"},
        {"de_DE", 1234.5, "1.234,50\u00a0\u20ac", 2, "EUR"},
        {"de_DE", -12.5, "-12,50\u00a0\u20ac", 2, "EUR"},
        {"ja_JP", 1234.5, "\uffe51,235", 0, "JPY"},  // a half away from zero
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
        // The identifier must come back as it was given, with any "@currency=" part.
        EXPECT_EQ(f.locale(), c.locale);
    }
}

// A count as the locale writes it.
struct CountCase {
    const char* locale;
    long long count;
    const char* text;
};

TEST(NumberFormatter, CountsAsTheLocaleGroupsThem) {
    // Grouping is not always by threes: en_IN groups by twos above the last three digits. ar_EG
    // also has its own digits and separator.
    const CountCase cases[] = {
        {"en_US", 999, "999"},
        {"en_US", 10000, "10,000"},
        {"en_US", 1234567, "1,234,567"},
        {"de_DE", 10000, "10.000"},
        {"fr_FR", 10000, "10\u202f000"},
        {"en_IN", 1234567, "12,34,567"},
        {"ar_EG", 10000, "\u0661\u0660\u066c\u0660\u0660\u0660"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.count));
        EXPECT_EQ(fnd::NumberFormatter::count(c.count, c.locale), c.text);
    }
}

TEST(NumberFormatter, CopiesShareTheFormatterAndAnUnknownLocaleStillFormats) {
    const auto f = fnd::NumberFormatter::currencyStyle("en_GB");
    const auto copy = f;
    EXPECT_EQ(copy.string(3), "\u00a33.00");
    EXPECT_EQ(copy.currencySymbol(), "\u00a3");
    // Only a non-empty text is required, since what an unknown locale falls back to is not fixed
    // here.
    EXPECT_FALSE(fnd::NumberFormatter::currencyStyle("who_knows").string(1).empty());
}

}  // namespace
