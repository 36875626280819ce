// What a person types as a number means the same in every field that takes one: the exchange-rate
// field, the amount pad typed on a computer's keyboard, and a form's amount field. Each reads the
// locale's digits and its decimal, grouping and minus signs, refuses a text the locale does not write
// with words that show how it does, and refuses decimals the currency does not have.
#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/screens/entry/AmountField.h"
#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/entry/ExchangeRateViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TextField.h"

namespace {

struct PadAnswer : AmountInputControllerDelegate {
    void aiControllerDone(AmountInputController&, const std::string&, const std::string& currencyAmount,
                          const std::string&) override {
        amount = currencyAmount;
    }
    std::optional<std::string> amount;
};

class TypedNumbersTest : public testenv::ScreenFixture {
protected:
    // The rate the rate screen answers for `typed`, or the words of its status.
    std::string rateFieldReads(const std::string& typed) {
        entrytest::Answers answers;
        auto screen = ScreenCatalogue::open<ExchangeRateViewController>("ExchangeRateViewController");
        screen->delegate = &answers;
        screen->delegateContext = "PickPaymentCurrency";
        screen->paidCurrency = "GBP";
        screen->defaultCurrency = BVAppSettings::getNativeCurrency();
        show(ui::NavigationController::withRoot(screen));
        d.layout();
        EXPECT_TRUE(d.type("exchangeRateField", typed));
        EXPECT_TRUE(d.tap("Save"));
        return answers.all.empty() ? d.text("status") : answers.last().extraParam3.asString();
    }
    // The amount the pad answers for `typed` on a computer's keyboard, key by key, or its alert's words.
    std::string padReads(const std::string& typed, const std::string& currency) {
        PadAnswer answer;
        auto pad = ScreenCatalogue::open<AmountInputController>("AmountInputController");
        pad->screentitle = "Amount";
        pad->currency = pad->nativeCurrency = currency;
        pad->delegate = &answer;
        show(ui::NavigationController::withRoot(pad));
        d.layout();
        for (std::size_t i = 0; i < typed.size();) {
            const std::size_t n = fnd::firstCharacters(typed.substr(i), 1).size();
            // A key no button names does nothing, as on the page.
            (void)d.pressKey(typed.substr(i, n));
            i += n;
        }
        EXPECT_TRUE(d.tap("Save"));
        if (answer.amount) return *answer.amount;
        const std::string refusal = d.alert() ? d.alert()->message() : "(nothing)";
        if (d.alert()) {
            EXPECT_TRUE(d.pressAlertButton("OK"));
        }
        return refusal;
    }
    // What a form's amount field holding `typed` stores.
    static std::string amountFieldReads(const std::string& typed, const std::string& currency) {
        auto text = std::make_shared<ui::TextField>(ui::Rect{0, 0, 100, 30});
        text->setText(typed);
        AmountField field;
        field.bind(*text);
        const Money::Reading r = field.read(currency, kNotANumber);
        return r.money ? r.money->plain() : r.refusal;
    }

