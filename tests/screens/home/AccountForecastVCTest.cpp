/*
 * Fills a ledger by SQL and checks the forecast of an account: a list of coming movements, each
 * with its type, date, amount and the balance after it, broken by month-end lines. The fixture
 * fixes the day, the cycle settings and two accounts, and its helpers write rows straight into the
 * tables, so the caches are cleared before a prepared ledger is read. Most tests read the lines
 * from the screen, while two call the projection itself and pass the opening balance by hand. The
 * expected balances form a chain, so one wrong, missing or doubled movement also shifts those
 * after it.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/screens/accounts/TransactionViewController.h"
#include "Classes/screens/entry/AccountNavBarView.h"
#include "Classes/screens/home/AccountForecastVC.h"
#include "Classes/screens/home/FCCell.h"
#include "Classes/screens/home/ForecastProjection.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/PaletteColors.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "HomeLedger.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"

namespace {

using namespace homeledger;

// Today is 3 May 2027; cycles are calendar months; three cycles end on 31 July.
class AccountForecastVCTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        setUpPaletteColors();
        setToday(2027, 5, 3);
        // The setting future3 decides how many cycles are forecast: '0' gives three here, and '2'
        // gives twelve in a later test.
        setSettings("monthlyCycleStart = 1, future3 = '0', currency = 'USD'");
        food = addSubCategory("Food");
        checking = addAccount("Checking");
        savings = addAccount("Savings");
    }
    void TearDown() override {
        // Takes the screen off the window before the base fixture clears away what the screen
        // reads.
        show(nullptr);
        ScreenFixture::TearDown();
    }

    // Every account starts with 1000 on 1 January 2027, which is where the balances in the tests
    // begin. The new key is read back as the highest one, so nothing may be inserted between the
    // two statements.
    int addAccount(const char* name) {
        exec(
            fnd::sql("INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, "
                     "currency) VALUES (%@, 'Checking', 1000, '2027-01-01', 'Y', 'Y', 'USD');",
                     name));
        return std::stoi(value("SELECT max(key) FROM Account;"));
    }
    // Only the name comes from the table. The currency is USD whatever the row says, so a test on
    // an account in another currency sets it afterwards.
    std::shared_ptr<BVAccount> account(int key) {
        auto a = std::make_shared<BVAccount>();
        a->key = key;
        a->name = value(fnd::sql("SELECT name FROM Account WHERE key = %d;", key));
        a->currency = "USD";
        return a;
    }
    // An expense alone is a movement still to come. With withRow it also gets its register row,
    // which puts it into the account's balance. That row finds its expense by the highest key, so
    // it must be written right after it. The amount is positive in both tables, though it lowers
    // the balance.
    void expense(const char* date, double amount, bool withRow) {
        exec(
            fnd::sql("INSERT INTO Expense (date, catKey, subCatKey, amount, currencyAmount, notes, isDetailEntry, "
                     "payFrom, masterKey) VALUES (%@, 1, %d, %.2f, %.2f, 'Groceries', 'Y', %d, -1);",
                     date, food, amount, amount, checking));
        if (withRow)
            exec(
                fnd::sql("INSERT INTO AccountTrans (accountKey, timeStamp, transType, transKey, transDate, "
                         "transAmount) VALUES (%d, '2027-01-01 00:00:00', 1, (SELECT max(key) FROM Expense), %@, "
                         "%.2f);",
                         checking, date, amount));
    }
    // The bill type decides what payee means. With type 0 it is a payee and the money only leaves
    // the account in from; with type 1 it is the key of the account that receives the money.
    void bill(const char* due, double amount, int billType, int payee, int from, const char* notes) {
        exec(
            fnd::sql("INSERT INTO Bill (payeeKey, amount, currencyAmount, dueDate, paid, billType, fromAccountKey, "
                     "notes) VALUES (%d, %.2f, %.2f, %@, 'N', %d, %d, %@);",
                     payee, amount, amount, due, billType, from, notes));
    }
    // The amount is what the receiving account gets and currencyAmount is what leaves the sending
    // one. The transfer of 80 and 100 from Checking to Savings therefore counts as 100 out of
    // Checking and 80 into Savings.
    void transfer(const char* date, int from, int to, double amount, double currencyAmount) {
        exec(
            fnd::sql("INSERT INTO Transfer (transferDate, fromAccount, toAccount, amount, currencyAmount, notes) "
                     "VALUES (%@, %d, %d, %.2f, %.2f, 'Move');",
                     date, from, to, amount, currencyAmount));
    }
    // The ledger around Checking: recorded and recurring expenses, income, bills and transfers.
    void addLedger() {
        expense("2027-05-01", 40, true);   // in the balance
        expense("2027-05-03", 15, true);   // today: in the balance, not listed
        expense("2027-05-04", 25, false);  // tomorrow
        // Unpaid and due before today, this bill is in neither the current balance nor the list:
        // its 99 appears nowhere in the expected lines.
        bill("2027-05-01", 99, 0, 0, checking, "Overdue");
        bill("2027-05-03", 60, 0, 0, checking, "Phone");
        bill("2027-05-05", 40, 0, 0, checking, "");  // the recurring bill's, already generated
        bill("2027-05-20", 70, 1, checking, savings, "");
        exec(
            fnd::sql("INSERT INTO Income (name, date, amount, currencyAmount, notes, addIncomeTo) VALUES "
                     "('Bonus', '2027-05-15', 200, '200', '', %d);",
                     checking));
        transfer("2027-05-10", checking, savings, 80, 100);
        transfer("2027-06-01", savings, checking, 30, 35);
        transfer("2029-01-01", checking, savings, 5, 5);  // beyond the last cycle: listed after it
        exec(
            fnd::sql("INSERT INTO RecurringExpense (subCatKey, catKey, amount, currencyAmount, timesAYear, "
                     "nextGenDate, modulus, payFrom, generateNow, startDate) VALUES (%d, 1, '10', '10', 0, "
                     "'2027-05-25', 0, %d, 'N', '2027-05-25');",
                     food, checking));
        exec(
            fnd::sql("INSERT INTO RecurringIncome (name, amount, currencyAmount, timesAYear, nextGenDate, modulus, "
                     "addIncomeTo, generateNow, startDate) VALUES ('Salary', 500, '500', 0, '2027-06-01', 0, %d, "
                     "'N', '2027-06-01');",
                     checking));
        // A recurring bill is forecast from the date after nextGenDate, here 5 June. The 40 due on
        // 5 May is counted once, through the row in Bill above. Recurring expenses, income and
        // transfers start on nextGenDate itself.
        exec(
            fnd::sql("INSERT INTO RecurringBill (billType, payeeOrAccountKey, amount, currencyAmount, nextGenDate, "
                     "recurringIndex, modulus, fromAccountKey, notes, generateNow, startDate) VALUES (0, 0, '40', "
                     "'40', '2027-05-05', 0, 0, %d, '', 'N', '2027-04-05');",
                     checking));
        // Type 1 again, so Checking receives the 15. Starting from the 31st it falls on the last
        // day of shorter months and returns to the 31st: 30 June, then 31 July.
        exec(
            fnd::sql("INSERT INTO RecurringBill (billType, payeeOrAccountKey, amount, currencyAmount, nextGenDate, "
                     "recurringIndex, modulus, fromAccountKey, notes, generateNow, startDate) VALUES (1, %d, '15', "
                     "'15', '2027-05-31', 0, 0, %d, '', 'N', '2027-05-31');",
                     checking, savings));
        exec(
            fnd::sql("INSERT INTO RecurringTransfer (name, fromAccount, toAccount, amount, currencyAmount, "
                     "timesAYear, nextGenDate, modulus, generateNow, startDate) VALUES ('Top-up', %d, %d, 20, '25', "
                     "0, '2027-06-15', 0, 'N', '2027-06-15');",
                     savings, checking));
        // The rows above were written past the app's own code, so values cached earlier would not
        // include them.
        clearCaches();
    }

    // The account is set before the screen is shown, and the layout pass comes before a test asks
    // for rows. Each call builds a new screen, so settings changed in between are read afresh.
    std::shared_ptr<AccountForecastVC> open(int key) {
        auto screen = std::make_shared<AccountForecastVC>();
        screen->setAccount(account(key));
        show(ui::NavigationController::withRoot(screen));
        d.layout();
        return screen;
    }
    // Row 0 holds the current balance, so forecast line n is found in row n + 1.
    std::shared_ptr<FCCell> row(AccountForecastVC& screen, int index) {
        auto cell = std::dynamic_pointer_cast<FCCell>(screen.tableView()->cellForRow({0, index}));
        EXPECT_NE(cell, nullptr);
        return cell;
    }

    int food = 0, checking = 0, savings = 0;
};

using AccountForecastVCOnPhoneTest = testenv::OnPhone<AccountForecastVCTest>;

TEST_F(AccountForecastVCOnPhoneTest, EveryFutureMovementWithTheBalanceAfterIt) {
    addLedger();
    auto screen = open(checking);
    EXPECT_EQ(screen->titleView()->label()->text(), "Checking");
    EXPECT_EQ(screen->titleView()->label2()->text(), "Forecast");
    struct Line {
        std::string type, date;
        double amount, balance;
    };
    // The chain starts at 945, which is 1000 less the recorded 40 and 15. BO, E, TO, RE and RBO
    // take away, I, BI, RI, TI, RTI and RBI add, and M repeats the balance: 945 - 60 = 885, then
    // 885 - 25 = 860. On a shared date the month end comes after the movements, as on 30 June:
    // 1480 + 15 = 1495, then M with 1495.
    const std::vector<Line> expected{
        {"BO", "2027-05-03", 60, 885},   {"E", "2027-05-04", 25, 860},    {"BO", "2027-05-05", 40, 820},
        {"TO", "2027-05-10", 100, 720},  {"I", "2027-05-15", 200, 920},   {"BI", "2027-05-20", 70, 990},
        {"RE", "2027-05-25", 10, 980},   {"M", "2027-05-31", 0, 980},     {"RI", "2027-06-01", 500, 1480},
        {"TI", "2027-06-01", 30, 1510},  {"RBO", "2027-06-05", 40, 1470}, {"RTI", "2027-06-15", 20, 1490},
        {"RE", "2027-06-25", 10, 1480},  {"RBI", "2027-06-30", 15, 1495}, {"M", "2027-06-30", 0, 1495},
        {"RI", "2027-07-01", 500, 1995}, {"RBO", "2027-07-05", 40, 1955}, {"RTI", "2027-07-15", 20, 1975},
        {"RE", "2027-07-25", 10, 1965},  {"RBI", "2027-07-31", 15, 1980},  // on the last cycle's last day
        {"M", "2027-07-31", 0, 1980},    {"TO", "2029-01-01", 5, 1975},    // beyond the last cycle, after its end
    };
    const auto& lines = screen->forecastRecords();
    // A wrong number of lines ends the test here, so the loop cannot index past the end of the
    // shorter list.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].type, expected[i].type);
        EXPECT_EQ(lines[i].date, expected[i].date);
        EXPECT_DOUBLE_EQ(lines[i].amount, expected[i].amount);
        EXPECT_DOUBLE_EQ(lines[i].balance, expected[i].balance);
    }

    // The rows: today's balance first, then each line; month ends highlighted without an amount.
    const ui::Color highlighted = UIColor_myadditions::iPadHomeViewSelectedColor();
    auto first = row(*screen, 0);
    EXPECT_EQ(first->label1()->text(), "Current Balance");
    EXPECT_EQ(first->label2()->text(), "$945.00");
    EXPECT_EQ(first->label4()->text(), "$945.00");
    EXPECT_EQ(first->label3()->text(), Utilities::getLocaleDateFromDate("2027-05-03"));
    EXPECT_EQ(first->contentView()->backgroundColor(), highlighted);
    struct Shown {
        int row;
        const char* name;
        const char* amount;
        std::string detail;
        const char* balance;
        ui::Color amountColor;
    };
    const auto on = [](const char* date, const char* notes) {
        return Utilities::getLocaleDateFromDate(date) + " " + notes;
    };
    // The row numbers are one above the places in the list of lines, so row 22 is the last of the
    // 22 lines. Where a bill has no notes, a standard text such as "Paid as transfer" takes their
    // place, and the recurring transfer shows its own name instead of its kind.
    const Shown shown[] = {
        {1, "Bill Payment", "$60.00", on("2027-05-03", "Phone"), "$885.00",
         UIColor_myadditions::tangoScarletRedMedium()},
        {4, "Transfer out", "$100.00", on("2027-05-10", "Move"), "$720.00",
         UIColor_myadditions::tangoScarletRedMedium()},
        {6, "Unpaid Bill", "$70.00", on("2027-05-20", "Paid as transfer"), "$990.00",
         UIColor_myadditions::textGreen2()},
        {8, "Month-end Balance", "", on("2027-05-31", "May 2027"), "$980.00", UIColor_myadditions::textGreen2()},
        {11, "Recuring Bill", "$40.00", on("2027-06-05", "Bill payment"), "$1,470.00",
         UIColor_myadditions::tangoScarletRedMedium()},
        {12, "Top-up", "$20.00", on("2027-06-15", "Recurring Transfer"), "$1,490.00",
         UIColor_myadditions::textGreen2()},
        {22, "Transfer out", "$5.00", on("2029-01-01", "Move"), "$1,975.00",
         UIColor_myadditions::tangoScarletRedMedium()},
    };
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.name);
        // Each row is brought into view and laid out before its cell is asked for, since the later
        // rows lie far down the table.
        screen->tableView()->scrollToRow({0, s.row}, ui::ScrollPosition::Middle);
        d.layout();
        auto cell = row(*screen, s.row);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->label1()->text(), s.name);
        EXPECT_EQ(cell->label2()->text(), s.amount);
        EXPECT_EQ(cell->label3()->text(), s.detail);
        EXPECT_EQ(cell->label4()->text(), s.balance);
        // The month-end row shows no amount, so the color in its entry is not compared.
        if (*s.amount) {
            EXPECT_EQ(cell->label2()->textColor(), s.amountColor);
        }
        // Comparing the two truth values checks both directions: a month end must be highlighted
        // and any other row must not be.
        EXPECT_EQ(cell->contentView()->backgroundColor() == highlighted, std::string(s.name) == "Month-end Balance");
    }
    // A forecast line only informs, and tapping it selects nothing.
    EXPECT_FALSE(d.selectRow(ui::IndexPath{0, 1}));
}

TEST_F(AccountForecastVCOnPhoneTest, TheOtherSideOfATransferAndAnAccountWithoutMovements) {
    addLedger();
    auto screen = open(savings);
    const auto& lines = screen->forecastRecords();
    // The first TI line is the transfer of 10 May, seen from the account that receives it.
    const auto transferIn = std::find_if(lines.begin(), lines.end(), [](const Forecast& f) { return f.type == "TI"; });
    ASSERT_NE(transferIn, lines.end());
    EXPECT_EQ(transferIn->date, "2027-05-10");
    EXPECT_DOUBLE_EQ(transferIn->amount, 80);  // the amount received, not the amount sent

    exec(
        "INSERT INTO Account (name, balance, balanceDate, deleteOK, currency) VALUES ('Cash', 12, '2027-01-01', 'Y', "
        "'');");
    setSettings("future3 = '2'");
    screen = open(std::stoi(value("SELECT max(key) FROM Account;")));
    // Nothing moves this account, so twelve cycles give twelve month ends and nothing else, all at
    // the opening 12.
    ASSERT_EQ(screen->forecastRecords().size(), 12u);
    for (const Forecast& f : screen->forecastRecords()) {
        EXPECT_EQ(f.type, "M");
        EXPECT_DOUBLE_EQ(f.balance, 12);
    }
    // The twelfth line is in row 12, because the current balance takes row 0.
    screen->tableView()->scrollToRow({0, 12}, ui::ScrollPosition::Bottom);
    d.layout();
    EXPECT_EQ(row(*screen, 12)->label4()->text(), "$12.00");  // no currency reads as the home currency
}

// A euro account in a euro ledger: each movement counts in euros as the register books it, an
// entry in euros at its currency amount and one in dollars at its home amount; a bill of $300 arrives
// as its payment will bring it, at today's rate of 0.92 €.
TEST_F(AccountForecastVCOnPhoneTest, MovementsCountInTheAccountsCurrency) {
    setSettings("currency = 'EUR'");
    exec("DELETE FROM Currency WHERE code = 'USD';");
    exec("INSERT INTO Currency (code, locale, name, exchangeRate) VALUES ('USD', 'en_US', 'USD', '0.92');");
    // The home currency and the dollar's rate have both just changed in the database, so the
    // currency settings are loaded again before anything is converted.
    BVAppSettings::initCurrency();
    exec(
        "INSERT INTO Account (name, balance, balanceDate, deleteOK, currency) VALUES ('Euro', 1000, '2027-01-01', "
        "'Y', 'EUR');");
    const int euro = std::stoi(value("SELECT max(key) FROM Account;"));
    // A bill of type 1, so its payeeKey is the euro account and the money arrives there: 300 ×
    // 0.92 = 276.
    exec(
        fnd::sql("INSERT INTO Bill (payeeKey, amount, currency, currencyAmount, dueDate, paid, billType, "
                 "fromAccountKey, notes) VALUES (%d, 276, 'USD', '300', '2027-05-20', 'N', 1, %d, '');",
                 euro, savings));
    exec(
        fnd::sql("INSERT INTO Expense (date, catKey, subCatKey, amount, currency, currencyAmount, notes, "
                 "isDetailEntry, payFrom, masterKey) VALUES ('2027-05-10', 1, %d, 50, 'EUR', '50', '', 'Y', %d, "
                 "-1), ('2027-05-11', 1, %d, 92, 'USD', '100', '', 'Y', %d, -1);",
                 food, euro, food, euro));
    exec(
        fnd::sql("INSERT INTO RecurringExpense (subCatKey, catKey, amount, currency, currencyAmount, timesAYear, "
                 "nextGenDate, modulus, payFrom, generateNow, startDate) VALUES (%d, 1, '46', 'USD', '50', 0, "
                 "'2027-05-25', 0, %d, 'N', '2027-05-25');",
                 food, euro));
    clearCaches();
    const LedgerDate today = *LedgerDate::fromText("2027-05-03");
    // The last argument asks for a single cycle, so only the month end of May appears, and the
    // final 1000 is the opening balance of the chain.
    const auto lines = ForecastProjection::accountMovements(euro, today, ForecastProjection::cycles(today, 1, 1), 1000);
    std::vector<std::string> got;
    for (const Forecast& f : lines) got.push_back(fnd::format("%@ %@ %.2f %.2f", f.date, f.type, f.amount, f.balance));
    // From 1000: less 50 is 950, less 92 (100 dollars at 0.92) is 858, plus 276 is 1134, less 46
    // (50 dollars at 0.92) is 1088.
    EXPECT_EQ(got, (std::vector<std::string>{"2027-05-10 E 50.00 950.00", "2027-05-11 E 92.00 858.00",
                                             "2027-05-20 BI 276.00 1134.00", "2027-05-25 RE 46.00 1088.00",
                                             "2027-05-31 M 0.00 1088.00"}));
}

// An account in pounds, whose rate nobody gave, and two bills that move it: $50 into it and 20 € out of
// it, euros having a rate. Neither can be counted in pounds, both for want of the pounds' rate: the line
// under the forecast asks for that rate, never the dollars' (the home currency's) nor the euros'. Given,
// both bills count at it, and the other rates stay as they were.
TEST_F(AccountForecastVCOnPhoneTest, ABillLeftOutForWantOfTheAccountsRateAsksForThatRate) {
    exec("DELETE FROM Currency WHERE code IN ('EUR', 'GBP');");
    // The rate column is left out, which is what makes the pound the currency without a rate.
    exec("INSERT INTO Currency (code, locale, name) VALUES ('GBP', 'en_GB', 'Pound Sterling (GBP)');");
    exec("INSERT INTO Currency (code, locale, name, exchangeRate) VALUES ('EUR', 'fr_FR', 'Euro (EUR)', '1.1');");
    exec(
        "INSERT INTO Account (name, balance, balanceDate, deleteOK, currency) VALUES ('Pounds', 100, '2027-01-01', "
        "'Y', 'GBP');");
    const int pounds = std::stoi(value("SELECT max(key) FROM Account;"));
    // The first bill is of type 1 and pays into the pounds account from Checking. The second is of
    // type 0 and is paid from the pounds account to a payee.
    exec(
        fnd::sql("INSERT INTO Bill (payeeKey, amount, currency, currencyAmount, dueDate, paid, billType, "
                 "fromAccountKey, notes) VALUES (%d, 50, 'USD', '50.00', '2027-05-20', 'N', 1, %d, ''), (1, 22, "
                 "'EUR', '20.00', '2027-05-21', 'N', 0, %d, 'Rent');",
                 pounds, checking, pounds));
    // Kept to compare after saving, when the dollar's rate must still be the same.
    const std::string dollarRate = value("SELECT exchangeRate FROM Currency WHERE code = 'USD';");
    clearCaches();
    auto a = account(pounds);
    // The helper always says USD, so the account's real currency is set before the screen gets it.
    a->currency = "GBP";
    auto screen = std::make_shared<AccountForecastVC>();
    screen->setAccount(a);
    show(ui::NavigationController::withRoot(screen));
    d.layout();
    EXPECT_EQ(screen->forecastRecords().size(), 3u);  // the three month ends only

    ASSERT_TRUE(d.tap("missingRate"));
    d.layout();
    // The form opens with both currencies filled in: the rate asked for is that of one pound in
    // dollars, so the 1.25 typed below means 1.25 dollars to the pound.
    EXPECT_EQ(d.text("paidCurrencyField") + " in " + d.text("defaultCurrencyField"), "GBP in USD");
    ASSERT_TRUE(d.type("exchangeRateField", "1.25"));
    ASSERT_TRUE(d.tap("Save"));
    d.layout();
    // The subquery sorts by code before the rows are joined, so the text compares in a fixed
    // order.
    EXPECT_EQ(value("SELECT group_concat(code || ' ' || exchangeRate, ', ') FROM (SELECT * FROM Currency WHERE code "
                    "IN ('EUR', 'GBP', 'USD') ORDER BY code);"),
              "EUR 1.1, GBP 1.25, USD " + dollarRate);
    // With the rate given no bill is left out any more, so the line that asked for it is gone. The
    // same screen object is read below, which shows that it worked out its lines again after the
    // save.
    EXPECT_FALSE(d.exists("missingRate"));
    std::vector<std::string> got;
    for (const Forecast& f : screen->forecastRecords())
        if (f.type != "M") got.push_back(fnd::format("%@ %@ %.2f", f.date, f.type, f.amount));
    // $50 at 1/1.25 £; 20 € at 1.1/1.25 £.
    EXPECT_EQ(got, (std::vector<std::string>{"2027-05-20 BI 40.00", "2027-05-21 BO 17.60"}));
}

// A divided expense moves the account by the whole on its first day, as the register books it: the
// forecast lists that movement once, and never a later part again.
TEST_F(AccountForecastVCOnPhoneTest, ADividedExpenseCountsWholeOnItsFirstDayAsTheRegisterBooksIt) {
    // One expense begins before today and one after it, so the test covers both a whole that the
    // register already holds and one that is still to come.
    for (const auto& [first, amount] : {std::pair{"2027-04-20", "120.00"}, std::pair{"2027-05-10", "300.00"}})
        ASSERT_GT(ExpenseSync::addUpdateExpense(nullptr, nullptr, false, first, 1, food, std::stod(amount), 3, "",
                                                checking, 0, "USD", amount, 0, true),
                  0);
    clearCaches();
    const LedgerDate today = *LedgerDate::fromText("2027-05-03");
    // The opening 880 is 1000 less the whole 120 of 20 April. Only the 300 of 10 May is still
    // ahead: 880 - 300 = 580.
    const auto lines =
        ForecastProjection::accountMovements(checking, today, ForecastProjection::cycles(today, 1, 3), 880);
    std::vector<std::string> got;
    for (const Forecast& f : lines) got.push_back(fnd::format("%@ %@ %.2f %.2f", f.date, f.type, f.amount, f.balance));
    // The balance stays at 580 through all three month ends. A later part counted again would
    // lower June or July, and a later part of the April expense would add a line.
    EXPECT_EQ(got, (std::vector<std::string>{"2027-05-10 E 300.00 580.00", "2027-05-31 M 0.00 580.00",
                                             "2027-06-30 M 0.00 580.00", "2027-07-31 M 0.00 580.00"}));
}

// Today 31 January, three calendar months: a monthly salary from 31 January counts on 28 February
// and on 31 March, the last day of the last cycle, before that cycle's month end, as the expense
// and the income recorded on that day do.
TEST_F(AccountForecastVCOnPhoneTest, AnOccurrenceOnTheLastDayCountsInTheLastMonthEnd) {
    // Replaces the day set by the fixture, and must come before the screen opens, since the cycles
    // are counted from it.
    setToday(2027, 1, 31);
    // A month after 28 February taken by itself would be 28 March. The expected 31 March follows
    // the month's end on which startDate lies.
    exec(
        fnd::sql("INSERT INTO RecurringIncome (name, amount, currencyAmount, timesAYear, nextGenDate, modulus, "
                 "addIncomeTo, generateNow, startDate) VALUES ('Salary', 1000.50, '1000.50', 0, '2027-02-28', 0, %d, "
                 "'N', '2027-01-31');",
                 checking));
    expense("2027-03-31", 35.25, false);
    exec(
        fnd::sql("INSERT INTO Income (name, date, amount, currencyAmount, notes, addIncomeTo) VALUES ('Refund', "
                 "'2027-03-31', 20, '20', '', %d);",
                 checking));
    clearCaches();
    auto screen = open(checking);
    std::vector<std::string> got;
    for (const Forecast& f : screen->forecastRecords())
        got.push_back(fnd::format("%@ %@ %.2f %.2f", f.date, f.type, f.amount, f.balance));
    // Today is itself a month end, so the list opens with an M line at 1000. On 31 March three
    // movements come before the last M: 2000.50 - 35.25 = 1965.25, plus 20 is 1985.25, plus
    // 1000.50 is 2985.75.
    EXPECT_EQ(got, (std::vector<std::string>{"2027-01-31 M 0.00 1000.00", "2027-02-28 RI 1000.50 2000.50",
                                             "2027-02-28 M 0.00 2000.50", "2027-03-31 E 35.25 1965.25",
                                             "2027-03-31 I 20.00 1985.25", "2027-03-31 RI 1000.50 2985.75",
                                             "2027-03-31 M 0.00 2985.75"}));
}

// Runs once for each kind of device, unlike the tests above, which are tied to the phone.
TEST_P(AccountForecastVCTest, TheRegisterOpensTheForecastOfItsAccount) {
    addLedger();
    auto reg = ScreenCatalogue::open<TransactionViewController>("TransactionViewController");
    ASSERT_NE(reg, nullptr);
    // The register needs its account before it is shown, and the forecast it opens must be for
    // that same account.
    reg->account = account(checking);
    auto nav = ui::NavigationController::withRoot(reg);
    show(nav);
    d.layout();
    ASSERT_TRUE(d.tap("forecastButton"));
    d.layout();
    // The cast gives null when the screen on top is not a forecast, so the next check also proves
    // that the button pushed the right kind of screen.
    auto forecast = std::dynamic_pointer_cast<AccountForecastVC>(nav->topViewController());
    ASSERT_NE(forecast, nullptr);
    EXPECT_EQ(forecast->titleView()->label()->text(), "Checking");
    // The same ledger gives the same 22 lines as when the forecast is opened directly.
    EXPECT_EQ(forecast->forecastRecords().size(), 22u);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, AccountForecastVCTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
