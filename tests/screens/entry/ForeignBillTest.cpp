#include <gtest/gtest.h>

#include <cstring>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/ReportBuilder.h"
#include "Classes/screens/entry/BillAddViewController.h"
#include "Classes/screens/entry/BillCell.h"
#include "Classes/screens/entry/BillsViewController.h"
#include "Classes/screens/entry/ExchangeRateViewController.h"
#include "Classes/screens/entry/ExpenseAddViewController.h"
#include "Classes/screens/entry/TransferViewController.h"
#include "Classes/screens/home/AccountForecastVC.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/NavigationController.h"

namespace {

// A bill paid by a transfer into an account whose currency is not the home currency, made on the
// Bills screen, listed, reported, forecast and paid as a person does. Every screen reads it as what the
// person typed, in its currency, and counts it at home at the stored rate.
struct ForeignBillHome {
    const char* home;
    const char* locale;
    const char* foreign;        // the receiving account's currency
    const char* foreignLocale;  // the locale of its format
    const char* rate;           // one unit of it in the home currency
    const char* keys;           // the bill's amount, typed on the pad key by key
    const char* bill;           // the same as the ledger stores it
    const char* listed;         // as the Bills list and the report show it
    const char* homeValue;      // its value at home, stored by another version in the amount column
    const char* monthTotal;     // the Bills screen's total of two such bills
    const char* fromHome;       // what paying it takes from the home-currency account
};

// Today is 13 December 2026; the bills fall due on the 20th and the 21st.
class ForeignBillTest : public testenv::OnPhone<testenv::ScreenFixture> {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        ExpenseAddViewController::resetSharedStateForTesting();
        BillsViewController::state() = {};
        fnd::Clock::setManual(testenv::localTime(2026, 12, 13));
    }
    void TearDown() override {
        show(nullptr);
        ExpenseAddViewController::resetSharedStateForTesting();
        ScreenFixture::TearDown();
    }

    void run(const ForeignBillHome& h);

    void useLedger(const ForeignBillHome& h) {
        entrytest::useHome(h.home, h.locale);
        exec(fnd::sql("INSERT INTO Currency (code, locale, name, exchangeRate) VALUES (%@, %@, %@, %@);", h.foreign,
                      h.foreignLocale, h.foreign, h.rate));
        checking = entrytest::addAccount("Checking", "Bank", 100000, 0, std::string(h.home));
        card = entrytest::addAccount("Card", "Credit", 0, 1, std::string(h.foreign));
    }
    template <typename T>
    std::shared_ptr<T> top() {
        d.layout();
        return std::dynamic_pointer_cast<T>(nav->topViewController());
    }
    // From the Bills screen: a new transfer bill into the card, its amount typed on the pad.
    void makeBill(const ForeignBillHome& h) {
        bills->addButtonPressed();
        auto form = top<BillAddViewController>();
        ASSERT_TRUE(form);
        ASSERT_TRUE(d.selectSegment("expenseOrTransfer", 1));
        form->childControllerDone(*form, true, "Account", card, "Card");
        EXPECT_EQ(d.text("currency"), h.foreign);
        form->childControllerDone(*form, true, "AdditionalBillOptions", 0, 0, checking, "");  // paid from checking
        ASSERT_TRUE(d.tap("selectAmountButton"));
        for (const char* key = h.keys; *key; ++key) ASSERT_TRUE(d.pressKey(std::string(1, *key)));
        ASSERT_TRUE(d.tap("Save"));
        ASSERT_EQ(top<BillAddViewController>(), form);
        form->childControllerDone(*form, true, "SelectDate", fnd::Date{testenv::localTime(2026, 12, 20)}, nullptr);
        ASSERT_TRUE(d.tap("Save"));
        ASSERT_EQ(top<BillsViewController>(), bills);
    }
    std::vector<std::string> listedAmounts() {
        d.layout();
        std::vector<std::string> shown;
        for (int row = 0; row < bills->myTableView()->numberOfRowsInSection(0); ++row)
            if (auto cell = std::dynamic_pointer_cast<BillCell>(bills->myTableView()->cellForRow({0, row})))
                shown.push_back(cell->label2()->text());
        return shown;
    }
    static std::string report(bool html) {
        ReportChoices choices;
        choices.reportStartDate = Utilities::getLocaleMediumDateFromDate("2026-12-01");
        choices.reportEndDate = Utilities::getLocaleMediumDateFromDate("2026-12-31");
        choices.reportType = 3;
        choices.pdf = html;
        ReportBuilder builder(choices);
        builder.prepareReports();
        return html ? builder.htmlReport() : builder.csvReport();
    }
    // An account's forecast: each line's day, code and amount in the account's currency.
    std::vector<std::string> forecastOf(int key) {
        auto account = std::make_shared<BVAccount>();
        account->key = key;
        account->currency = value(fnd::sql("SELECT currency FROM Account WHERE key = %d;", key));
        auto screen = std::make_shared<AccountForecastVC>();
        screen->setAccount(account);
        nav->pushViewController(screen, false);
        d.layout();
        std::vector<std::string> lines;
        for (const Forecast& f : screen->forecastRecords())
            if (f.type != "M")
                lines.push_back(f.date + " " + f.type + " " + Money::fromStored(f.amount, account->currency).plain());
        nav->popViewController(false);
        return lines;
    }