    static constexpr const char* kNotANumber = "The amount is not a number. Clear it and enter it again.";
};

using TypedNumbersOnPhoneTest = testenv::OnPhone<TypedNumbersTest>;

// Each text as typed, in the ledger's locale: the rate it is, and the amount it is in `currency` (the
// pad and the amount field alike); or the words refusing it. "\u0661".."\u0664" are Arabic
// digits, "\u06f1".."\u06f4" Persian ones, "\uff11".."\uff14" full-width ones; "\u066b" and "\u066c"
// the Arabic decimal and thousands signs, "\u202f" French grouping, "\u2212" the minus sign. The pad
// is typed on a computer's keyboard, every sign through its binding.
TEST_F(TypedNumbersOnPhoneTest, EveryFieldReadsATypedTextAsTheLocaleWritesIt) {
    const std::string notANumber = kNotANumber;
    const struct {
        const char* home;
        const char* locale;
        const char* currency;
        std::string typed;
        std::string rate;
        std::string amount;
    } cases[] = {
        // The German decimal comma is the decimal sign of a rate as of an amount.
        {"EUR", "de_DE", "EUR", "1,0845", "1.0845", "EUR amounts have at most 2 decimals"},
        {"EUR", "de_DE", "KWD", "1,0845", "1.0845", "KWD amounts have at most 3 decimals"},
        {"EUR", "de_DE", "EUR", "0,3348", "0.3348", "EUR amounts have at most 2 decimals"},
        {"EUR", "de_DE", "EUR", "1.234,5", "1234.5", "1234.50"},
        {"EUR", "de_DE", "EUR", "2,500", "2.5", "2.50"},
        // A comma-decimal locale's comma is its decimal sign, never grouping: one decimal too many is
        // refused, never read as a thousand times the amount.
        {"EUR", "de_DE", "JPY", "1.500", "1500", "1500"},
        {"EUR", "de_DE", "JPY", "1,500", "1.5", "JPY amounts have no decimals"},
        {"EUR", "de_DE", "EUR", "1.234", "1234", "1234.00"},
        {"EUR", "de_DE", "KWD", "1.234", "1234", "1234.000"},
        {"EUR", "fr_FR", "EUR", "1,083", "1.083", "EUR amounts have at most 2 decimals"},
        {"EUR", "fr_FR", "EUR", "1\u202f234,5", "1234.5", "1234.50"},
        {"EUR", "es_ES", "EUR", "12,345", "12.345", "EUR amounts have at most 2 decimals"},
        {"EUR", "de_DE", "EUR", "1,500.00", "\"1,500.00\" is no exchange rate. Type it as 1.234,5678 or 1234,5678.",
         notANumber + " Type it as 1.234,56 or 1234,56."},
        {"EUR", "de_DE", "EUR", "\u221212,50", "Enter the exchange rate", "-12.50"},
        {"CHF", "de_CH", "CHF", "1\u2019234.50", "1234.5", "1234.50"},
        {"CHF", "de_CH", "CHF", "1'234.50", "1234.5", "1234.50"},
        {"KWD", "ar_EG", "KWD", "\u0661\u066c\u0662\u0663\u0664\u066b\u0665\u0660\u0660", "1234.5", "1234.500"},
        {"USD", "ar_SA", "USD", "\u0661\u0662\u066b\u0665\u0660", "12.5", "12.50"},
        {"USD", "fa_IR", "USD", "\u06f1\u06f2\u06f3\u06f4\u066b\u06f5", "1234.5", "1234.50"},
        // Native digits, as a keyboard of the script types them.
        {"JPY", "ja_JP", "JPY", "\uff11\uff12\uff13\uff14", "1234", "1234"},
        {"KWD", "ar_KW", "KWD", "\u0661\u0662\u0663\u0664", "1234", "1234.000"},
        {"EGP", "ar_EG", "EGP", "\u0661\u0662\u0663\u0664", "1234", "1234.00"},
        {"IRR", "fa_IR", "IRR", "\u06f1\u06f2\u06f3\u06f4", "1234", "1234"},
        {"KWD", "ar_KW", "KWD", "1.5", "1.5", "1.500"},
        // A minus is the amount's sign; a rate is above zero.
        {"USD", "en_US", "USD", "-12.50", "Enter the exchange rate", "-12.50"},
        {"USD", "en_US", "USD", "0", "Enter the exchange rate", "0.00"},
        {"USD", "en_US", "USD", "1,500.00", "1500", "1500.00"},
        {"USD", "en_US", "USD", "1.15", "1.15", "1.15"},
        {"USD", "en_US", "USD", "0.1234567890123", "An exchange rate has at most 12 decimals",
         "USD amounts have at most 2 decimals"},
        {"USD", "en_US", "USD", "12,34", "\"12,34\" is no exchange rate. Type it as 1,234.5678 or 1234.5678.",
         notANumber + " Type it as 1,234.56 or 1234.56."},
        {"INR", "en_IN", "INR", "12,34,567.5", "1234567.5", "1234567.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.currency + " [" + c.typed + "]");
        entrytest::useHome(c.home, c.locale);
        EXPECT_EQ(rateFieldReads(c.typed), c.rate);
        EXPECT_EQ(padReads(c.typed, c.currency), c.amount);
        EXPECT_EQ(amountFieldReads(c.typed, c.currency), c.amount);
    }
}

// A rate the screen shows reads back as itself.
TEST_F(TypedNumbersOnPhoneTest, ARateShownIsTheRateKeptWhileItsTextStays) {
    entrytest::useHome("EUR", "de_DE");
    entrytest::Answers answers;
    auto screen = ScreenCatalogue::open<ExchangeRateViewController>("ExchangeRateViewController");
    screen->delegate = &answers;
    screen->paidCurrency = "USD";
    screen->defaultCurrency = "EUR";
    screen->exchangeRate = "1.084";
    show(ui::NavigationController::withRoot(screen));
    d.layout();
    EXPECT_EQ(d.text("exchangeRateField"), "1,084");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(answers.last().extraParam3.asString(), "1.084");
}

}  // namespace
