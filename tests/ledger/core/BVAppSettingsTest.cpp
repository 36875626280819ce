/*
 * Checks how BVAppSettings formats money and how it reads and writes Settings. The money tests
 * store a home currency, locale and show-in-numbers flag, have initCurrency load them, and then
 * compare texts for home amounts and for amounts in other currencies, whose locales come from the
 * Currency table. The remaining tests go through setters and getters, with a look at the stored
 * column where its form matters, and repeat some calls while updates are refused or the table is
 * gone.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "support/TestEnv.h"

namespace {

class BVAppSettingsTest : public testenv::DbTest {
protected:
    // Writes the home settings and then calls initCurrency, so that BVAppSettings takes them up;
    // several tests switch the home currency midway and depend on this order. The values are
    // joined into the SQL unescaped, so they must not contain quotes.
    static void useHome(const std::string& currency, const std::string& locale, const std::string& numbers = "N") {
        exec("UPDATE Settings SET currency = '" + currency + "', locale = '" + locale + "', showAmountInNumbers = '" +
             numbers + "';");
        BVAppSettings::initCurrency();
    }
};

// The first four fields are the input, the last three the expected results. One number of decimals
// runs through all three results: 3 for KWD, 0 for JPY and 2 for the others here.
struct MoneyCase {
    const char* currency;
    const char* locale;
    const char* numbers;
    double amount;
    const char* text;
    const char* cFormat;
    const char* zero;
};

// Texts as ICU writes them for the locale of Settings; "\u00a0" is a no-break space.
TEST_F(BVAppSettingsTest, HomeAmountTextsAndFormatsPerCurrency) {
    // Numbers mode writes the code, a plain space and then the signed number, as in "KWD -12.500",
    // where the locale's own text has a no-break space. It also gives ASCII digits for ar_KW.
    const MoneyCase cases[] = {
        {"USD", "en_US", "N", 1234.5, "$1,234.50", "%.2f", "0.00"},
        {"USD", "en_US", "N", -12.5, "-$12.50", "%.2f", "0.00"},
        {"EUR", "de_DE", "N", 1234.5, "1.234,50\u00a0\u20ac", "%.2f", "0.00"},
        {"EUR", "de_DE", "N", -0.5, "-0,50\u00a0\u20ac", "%.2f", "0.00"},
        {"JPY", "ja_JP", "N", 1234.5, "\uffe51,235", "%.0f", "0"},  // a half away from zero
        {"JPY", "ja_JP", "N", -12.0, "-\uffe512", "%.0f", "0"},
        {"CHF", "fr_CH", "N", 1234.5, "1\u202f234.50\u00a0CHF", "%.2f", "0.00"},
        {"CHF", "fr_CH", "N", -12.5, "-12.50\u00a0CHF", "%.2f", "0.00"},
        {"KWD", "en_KW", "N", 12.5, "KWD\u00a012.500", "%.3f", "0.000"},
        {"KWD", "en_KW", "Y", 12.5, "KWD 12.500", "%.3f", "0.000"},
        {"KWD", "ar_KW", "Y", -12.5, "KWD -12.500", "%.3f", "0.000"},
        {"AED", "en_AE", "Y", 12.5, "AED 12.50", "%.2f", "0.00"},
        {"USD", "en_US", "Y", 12.5, "$12.50", "%.2f", "0.00"},  // numbers mode is for the Gulf only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.currency) + " " + c.locale + " " + c.numbers + " " + std::to_string(c.amount));
        useHome(c.currency, c.locale, c.numbers);
        EXPECT_EQ(BVAppSettings::getPrintStringForAmount(c.amount), c.text);
        EXPECT_EQ(BVAppSettings::getcFormat(), c.cFormat);
        // The placeholder in front takes the currency code or symbol, so KWD gives "%@ %.3f".
        EXPECT_EQ(BVAppSettings::getCurrencyFormat(), std::string("%@ ") + c.cFormat);
        EXPECT_EQ(BVAppSettings::getcFormatInitialValue(), c.zero);
        EXPECT_EQ(BVAppSettings::getNativeCurrency(), c.currency);
    }
}

TEST_F(BVAppSettingsTest, AmountsInOtherCurrenciesUseTheirLocale) {
    useHome("USD", "en_US", "Y");
    // Numbers mode is off for a USD home: AED goes through its locale, which the built-in table adds.
    EXPECT_EQ(value("SELECT count(*) FROM Currency WHERE code = 'AED';"), "0");
    // This overload takes the amount as text. The expected value comes from the formatter itself,
    // so the test does not have to spell out the Arabic text.
    EXPECT_EQ(BVAppSettings::getPrintStringForAmount("12.5", "AED"),
              fnd::NumberFormatter::currencyStyle("ar_AE").string(12.5));
    // Formatting has a side effect: the currency had no row before the call above and has one now.
    EXPECT_EQ(value("SELECT locale FROM Currency WHERE code = 'AED';"), "ar_AE");
    // The account path looks only at the show-in-numbers flag.
    EXPECT_EQ(BVAppSettings::getPrintStringForAccountAmount(12.5, "AED"), "AED 12.50");
    // BHD has three decimals, so the account path takes them from the currency and not from the
    // dollar's two.
    EXPECT_EQ(BVAppSettings::getPrintStringForAccountAmount(12.5, "BHD"), "BHD 12.500");

    EXPECT_EQ(BVAppSettings::getPrintStringForAmount("3.5", "EUR"), "3,50\u00a0\u20ac");
    EXPECT_EQ(BVAppSettings::getPrintStringForAmount("3.5", "GBP"), "\u00a33.50");
    EXPECT_EQ(BVAppSettings::getPrintStringForAmount("4", "EUR"), "4,00\u00a0\u20ac");
    // Still one row: formatting AED again by the account path has not added a duplicate.
    EXPECT_EQ(value("SELECT count(*) FROM Currency WHERE code = 'AED';"), "1");
}

// Euros and dirhams are formatted between the two XTS amounts. If the locale of the last currency
// were carried over, 50 would come out in the style of one of them, so both XTS texts must equal
// the one taken from a separate formatter at the start.
TEST_F(BVAppSettingsTest, ACurrencyWithNoKnownLocaleIsFormattedTheSameWhateverCameBefore) {
    useHome("USD", "en_US");
    exec("INSERT INTO Currency (code, locale) VALUES ('XTS', '');");
    const std::string fresh = fnd::NumberFormatter::currencyStyle("").string(50);
    EXPECT_EQ(BVAppSettings::getPrintStringForAmount("4", "EUR"), "4,00\u00a0\u20ac");
    EXPECT_EQ(BVAppSettings::getPrintStringForAmount("50", "XTS"), fresh);
    EXPECT_EQ(BVAppSettings::getPrintStringForAmount("12.5", "AED"),
              fnd::NumberFormatter::currencyStyle("ar_AE").string(12.5));
    EXPECT_EQ(BVAppSettings::getPrintStringForAmount("50", "XTS"), fresh);
}

// An account's amount is shown as the ledger keeps it, with its own currency's decimals whatever the
// home currency's: with yen at home 100.55 euros are not 101.00 euros.
TEST_F(BVAppSettingsTest, AccountAmountsKeepTheirOwnCurrencysDecimals) {
    // Deleting first leaves one row per code, with exactly the locales that the expected texts
    // below assume.
    exec(
        "DELETE FROM Currency WHERE code IN ('EUR', 'KWD', 'JPY');"
        "INSERT INTO Currency (code, locale) VALUES ('EUR', 'de_DE'), ('KWD', 'en_KW'), ('JPY', 'ja_JP');");
    // Home and account currency differ in decimals both ways: yen at home has none while the
    // account has 2 or 3, and dinars at home have 3 while the account has 2 or none. In the
    // locale's text the minus stands before the code, unlike in numbers mode.
    const struct {
        const char* home;
        const char* locale;
        const char* currency;
        double amount;
        const char* text;
        int decimals;
    } cases[] = {
        {"JPY", "ja_JP", "EUR", 100.55, "100,55\u00a0\u20ac", 2},
        {"JPY", "ja_JP", "KWD", -1.234, "-KWD\u00a01.234", 3},
        {"USD", "en_US", "KWD", 1.234, "KWD\u00a01.234", 3},
        {"USD", "en_US", "JPY", 1235, "\uffe51,235", 0},
        {"USD", "en_US", "", 12.5, "$12.50", 2},  // no currency: the home currency
        {"KWD", "en_KW", "JPY", 1235, "\uffe51,235", 0},
        {"KWD", "en_KW", "EUR", 100.55, "100,55\u00a0\u20ac", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.home) + " " + c.currency);
        useHome(c.home, c.locale);
        EXPECT_EQ(BVAppSettings::getPrintStringForAccountAmount(c.amount, c.currency), c.text);
        // The digit count has to agree with the decimals in the text above, as callers can ask for
        // it separately.
        EXPECT_EQ(BVAppSettings::getFractionDigitsForCurrency(c.currency), c.decimals);
    }
    // Rounded to those decimals as the amount's decimal text is, a half away from zero: 2.675 is stored
    // just below itself, 0.125 exactly; and a sign stays on an amount rounded to zero.
    useHome("JPY", "ja_JP");
    // Rounding the stored binary value would give 2,67. Only rounding the decimal text 2.675 gives
    // 2,68.
    EXPECT_EQ(BVAppSettings::getPrintStringForAccountAmount(2.675, "EUR"), "2,68\u00a0\u20ac");
    // Rounding a half to the even digit would give 0,12 here.
    EXPECT_EQ(BVAppSettings::getPrintStringForAccountAmount(0.125, "EUR"), "0,13\u00a0\u20ac");
    EXPECT_EQ(BVAppSettings::getPrintStringForAccountAmount(-0.125, "EUR"), "-0,13\u00a0\u20ac");
    // The home path follows the same rule: half to even would give 244.
    EXPECT_EQ(BVAppSettings::getPrintStringForAmount(244.5), "\uffe5245");
    useHome("KWD", "en_KW");
    // Three decimals turn 0.4185 into 0.419. Both sides are formatted, so the check does not
    // depend on how the locale writes the currency.
    EXPECT_EQ(BVAppSettings::getPrintStringForAmount(0.4185), BVAppSettings::getPrintStringForAmount(0.419));
    useHome("JPY", "ja_JP");
    // The expected text needs a floating-point -0.0, because an integer zero has no sign to keep.
    EXPECT_EQ(BVAppSettings::getPrintStringForAccountAmount(-0.001, "EUR"),
              fnd::NumberFormatter::currencyStyle("de_DE").string(-0.0));
    useHome("USD", "en_US");
    // 1e20 is beyond the range of a 64-bit integer, so this fails if the amount is ever scaled
    // through one.
    EXPECT_EQ(BVAppSettings::getPrintStringForAccountAmount(1e20, "USD"), "$100,000,000,000,000,000,000.00");
    // A register row's amount and balance, formatted together, read as each does alone.
    const auto [amount, balance] = BVAppSettings::getPrintStringsForAccountAmounts(2.675, -1e20, "EUR");
    EXPECT_EQ(amount, BVAppSettings::getPrintStringForAccountAmount(2.675, "EUR"));
    EXPECT_EQ(balance, BVAppSettings::getPrintStringForAccountAmount(-1e20, "EUR"));
}

TEST_F(BVAppSettingsTest, SettingsReadBackWhatWasWritten) {
    // The apostrophe would end a quoted SQL literal early, so the text comes back whole only if it
    // is bound or escaped.
    EXPECT_TRUE(BVAppSettings::updateEmail("o'brien@example.com"));
    EXPECT_EQ(BVAppSettings::getEmail(), "o'brien@example.com");
    EXPECT_TRUE(BVAppSettings::setPassword("it's me"));
    EXPECT_EQ(BVAppSettings::getPassword(), "it's me");
    EXPECT_TRUE(BVAppSettings::setPasswordEmail("me@example.com"));
    EXPECT_EQ(BVAppSettings::getPasswordEmail(), "me@example.com");
    // Both states are written, so a getter that gives a constant fails in one of them.
    EXPECT_TRUE(BVAppSettings::setPasswordOnOff(true));
    EXPECT_TRUE(BVAppSettings::getPasswordOnOff());
    EXPECT_TRUE(BVAppSettings::setPasswordOnOff(false));
    EXPECT_FALSE(BVAppSettings::getPasswordOnOff());
    EXPECT_TRUE(BVAppSettings::updateBudget(1234.5));
    EXPECT_DOUBLE_EQ(BVAppSettings::getInitialBudget(), 1234.5);
    // Read by SQL as well, to see the number in the column and not just what the getter makes of
    // it.
    EXPECT_EQ(value("SELECT initialBudget FROM Settings;"), "1234.5");

    struct IntSetting {
        bool (*set)(int);
        int (*get)();
    };
    const IntSetting ints[] = {
        {BVAppSettings::setImageResolution, BVAppSettings::getImageResolution},
        {BVAppSettings::setDeleteExpenseAfter, BVAppSettings::getDeleteExpenseAfter},
        {BVAppSettings::setDeleteReceiptAfter, BVAppSettings::getDeleteReceiptAfter},
        {BVAppSettings::setDebugFlag, BVAppSettings::getDebugFlag},
        {BVAppSettings::setScreenMajor, BVAppSettings::getScreenMajor},
        {BVAppSettings::setMonthlyCycleStart, BVAppSettings::getMonthlyCycleStart},
    };
    // Each setting gets a number of its own, 3 up to 8, so a getter that reads the column of an
    // earlier setting finds a different number.
    int n = 3;
    for (const auto& s : ints) {
        EXPECT_TRUE(s.set(n));
        EXPECT_EQ(s.get(), n);
        ++n;
    }
}

// Section 0 is the lowest hexadecimal digit and each further section is the next digit up, so in
// 0x1234 section 0 holds 4 and section 2 holds 2.
TEST_F(BVAppSettingsTest, ScreenMinorPacksFourBitsPerSection) {
    exec("UPDATE Settings SET screenMinor = 4660;");  // 0x1234
    EXPECT_EQ(BVAppSettings::getScreenMinorforSection(0), 4);
    EXPECT_EQ(BVAppSettings::getScreenMinorforSection(2), 2);
    EXPECT_EQ(BVAppSettings::getScreenMinorforSection(7), 0);
    // The value comes first and the section second: 5 replaces the digit 2 in 0x1234 and the other
    // digits stay.
    EXPECT_TRUE(BVAppSettings::setScreenMinor(5, 2));
    EXPECT_EQ(value("SELECT screenMinor FROM Settings;"), "5428");  // 0x1534
    // Section 7 is the top four bits of a 32-bit number. It can be read, as above, but a write to
    // it is refused and must leave the stored number alone.
    EXPECT_FALSE(BVAppSettings::setScreenMinor(5, 7));
    EXPECT_EQ(value("SELECT screenMinor FROM Settings;"), "5428");
}

TEST_F(BVAppSettingsTest, ARefusedWriteAnswersNoAndLogsNoSecret) {
    // The trigger makes every update fail inside SQLite with the message "refused", which should
    // turn up in brackets in the log.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON Settings BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    testing::internal::CaptureStderr();
    const bool stored = BVAppSettings::setPassword("4711-my-passcode");
    // Ends the capture before the first check, so that failure messages reach the real stderr
    // again.
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(stored);
    // The logged statement shows the placeholder and not the bound value, which is what keeps the
    // passcode out of the log.
    EXPECT_NE(log.find("Couldn't update password: UPDATE settings SET password = ?; [refused]."), std::string::npos)
        << log;
    EXPECT_EQ(log.find("4711"), std::string::npos) << log;

    // Lambdas without captures convert to plain function pointers, so setters with different
    // arguments fit in one table.
    const std::pair<const char*, bool (*)()> setters[] = {
        {"email", [] { return BVAppSettings::updateEmail("a@b.c"); }},
        {"password email", [] { return BVAppSettings::setPasswordEmail("a@b.c"); }},
        {"lock", [] { return BVAppSettings::setPasswordOnOff(true); }},
        {"budget", [] { return BVAppSettings::updateBudget(1.0); }},
        {"debug flag", [] { return BVAppSettings::setDebugFlag(1); }},
        {"screen minor", [] { return BVAppSettings::setScreenMinor(1, 1); }},
        {"cycle start", [] { return BVAppSettings::setMonthlyCycleStart(2); }},
    };
    for (const auto& [name, set] : setters) EXPECT_FALSE(set()) << name;
    exec("DROP TRIGGER refuse;");
    // The same write succeeds once the trigger is gone, so the refusal came from the trigger and
    // not from the value.
    EXPECT_TRUE(BVAppSettings::setPassword("4711-my-passcode"));
}

TEST_F(BVAppSettingsTest, ReadsWithoutASettingsTableAnswerNothing) {
    exec("DROP TABLE Settings;");
    EXPECT_FALSE(BVAppSettings::setDebugFlag(1));
    EXPECT_EQ(BVAppSettings::getDebugFlag(), 0);
    EXPECT_EQ(BVAppSettings::getEmail(), "");
    // Loading the home currency must get by without the table. Formatting afterwards still has to
    // give some text, and its form is left open because no currency is known.
    BVAppSettings::initCurrency();
    EXPECT_EQ(BVAppSettings::getNativeCurrency(), "");
    EXPECT_FALSE(BVAppSettings::getPrintStringForAmount(1.0).empty());
}

TEST_F(BVAppSettingsTest, TheColourChangeFlagStaysInMemory) {
    EXPECT_FALSE(BVAppSettings::doColorChange());
    BVAppSettings::setColorChange(true);
    EXPECT_TRUE(BVAppSettings::doColorChange());
    // The flag belongs to BVAppSettings and not to the fixture, so it is put back; otherwise the
    // first check would fail if the test ran again in the same process.
    BVAppSettings::setColorChange(false);
}

}  // namespace