    std::shared_ptr<BillsViewController> bills;
    std::shared_ptr<ui::NavigationController> nav;
    int checking = 0, card = 0;
};

void ForeignBillTest::run(const ForeignBillHome& h) {
    useLedger(h);
    bills = ScreenCatalogue::open<BillsViewController>("BillsViewController");
    nav = ui::NavigationController::withRoot(bills);
    show(nav);
    d.advance(0.6);
    ASSERT_TRUE(d.selectSegment("sortOrder", 1));

    // Made: the bill is what was typed, in the card's currency.
    makeBill(h);
    const int made = std::stoi(value("SELECT max(key) FROM Bill;"));
    EXPECT_EQ(
        value(fnd::sql("SELECT billType || ' ' || currency || ' ' || currencyAmount FROM Bill WHERE key = %d;", made)),
        std::string("1 ") + h.foreign + " " + h.bill);
    // The same bill as another version stored it, its home value in the amount column.
    exec(
        fnd::sql("INSERT INTO Bill (payeeKey, amount, dueDate, paid, expenseKey, billType, currency, currencyAmount, "
                 "fromAccountKey) VALUES (%d, %@, '2026-12-21', 'N', 0, 1, %@, %@, %d);",
                 card, h.homeValue, h.foreign, h.bill, checking));
    bills->updateView();
    for (const auto& view : d.findAll("Unpaid"))  // the section's header opens it
        if (auto button = std::dynamic_pointer_cast<ui::Button>(view)) {
            ASSERT_TRUE(d.tap(*button));
        }

    // Listed each in its currency, the month counted at home at the stored rate.
    EXPECT_EQ(listedAmounts(), (std::vector<std::string>{h.listed, h.listed}));
    EXPECT_EQ(bills->titleView()->label2()->text(), h.monthTotal);

    // Reported each in its currency.
    const std::string html = report(true), csv = report(false);
    std::size_t listedInReport = 0;
    for (std::size_t at = html.find(h.listed); at != std::string::npos; at = html.find(h.listed, at + 1))
        ++listedInReport;
    EXPECT_EQ(listedInReport, 2u) << html;
    std::size_t inCsv = 0;
    const std::string csvBill = std::string("\",\"Unpaid\",\"") + h.foreign + "\"";  // the amount's currency beside it
    for (std::size_t at = csv.find(h.bill); at != std::string::npos; at = csv.find(h.bill, at + 1))
        if (csv.compare(at + std::strlen(h.bill), csvBill.size(), csvBill) == 0) ++inCsv;
    EXPECT_EQ(inCsv, 2u) << csv;

    // Forecast: both arrive in the card as typed and leave the checking account at their home value.
    EXPECT_EQ(forecastOf(card), (std::vector<std::string>{std::string("2026-12-20 BI ") + h.bill,
                                                          std::string("2026-12-21 BI ") + h.bill}));
    EXPECT_EQ(forecastOf(checking), (std::vector<std::string>{std::string("2026-12-20 BO ") + h.fromHome,
                                                              std::string("2026-12-21 BO ") + h.fromHome}));

    // Paid from the home-currency account: the card receives the bill, the account gives its home value.
    for (int key : {made, made + 1}) {
        SCOPED_TRACE(key == made ? "made" : "stored with its home value");
        ASSERT_TRUE(d.selectRow(ui::IndexPath{0, 0}));
        auto form = top<BillAddViewController>();
        ASSERT_TRUE(form && form->bill);
        ASSERT_EQ(form->bill->key, key);
        ASSERT_TRUE(d.tap("makePaymentButton"));
        // The bill's paying account, named on the bill, pays it in its own currency.
        ASSERT_TRUE(top<TransferViewController>());
        EXPECT_EQ(d.text("fromAccountTextField"), "Checking");
        EXPECT_EQ(d.text("currency"), h.home);
        EXPECT_EQ(d.text("currencyAmount"), h.fromHome);
        ASSERT_TRUE(d.tap("doTransferButton"));
        EXPECT_EQ(d.text("statusMessage"), "Transfer Complete");
        const double arrived = std::stod(value(fnd::sql("SELECT amount FROM Transfer WHERE billKey = %d;", key)));
        EXPECT_EQ(Money::fromStored(arrived, h.foreign).plain(), h.bill);
        EXPECT_EQ(value(fnd::sql("SELECT currency || ' ' || currencyAmount FROM Transfer WHERE billKey = %d;", key)),
                  std::string(h.home) + " " + h.fromHome);
        ASSERT_TRUE(d.back());
        ASSERT_TRUE(d.back());
        ASSERT_EQ(top<BillsViewController>(), bills);
    }
    const Money one = Money::fromStoredTextOrZero(h.bill, h.foreign);
    EXPECT_EQ(Money::fromStored(AccountBalanceCache::getCurrentBalance(card), h.foreign), one + one);
    EXPECT_TRUE(forecastOf(card).empty());
}

