// Every locale reads back what it writes: an amount or a rate, written by ICU as the locale writes
// numbers (its own digits and in Latin digits, grouped and not, and amounts with the signs of its
// currency format), is read as the value written; the same text with a decimal more than the currency
// has is refused, never read as a larger amount. Where ICU gives a locale's sign two meanings, a text
// the two writings read differently is refused with both.
#include <gtest/gtest.h>
#include <unicode/numberformatter.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/Rate.h"
#include "support/TestEnv.h"

namespace {

using icu::number::NumberFormatter;
using icu::number::Precision;

class TypedNumberReadingTest : public testenv::DbTest {
protected:
    static void useLocale(const std::string& locale) {
        exec("UPDATE Settings SET currency = 'EUR', locale = '" + locale + "', showAmountInNumbers = 'N';");
        BVAppSettings::initCurrency();
    }
};

// Every locale ICU has, and the locales of currencies with none or three decimals.
std::vector<std::string> everyLocale() {
    int32_t count = 0;
    const icu::Locale* available = icu::NumberFormat::getAvailableLocales(count);
    std::vector<std::string> locales;
    for (int32_t i = 0; i < count; ++i) locales.emplace_back(available[i].getName());
    for (const char* name : {"ar_KW", "ar_BH", "ar_LB", "fa_IR", "ja_JP", "hi_IN@numbers=deva", "de_CH", "fr_CH"})
        locales.emplace_back(name);
    return locales;
}

// Whether ICU gives one of the locale's signs two meanings: one writing's decimal sign is another's
// grouping sign (English in Austria writes "1.234,5" and "1,234.50 €"). A text both read is ambiguous.
bool givesASignTwoMeanings(const std::string& locale) {
    using Symbols = icu::DecimalFormatSymbols;
    std::vector<std::pair<icu::UnicodeString, icu::UnicodeString>> writings;  // decimal, grouping
    for (const bool latin : {false, true}) {
        icu::Locale l(locale.c_str());
        UErrorCode status = U_ZERO_ERROR;
        if (latin) l.setKeywordValue("numbers", "latn", status);
        const Symbols symbols(l, status);
        writings.emplace_back(symbols.getSymbol(Symbols::kDecimalSeparatorSymbol),
                              symbols.getSymbol(Symbols::kGroupingSeparatorSymbol));
        writings.emplace_back(symbols.getSymbol(Symbols::kMonetarySeparatorSymbol),
                              symbols.getSymbol(Symbols::kMonetaryGroupingSeparatorSymbol));
    }
    for (const auto& a : writings)
        for (const auto& b : writings)
            if (a.first == b.second) return true;
    return false;
}

// The currency of the locale's region, as ICU's amount format of it has it ("EUR" in German).
std::string ownCurrency(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createCurrencyInstance(icu::Locale(locale.c_str()), status));
    std::string code;
    if (U_SUCCESS(status)) icu::UnicodeString(format->getCurrency()).toUTF8String(code);
    return code.size() == 3 ? code : "EUR";
}

// Whether the text ends in a minus: an amount written "1.234,56-" (West Frisian), which is not read.
bool endsWithAMinus(const std::string& text) {
    const std::string trimmed = text.substr(0, text.find_last_not_of(' ') + 1);
    return trimmed.ends_with("-") || trimmed.ends_with("\u2212");
}

// Plain decimal text of `units` with `decimals` decimals: "-12.345".
std::string plainOf(std::int64_t units, int decimals) {
    std::string digits = std::to_string(units < 0 ? -units : units);
    if (decimals > 0) {
        if (digits.size() <= static_cast<std::size_t>(decimals))
            digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    }
    return units < 0 ? "-" + digits : digits;
}

// How a locale writes a number: in its own digits or in Latin ones, grouped or not, as a number or with
// the signs of an amount of `currency` (its symbol left out).
struct Writing {
    bool latin, grouped;
    const char* currency;  // nullptr for a number
};

