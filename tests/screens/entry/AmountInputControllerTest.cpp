/*
 * Exercises the calculator pad that enters amounts, from key presses to the strings it answers.
 * The fixture opens a pad with the currencies and amounts an opener would set, presses keys by
 * their outlets or as keyboard keys, and collects the answers. The pad stays on screen after Save,
 * so one test can save it several times. Exchange rates come from the opener's amounts, the
 * Currency table or the rate screen, whose answer the tests mostly give by calling the pad
 * directly. Apart from the rate screen test, which runs on each device kind, the tests run on the
 * phone alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/entry/ExchangeRateViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Sql.h"
#include "Platform/services/SystemSound.h"
#include "Platform/ui/NavigationController.h"
#include "support/LoopbackHttpServer.h"

namespace {

// Keeps the pad's answers.
struct PadAnswers : AmountInputControllerDelegate {
    // Amounts are kept as text, so 1.5 and 1.50 count as different and the number of decimals is
    // tested too.
    struct Answer {
        std::string currency, currencyAmount, nativeAmount;
        bool operator==(const Answer&) const = default;
    };
    void aiControllerDone(AmountInputController&, const std::string& currency, const std::string& currencyAmount,
                          const std::string& nativeAmount) override {
        all.push_back({currency, currencyAmount, nativeAmount});
    }
    std::vector<Answer> all;
};

// Lets a failed comparison print the three strings in readable form.
std::ostream& operator<<(std::ostream& os, const PadAnswers::Answer& a) {
    return os << "{" << a.currency << ", " << a.currencyAmount << ", " << a.nativeAmount << "}";
}

// What an opener sets on the pad. The defaults describe an empty pad in the home currency; a test
// names just the fields it changes, in the order they are declared.
struct Opening {
    std::string currency = "USD", currencyAmount = "", nativeCurrency = "USD", amount = "";
    bool forTransfer = false;
    bool currencyButtonEnabled = true;
};

class AmountInputControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        entrytest::useHome("USD", "en_US");
        // One euro is 1.1 dollars in these tests unless a test stores another rate.
        exec("INSERT INTO Currency (code, locale, name, exchangeRate) VALUES ('EUR', 'fr_FR', 'Euro (EUR)', '1.1');");
        // Play counts would otherwise carry over from an earlier test.
        svc::SystemSound::resetForTesting();
    }
    // The transfer test points this variable at a server that ends with that test. Clearing it
    // here also works when the test stops early at a failed ASSERT.
    void TearDown() override {
        ::unsetenv("BRIVANE_EXCHANGE_RATE_URL");
        ScreenFixture::TearDown();
    }
    // Makes a new pad on each call but keeps the answers collected so far, so a test that opens
    // several pads looks at the last answer or clears the list.
    std::shared_ptr<AmountInputController> open(const Opening& o) {
        pad = ScreenCatalogue::open<AmountInputController>("AmountInputController");
        pad->screentitle = "Amount";
        pad->currency = o.currency;
        pad->currencyAmount = o.currencyAmount;
        pad->nativeCurrency = o.nativeCurrency;
        pad->amount = o.amount;
        pad->forTransfer = o.forTransfer;
        pad->currencyButtonEnabled = o.currencyButtonEnabled;
        // The pad has to be set up completely before it is shown, as its fields and its rate are
        // worked out from these values.
        pad->delegate = &answers;
        show(ui::NavigationController::withRoot(pad));
        d.layout();
        return pad;
    }
    // Presses keys: digits, ".", "+", "-", "*", "/", "=", "S" sign, "C" clear, "A" all clear.
    void press(const std::string& keys) {
        static const std::map<char, std::string> outlets{
            {'0', "zero"},  {'1', "one"},         {'2', "two"},   {'3', "three"},    {'4', "four"},
            {'5', "five"},  {'6', "six"},         {'7', "seven"}, {'8', "eight"},    {'9', "nine"},
            {'.', "dot"},   {'+', "plus"},        {'-', "minus"}, {'*', "multiply"}, {'/', "divide"},
            {'=', "equal"}, {'S', "plusOrMinus"}, {'C', "clear"}, {'A', "ac"}};
        // A character without an outlet throws from at(). A key that cannot be tapped ends the
        // helper, so the remaining keys are not pressed.
        for (char k : keys) ASSERT_TRUE(d.tap(outlets.at(k))) << "key " << k;
    }
    std::string display() { return d.text("displayField"); }
    // Save asks for the rate nobody gave: the person taps Enter Rate and gives `rate` for `currency`.
    void giveTheRateAsked(const std::string& currency, const std::string& rate) {
        ASSERT_TRUE(d.tap("Save"));
        ASSERT_TRUE(d.pressAlertButton("Enter Rate"));
        auto rates =
            std::dynamic_pointer_cast<ExchangeRateViewController>(pad->navigationController()->topViewController());
        // Ends only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(rates);
        // Answers in place of the rate screen, with the same context it would send, so nothing has
        // to be typed there.
        pad->childControllerDone(*rates, false, "PickPaymentCurrency", currency, rate);
        d.layout();
    }

    PadAnswers answers;
    std::shared_ptr<AmountInputController> pad;
};

using AmountInputControllerOnPhoneTest = testenv::OnPhone<AmountInputControllerTest>;

// One key sequence and what the display must show after it. The home currency comes last so that
// most cases can leave it at USD.
struct KeyCase {
    const char* name;
    std::string opening;
    std::string keys;
    std::string shown;
    std::string home = "USD";
};

TEST_F(AmountInputControllerOnPhoneTest, KeySequencesShowWhatACalculatorShows) {
    // An opening amount acts like a result: the first digit replaces it, while the sign key and
    // the operators work on it. So 12.50 with S+3= is -12.50 + 3 = -9.50. Results are rounded to
    // the currency's decimals, 10/3 to 3.33 in dollars and 1/3 to 0.333 in dinars, whereas typed
    // digits stay as typed.
    const KeyCase cases[] = {
        {"FirstDigitReplacesTheOpeningAmount", "12.50", "7", "7"},
        {"PointFirstStillLetsTheDigitReplace", "12.50", ".", "12.50"},
        {"PointThenDigitReplaces", "12.50", ".7", "7"},
        {"TypedDecimalsShowAsTyped", "", "1.2345", "1.2345"},
        {"ASecondPointIsIgnored", "", "1..5", "1.5"},
        {"SignOfTheOpeningAmount", "12.50", "S", "-12.50"},
        {"OperatorKeepsTheNumberShown", "12.50", "S+", "-12.50"},
        {"ResultOfAPendingOperation", "12.50", "S+3=", "-9.50"},
        {"ADivisionRoundsToTheCurrencysDecimals", "", "10/3=", "3.33"},
        {"HalfACentRoundsAwayFromZero", "", "2/3=", "0.67"},
        {"Multiply", "", "2.5*4=", "10.00"},
        {"DivideAndSubtract", "", "9/2-1=", "3.50"},
        {"ANewCalculationAfterEquals", "", "2+3=7+1=", "8.00"},
        {"SignOnAnEmptyPadShowsALoneMinus", "", "S", "-"},
        {"ClearKeepsTheSign", "", "S5C", "-"},
        {"ClearRemovesTheLastCharacter", "", "123C", "12"},
        {"AllClearEmptiesTheDisplay", "12.50", "5+5A", ""},
        {"ThreeDecimalsInAGulfCurrency", "", "1/3=", "0.333", "KWD"},
        {"ThreeDecimalsOfAnOpeningAmount", "2", "S", "-2.000", "BHD"},
        {"DivisionByZeroShowsAnError", "", "5/0=", "Error"},
        {"ADigitAfterTheErrorStartsAgain", "", "5/0=7", "7"},
        {"AllClearAfterTheError", "", "5/0=A", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds the locale from the first two letters of the currency code, the country: KWD
        // gives en_KW and BHD gives en_BH.
        entrytest::useHome(c.home, c.home == "USD" ? "en_US" : "en_" + c.home.substr(0, 2));
        Opening o;
        // With both currencies alike no exchange rate comes into play.
        o.currency = o.nativeCurrency = c.home;
        o.currencyAmount = c.opening;
        open(o);
        press(c.keys);
        EXPECT_EQ(display(), c.shown);
        // The error is also a state of its own, which must be set in exactly the cases that
        // display it.
        EXPECT_EQ(pad->showsError(), c.shown == "Error");
    }
}

TEST_F(AmountInputControllerOnPhoneTest, SaveAnswersTheAmountWithTheCurrencysDecimals) {
    open({.currencyAmount = "12.50"});
    EXPECT_EQ(d.title(), "Amount");
    // The first digit replaces the opening 12.50, and the typed 1.5 is answered with two decimals.
    press("1.5");
    ASSERT_TRUE(d.tap("Save"));
    ASSERT_EQ(answers.all.size(), 1u);
    EXPECT_EQ(answers.all[0], (PadAnswers::Answer{"USD", "1.50", "1.50"}));
    // Nothing to convert, so the native amount stays blank although it is answered.
    EXPECT_EQ(d.text("nativeAmountField"), "");
    EXPECT_TRUE(pad->isVisible()) << "the opener closes the pad";
}

TEST_F(AmountInputControllerOnPhoneTest, SaveAnswersANumberWhateverWasTyped) {
    struct SaveCase {
        const char* name;
        std::string opening, keys, shown, answered;
    };
    // The display may hold something that is not yet a number, such as a lone minus or a point.
    // Save reads those as zero without a sign, and an addition does too: a lone minus plus 3 gives
    // 3.00.
    const SaveCase cases[] = {
        {"AnEmptyPadIsZero", "", "", "", "0.00"},
        {"AllClearIsZero", "12.50", "A", "", "0.00"},
        {"ALoneMinusAfterAllClearIsZero", "12.50", "AS", "-", "0.00"},
        {"EqualsOnALoneMinusIsZero", "12.50", "AS=", "-", "0.00"},
        {"ALonePointIsZero", "", ".", ".", "0.00"},
        {"ASignedPointIsZero", "", "S.", "-.", "0.00"},
        {"ClearDownToTheSignIsZero", "", "S5C", "-", "0.00"},
        {"ADigitAfterTheLoneMinusIsNegative", "", "AS5", "-5", "-5.00"},
        {"APendingAdditionOnTheLoneMinus", "", "AS+3=", "3.00", "3.00"},
        {"ATrailingPointIsShown", "", "5.", "5.", "5.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open({.currencyAmount = c.opening});
        press(c.keys);
        EXPECT_EQ(display(), c.shown);
        ASSERT_TRUE(d.tap("Save"));
        ASSERT_FALSE(answers.all.empty());
        EXPECT_EQ(answers.all.back(), (PadAnswers::Answer{"USD", c.answered, c.answered}));
        // Emptied after each case, so a case that answers nothing fails above instead of passing
        // on the previous answer.
        answers.all.clear();
    }

    // In a foreign currency the native amount is zero too.
    open({.currency = "EUR", .nativeCurrency = "USD"});
    press("AS");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(answers.all.back(), (PadAnswers::Answer{"EUR", "0.00", "0.00"}));

    // More digits than a double holds are refused like the error, not answered.
    answers.all.clear();
    open({});
    // A double ends near 1.8 × 10^308, that is at 309 digits, so 400 nines overflow to infinity.
    press(std::string(400, '9'));
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_TRUE(answers.all.empty());
    EXPECT_TRUE(d.pressAlertButton("OK"));
}

// The pad answers no amount the ledger would refuse: a million million or more, either way, also
// when only its home-currency amount gets there.
TEST_F(AmountInputControllerOnPhoneTest, SaveRefusesAnAmountOfAMillionMillionOrMore) {
    // The limit itself, its negative, and a calculated result of 1,999,999,999,998 that was never
    // typed.
    for (const std::string keys : {"1000000000000", "S1000000000000", "999999999999*2="}) {
        SCOPED_TRACE(keys);
        open({});
        press(keys);
        ASSERT_TRUE(d.tap("Save"));
        EXPECT_TRUE(answers.all.empty());
        ASSERT_NE(d.alert(), nullptr);
        EXPECT_EQ(d.alert()->title(), "Amount too large");
        ASSERT_TRUE(d.pressAlertButton("OK"));
    }
    open({.currency = "EUR", .nativeCurrency = "USD"});
    // In euros this is still below the limit, but times 1.1 it is about 1,099,999,999,999 dollars.
    press("999999999999");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_TRUE(answers.all.empty()) << "its home amount at 1.1 is beyond the limit";
    ASSERT_TRUE(d.pressAlertButton("OK"));

    // 10^11 at 16,000 are 1.6 × 10^15 dollars: more than an amount holds, never a native zero.
    exec("UPDATE Currency SET exchangeRate = '16000' WHERE code = 'EUR';");
    open({.currency = "EUR", .nativeCurrency = "USD"});
    press("100000000000");
    // A product beyond the limit shows a blank native amount, and Save then has to report it as
    // too large.
    EXPECT_EQ(d.text("nativeAmountField"), "");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_TRUE(answers.all.empty());
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Amount too large");
    ASSERT_TRUE(d.pressAlertButton("OK"));

    open({});
    // The largest amount with two decimals below the limit, which has to pass unrounded: rounding
    // it up would reach the million million.
    press("999999999999.99");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(answers.all.back(), (PadAnswers::Answer{"USD", "999999999999.99", "999999999999.99"}));
}

TEST_F(AmountInputControllerOnPhoneTest, SaveIsRefusedWhileTheDisplayShowsAnError) {
    open({});
    press("5/0=");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_TRUE(answers.all.empty());
    // The refusal leaves the pad as it was, so the alert is closed first and all clear then ends
    // the error.
    ASSERT_TRUE(d.pressAlertButton("OK"));
    press("A4");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(answers.all.back(), (PadAnswers::Answer{"USD", "4.00", "4.00"}));
}

TEST_F(AmountInputControllerOnPhoneTest, AForeignCurrencyShowsAndAnswersTheNativeAmountAtTheStoredRate) {
    open({.currency = "EUR", .nativeCurrency = "USD"});
    EXPECT_EQ(d.text("rateField"), "1 EUR = 1.1 USD");
    EXPECT_EQ(d.text("currencyField"), "EUR");
    ASSERT_TRUE(d.tap("Save"));
    // Saving before any key is pressed answers zero in both currencies.
    EXPECT_EQ(answers.all.back(), (PadAnswers::Answer{"EUR", "0.00", "0.00"}));
    press("10");
    // 10 × 1.1 = 11.00, updated while typing and not just at Save.
    EXPECT_EQ(d.text("nativeAmountField"), "USD 11.00");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(answers.all.back(), (PadAnswers::Answer{"EUR", "10.00", "11.00"}));
}

TEST_F(AmountInputControllerOnPhoneTest, TheRateImpliedByTheOpenersAmountsKeepsFullPrecision) {
    // The opener's two amounts set the rate, 100 / 108 = 0.925925..., ahead of the stored 1.1.
    open({.currency = "EUR", .currencyAmount = "108.00", .nativeCurrency = "USD", .amount = "100.00"});
    press("1000000");
    // At five decimals (0.92593) this would be 925930.00.
    EXPECT_EQ(d.text("nativeAmountField"), "USD 925925.93");

    // A zero currency amount implies no rate: the stored one is used.
    open({.currency = "EUR", .currencyAmount = "0", .nativeCurrency = "USD", .amount = "5.00"});
    press("2");
    // 2 × 1.1 = 2.20; dividing the opener's 5.00 by zero would have left no usable rate.
    EXPECT_EQ(d.text("nativeAmountField"), "USD 2.20");
}

TEST_F(AmountInputControllerOnPhoneTest, KeysClickOnlyWhenKeyClicksAreOn) {
    exec("UPDATE Settings SET keyBoardClicks = 'N';");
    open({});
    press("12+C");
    EXPECT_EQ(svc::SystemSound::playCount(1104), 0);
    exec("UPDATE Settings SET keyBoardClicks = 'Y';");
    // A new pad is opened after the setting has changed, and the count is still zero from the
    // silent run before.
    open({});
    press("12+");
    EXPECT_EQ(svc::SystemSound::playCount(1104), 3);
    // The plus has finished the 12 and no digit has followed, so there is nothing to remove.
    press("C");
    EXPECT_EQ(svc::SystemSound::playCount(1104), 3) << "clear on an empty number is silent";
    // The first point is taken and clicks; the second is refused.
    press("..");
    EXPECT_EQ(svc::SystemSound::playCount(1104), 4) << "a refused point is silent";
}

TEST_F(AmountInputControllerOnPhoneTest, TheCurrencyButtonIsOffWhenTheOpenerSaysSo) {
    open({.currencyButtonEnabled = false});
    // The tap itself fails on a disabled button, and the title shows that no other screen was
    // pushed.
    EXPECT_FALSE(d.tap("currencySelect"));
    EXPECT_EQ(d.title(), "Amount");
    press("7");
    EXPECT_EQ(display(), "7");
}

TEST_P(AmountInputControllerTest, TheRateScreenSetsTheCurrencyAndRate) {
    open({.currency = "USD", .currencyAmount = "20", .nativeCurrency = "USD"});
    ASSERT_TRUE(d.tap("currencySelect"));
    auto rates =
        std::dynamic_pointer_cast<ExchangeRateViewController>(pad->navigationController()->topViewController());
    ASSERT_TRUE(rates);
    // The pad hands over both currencies and the context by which it recognises the answer later.
    EXPECT_EQ(rates->paidCurrency, "USD");
    EXPECT_EQ(rates->defaultCurrency, "USD");
    EXPECT_EQ(rates->delegateContext.asString(), "PickPaymentCurrency");
    pad->childControllerDone(*rates, false, "PickPaymentCurrency", "EUR", "1.2");
    d.layout();
    EXPECT_EQ(d.title(), "Amount");
    EXPECT_EQ(d.text("currencyField"), "EUR");
    EXPECT_EQ(d.text("rateField"), "1 EUR = 1.2 USD");
    // The 20 entered before the switch is now euros: 20 × 1.2 = 24.00 dollars.
    EXPECT_EQ(d.text("nativeAmountField"), "USD 24.00");
    press("5");  // the switch lets the typed amount go on, in the new currency's decimals
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_TRUE(answers.all.empty());
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->message(), "EUR amounts have at most 2 decimals");
    ASSERT_TRUE(d.pressAlertButton("OK"));
    // The 5 had made the amount 20.005; clear takes off that last digit and 20.00 can be saved.
    press("C");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(answers.all.back(), (PadAnswers::Answer{"EUR", "20.00", "24.00"}));

    // Cancel changes nothing and leaves the rate screen.
    ASSERT_TRUE(d.tap("currencySelect"));
    ASSERT_TRUE(d.tap("Cancel"));
    d.layout();
    EXPECT_EQ(d.title(), "Amount");
    EXPECT_EQ(d.text("currencyField"), "EUR");
}

// Dinars whose rate nobody stored: the pad counts them at no guess, asks for the rate at Save (even
// where the opener fixed the currency) and answers once it is given.
TEST_F(AmountInputControllerOnPhoneTest, ACurrencyWithoutAKnownRateAsksForItBeforeAnswering) {
    entrytest::useHome("JPY", "ja_JP");
    // No exchangeRate is given, which is different from a rate of zero or one: the pad has to say
    // that it knows none.
    exec("INSERT INTO Currency (code, locale, name) VALUES ('KWD', 'ar_KW', 'Kuwaiti Dinar');");
    open({.currency = "KWD", .nativeCurrency = "JPY", .currencyButtonEnabled = false});
    EXPECT_EQ(d.text("rateField"), "No exchange rate");
    press("1.234");
    // A blank rather than a zero, as a zero would look like a real conversion.
    EXPECT_EQ(d.text("nativeAmountField"), "");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_TRUE(answers.all.empty());
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->message(), "No exchange rate is known for KWD in JPY: enter it, then save again.");
    ASSERT_TRUE(d.pressAlertButton("Enter Rate"));
    auto rates =
        std::dynamic_pointer_cast<ExchangeRateViewController>(pad->navigationController()->topViewController());
    ASSERT_TRUE(rates);
    // The rate field starts empty, so no invented rate is offered for confirmation.
    EXPECT_EQ(rates->exchangeRate, "");
    pad->childControllerDone(*rates, false, "PickPaymentCurrency", "KWD", "485.1");
    d.layout();
    EXPECT_EQ(d.text("rateField"), "1 KWD = 485.1 JPY");
    EXPECT_EQ(d.text("nativeAmountField"), "JPY 599");  // 598.6134
    ASSERT_TRUE(d.tap("Save"));
    // Dinars keep their three decimals, while yen are answered without any.
    EXPECT_EQ(answers.all.back(), (PadAnswers::Answer{"KWD", "1.234", "599"}));
}

// The rate the pad asked for is kept, as what it says of a currency in the home currency: the next
// entry, and every total, count the currency at it.
TEST_F(AmountInputControllerOnPhoneTest, TheRateItAskedForIsKept) {
    // A pair of currencies with no known rate between them, the rate a person gives for it, and
    // the row that rate ends up in.
    struct Case {
        const char* name;
        const char* home;
        const char* currency;  // typed in
        const char* native;    // the opener's
        const char* rate;      // typed on the rate screen
        const char* kept;      // the Currency row it lands in, and the rate it stores
    };
    // A rate not already in the home currency is converted before it is stored. One dollar at 0.79
    // pounds makes the pound 1 / 0.79 = 1.26582278481 dollars. With the euro at 1.1, a franc at
    // 0.95 euros is 0.95 × 1.1 = 1.045, and a euro at 1.25 francs makes the franc 1.1 / 1.25 =
    // 0.88.
    const Case cases[] = {
        {"into the home currency", "JPY", "KWD", "JPY", "485.1", "KWD 485.1"},
        {"from the home currency", "USD", "USD", "GBP", "0.79", "GBP 1.26582278481"},
        {"into a currency with a rate", "USD", "CHF", "EUR", "0.95", "CHF 1.045"},
        {"from a currency with a rate", "USD", "EUR", "CHF", "1.25", "CHF 0.88"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        entrytest::useHome(c.home, "en_US");
        // Removes the rates kept by the case before; the euro stays, because two cases depend on
        // its stored 1.1.
        exec("DELETE FROM Currency WHERE code != 'EUR';");
        exec(
            "INSERT INTO Currency (code, locale, name) VALUES ('KWD', 'ar_KW', 'KWD'), ('GBP', 'en_GB', 'GBP'), "
            "('CHF', 'fr_CH', 'CHF');");
        open({.currency = c.currency, .nativeCurrency = c.native, .forTransfer = std::string(c.native) == "GBP"});
        press("100");
        ASSERT_NO_FATAL_FAILURE(giveTheRateAsked(c.currency, c.rate));
        // The first three characters of the expected text are the code, which picks the row to
        // read.
        const std::string code = std::string(c.kept).substr(0, 3);
        EXPECT_EQ(code + " " + value(fnd::sql("SELECT exchangeRate FROM Currency WHERE code = %@;", code)), c.kept);
        ASSERT_TRUE(d.tap("Save"));
        // The second Save goes through without asking again, now that the rate is known.
        EXPECT_EQ(d.alert(), nullptr);
    }
}

// A rate that would put a currency beyond any rate in the home currency is refused with words and
// stored as no other rate: a rial home, the dinar at 137,000,000 rials, a slip of 10^-12 pounds a dinar.
TEST_F(AmountInputControllerOnPhoneTest, ARateBeyondAnyInTheHomeCurrencyIsNotKept) {
    entrytest::useHome("IRR", "en_US");
    exec(
        "INSERT INTO Currency (code, locale, name, exchangeRate) VALUES ('KWD', 'ar_KW', 'KWD', '137000000'), "
        "('GBP', 'en_GB', 'GBP', NULL);");
    open({.currency = "KWD", .nativeCurrency = "GBP"});
    press("100");
    // With the dinar at 137,000,000 rials this rate would make one pound 1.37 × 10^20 rials.
    ASSERT_NO_FATAL_FAILURE(giveTheRateAsked("KWD", "0.000000000001"));
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Exchange rate not kept");
    ASSERT_TRUE(d.pressAlertButton("OK"));
    // The pound's rate is still NULL, so the refusal wrote nothing.
    EXPECT_EQ(value("SELECT ifnull(exchangeRate, 'none') FROM Currency WHERE code = 'GBP';"), "none");
    EXPECT_EQ(d.text("rateField"), "No exchange rate");
    // The pad has not taken the rate for itself either: Save asks once more instead of answering.
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_TRUE(answers.all.empty());
    EXPECT_TRUE(d.pressAlertButton("Cancel"));
}

TEST_F(AmountInputControllerOnPhoneTest, ATransferFlipsTheTwoCurrenciesAndAnswersTheOtherCurrencyFirst) {
    testenv::LoopbackHttpServer server([](const auto& request) {
        // The path proves the direction of the flip: the rate is fetched from dollars to euros.
        EXPECT_EQ(request.target, "/api/v1/rate/USD/EUR");
        return testenv::LoopbackHttpServer::json(R"({"result": "success", "rate": 0.8})");
    });
    ::setenv("BRIVANE_EXCHANGE_RATE_URL", server.baseUrl().c_str(), 1);
    open({.currency = "EUR", .nativeCurrency = "USD", .forTransfer = true});
    ASSERT_TRUE(d.tap("currencySelect"));
    auto rates =
        std::dynamic_pointer_cast<ExchangeRateViewController>(pad->navigationController()->topViewController());
    ASSERT_TRUE(rates);
    EXPECT_FALSE(d.exists("Select Currency")) << "a transfer only flips";
    ASSERT_TRUE(d.tap("Flip Currencies"));
    // The fetch has to finish and its result be delivered before Save, or the pad would not get
    // the 0.8.
    rates->waitForFetches();
    d.drain();
    ASSERT_TRUE(d.tap("Save"));
    d.layout();
    EXPECT_EQ(d.text("currencyField"), "USD");
    EXPECT_EQ(d.text("rateField"), "1 USD = 0.8 EUR");
    press("100");
    EXPECT_EQ(d.text("nativeAmountField"), "EUR 80.00");
    ASSERT_TRUE(d.tap("Save"));
    // After the flip dollars are typed, but the answer keeps the opener's order: 100 × 0.8 = 80.00
    // euros first, then the 100.00 dollars.
    EXPECT_EQ(answers.all.back(), (PadAnswers::Answer{"EUR", "80.00", "100.00"}));
}

// A computer's "." and "," keys are typed as they are and read as a typed field is, in the ledger's
// locale; the pad's own point key is the locale's decimal sign and says where the decimals begin.
TEST_F(AmountInputControllerOnPhoneTest, TheKeyboardsSeparatorsAreReadAsAFieldReadsThem) {
    const struct {
        const char* home;
        const char* locale;
        const char* currency;
        std::string keys;  // keyboard keys; "p" is the pad's own point key
        std::string answer;
        std::string refusal;
    } cases[] = {
        {"USD", "en_US", "USD", "1,500.00", "1500.00", ""},
        {"JPY", "ja_JP", "JPY", "1,500", "1500", ""},
        {"USD", "en_US", "USD", "2.345", "", "USD amounts have at most 2 decimals"},
        {"USD", "en_US", "USD", "1,5", "",
         "The amount is not a number. Clear it and enter it again. Type it as 1,234.56 or 1234.56."},
        {"EUR", "de_DE", "EUR", "1.234,5", "1234.50", ""},
        {"EUR", "de_DE", "EUR", "1.500", "1500.00", ""},
        {"EUR", "de_DE", "EUR", "1,234", "", "EUR amounts have at most 2 decimals"},
        {"EUR", "de_DE", "KWD", "1p234", "1.234", ""},
        {"KWD", "ar_KW", "KWD", "1.234", "1.234", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.currency + " " + c.keys);
        entrytest::useHome(c.home, c.locale);
        answers.all.clear();
        open({.currency = c.currency, .nativeCurrency = c.currency});
        // A p taps the pad's own button; the other characters arrive as presses on a computer's
        // keyboard.
        for (char k : c.keys) ASSERT_TRUE(k == 'p' ? d.tap("dot") : d.pressKey(std::string(1, k))) << k;
        ASSERT_TRUE(d.tap("Save"));
        if (c.refusal.empty()) {
            ASSERT_FALSE(answers.all.empty());
            EXPECT_EQ(answers.all.back(), (PadAnswers::Answer{c.currency, c.answer, c.answer}));
        } else {
            EXPECT_TRUE(answers.all.empty());
            ASSERT_NE(d.alert(), nullptr);
            EXPECT_EQ(d.alert()->message(), c.refusal);
            ASSERT_TRUE(d.pressAlertButton("OK"));
        }
    }
    entrytest::useHome("EUR", "de_DE");
    open({.currency = "EUR", .nativeCurrency = "EUR"});
    // The pad's point key is labelled with the decimal sign of the locale, a comma in German.
    EXPECT_EQ(d.find<ui::Button>("dot")->currentTitle(), ",");
}

// A computer's minus before a number's first digit is its sign; after a digit it subtracts, as a
// person typing arithmetic means it. Enter is "=".
TEST_F(AmountInputControllerOnPhoneTest, TheKeyboardsMinusSignsANumberOrSubtracts) {
    const struct {
        std::string opening, keys, answer;
    } cases[] = {
        {"", "-12.50", "-12.50"},
        {"", "20-5\n", "15.00"},
        {"", "20--5\n", "25.00"},
        {"12.50", "-3", "-3.00"},  // the opening amount is replaced, as by a digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        open({.currencyAmount = c.opening});
        for (char k : c.keys) ASSERT_TRUE(d.pressKey(k == '\n' ? "Enter" : std::string(1, k))) << k;
        ASSERT_TRUE(d.tap("Save"));
        ASSERT_FALSE(answers.all.empty());
        EXPECT_EQ(answers.all.back(), (PadAnswers::Answer{"USD", c.answer, c.answer}));
    }
}

// The sign and the operators work in the currency being typed, whatever the home currency's decimals.
TEST_F(AmountInputControllerOnPhoneTest, SignAndOperatorsKeepTheDecimalsOfTheCurrencyTyped) {
    entrytest::useHome("JPY", "ja_JP");
    exec("UPDATE Currency SET exchangeRate = '160' WHERE code = 'EUR';");
    // 16088 / 100.55 gives the rate of 160. Yen have no decimals, so a sign change that used the
    // home currency's would lose the 55 cents.
    open({.currency = "EUR", .currencyAmount = "100.55", .nativeCurrency = "JPY", .amount = "16088"});
    press("S");
    EXPECT_EQ(display(), "-100.55");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(answers.all.back(), (PadAnswers::Answer{"EUR", "-100.55", "-16088"}));

    entrytest::useHome("USD", "en_US");
    exec("INSERT INTO Currency (code, locale, name, exchangeRate) VALUES ('KWD', 'ar_KW', 'Kuwaiti Dinar', '3.25');");
    open({.currency = "KWD", .currencyAmount = "1.234", .nativeCurrency = "USD"});
    press("+1.111=");
    EXPECT_EQ(display(), "2.345");
    // 2.345 × 3.25 = 7.62125, rounded to cents only for the dollar amount, while the dinars keep
    // their third decimal.
    EXPECT_EQ(d.text("nativeAmountField"), "USD 7.62");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(answers.all.back(), (PadAnswers::Answer{"KWD", "2.345", "7.62"}));
}

// Supplies the device kinds to the TEST_P above; the tests on the phone alias are TEST_F and do
// not use them.
INSTANTIATE_TEST_SUITE_P(EveryDevice, AmountInputControllerTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