// An amount typed before the account is chosen keeps its meaning: the bill stays in the currency it was
// typed in, and its value in the card's currency follows at the stored rate, or, when none is known, at
// the rate the amount pad asks for. Switched back to an expense, the bill counts in the home currency again.
TEST_F(ForeignBillTest, TheAmountKeepsItsCurrencyWhicheverAccountIsChosen) {
    struct Case {
        const char* name;
        const char* home;
        const char* locale;
        const char* foreign;  // the card's currency
        const char* foreignLocale;
        const char* rate;       // one unit of it at home; nullptr: none known
        bool cardFirst;         // the card is chosen before the amount is typed
        const char* keys;       // the amount, on the pad
        bool thenExpense;       // then switched back to an expense to a payee
        const char* givenRate;  // typed where the form asks for the rate; nullptr: it does not ask
        const char* shown;      // the form's currency, and the bill in the payment's currency under it
        const char* stored;     // the bill's type, currency and currency amount, and its amount
        const char* kept;       // the card currency's stored rate afterwards
    };
    const Case cases[] = {
        // ¥2,525 at 1/163.2 €: 15.4718 €.
        {"yen, then a euro card", "JPY", "ja_JP", "EUR", "fr_FR", "163.2", false, "2525", false, nullptr,
         "JPY EUR 15.47", "1 JPY 2525 15.47", "163.2"},
        // 15.49 € at 1/0.0061 ¥: ¥2,539.34.
        {"euros, then a yen card", "EUR", "de_DE", "JPY", "ja_JP", "0.0061", false, "15.49", false, nullptr,
         "EUR JPY 2539", "1 EUR 15.49 2539", "0.0061"},
        // 15.49 € at ¥163.2: ¥2,527.968.
        {"a euro card, euros, then an expense", "JPY", "ja_JP", "EUR", "fr_FR", "163.2", true, "15.49", true, nullptr,
         "EUR JPY 2528", "0 EUR 15.49 2528", "163.2"},
        // ¥2,525 at 0.0058 CHF: 14.645 CHF; the rate kept is one franc at home, 1 / 0.0058 ¥.
        {"yen, then a franc card without a rate", "JPY", "ja_JP", "CHF", "fr_CH", nullptr, false, "2525", false,
         "0.0058", "JPY CHF 14.65", "1 JPY 2525 14.65", "172.413793103448"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openFreshDatabase();
        BillsViewController::state() = {};
        entrytest::useHome(c.home, c.locale);
        exec(fnd::sql("INSERT INTO Currency (code, locale, name) VALUES (%@, %@, %@);", c.foreign, c.foreignLocale,
                      c.foreign));
        if (c.rate) exec(fnd::sql("UPDATE Currency SET exchangeRate = %@ WHERE code = %@;", c.rate, c.foreign));
        card = entrytest::addAccount("Card", "Credit", 0, 1, std::string(c.foreign));
        exec("INSERT INTO Payee (name) VALUES ('Power');");
        const int payee = std::stoi(value("SELECT max(key) FROM Payee;"));
        bills = ScreenCatalogue::open<BillsViewController>("BillsViewController");
        nav = ui::NavigationController::withRoot(bills);
        show(nav);
        d.advance(0.6);

        bills->addButtonPressed();
        auto form = top<BillAddViewController>();
        ASSERT_TRUE(form);
        ASSERT_TRUE(d.selectSegment("expenseOrTransfer", 1));
        if (c.cardFirst) form->childControllerDone(*form, true, "Account", card, "Card");
        ASSERT_TRUE(d.tap("selectAmountButton"));
        for (const char* key = c.keys; *key; ++key) ASSERT_TRUE(d.pressKey(std::string(1, *key)));
        ASSERT_TRUE(d.tap("Save"));
        ASSERT_EQ(top<BillAddViewController>(), form);
        if (!c.cardFirst) form->childControllerDone(*form, true, "Account", card, "Card");
        if (c.thenExpense) {
            ASSERT_TRUE(d.selectSegment("expenseOrTransfer", 0));
            form->childControllerDone(*form, true, "Payee", payee, "Power");
        }
        form->childControllerDone(*form, true, "SelectDate", fnd::Date{testenv::localTime(2026, 12, 20)}, nullptr);
        if (c.givenRate) {
            // Nothing is saved at a rate nobody gave: the form sends the person to the amount pad, which
            // asks for the rate between the amount's currency and the card's.
            EXPECT_EQ(d.text("nativeAmountField"), "No exchange rate");
            ASSERT_TRUE(d.tap("Save"));
            ASSERT_EQ(top<BillAddViewController>(), form);
            EXPECT_EQ(d.text("statusMessage"), std::string("No exchange rate is known for ") + c.home + " in " +
                                                   c.foreign + ": enter the amount with the amount pad.");
            ASSERT_TRUE(d.tap("selectAmountButton"));
            ASSERT_TRUE(d.tap("Save"));
            ASSERT_TRUE(d.pressAlertButton("Enter Rate"));
            ASSERT_TRUE(top<ExchangeRateViewController>());
            EXPECT_EQ(d.text("paidCurrencyField") + " " + d.text("defaultCurrencyField"),
                      std::string(c.home) + " " + c.foreign);
            ASSERT_TRUE(d.type("exchangeRateField", c.givenRate));
            ASSERT_TRUE(d.tap("Save"));
            ASSERT_TRUE(d.tap("Save"));
            ASSERT_EQ(top<BillAddViewController>(), form);
        }
        EXPECT_EQ(d.text("currency") + " " + d.text("nativeAmountField"), c.shown);
        ASSERT_TRUE(d.tap("Save"));
        ASSERT_EQ(top<BillsViewController>(), bills);

        const std::string payment = c.thenExpense ? c.home : c.foreign;
        const double amount = std::stod(value("SELECT amount FROM Bill;"));
        EXPECT_EQ(value("SELECT billType || ' ' || currency || ' ' || currencyAmount FROM Bill;") + " " +
                      Money::fromStored(amount, payment).plain(),
                  c.stored);
        EXPECT_EQ(value(fnd::sql("SELECT exchangeRate FROM Currency WHERE code = %@;", c.foreign)), c.kept);
        show(nullptr);
    }
}

// Make Payment pays a bill at what it is worth: a bill by expense at the home amount it was stored with,
// a bill by transfer from the paying account it names, converted into that account's currency. Where
// the bill's currency has no rate, saving asks for it (as the amount pad does) and keeps it, and the bill
// is paid at it: never one for one.
TEST_F(ForeignBillTest, MakePaymentPaysABillAtWhatItIsWorthOrAsksForTheRate) {
    struct Case {
        const char* name;
        int billType;           // 0: paid by an expense to a payee; 1: by a transfer into Greenback (USD)
        const char* currency;   // the bill's
        const char* amount;     // its amount column, as another version stored it
        const char* rate;       // the currency's stored rate in euros; nullptr: none
        const char* givenRate;  // typed where the form asks for the rate; nullptr: it does not ask
        const char* shown;      // the payment form: currency, amount and the converted amount
        const char* stored;     // what paying it stored
    };
    const Case cases[] = {
        // 99.95 £ stored at 112.94 € on its day; today's rate would make 114.94 €.
        {"expense, rate known", 0, "GBP", "112.94", "1.15", nullptr, "GBP 99.95 EUR 112.94", "112.94 GBP 99.95"},
        // Stored one for one by an earlier version: 99.95 £ at 1.15 are 114.9425 €.
        {"expense, no rate", 0, "GBP", "99.95", nullptr, "1.15", "GBP 99.95 No exchange rate", "114.94 GBP 99.95"},
        // 100 $ leave Giro as 90.00 €, where the form showed 100.00 USD and refused the euro account.
        {"transfer, rate known", 1, "USD", "100", "0.9", nullptr, "EUR 90.00 USD 100.00", "100.0 EUR 90.00"},
        {"transfer, no rate", 1, "USD", "100", nullptr, "0.9", "EUR  No exchange rate", "100.0 EUR 90.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openFreshDatabase();
        BillsViewController::state() = {};
        ExpenseAddViewController::resetSharedStateForTesting();
        entrytest::useHome("EUR", "en_US");
        exec(fnd::sql("DELETE FROM Currency WHERE code = %@;", c.currency));
        exec(fnd::sql("INSERT INTO Currency (code, locale, name) VALUES (%@, 'en_US', %@);", c.currency, c.currency));
        if (c.rate) exec(fnd::sql("UPDATE Currency SET exchangeRate = %@ WHERE code = %@;", c.rate, c.currency));
        const int giro = entrytest::addAccount("Giro", "Bank", 1000, 0, std::string("EUR"));
        const int greenback = entrytest::addAccount("Greenback", "Bank", 0, 1, std::string("USD"));
        exec("INSERT INTO Payee (name) VALUES ('Power');");
        exec("INSERT INTO Category (name, icon, deleteOK) VALUES ('House', 'Cart.png', 'Y');");
        exec(
            "INSERT INTO SubCategory (catKey, name, icon, deleteOK, expenseType) VALUES ((SELECT max(key) FROM "
            "Category), 'Power', 'Cart.png', 'Y', 1);");
        const int payee = c.billType == 0 ? std::stoi(value("SELECT max(key) FROM Payee;")) : greenback;
        exec(fnd::sql(
            "INSERT INTO Bill (payeeKey, amount, dueDate, paid, expenseKey, billType, currency, currencyAmount, "
            "fromAccountKey, catKey, subCatKey) VALUES (%d, %@, '2026-12-20', 'N', 0, %d, %@, %@, %d, (SELECT "
            "max(key) FROM Category), (SELECT max(key) FROM SubCategory));",
            payee, c.amount, c.billType, c.currency, c.billType == 0 ? "99.95" : "100.00", giro));
        bills = ScreenCatalogue::open<BillsViewController>("BillsViewController");
        nav = ui::NavigationController::withRoot(bills);
        show(nav);
        d.advance(0.6);
        ASSERT_TRUE(d.selectSegment("sortOrder", 1));
        ASSERT_TRUE(d.selectRow(ui::IndexPath{0, 0}));
        ASSERT_TRUE(top<BillAddViewController>());
        ASSERT_TRUE(d.tap("makePaymentButton"));
        const char* save = c.billType == 0 ? "Save" : "doTransferButton";
        EXPECT_EQ(d.text("currency") + " " + d.text("currencyAmount") + " " + d.text("nativeAmountField"), c.shown);
        if (c.givenRate) {
            ASSERT_TRUE(d.tap(save));
            ASSERT_NE(d.alert(), nullptr);
            EXPECT_EQ(d.alert()->message(), std::string("No exchange rate is known for ") + c.currency +
                                                " in EUR: enter it, then save again.");
            ASSERT_TRUE(d.pressAlertButton("Enter Rate"));
            ASSERT_TRUE(d.type("exchangeRateField", c.givenRate));
            ASSERT_TRUE(d.tap("Save"));
            EXPECT_EQ(value(fnd::sql("SELECT exchangeRate FROM Currency WHERE code = %@;", c.currency)), c.givenRate);
        }
        EXPECT_EQ(value("SELECT count(*) FROM Expense;") + value("SELECT count(*) FROM Transfer;"), "00");
        ASSERT_TRUE(d.tap(save));
        EXPECT_EQ(value("SELECT paid FROM Bill;"), "Y");
        EXPECT_EQ(c.billType == 0 ? value("SELECT amount || ' ' || currency || ' ' || currencyAmount FROM Expense;")
                                  : value("SELECT amount || ' ' || currency || ' ' || currencyAmount FROM Transfer;"),
                  c.stored);
        show(nullptr);
    }
}

// 15.49 € at ¥163.2: ¥2,527.968, so ¥2,528.
TEST_F(ForeignBillTest, YenAtHomeAndAEuroCard) {
    run({"JPY", "ja_JP", "EUR", "fr_FR", "163.2", "15.49", "15.49", "15,49\u00a0€", "2528", "￥5,056", "2528"});
}

// ¥2,500 at 0.0061 €: 15.25 €.
TEST_F(ForeignBillTest, EurosAtHomeAndAYenCard) {
    run({"EUR", "de_DE", "JPY", "ja_JP", "0.0061", "2500", "2500", "￥2,500", "15.25", "30,50\u00a0€", "15.25"});
}

}  // namespace
