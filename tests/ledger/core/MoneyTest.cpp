/*
 * Checks Money and Rate: reading typed text, taking over stored numbers, showing amounts, and
 * arithmetic with rounding. Three things decide most results: the locale says which signs are
 * decimal or grouping, the amount's own currency says how many decimals it has, and the home
 * currency matters for display. Tests set locale and home through useHome before they call Money,
 * since both come from the Settings row.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/Rate.h"
#include "support/TestEnv.h"

namespace {

class MoneyTest : public testenv::DbTest {
protected:
    // Writes the settings by SQL and then calls initCurrency, without which the formats of the
    // previous home currency would stay in use.
    static void useHome(const std::string& currency, const std::string& locale) {
        exec("UPDATE Settings SET currency = '" + currency + "', locale = '" + locale +
             "', showAmountInNumbers = 'N';");
        BVAppSettings::initCurrency();
    }
};

// What a person means by a typed amount, as the ledger stores it; "ambiguous" and "no number" for the
// texts that must be refused whatever they mean, else the words of the refusal.
// "\u00a0" is a no-break space, "\u202f" a narrow one; "\u066b" and "\u066c" are the Arabic decimal and
// grouping signs, "\u0660".."\u0669" the Arabic-Indic digits and "\u06f0".."\u06f9" the Persian ones.
TEST_F(MoneyTest, TypedAmountsKeepWhatTheTextMeansOrAreRefused) {
    // The same text can end in three ways. "1,234" is 1234.00 dollars in en_US, 1.234 dinars in
    // de_DE, and refused for euros in de_DE because the third decimal would be lost. "1,250" euros
    // in fr_FR is kept as 1.25, since dropping a zero loses nothing.
    const struct {
        const char* home;
        const char* locale;
        // The currency of the amount, often not the home currency. It sets the decimals allowed:
        // three for KWD, two for EUR, none for JPY.
        const char* currency;
        const char* typed;
        // Either the result of plain(), with a point and no grouping whatever the locale, or what
        // the refusal must say.
        const char* kept;
    } cases[] = {
        // A Latin keyboard in Kuwait and Egypt: the point is the decimal point.
        {"KWD", "ar_KW", "KWD", "1.234", "1.234"},
        {"KWD", "ar_KW", "KWD", "0.500", "0.500"},
        {"KWD", "ar_KW", "KWD", "12.345", "12.345"},
        {"KWD", "ar_KW", "KWD", "1.5", "1.500"},
        {"KWD", "ar_KW", "KWD", "\u0661\u066c\u0662\u0663\u0664\u066b\u0665", "1234.500"},
        {"KWD", "ar_KW", "KWD", "\u061c-\u0661\u066b\u0662\u0663\u0664", "-1.234"},
        {"KWD", "ar_KW", "KWD", "1,234.5", "1234.500"},
        {"KWD", "ar_KW", "KWD", "1.2345", "KWD amounts have at most 3 decimals"},
        {"KWD", "ar_KW", "USD", "12.50", "12.50"},
        {"EGP", "ar_EG", "EGP", "1.250", "1.25"},
        {"EGP", "ar_EG", "EGP", "1.255", "EGP amounts have at most 2 decimals"},
        {"BHD", "ar_BH", "BHD", "0.005", "0.005"},
        // Swiss French writes amounts with a point, other numbers with a comma.
        {"CHF", "fr_CH", "CHF", "12.50", "12.50"},
        {"CHF", "fr_CH", "CHF", "1.250", "1.25"},
        {"CHF", "fr_CH", "CHF", "1\u202f334.50", "1334.50"},
        {"CHF", "fr_CH", "CHF", "1 334,50", "1334.50"},
        {"CHF", "de_CH", "CHF", "1'234.50", "1234.50"},
        {"CHF", "de_CH", "CHF", "1\u2019234.50", "1234.50"},
        {"RUB", "ru_RU", "RUB", "1234.56", "1234.56"},
        {"RUB", "ru_RU", "RUB", "1\u00a0234,56", "1234.56"},
        {"RUB", "ru_RU", "RUB", "1,234", "RUB amounts have at most 2 decimals"},
        {"RUB", "ru_RU", "KWD", "1,234", "1.234"},
        {"IRR", "fa_IR", "IRR", "1,234", "1234"},
        {"IRR", "fa_IR", "IRR", "\u06f1\u06f2\u06f3\u06f4", "1234"},
        {"IRR", "fa_IR", "IRR", "1.5", "IRR amounts have no decimals"},
        // German: "," is the decimal sign, "." groups thousands; plain digits with a point are read where
        // German cannot read the text.
        {"EUR", "de_DE", "EUR", "2,500", "2.50"},
        {"EUR", "de_DE", "EUR", "1.234", "1234.00"},
        {"EUR", "de_DE", "KWD", "1,234", "1.234"},
        {"EUR", "de_DE", "KWD", "1.234", "1234.000"},
        {"EUR", "de_DE", "JPY", "1.500", "1500"},
        {"EUR", "de_DE", "JPY", "1,500", "JPY amounts have no decimals"},
        {"EUR", "de_DE", "EUR", "1,234", "EUR amounts have at most 2 decimals"},
        {"EUR", "de_DE", "EUR", "12,345", "EUR amounts have at most 2 decimals"},
        {"JPY", "de_DE", "JPY", "1.500", "1500"},
        {"EUR", "de_DE", "JPY", "1,5", "JPY amounts have no decimals"},
        {"EUR", "de_DE", "JPY", "10.000", "10000"},
        {"EUR", "de_DE", "JPY", "-10.000", "-10000"},
        {"EUR", "de_DE", "EUR", "1.234,56", "1234.56"},
        {"EUR", "de_DE", "EUR", "1.234.567", "1234567.00"},
        {"EUR", "de_DE", "EUR", "12.50", "12.50"},
        {"EUR", "de_DE", "EUR", "12,5", "12.50"},
        {"EUR", "de_DE", "EUR", "1.5", "1.50"},
        {"EUR", "de_DE", "EUR", " -3 ", "-3.00"},
        {"EUR", "de_DE", "KWD", "1,2345", "KWD amounts have at most 3 decimals"},
        {"EUR", "fr_FR", "EUR", "1 234,56", "1234.56"},
        {"EUR", "fr_FR", "EUR", "1,234", "EUR amounts have at most 2 decimals"},
        {"EUR", "es_ES", "EUR", "1,234", "EUR amounts have at most 2 decimals"},
        {"EUR", "it_IT", "EUR", "1,234", "EUR amounts have at most 2 decimals"},
        {"EUR", "nl_NL", "EUR", "1,234", "EUR amounts have at most 2 decimals"},
        {"EUR", "pt_PT", "EUR", "1,234", "EUR amounts have at most 2 decimals"},
        {"CHF", "fr_CH", "EUR", "1,234", "EUR amounts have at most 2 decimals"},
        {"EUR", "de_DE", "EUR", "1,2345", "EUR amounts have at most 2 decimals"},
        {"EUR", "fr_FR", "EUR", "1,250", "1.25"},
        {"EUR", "fr_FR", "EUR", "1,25", "1.25"},
        {"EUR", "fr_FR", "EUR", "1.234", "EUR amounts have at most 2 decimals"},
        // English: "," only groups.
        {"USD", "en_US", "USD", "1,500.00", "1500.00"},
        {"USD", "en_US", "USD", "1,500", "1500.00"},
        {"USD", "en_US", "USD", "2.345", "USD amounts have at most 2 decimals"},
        {"USD", "en_US", "USD", "2.340", "2.34"},
        {"USD", "en_US", "KWD", "1.234", "1.234"},
        {"USD", "en_US", "USD", "12,34", "no number"},
        {"USD", "en_US", "USD", "1 234", "no number"},
        {"USD", "en_US", "USD", "1e3", "no number"},
        {"USD", "en_US", "USD", "$12", "no number"},
        {"USD", "en_US", "USD", "-", "no number"},
        {"USD", "en_US", "USD", "", "no number"},
        {"USD", "en_US", "USD", "123456789012345678901", "no number"},
        {"INR", "en_IN", "INR", "12,34,567.5", "1234567.50"},
        {"INR", "en_IN", "INR", "123,456", "123456.00"},
        {"JPY", "ja_JP", "JPY", "1,500", "1500"},
        {"JPY", "ja_JP", "JPY", "1.5", "JPY amounts have no decimals"},
        {"JPY", "ja_JP", "EUR", "100.55", "100.55"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.currency + " [" + c.typed + "]");
        // Done for each row, as the locale and home currency must be in force before the text is
        // read.
        useHome(c.home, c.locale);
        // The last argument is the caller's own wording for text that is no number; read may add
        // advice after it, so that case is compared by its beginning only.
        const Money::Reading r = Money::read(c.typed, c.currency, "no number");
        const std::string kept = c.kept;
        if (kept == "ambiguous") {
            EXPECT_FALSE(r.money);
            EXPECT_NE(r.refusal.find("could mean"), std::string::npos) << r.refusal;
        } else if (r.money) {
            // A text that should have been refused but was read also arrives here and fails,
            // because its amount does not equal the expected words.
            EXPECT_EQ(r.money->plain(), kept);
            EXPECT_EQ(r.money->currency(), c.currency);
        } else if (kept == "no number") {
            EXPECT_TRUE(r.refusal.starts_with("no number")) << r.refusal;
        } else {
            // Also reached when an amount was expected but the text was refused; the failure then
            // prints the reason given.
            EXPECT_EQ(r.refusal, kept);
        }
    }
}

// A text the locale does not write is refused with words that show how it writes the currency's amounts.
TEST_F(MoneyTest, ATextThatIsNoNumberIsRefusedWithWhatToType) {
    useHome("EUR", "de_DE");
    // A comma followed by a point is not German writing. The example in the advice has as many
    // decimals as the amount's currency: two here, three for the dinar below, none for the yen.
    EXPECT_EQ(Money::read("1,500.00", "EUR", "No number.").refusal, "No number. Type it as 1.234,56 or 1234,56.");
    EXPECT_EQ(Money::read("1,5x", "KWD", "No number.").refusal, "No number. Type it as 1.234,567 or 1234,567.");
    // Blank input gets the caller's words alone, with no advice on how to type.
    EXPECT_EQ(Money::read(" ", "JPY", "No number.").refusal, "No number.");
    useHome("EUR", "fr_FR");
    // With no words from the caller, the advice stands by itself. The grouping sign is the narrow
    // no-break space that fr_FR uses.
    EXPECT_EQ(Money::read("1.500,00", "JPY", "").refusal, "Type it as 1\u202f234 or 1234.");
    // The pad's own key says where the decimals begin.
    useHome("EUR", "de_DE");
    // The fourth argument is the index of the decimal sign in the text, counted from 0. It
    // overrides the locale: "1.500" would be 1500 euros in German, but with the sign at index 1 it
    // is 1.50.
    EXPECT_EQ(Money::read("1,234", "KWD", "", 1).money->plain(), "1.234");
    EXPECT_EQ(Money::read("1.500", "EUR", "", 1).money->plain(), "1.50");
    // The text has five characters, indexes 0 to 4, so index 5 points past its end and nothing is
    // read.
    EXPECT_FALSE(Money::read("1,500", "EUR", "", 5).money);
}

// A rate is read as the locale writes it: French "1,083" can only mean 1.083.
TEST_F(MoneyTest, ARateIsReadAsTheLocaleWritesItOrRefusedWithWhatToType) {
    // A rate has no currency to limit its decimals, so the locale alone decides, and it is passed
    // in instead of taken from Settings: the comma is decimal in French but groups in en_US, where
    // the same text gives 1083.
    EXPECT_EQ(Rate::read("1,083", "fr_FR").rate->plain(), "1.083");
    EXPECT_EQ(Rate::read("1\u202f083,5", "fr_FR").rate->plain(), "1083.5");
    EXPECT_EQ(Rate::read("1.083", "de_DE").rate->plain(), "1083");
    EXPECT_EQ(Rate::read("1,083", "en_US").rate->plain(), "1083");
    // The advice shows four decimals, as suits a rate, and quotes the refused text.
    EXPECT_EQ(Rate::read("1,083.5", "fr_FR").refusal,
              "\"1,083.5\" is no exchange rate. Type it as 1\u202f234,5678 or 1234,5678.");
    EXPECT_EQ(Rate::read("", "fr_FR").refusal, "Enter the exchange rate");
}

TEST_F(MoneyTest, StoredAmountsKeepTheirCurrencysDecimalsWhateverTheHome) {
    // The yen has no decimals, so an amount wrongly rounded to the home currency would show: 12.34
    // euros would become 12.
    useHome("JPY", "ja_JP");
    // Halves round away from zero, in both signs. The double nearest to 1.005 lies slightly below
    // it, yet the result is 1.01, so rounding follows the decimal number as written. A negative
    // amount that rounds to nothing loses its sign, and 1e300 is held at the limit of 10^15.
    const struct {
        double stored;
        const char* currency;
        const char* plain;
    } cases[] = {
        {12.34, "EUR", "12.34"}, {1.234, "KWD", "1.234"},
        {1.005, "EUR", "1.01"},  {-1.005, "EUR", "-1.01"},
        {12.5, "JPY", "13"},     {12.5, "", "13"},
        {12.34, "000", "12"},    {0.0005, "KWD", "0.001"},
        {-0.004, "EUR", "0.00"}, {1e300, "EUR", "1000000000000000.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " " + c.currency);
        EXPECT_EQ(Money::fromStored(c.stored, c.currency).plain(), c.plain);
    }
    EXPECT_EQ(Money::fromStoredText("12.345", "EUR")->plain(), "12.35");
    EXPECT_EQ(Money::fromStoredText("100", "EUR")->plain(), "100.00");
    EXPECT_EQ(Money::fromStoredText("-0.33", "KWD")->plain(), "-0.330");
    // Stored text may have an exponent, which typed text may not: "1e3" is refused when typed.
    EXPECT_EQ(Money::fromStoredText("1e2", "EUR")->plain(), "100.00");
    EXPECT_FALSE(Money::fromStoredText("", "EUR"));
    // Stored text uses a point whatever the locale, so a comma makes it unreadable rather than a
    // decimal sign.
    EXPECT_FALSE(Money::fromStoredText("12,5", "EUR"));
    EXPECT_EQ(Money::fromStored(12.34, "EUR").value(), 12.34);
}

TEST_F(MoneyTest, EachAmountIsShownInItsOwnCurrencyAndOnlyHomeAmountsInTheHomeFormat) {
    useHome("JPY", "ja_JP");
    // 1234.5 yen becomes 1235 before it is shown, as the yen has no decimals.
    EXPECT_EQ(Money::fromStored(1234.5, "JPY").shown(), "\uffe51,235");
    // A euro amount keeps the euro's comma and trailing sign, even though the home format is
    // Japanese.
    EXPECT_EQ(Money::fromStored(12.34, "EUR").shown(), "12,34\u00a0\u20ac");
    useHome("EUR", "de_DE");
    EXPECT_EQ(Money::fromStored(1.234, "KWD").typed(), "1,234");
    // typed() leaves out the grouping and the currency sign but uses the home locale's decimal
    // sign, giving text as a person would type it; shown() adds both.
    EXPECT_EQ(Money::fromStored(1234.5, "EUR").typed(), "1234,50");
    EXPECT_EQ(Money::fromStored(1234.5, "EUR").shown(), "1.234,50\u00a0\u20ac");
}

TEST_F(MoneyTest, ConversionsAndPartsRoundOnceAndAddUp) {
    useHome("USD", "en_US");
    // Dereferences without a check, so it is only for rate texts known to be valid.
    const auto at = [](const char* rate) { return *Rate::fromText(rate); };
    const Money dinar = Money::fromStored(1.0, "KWD");
    EXPECT_EQ(dinar.convertedTo("USD", at("3.25"))->plain(), "3.25");
    EXPECT_EQ(Money::fromStored(1.234, "KWD").convertedTo("JPY", at("485.1"))->plain(), "599");  // 598.6134
    // The euro amount is already rounded to 0.01 when it is taken from storage, and the rate of
    // one then leaves it as it is.
    EXPECT_EQ(Money::fromStored(0.005, "EUR").convertedTo("USD", Rate::one())->plain(), "0.01");
    EXPECT_EQ(Money::fromStored(-0.005, "EUR").convertedTo("USD", Rate::one())->plain(), "-0.01");
    EXPECT_EQ(Money::fromStored(12.34, "EUR").convertedTo("EUR", Rate::one())->plain(), "12.34");
    // Exact halves at rates no binary fraction holds: 14.145, 750.5, 0.115, -0.4185.
    EXPECT_EQ(Money::fromStored(12.30, "EUR").convertedTo("USD", at("1.15"))->plain(), "14.15");
    EXPECT_EQ(Money::fromStored(5, "EUR").convertedTo("JPY", at("150.1"))->plain(), "751");
    EXPECT_EQ(Money::fromStored(0.10, "EUR").convertedTo("USD", at("1.15"))->plain(), "0.12");
    EXPECT_EQ(Money::fromStored(-1.25, "EUR").convertedTo("KWD", at("0.3348"))->plain(), "-0.419");
    // Through the home currency: 3 GBP at 1.3 USD, in EUR at 1.1 USD, is 3.5454... EUR.
    EXPECT_EQ(Money::fromStored(3, "GBP").convertedTo("EUR", *at("1.3").over(at("1.1")))->plain(), "3.55");
    // Beyond what an amount holds: nothing, never zero.
    EXPECT_FALSE(Money::fromStored(1e11, "EUR").convertedTo("USD", at("16000")));
    // Two amounts imply a rate, unless it is beyond any: 0.001 dinars for 10^17 yen.
    EXPECT_EQ(Money::fromStored(100, "USD").rateTo(Money::fromStored(108.45, "EUR"))->plain(), "1.0845");
    // ofUnits counts in the currency's smallest unit, so 1 is 0.001 dinars, and the rate would
    // have to be 10^20.
    EXPECT_FALSE(Money::ofUnits(1, "KWD").rateTo(Money::ofUnits(100000000000000000, "JPY")));
    EXPECT_EQ(Money::fromStored(12.30, "EUR").times("1.15")->plain(), "14.15");
    // 14.15 / 1.15 is 12.304..., which rounds to 12.30; the sign of the divisor carries over.
    EXPECT_EQ(Money::fromStored(14.15, "EUR").dividedBy("-1.15")->plain(), "-12.30");

    const auto plains = [](const std::vector<Money>& parts) {
        std::string all;
        for (const auto& p : parts) all += (all.empty() ? "" : " ") + p.plain();
        return all;
    };
    // What does not divide evenly goes to the last part, so the parts always add up to the whole:
    // 0.333 + 0.333 + 0.334 is 1.000, and -33 - 33 - 34 is -100.
    EXPECT_EQ(plains(Money::fromStored(1.0, "KWD").parts(3)), "0.333 0.333 0.334");
    EXPECT_EQ(plains(Money::fromStored(100.55, "EUR").parts(2)), "50.27 50.28");
    EXPECT_EQ(plains(Money::fromStored(-100, "JPY").parts(3)), "-33 -33 -34");
    EXPECT_EQ(plains(Money::fromStored(5, "USD").parts(1)), "5.00");

    EXPECT_EQ(Money::fromStored(10, "USD").dividedBy("3")->plain(), "3.33");
    EXPECT_EQ(Money::fromStored(2, "USD").dividedBy("3")->plain(), "0.67");
    // Division by zero gives no amount instead of throwing or answering zero.
    EXPECT_FALSE(Money::fromStored(2, "USD").dividedBy("0"));
    EXPECT_EQ(Money::fromStored(1.234, "KWD").times("2")->plain(), "2.468");
    // Sums keep the dinar's third decimal: 1.234 + 1.111 is exactly 2.345.
    EXPECT_EQ((Money::fromStored(1.234, "KWD") + Money::fromStored(1.111, "KWD")).plain(), "2.345");
}

}  // namespace
