#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Platform/foundation/QuickCurrencyFormat.h"

namespace {

// The currency format of the locale, rounding as the app's formatters do: a half away from zero.
std::unique_ptr<icu::NumberFormat> icuCurrencyFormat(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createCurrencyInstance(locale, status));
    if (U_FAILURE(status) || !format) return nullptr;
    format->setRoundingMode(icu::NumberFormat::kRoundHalfUp);
    return format;
}

std::string icuText(const icu::NumberFormat& format, double amount) {
    icu::UnicodeString text;
    format.format(amount, text);
    std::string out;
    return text.toUTF8String(out);
}

// Amounts as a register shows them: cents, thousandths, every tie of every rounding, from one
// digit to twelve, both signs. Seeded, so a failure names the same amount every run.
std::vector<double> amountsToCompare() {
    std::vector<double> amounts;
    std::mt19937_64 random(20261215);
    for (int digits = 1; digits <= 15; ++digits) {
        const auto top = static_cast<std::int64_t>(std::pow(10.0, digits));
        std::uniform_int_distribution<std::int64_t> pick(top / 10, top - 1);
        for (int i = 0; i < 6; ++i) {
            const std::int64_t thousandths = pick(random);
            for (const std::int64_t k :
                 {thousandths, thousandths / 10 * 10, thousandths / 10 * 10 + 5, thousandths / 1000 * 1000 + 500})
                for (const int sign : {1, -1}) amounts.push_back(static_cast<double>(sign * k) / 1000);
        }
    }
    return amounts;
}

// Every locale ICU knows, and locales whose currency has no decimals or three.
std::vector<icu::Locale> everyLocale() {
    int32_t count = 0;
    const icu::Locale* available = icu::NumberFormat::getAvailableLocales(count);
    std::vector<icu::Locale> locales(available, available + count);
    for (const char* name : {"en_US@currency=JPY", "de_DE@currency=KWD", "ar_EG@currency=BHD", "fr_FR@currency=CLF",
                             "hi_IN@numbers=deva", "en_IN", "fa_IR", "es_ES", "pt_PT", "de_CH", "he_IL"})
        locales.emplace_back(name);
    return locales;
}

TEST(QuickCurrencyFormat, WritesIcusTextInEveryLocaleItLearns) {
    const auto amounts = amountsToCompare();
    std::set<std::string> learnt;
    for (const auto& locale : everyLocale()) {
        const auto format = icuCurrencyFormat(locale);
        if (!format) continue;
        const auto quick = fnd::QuickCurrencyFormat::learnFrom(*format);
        if (!quick) continue;
        learnt.insert(locale.getName());
        for (const double amount : amounts) {
            std::string text;
            if (!quick->write(amount, text)) continue;
            ASSERT_EQ(text, icuText(*format, amount)) << locale.getName() << " " << amount;
        }
    }
    // The layout is read from what ICU writes: the everyday locales, with their grouping, digits and
    // signs, must be among those it learns.
    for (const char* name : {"en_US", "de_DE", "fr_FR", "ja_JP", "en_IN", "ar_EG", "fa_IR", "es_ES", "de_CH", "he_IL",
                             "hi_IN@numbers=deva", "en_US@currency=JPY", "de_DE@currency=KWD"})
        EXPECT_TRUE(learnt.count(name)) << name;
}

TEST(QuickCurrencyFormat, LeavesToIcuWhatItCannotVouchFor) {
    const auto format = icuCurrencyFormat(icu::Locale("en_US"));
    ASSERT_TRUE(format);
    const auto quick = fnd::QuickCurrencyFormat::learnFrom(*format);
    ASSERT_TRUE(quick);
    const double leftToIcu[] = {
        0.0,
        -0.0,
        0.004,
        -0.004,
        0.1 + 0.2,
        1e12,
        -1e12,
        1e15,
        2.6749999,
        std::nextafter(1.0, 2.0),
        std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    for (const double amount : leftToIcu) {
        std::string text = "untouched";
        EXPECT_FALSE(quick->write(amount, text)) << amount;
        EXPECT_EQ(text, "untouched");
    }
    std::string text;
    ASSERT_TRUE(quick->write(-1234567.125, text));
    EXPECT_EQ(text, "-$1,234,567.13");
    ASSERT_TRUE(quick->write(2.675, text));
    EXPECT_EQ(text, "$2.68");
}

}  // namespace
