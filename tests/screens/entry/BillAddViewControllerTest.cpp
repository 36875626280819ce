/*
 * Drives the bill form through its on-screen controls and then reads the database, covering
 * one-off bills, recurring bills and the payments that settle them. A request is opened as a form
 * on a fresh navigation stack, answers from child screens are fed in through their callbacks, and
 * Save or the trash button is tapped. Whether the form has left the stack shows if the action went
 * through, and the SQL rows show what it wrote. The fixture shares its clock, accounts, payee and
 * current stack with the tests, so the dates and amounts expected below depend on its setup.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/RecurringEntryGeneration.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/BillSync.h"
#include "Classes/ledger/sync/RecurringBillSync.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Classes/screens/entry/BillAddViewController.h"
#include "Classes/screens/entry/ExpenseAddViewController.h"
#include "Classes/screens/entry/TransferViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/NavigationController.h"

namespace {

using entrytest::addAccount;

// Home currency is GBP and one euro is worth £0.50, so a card bill of 60 euros costs £30.00. The
// Checking account is in pounds and the Card account in euros, which lets the tests tell the
// entered amount from the converted one.
class BillAddViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // ExpenseAddViewController keeps static state that outlives any one form. It is reset here
        // and again in TearDown so that neither an earlier test nor this one leaks values into the
        // next.
        ExpenseAddViewController::resetSharedStateForTesting();
        // Today is fixed at 13 December 2026. Default end dates, the split between past and future
        // bills, and the daily generation are judged against this day, so moving it changes
        // expected values in several tests.
        fnd::Clock::setManual(testenv::localTime(2026, 12, 13));
        entrytest::useHome("GBP", "en_US");
        exec("INSERT INTO Currency (code, locale, name, exchangeRate) VALUES ('EUR', 'fr_FR', 'Euro (EUR)', '0.5');");
        checking = addAccount("Checking", "Bank", 500, 0, "GBP");
        card = addAccount("Card", "Credit", 0, 1, "EUR");
        exec("INSERT INTO Payee (name) VALUES ('Power Co');");
        // The key is read back rather than assumed; the payee just inserted has the highest one.
        power = count("SELECT max(key) FROM Payee;");
        // The category and its subcategory share the key 901, which is why the bills below pass
        // 901 twice.
        entrytest::addCategory(901, "Home bills", 0, 901, "Power supply");
    }
    void TearDown() override {
        ExpenseAddViewController::resetSharedStateForTesting();
        ScreenFixture::TearDown();
    }
    // Both optionals are empty here, just as in a request for a new one-off bill, so the flag
    // alone makes the form a recurring one.
    static BillFormRequest newRecurringBill() {
        return {.bill = std::nullopt, .recurringBill = std::nullopt, .createRecurringBill = true};
    }
    static BillFormRequest billRequest(Bill b) { return {.bill = b, .recurringBill = std::nullopt}; }
    static BillFormRequest recurringBillRequest(RecurringBill r) { return {.bill = std::nullopt, .recurringBill = r}; }
    // Each call replaces nav with a new stack, so isOpen and top refer to the most recently opened
    // form. The plain root controller gives the form something to pop back to, which is how a
    // successful save or delete becomes visible.
    std::shared_ptr<BillAddViewController> open(const BillFormRequest& request) {
        nav = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
        show(nav);
        auto form = std::dynamic_pointer_cast<BillAddViewController>(request.open());
        nav->pushViewController(form, false);
        d.layout();
        return form;
    }
    // The stored bill `key` as a list hands it over.
    Bill storedBill(int key) {
        // Columns are read by position, so the SELECT list and the indices below must change
        // together. The paid flag is stored as the text Y or N and becomes a bool here.
        fnd::SqlStatement r(
            Utilities::theDateBase(),
            fnd::sql("SELECT key, billType, payeeKey, amount, dueDate, paid, expenseKey, currency, "
                     "currencyAmount, catKey, subCatKey, fromAccountKey, notes FROM Bill WHERE key = %d;",
                     key));
        EXPECT_TRUE(r.step());
        Bill b;
        b.key = r.columnInt(0);
        b.billType = r.columnInt(1);
        b.payeeKey = r.columnInt(2);
        b.amount = r.columnDouble(3);
        b.dueDate = r.columnText(4);
        b.paid = r.columnText(5) == "Y";
        b.expenseKey = r.columnInt(6);
        b.currency = r.columnText(7);
        b.currencyAmount = r.columnText(8);
        b.catKey = r.columnInt(9);
        b.subCatKey = r.columnInt(10);
        b.fromAccountKey = r.columnInt(11);
        b.notes = r.columnText(12);
        return b;
    }
    // Counterpart of storedBill for the schedule row. The amount stays text here, whereas a Bill
    // holds a double, and a NULL endDate is read as an empty string, meaning that the schedule has
    // no end.
    RecurringBill storedRecurringBill(int key) {
        fnd::SqlStatement r(Utilities::theDateBase(),
                            fnd::sql("SELECT key, billType, payeeOrAccountKey, amount, nextGenDate, recurringIndex, "
                                     "modulus, currency, currencyAmount, ifnull(endDate, ''), generateNow FROM "
                                     "RecurringBill WHERE key = %d;",
                                     key));
        EXPECT_TRUE(r.step());
        RecurringBill b;
        b.key = r.columnInt(0);
        b.billType = r.columnInt(1);
        b.payeeOrAccountKey = r.columnInt(2);
        b.amount = r.columnText(3);
        b.nextGenDate = r.columnText(4);
        b.recurringIndex = r.columnInt(5);
        b.modulus = r.columnInt(6);
        b.currency = r.columnText(7);
        b.currencyAmount = r.columnText(8);
        b.endDate = r.columnText(9);
        b.generateNow = r.columnText(10) == "Y";
        return b;
    }
    // Stands in for the date screen's reply. Without an end the form gets an empty Value, which
    // makes the schedule open-ended, and now becomes the form's generate-now setting.
    static void answerDates(BillAddViewController& form, double start, std::optional<double> end, bool now) {
        form.childControllerDone(form, true, "SelectDate", fnd::Date{start},
                                 end ? fnd::Value(fnd::Date{*end}) : fnd::Value(), now, nullptr);
    }
    // The form receives the amount twice: typed is the figure in the given currency and ends up in
    // currencyAmount, while native is its converted counterpart and ends up in amount. The
    // temporary input controller exists only for the duration of this call.
    static void amount(BillAddViewController& form, const std::string& currency, const std::string& typed,
                       const std::string& native) {
        form.aiControllerDone(*std::make_shared<AmountInputController>(), currency, typed, native);
    }
    // A new monthly bill of `euros` to the card account, paid in pounds, all at once from `start` to
    // `end`; answers its key.
    int addMonthlyCardBill(double start, double end, int euros) {
        auto form = open(newRecurringBill());
        EXPECT_TRUE(d.selectSegment("expenseOrTransfer", 1));
        form->childControllerDone(*form, true, "Account", card, "Card");
        // Halving is whole-number division at the fixture's rate of 0.5, so pass an even number:
        // 60 gives 30.00 pounds and 60.00 euros, but 61 would also give 30.00 pounds and no longer
        // match the rate.
        amount(*form, "GBP", std::to_string(euros / 2) + ".00", std::to_string(euros) + ".00");
        answerDates(*form, start, end, true);
        EXPECT_TRUE(d.tap("Save"));
        EXPECT_FALSE(isOpen(form));
        return count("SELECT max(key) FROM RecurringBill;");
    }
    // Lists the whole Bill table in due-date order, whichever recurring bill a row came from.
    // Amounts are printed as SQLite renders a real number, so 60 appears as 60.0, for example
    // "2026-12-20 60.0 N".
    std::string bills() {
        return value(
            "SELECT group_concat(dueDate || ' ' || amount || ' ' || paid, ', ') FROM (SELECT * FROM Bill ORDER "
            "BY dueDate, key);");
    }
    // The query has to yield text that begins with a number, because std::stoi throws on anything
    // else.
    int count(const std::string& sql) { return std::stoi(value(sql)); }
    bool isOpen(const std::shared_ptr<BillAddViewController>& form) { return nav->topViewController() == form; }
    // Gives null when the top screen is of another type, so callers assert on the result before
    // using it.
    template <typename T>
    std::shared_ptr<T> top() {
        return std::dynamic_pointer_cast<T>(nav->topViewController());
    }

    std::shared_ptr<ui::NavigationController> nav;
    int checking = 0, card = 0, power = 0;
};

TEST_P(BillAddViewControllerTest, ANewBillIsCheckedInOrderAndSaved) {
    // The payee flag also covers the account when type is 1. The first two rows lack everything
    // and still expect the payee or account message, which fixes that check as the first. The zero
    // and negative rows do supply a date, leaving the amount as the only thing wrong.
    struct Case {
        const char* name;
        int type;
        bool payee;
        const char* typed;
        bool date;
        const char* message;  // nullptr: saved
    };
    const Case cases[] = {
        {"no payee", 0, false, "0", false, "Payee required"},
        {"no account", 1, false, "0", false, "Account required"},
        {"zero", 0, true, "0", true, "Amount needs to be > 0"},
        {"below zero", 0, true, "-4.00", true, "Amount needs to be > 0"},
        {"no due date", 0, true, "40.00", false, "Due date required"},
        {"to a payee", 0, true, "40.00", true, nullptr},
        {"to an account in euros", 1, true, "80.00", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table keeps the rows saved by earlier cases, so a rejected case is compared with
        // this count rather than with zero.
        const int before = count("SELECT count(*) FROM Bill;");
        auto form = open(BillFormRequest{.bill = std::nullopt, .recurringBill = std::nullopt});
        EXPECT_EQ(d.title(), "Add Bill");
        EXPECT_FALSE(d.exists("RecurringTextField"));
        if (c.type == 1) {
            ASSERT_TRUE(d.selectSegment("expenseOrTransfer", 1));
        }
        if (c.payee && c.type == 0) form->childControllerDone(*form, true, "Payee", power, "Power Co");
        if (c.payee && c.type == 1) form->childControllerDone(*form, true, "Account", card, "Card");
        // Choosing the account moves the form from the home currency to the account's own, here
        // from GBP to EUR. Until one is chosen, the switched form still shows GBP.
        if (c.type == 1) {
            EXPECT_EQ(d.text("currency"), c.payee ? "EUR" : "GBP");
        }
        // The converted amount stays at 40.00 even when 0 or -4.00 is typed, so a form that looked
        // only at the converted figure would wrongly accept those rows.
        amount(*form, c.type == 1 ? "EUR" : "GBP", c.typed, "40.00");
        if (c.date)
            form->childControllerDone(*form, true, "SelectDate", fnd::Date{testenv::localTime(2026, 12, 20)}, nullptr);
        ASSERT_TRUE(d.tap("Save"));
        if (c.message) {
            EXPECT_EQ(d.text("statusMessage"), c.message);
            EXPECT_TRUE(isOpen(form));
            EXPECT_EQ(count("SELECT count(*) FROM Bill;"), before);
            continue;
        }
        EXPECT_FALSE(isOpen(form));
        // Reads the newest row. The euro case should give "1 2026-12-20 40.0 EUR 80.00 N": 80
        // euros at 0.5 is 40, and the typed text is kept as entered.
        EXPECT_EQ(
            value("SELECT billType || ' ' || dueDate || ' ' || amount || ' ' || currency || ' ' || currencyAmount "
                  "|| ' ' || paid FROM Bill ORDER BY key DESC LIMIT 1;"),
            std::to_string(c.type) + " 2026-12-20 40.0 " + (c.type ? "EUR " : "GBP ") + c.typed + " N");
    }
}

TEST_P(BillAddViewControllerTest, ABillOpensForPaymentAndASwitchedTypeMustBeSavedFirst) {
    const int key = BillSync::addBill(power, 40, "GBP", "40.00", 0, "2026-12-20", 0, 901, 901, checking, "meter", true);
    auto form = open(billRequest(storedBill(key)));
    EXPECT_EQ(d.title(), "Update Bill");
    EXPECT_EQ(d.text("dueDate"), "Dec 20, 2026");
    EXPECT_EQ(d.text("currencyAmount"), "40.00");
    EXPECT_EQ(d.find<ui::Button>("makePaymentButton")->currentTitle(), "Make Payment");
    EXPECT_TRUE(d.exists("makePaymentButton"));
    EXPECT_TRUE(d.exists("trashCan"));
    EXPECT_FALSE(d.exists("RecurringTextField"));

    // Payees and accounts have separate keys, so the old payee must not survive the switch. The
    // form now differs from the stored bill, and paying is refused because the payment would be
    // based on the stored row.
    ASSERT_TRUE(d.selectSegment("expenseOrTransfer", 1));
    EXPECT_EQ(d.text("payee"), "");
    EXPECT_EQ(d.text("captionPayee"), "Account");
    ASSERT_TRUE(d.tap("makePaymentButton"));
    EXPECT_EQ(d.text("statusMessage"), "You need to save your changes");
    EXPECT_TRUE(isOpen(form));

    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(d.text("statusMessage"), "Account required");
    form->childControllerDone(*form, true, "Account", card, "Card");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_FALSE(isOpen(form));
    // The same column holds the payee for type 0 and the account for type 1, so both values have
    // to change in one save; otherwise the key would point into the wrong table.
    EXPECT_EQ(value(fnd::sql("SELECT billType || ' ' || payeeKey FROM Bill WHERE key = %d;", key)),
              "1 " + std::to_string(card));

    // The save closed the earlier form, so the updated row is read again and opened afresh.
    // Deletion happens only after the sheet's OK.
    open(billRequest(storedBill(key)));
    ASSERT_TRUE(d.tap("trashCan"));
    ASSERT_TRUE(d.pressSheetButton("OK"));
    EXPECT_EQ(count("SELECT count(*) FROM Bill;"), 0);
}

// 10 € paid in pounds, stored with £4.50 at the rate of its day (£5.00 today). Switched to a transfer and
// back, the same payee picked again: the bill is what it was, and saving it keeps it so.
TEST_P(BillAddViewControllerTest, ATypeSwitchedAndSwitchedBackKeepsTheAmountTheBillWasStoredWith) {
    const int key = BillSync::addBill(power, 4.5, "EUR", "10.00", 0, "2026-12-20", 0, 901, 901, checking, "", true);
    auto form = open(billRequest(storedBill(key)));
    EXPECT_EQ(d.text("nativeAmountField"), "GBP 4.50");
    ASSERT_TRUE(d.selectSegment("expenseOrTransfer", 1));
    ASSERT_TRUE(d.selectSegment("expenseOrTransfer", 0));
    form->childControllerDone(*form, true, "Payee", power, "Power Co");
    // Repricing at today's rate would show GBP 5.00 here, and falling back to the home currency
    // would lose the EUR.
    EXPECT_EQ(d.text("currency") + " " + d.text("nativeAmountField"), "EUR GBP 4.50");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_FALSE(isOpen(form));
    EXPECT_EQ(value("SELECT amount || ' ' || currency || ' ' || currencyAmount FROM Bill;"), "4.5 EUR 10.00");
}

TEST_P(BillAddViewControllerTest, PayingByExpenseThenDeletingTheExpenseLeavesTheBillUnpaid) {
    const int key = BillSync::addBill(power, 40, "GBP", "40.00", 0, "2026-12-20", 0, 901, 901, checking, "meter", true);
    auto form = open(billRequest(storedBill(key)));
    // Pushes an expense form that carries the bill and no expense yet. Saving it writes the
    // payment, marks the bill paid and returns to the bill form, which then has to refresh its
    // title and buttons.
    ASSERT_TRUE(d.tap("makePaymentButton"));
    auto expense = top<ExpenseAddViewController>();
    ASSERT_TRUE(expense && expense->bill);
    EXPECT_EQ(expense->bill->key, key);
    EXPECT_EQ(d.text("payee"), "Power Co");
    EXPECT_EQ(d.text("catTextField"), "Home bills");
    ASSERT_TRUE(d.tap("Save"));
    ASSERT_TRUE(isOpen(form));
    EXPECT_EQ(value(fnd::sql("SELECT paid FROM Bill WHERE key = %d;", key)), "Y");
    EXPECT_EQ(d.title(), "View Bill");
    EXPECT_EQ(d.find<ui::Button>("makePaymentButton")->currentTitle(), "View Payment");
    EXPECT_FALSE(d.exists("trashCan"));
    EXPECT_FALSE(d.exists("Save"));

    // The same button now leads to the existing payment, so the screen holds an expense in
    // browse-only mode. The expense's billKey is the link through which deleting it can set the
    // bill back to unpaid.
    ASSERT_TRUE(d.tap("makePaymentButton"));
    expense = top<ExpenseAddViewController>();
    ASSERT_TRUE(expense && expense->expense);
    EXPECT_TRUE(expense->browseOnly);
    EXPECT_EQ(expense->expense->billKey, key);
    ASSERT_TRUE(d.tap("trashButton"));
    ASSERT_TRUE(d.pressSheetButton("OK"));
    ASSERT_TRUE(isOpen(form));
    EXPECT_EQ(value(fnd::sql("SELECT paid FROM Bill WHERE key = %d;", key)), "N");
    EXPECT_EQ(d.find<ui::Button>("makePaymentButton")->currentTitle(), "Make Payment");
    EXPECT_FALSE(d.exists("Save")) << "a form that has shown its bill paid stays read-only";
}

TEST_P(BillAddViewControllerTest, PayingByTransferThenDeletingTheTransferLeavesTheBillUnpaid) {
    // The bill puts 60 euros on the card and costs £30.00 from Checking, so amount and
    // currencyAmount differ and a mix-up between them would show in the Transfer row.
    const int key = BillSync::addBill(card, 60, "GBP", "30.00", 0, "2026-12-20", 1, 0, 0, checking, "", true);
    auto form = open(billRequest(storedBill(key)));
    EXPECT_EQ(d.text("captionPayee"), "Account");
    ASSERT_TRUE(d.tap("makePaymentButton"));
    auto transfer = top<TransferViewController>();
    ASSERT_TRUE(transfer && transfer->bill && !transfer->transfer);
    EXPECT_EQ(d.text("toAccountTextField"), "Card");
    EXPECT_EQ(d.text("fromAccountTextField"), "Checking");
    // The tag selectFromDate carries the paying account's key and name here, not a date.
    transfer->childControllerDone(*transfer, true, "selectFromDate", checking, "Checking");
    ASSERT_TRUE(d.tap("doTransferButton"));
    EXPECT_EQ(d.text("statusMessage"), "Transfer Complete");
    // A finished transfer stays on screen with its status message, unlike a saved expense, so the
    // test has to go back itself.
    ASSERT_TRUE(d.back());
    ASSERT_TRUE(isOpen(form));
    EXPECT_EQ(d.find<ui::Button>("makePaymentButton")->currentTitle(), "View Payment");
    // For a bill paid by transfer, expenseKey holds the key of a Transfer row. Code that follows
    // this column must look at billType first to know which table to search.
    const int paidBy = count(fnd::sql("SELECT expenseKey FROM Bill WHERE key = %d;", key));
    EXPECT_EQ(value(fnd::sql("SELECT amount || ' ' || currencyAmount FROM Transfer WHERE key = %d;", paidBy)),
              "60.0 30.00");

    ASSERT_TRUE(d.tap("makePaymentButton"));
    transfer = top<TransferViewController>();
    ASSERT_TRUE(transfer && transfer->transfer);
    EXPECT_EQ(transfer->transfer->key, paidBy);
    ASSERT_TRUE(d.tap("trashButton"));
    ASSERT_TRUE(d.pressSheetButton("OK"));
    ASSERT_TRUE(isOpen(form));
    EXPECT_EQ(value(fnd::sql("SELECT paid FROM Bill WHERE key = %d;", key)), "N");
}

TEST_P(BillAddViewControllerTest, ANewRecurringBillWritesItsScheduleAtOnceOrItsFirstBill) {
    auto form = open(newRecurringBill());
    EXPECT_EQ(d.title(), "Add Recurring Bill");
    EXPECT_EQ(d.text("captionDueDate"), "First bill due on");
    EXPECT_EQ(d.text("RecurringTextField"), "Every month");
    ASSERT_TRUE(form->endDate);
    // The default end is one year and one day after today: 13 December 2026 becomes 14 December
    // 2027.
    EXPECT_EQ(form->endDate->secondsSince1970, testenv::localTime(2027, 12, 14));
    EXPECT_TRUE(form->generateNow());
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(d.text("statusMessage"), "Payee required");
    form->childControllerDone(*form, true, "Payee", power, "Power Co");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(d.text("statusMessage"), "Due date required");
    // Starting on the 31st tests short months: February falls back to the 28th, yet March returns
    // to the 31st, so the clamped date must not become the base for the next one. No amount was
    // entered either; unlike a one-off bill, a recurring one may be saved with 0.
    answerDates(*form, testenv::localTime(2026, 12, 31), testenv::localTime(2027, 3, 31), true);
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_FALSE(isOpen(form));
    EXPECT_EQ(bills(), "2026-12-31 0.0 N, 2027-01-31 0.0 N, 2027-02-28 0.0 N, 2027-03-31 0.0 N");

    // The first schedule's bills would otherwise show up in the listing below, which is not
    // limited to one recurring bill.
    exec("DELETE FROM Bill;");
    form = open(newRecurringBill());
    form->childControllerDone(*form, true, "Payee", power, "Power Co");
    form->childControllerDone(*form, false, "RecurringPeriod", 9, nullptr);
    // From 14 December to 18 March is 17 + 31 + 28 + 18 = 94 days. Writing that many daily bills
    // at once raises an alert, and the form stays open so that the dates can be answered again.
    answerDates(*form, testenv::localTime(2026, 12, 14), testenv::localTime(2027, 3, 18), true);
    ASSERT_TRUE(d.tap("Save"));
    ASSERT_TRUE(d.alert()) << "94 days of daily bills";
    ASSERT_TRUE(d.pressAlertButton("OK"));
    // With generate-now off and no end date, the save writes only the first bill and leaves later
    // ones to the daily generation.
    answerDates(*form, testenv::localTime(2026, 12, 14), std::nullopt, false);
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_FALSE(isOpen(form));
    EXPECT_EQ(bills(), "2026-12-14 0.0 N");
}

TEST_P(BillAddViewControllerTest, EditingARecurringBillKeepsItsPaidBillsAndAddsNoSecondBillOnADate) {
    const int key = addMonthlyCardBill(testenv::localTime(2026, 12, 20), testenv::localTime(2027, 3, 20), 60);
    EXPECT_EQ(bills(), "2026-12-20 60.0 N, 2027-01-20 60.0 N, 2027-02-20 60.0 N, 2027-03-20 60.0 N");
    // January's bill is paid early, by a transfer from the checking account.
    const int january = count("SELECT key FROM Bill WHERE dueDate = '2027-01-20';");
    const Bill janBill = storedBill(january);
    // The transfer is dated today, more than a month before the bill is due, so the bill is paid
    // while its date is still ahead. A key of 0 is treated as a failed transfer.
    const int payment =
        TransferSync::addTransfer("2026-12-13", checking, card, "60.00", "GBP", "30.00", 0, "", &janBill, true);
    ASSERT_NE(payment, 0);

    auto form = open(recurringBillRequest(storedRecurringBill(key)));
    EXPECT_EQ(d.title(), "Edit Recurring Bill");
    EXPECT_EQ(d.text("captionDueDate"), "Starting on");
    EXPECT_EQ(d.text("payee"), "Card");
    // Raising the bill from 60 to 70 euros shows which rows are rewritten: the three unpaid bills
    // take the new amount, while January keeps 60.0, its paid flag and its link to the transfer.
    amount(*form, "GBP", "35.00", "70.00");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_FALSE(isOpen(form));
    EXPECT_EQ(bills(), "2026-12-20 70.0 N, 2027-01-20 60.0 Y, 2027-02-20 70.0 N, 2027-03-20 70.0 N");
    EXPECT_EQ(value(fnd::sql("SELECT expenseKey FROM Bill WHERE key = %d;", january)), std::to_string(payment));
    EXPECT_EQ(count(fnd::sql("SELECT count(*) FROM Transfer WHERE key = %d;", payment)), 1);

    // Generate-now switched off: the next bill is the first one after today, and the daily
    // generation adds none on a date that has one.
    form = open(recurringBillRequest(storedRecurringBill(key)));
    answerDates(*form, testenv::localTime(2026, 12, 20), std::nullopt, false);
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(value(fnd::sql("SELECT nextGenDate || ' ' || generateNow FROM RecurringBill WHERE key = %d;", key)),
              "2026-12-20 N");
    // The unpaid February and March bills are gone because they are no longer written ahead.
    // January stays since it is paid, although it lies beyond the next bill.
    EXPECT_EQ(bills(), "2026-12-20 70.0 N, 2027-01-20 60.0 Y");
    // One day after the December bill fell due, the generation reaches 20 January. A bill already
    // exists on that date, so nothing is added, but nextGenDate still moves on to 2027-01-20.
    fnd::Clock::setManual(testenv::localTime(2026, 12, 21));
    RecurringEntryGeneration::generateRecurringBills();
    EXPECT_EQ(bills(), "2026-12-20 70.0 N, 2027-01-20 60.0 Y");
    EXPECT_EQ(value(fnd::sql("SELECT nextGenDate FROM RecurringBill WHERE key = %d;", key)), "2027-01-20");
}

TEST_P(BillAddViewControllerTest, ARecurringBillIsWrittenWithItsBillsOrNotAtAll) {
    // The trigger refuses only the February bill, the third of four by date. SQLite's ABORT undoes
    // just the failing statement, so the schedule row and any bills already inserted disappear
    // only if the whole save is rolled back.
    exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON Bill WHEN NEW.dueDate = '2027-02-20' BEGIN SELECT RAISE(ABORT, "
        "'refused'); END;");
    auto form = open(newRecurringBill());
    form->childControllerDone(*form, true, "Payee", power, "Power Co");
    answerDates(*form, testenv::localTime(2026, 12, 20), testenv::localTime(2027, 3, 20), true);
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_TRUE(isOpen(form));
    EXPECT_EQ(d.text("statusMessage"), "Couldn't save the recurring bill; no bill was written");
    EXPECT_EQ(count("SELECT count(*) FROM RecurringBill;"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Bill;"), 0);
    exec("DROP TRIGGER refuse;");
    // The form keeps its answers after the failure, so a second tap with nothing re-entered writes
    // all four bills, December to March.
    ASSERT_TRUE(d.tap("Save")) << "Save is enabled again";
    EXPECT_FALSE(isOpen(form));
    EXPECT_EQ(count("SELECT count(*) FROM Bill;"), 4);
}

TEST_P(BillAddViewControllerTest, DeletingARecurringBillKeepsItsPaidAndPastBills) {
    const int key = addMonthlyCardBill(testenv::localTime(2026, 12, 20), testenv::localTime(2027, 2, 20), 60);
    const Bill janBill = storedBill(count("SELECT key FROM Bill WHERE dueDate = '2027-01-20';"));
    ASSERT_NE(TransferSync::addTransfer("2026-12-13", checking, card, "60.00", "GBP", "30.00", 0, "", &janBill, true),
              0);
    // All three bills are still in the future on 13 December, so being paid is the only thing that
    // lets January's survive. The unpaid December and February bills are removed together with the
    // schedule.
    open(recurringBillRequest(storedRecurringBill(key)));
    ASSERT_TRUE(d.tap("trashCan"));
    ASSERT_TRUE(d.pressSheetButton("OK"));
    EXPECT_EQ(count("SELECT count(*) FROM RecurringBill;"), 0);
    EXPECT_EQ(bills(), "2027-01-20 60.0 Y");
}

// The TEST_P bodies run only through this instantiation, once for each device kind, with the
// kind's name added to the test name. Expectations must therefore hold on every screen layout.
INSTANTIATE_TEST_SUITE_P(EveryDevice, BillAddViewControllerTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