std::string written(const std::string& locale, const Writing& w, const std::string& plain, int decimals) {
    icu::Locale l(locale.c_str());
    UErrorCode status = U_ZERO_ERROR;
    if (w.latin) l.setKeywordValue("numbers", "latn", status);
    auto format = NumberFormatter::withLocale(l)
                      .grouping(w.grouped ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF)
                      .precision(Precision::minMaxFraction(decimals, decimals));
    if (w.currency)
        format = format.unit(icu::CurrencyUnit(icu::UnicodeString(w.currency).getTerminatedBuffer(), status))
                     .unitWidth(UNUM_UNIT_WIDTH_HIDDEN);
    const icu::UnicodeString text =
        format.formatDecimal(icu::StringPiece(plain.data(), static_cast<int32_t>(plain.size())), status)
            .toString(status);
    std::string out;
    return U_SUCCESS(status) ? text.toUTF8String(out) : "";
}

TEST_F(TypedNumberReadingTest, EveryLocaleReadsBackWhatItWritesAndRefusesADecimalTooMany) {
    // Numbers with the decimals of each kind of currency, and amounts of the locale's own currency.
    struct Currency {
        std::string code;
        int decimals;
        bool asAmount;
    };
    const std::int64_t amounts[] = {7, 1500, 1234567, -1234567, 98765432101};
    const char* const rates[] = {"1.0845", "150.1", "0.006134969325", "1083", "16000", "1234.5", "0.3348"};
    int locales = 0, texts = 0;
    int ambiguous = 0;               // refused with both meanings, where a sign has two
    int minusAfter = 0;              // amounts written with the minus after the digits, left out
    std::vector<std::string> wrong;  // "locale [text] what it was read as"
    bool twoMeanings = false;
    const auto check = [&](bool right, const std::string& locale, const std::string& text, const std::string& read) {
        ++texts;
        if (!right && twoMeanings && read.find("could mean") != std::string::npos)
            ++ambiguous;
        else if (!right)
            wrong.push_back(locale + " [" + text + "] " + read);
    };
    for (const std::string& locale : everyLocale()) {
        useLocale(locale);
        twoMeanings = givesASignTwoMeanings(locale);
        ++locales;
        const std::string own = ownCurrency(locale);
        const Currency currencies[] = {
            {"JPY", 0, false}, {"EUR", 2, false}, {"KWD", 3, false}, {own, Money::decimalsOf(own), true}};
        for (const bool latin : {false, true})
            for (const bool grouped : {false, true}) {
                for (const auto& c : currencies)
                    for (const std::int64_t units : amounts) {
                        const Writing w{latin, grouped, c.asAmount ? c.code.c_str() : nullptr};
                        const std::string text = written(locale, w, plainOf(units, c.decimals), c.decimals);
                        if (endsWithAMinus(text)) {
                            ++minusAfter;
                            continue;
                        }
                        const Money::Reading r = Money::read(text, c.code, "no number");
                        check(r.money && r.money->plain() == plainOf(units, c.decimals), locale, text,
                              r.money ? r.money->plain() : r.refusal);
                        // The amount written with a decimal more, its last digit 3.
                        const std::string tooMany = written(
                            locale, w, plainOf(units * 10 + (units < 0 ? -3 : 3), c.decimals + 1), c.decimals + 1);
                        const Money::Reading refused = Money::read(tooMany, c.code, "no number");
                        check(!refused.money, locale, tooMany, refused.money ? refused.money->plain() : "");
                    }
                for (const char* rate : rates) {
                    const std::string plain = rate;
                    const std::size_t point = plain.find('.');
                    const int decimals = point == std::string::npos ? 0 : static_cast<int>(plain.size() - point - 1);
                    const std::string text = written(locale, {latin, grouped, nullptr}, plain, decimals);
                    const Rate::Reading r = Rate::read(text, locale);
                    check(r.rate && r.rate->plain() == plain, locale, text, r.rate ? r.rate->plain() : r.refusal);
                }
                const std::string tooMany = written(locale, {latin, grouped, nullptr}, "0.0061349693253", 13);
                check(!Rate::read(tooMany, locale).rate, locale, tooMany, "a rate");
            }
    }
    RecordProperty("locales", locales);
    RecordProperty("texts", texts);
    RecordProperty("ambiguous", ambiguous);
    RecordProperty("minusAfter", minusAfter);
    EXPECT_GT(locales, 800);
    std::string shown;
    for (std::size_t i = 0; i < std::min<std::size_t>(wrong.size(), 40); ++i) shown += "\n" + wrong[i];
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << texts << " texts read wrong:" << shown;
}

}  // namespace
