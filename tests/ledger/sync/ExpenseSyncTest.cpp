/*
 * Exercises ExpenseSync against a real database: a test writes expenses through it, then reads the
 * tables back with SQL to check what changed. One write can touch the expense rows, the paying
 * account's movement, the bill it pays, the rollover of the budgets and the outbox of operations
 * for the group, and the tests compare these as lists of short strings. ExpenseWrites plugs the
 * class into the shared WriteClassContract suite, while the fixtures hold the cases that belong to
 * expenses alone: divided expenses, splits, currencies, bills and budgets. Two tests at the end
 * feed operations in as received ones, to compare the result with the local writes or to see
 * malformed ones dropped.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/BillSync.h"
#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "SyncTestSupport.h"
#include "WriteClassContract.h"

namespace {

using namespace synctest;

// Asked at the moment of use instead of being held in a constant, because several tests switch the
// home currency while they run.
std::string expenseHomeCurrency() { return BVAppSettings::getNativeCurrency(); }

// The expense row as the screens read it.
Expense storedExpense(int key) {
    // A key without a row gives back this default Expense and no error, so a test that must know
    // whether the row exists has to check that separately.
    Expense e;
    fnd::SqlStatement row(Utilities::theDateBase(),
                          fnd::sql("SELECT key, date, catKey, subCatKey, amount, periods, notes, isDetailEntry, "
                                   "masterKey, payFrom, payeeKey, billKey, currency, currencyAmount FROM Expense "
                                   "WHERE key = %d;",
                                   key));
    if (!row.step()) return e;
    // Columns are read by position, so the indexes follow the order of the SELECT list; a column
    // inserted there shifts the ones behind it.
    e.key = row.columnInt(0);
    e.date = row.columnText(1);
    e.catKey = row.columnInt(2);
    e.subCatKey = row.columnInt(3);
    e.amount = row.columnDouble(4);
    e.periods = row.columnInt(5);
    e.notes = row.columnText(6);
    e.isDetailEntry = row.columnText(7) == "Y";
    e.masterKey = row.columnInt(8);
    e.payFrom = row.columnInt(9);
    e.payeeKey = row.columnInt(10);
    e.billKey = row.columnInt(11);
    e.currency = row.columnText(12);
    // The amount in the expense's own currency is kept as text, which preserves its decimals:
    // "0.333" for dinars, "100.00" for euros.
    e.currencyAmount = row.columnText(13);
    return e;
}

// A subcategory of the seed and its category.
int seedSubCategory(int n = 0) {
    // n counts from 0 in key order, so 0 and 1 name two different subcategories and the same n
    // gives the same one within a test.
    return number(fnd::format("SELECT key FROM SubCategory ORDER BY key LIMIT 1 OFFSET %d;", n));
}
int categoryOf(int subCatKey) {
    return number(fnd::format("SELECT catKey FROM SubCategory WHERE key = %d;", subCatKey));
}

// A plain expense of the seed's first subcategory, paid from `account`.
int addPlain(const std::string& date, double amount, int account = 0, const Bill* bill = nullptr,
             const std::string& notes = "", int periods = 1, bool needTrans = true) {
    // With periods above 1 the result is the key of the master, not of a part. The amount serves
    // both as home amount and, printed with two decimals, as currency amount, so this helper suits
    // home currencies with two decimals. Pass needTrans as false when the test has opened a
    // transaction itself.
    const int sub = seedSubCategory();
    return ExpenseSync::addUpdateExpense(nullptr, bill, false, date, categoryOf(sub), sub, amount, periods, notes,
                                         account, 0, expenseHomeCurrency(), fnd::format("%.2f", amount), 0, needTrans);
}

// The traits through which WriteClassContract drives expenses. The complete functions fill an
// operation with the fields an expense needs, and add, update and remove make the matching local
// writes with a text chosen by the suite.
struct ExpenseWrites {
    static constexpr const char* kTable = "Expense";
    static constexpr const char *kAdd = "AddExpense", *kUpdate = "UpdateExpense", *kDelete = "DeleteExpense";
    // Pairs the name of a field in the operation with its column in the table. Both columns are
    // filled from the same text t in add and update, so even the currency has to carry it
    // unchanged.
    static inline const std::vector<TextField> kTextFields = {{"notesString", "notes"}, {"currency", "currency"}};
    // The category and subcategory are required: an expense without them is not written.
    static inline const std::vector<std::string> kReferenceIds = {"billDeviceId", "accountDeviceId", "payeeDeviceId"};
    // Category and subcategory come from the seed and belong together, so both can be resolved on
    // this device. Without them the operation would be dropped before the suite could look at the
    // field it is testing.
    static void completeUpdate(SyncOperation& op) {
        op.setValue("expenseDeviceKey", op.dictionary()["deviceKey"]);
        const int sub = seedSubCategory();
        op.setText("expenseDateString", "2026-12-01").setReal("amount", 10).setInt("periods", 1);
        op.setIdentifier("categoryDeviceId", "").setInt("categoryDeviceKey", categoryOf(sub));
        op.setIdentifier("subcategoryDeviceId", "").setInt("subcategoryDeviceKey", sub);
        op.setText("currencyAmount", "10.00").setText("timeStamp", "2026-12-13 12:00:00");
    }
    static void completeAdd(SyncOperation& op) {
        completeUpdate(op);
        // One key in the list matches the single row that periods = 1 writes. An operation with
        // fewer keys than rows is refused, so a larger number of periods would need a longer list
        // here.
        op.setValue("expenseDeviceKeys", fnd::ValueList{op.dictionary()["deviceKey"]});
        op.setInt("recurringKey", 0);
    }
    static void completeDelete(SyncOperation& op) { op.setValue("expenseDeviceKey", op.dictionary()["deviceKey"]); }
    static fnd::Value originKeyOf(const fnd::Value& op) {
        // An add carries its keys as a list and the row's own key stands first; updates and
        // deletes have no list and fall through to the single key. The list must not be empty,
        // since front() on an empty one is undefined.
        if (const fnd::ValueList* keys = op["expenseDeviceKeys"].list()) return keys->front();
        return op["expenseDeviceKey"];
    }
    static int add(const std::string& t) {
        const int sub = seedSubCategory();
        return ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-12-01", categoryOf(sub), sub, 10, 1, t, 0,
                                             0, t, "10.00", 0, true);
    }
    static bool update(int key, const std::string& t) {
        // The stored row is read first because the update needs the old values next to the new
        // ones; category and subcategory are passed on unchanged, while date, amount, notes and
        // currency differ from what add wrote.
        const Expense e = storedExpense(key);
        return ExpenseSync::addUpdateExpense(&e, nullptr, false, "2026-12-02", e.catKey, e.subCatKey, 11, 1, t, 0, 0, t,
                                             "11.00", 0, true) != 0;
    }
    static bool remove(int key) { return ExpenseSync::deleteExpense(storedExpense(key)) != 0; }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Expense, WriteClassContract, ExpenseWrites);

// Common ground for the expense tests. Its helpers print rows as text, so that one comparison
// covers a whole table, including rows that should not be there.
class ExpenseSyncTest : public SyncTest {
protected:
    // setenv is told to overwrite, so an address already in the environment of the test run does
    // not win. The variable belongs to the process and is not put back here.
    void SetUp() override {
        SyncTest::SetUp();
        // Accounts in other currencies ask for a rate: nobody answers here.
        ::setenv("BRIVANE_EXCHANGE_RATE_URL", "http://127.0.0.1:9", 1);
    }
    static int account(const std::string& name, const std::string& currency) {
        return AccountSync::addAccount(name, "Bank", "", currency, 1000, "2026-01-01", true);
    }
    // Ordered by key, which is the order of writing, so a master comes before its parts. ifnull is
    // needed because joining NULL with || makes the whole string NULL in SQLite. Amounts are real
    // numbers and print as "300.0".
    static std::vector<std::string> rows() {
        return column(
            "SELECT date || '|' || amount || '|' || periods || '|' || isDetailEntry || '|' || masterKey || '|' || "
            "ifnull(currency, '') || '|' || ifnull(currencyAmount, '') || '|' || recurringKey FROM Expense ORDER BY "
            "key;");
    }
    // transType 1 picks the movements that belong to expenses, with the expense's key in transKey.
    // Other entries of the accounts are left out, so an empty list means that no expense moves
    // money.
    static std::vector<std::string> movements() {
        return column(
            "SELECT accountKey || '|' || transKey || '|' || transAmount FROM AccountTrans WHERE transType = "
            "1 ORDER BY key;");
    }
    // Builds one line of a split. native is the amount in the home currency and inCurrency the
    // same amount in the line's own currency; both stay text, as CategorySplit holds them.
    static CategorySplit line(int subCatKey, const std::string& native, const std::string& currency,
                              const std::string& inCurrency) {
        CategorySplit split;
        split.subCatKey = subCatKey;
        split.catKey = categoryOf(subCatKey);
        split.nativeAmount = native;
        split.currency = currency;
        split.currencyAmount = inCurrency;
        return split;
    }
    // Changing the Settings row is not enough: initCurrency has to follow so that BVAppSettings
    // takes up the new currency. Call this before writing expenses or accounts, because the
    // expected amounts and currencies depend on it.
    static void useDollarsAtHome() {
        run("UPDATE Settings SET currency = 'USD', locale = 'en_US';");
        BVAppSettings::initCurrency();
    }
};

TEST_F(ExpenseSyncTest, ADividedExpenseHasOnePartEachMonthOnTheDayOrTheMonthsLastDay) {
    struct Case {
        const char* start;
        std::vector<std::string> dates;
    };
    useDollarsAtHome();
    // Each date is reckoned from the start, not from the part before: after 2024-02-29 comes
    // 2024-03-31, where stepping on from February would give the 29th. The second case does the
    // same in a year without a leap day. The third shows that the 30th stays the 30th and is not
    // pulled to the month's end.
    const Case cases[] = {{"2024-01-31", {"2024-01-31", "2024-02-29", "2024-03-31"}},
                          {"2027-01-31", {"2027-01-31", "2027-02-28", "2027-03-31"}},
                          {"2026-11-30", {"2026-11-30", "2026-12-30", "2027-01-30"}}};
    const int paying = account("Bank", expenseHomeCurrency());
    joinGroup();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // rows(), movements() and outbox() read whole tables, so what the previous case wrote has
        // to go first. The paying account stays and serves the three cases.
        run("DELETE FROM Expense; DELETE FROM AccountTrans WHERE transType = 1; DELETE FROM SyncUpdate;");
        // 300 over 3 periods gives a master with the full 300 and three parts of 100. The 9 is a
        // recurring key, passed to show that a divided expense does not store it: the four rows
        // are expected to hold 0.
        const int master = ExpenseSync::addUpdateExpense(nullptr, nullptr, false, c.start,
                                                         categoryOf(seedSubCategory()), seedSubCategory(), 300, 3, "",
                                                         paying, 0, expenseHomeCurrency(), "300.00", 9, true);
        ASSERT_GT(master, 0);
        const std::string m = std::to_string(master);
        EXPECT_EQ(rows(), (std::vector<std::string>{
                              std::string(c.start) + "|300.0|3|N|-1|" + expenseHomeCurrency() + "|300.00|0",
                              c.dates[0] + "|100.0|1|Y|" + m + "|" + expenseHomeCurrency() + "|100.00|0",
                              c.dates[1] + "|100.0|1|Y|" + m + "|" + expenseHomeCurrency() + "|100.00|0",
                              c.dates[2] + "|100.0|1|Y|" + m + "|" + expenseHomeCurrency() + "|100.00|0"}))
            << "the recurring key is kept on a single row only";
        // The account moves once, by the whole amount and under the master's key; the parts have
        // no movement of their own.
        EXPECT_EQ(movements(), std::vector<std::string>{fnd::format("%d|%d|300.0", paying, master)});
        const auto ops = outbox();
        ASSERT_EQ(ops.size(), 1u);
        // The four rows travel as one operation. Its list names the master first and then the
        // parts in date order, which is how the receiver can match its own rows to them.
        EXPECT_EQ(ops[0]["expenseDeviceKeys"], fnd::Value(fnd::ValueList{master, master + 1, master + 2, master + 3}));
    }
    // An expense with one period is a single row with masterKey -1, the same value a master holds.
    const int single = addPlain("2026-12-01", 5, 0, nullptr, "", 1);
    EXPECT_EQ(storedExpense(single).masterKey, -1);
}

TEST_F(ExpenseSyncTest, ASplitMovesItsCurrencyTotalOnlyWhenEveryLineIsInTheAccountsCurrency) {
    useDollarsAtHome();
    // a is the subcategory of the first line in each case, and the master is expected to store
    // that one as its own.
    const int a = seedSubCategory(0), b = seedSubCategory(1);
    struct Case {
        const char* name;
        const char* accountCurrency;
        std::vector<CategorySplit> lines;
        const char* master;  // currency, currency amount, home amount
        double moved;
    };
    // The first two cases add up to 100 + 20 = 120 euros and 110 + 22 = 132 dollars; the euro
    // account moves 120, the dollar account 132. In the third, euros and dollars cannot be added,
    // so the master falls back to the home currency with 110 + 50 = 160, and that is what moves
    // even though the account is in euros.
    const Case cases[] = {
        {"one currency, the account's",
         "EUR",
         {line(a, "110", "EUR", "100"), line(b, "22", "EUR", "20")},
         "EUR 120.00 132.0",
         120},
        {"one currency, not the account's",
         "USD",
         {line(a, "110", "EUR", "100"), line(b, "22", "EUR", "20")},
         "EUR 120.00 132.0",
         132},
        {"two currencies never add up",
         "EUR",
         {line(a, "110", "EUR", "100"), line(b, "50", "USD", "50")},
         "USD 160.00 160.0",
         160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int paying = account(c.name, c.accountCurrency);
        const int master = ExpenseSync::addSplitExpense(c.lines, nullptr, false, "2026-12-05", "split", paying, 0);
        ASSERT_GT(master, 0);
        EXPECT_EQ(value(fnd::format("SELECT currency || ' ' || currencyAmount || ' ' || amount || ' ' || "
                                    "isCategorySplit || ' ' || subCatKey FROM Expense WHERE key = %d;",
                                    master)),
                  fnd::format("%@ Y %d", c.master, a));
        std::vector<std::string> parts;
        // The parts keep the currency and amount of their own line, also where the master had to
        // fall back to the home currency. The cast to INTEGER turns 110.0 into the "110" the line
        // was built with.
        for (const CategorySplit& l : c.lines)
            parts.push_back(fnd::format("%d %@ %@ %@", l.subCatKey, l.nativeAmount, l.currency, l.currencyAmount));
        EXPECT_EQ(column(fnd::format("SELECT subCatKey || ' ' || CAST(amount AS INTEGER) || ' ' || currency || ' ' || "
                                     "currencyAmount FROM Expense WHERE masterKey = %d ORDER BY key;",
                                     master)),
                  parts);
        EXPECT_EQ(
            value(fnd::format("SELECT transAmount FROM AccountTrans WHERE transType = 1 and transKey = %d;", master)),
            fnd::format("%.1f", c.moved));
    }
}

// The parts of a divided expense and the master of a split are amounts of their currency, in its own
// decimals whatever the home currency's, and the parts add up to the whole (the last takes what is left).
TEST_F(ExpenseSyncTest, DividedAndSplitPartsAddUpToTheWholeInTheirCurrencysDecimals) {
    const int sub = seedSubCategory(), other = seedSubCategory(1);
    const auto home = [](const char* currency, const char* locale) {
        run(fnd::format("UPDATE Settings SET currency = '%s', locale = '%s';", currency, locale));
        BVAppSettings::initCurrency();
    };
    // Ordered by date so that the part which takes the remainder comes last in the list.
    const auto parts = [](int master) {
        return column(fnd::format(
            "SELECT currencyAmount || ' ' || amount FROM Expense WHERE masterKey = %d ORDER BY date;", master));
    };
    home("USD", "en_US");
    // Dinars have three decimals: 1.000 / 3 gives 0.333 twice and leaves 0.334. The home amount is
    // divided on its own with two decimals: 3.25 / 3 gives 1.08 twice and leaves 1.09.
    int master = ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-11-15", categoryOf(sub), sub, 3.25, 3, "",
                                               0, 0, "KWD", "1.000", 0, true);
    EXPECT_EQ(parts(master), (std::vector<std::string>{"0.333 1.08", "0.333 1.08", "0.334 1.09"}));

    home("JPY", "ja_JP");
    // Here the home currency has no decimals and the expense's has two. 100.55 becomes 50.27 and
    // the remaining 50.28; rounding by the yen's rule would lose the cents. 16088 halves evenly
    // into 8044.
    master = ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-11-15", categoryOf(sub), sub, 16088, 2, "", 0,
                                           0, "EUR", "100.55", 0, true);
    EXPECT_EQ(parts(master), (std::vector<std::string>{"50.27 8044.0", "50.28 8044.0"}));

    // The master's sum keeps the cents of the euro as well: 10.50 + 5.25 = 15.75, beside 1680 +
    // 840 = 2520 yen.
    master = ExpenseSync::addSplitExpense({line(sub, "1680", "EUR", "10.50"), line(other, "840", "EUR", "5.25")},
                                          nullptr, false, "2026-12-05", "", 0, 0);
    EXPECT_EQ(value(fnd::format("SELECT currencyAmount || ' ' || amount FROM Expense WHERE key = %d;", master)),
              "15.75 2520.0");
    home("USD", "en_US");
    // The reverse case: 1.234 + 2.345 = 3.579 needs the dinar's third decimal, which the dollar's
    // two would round to 3.58.
    master = ExpenseSync::addSplitExpense({line(sub, "4.01", "KWD", "1.234"), line(other, "7.62", "KWD", "2.345")},
                                          nullptr, false, "2026-12-05", "", 0, 0);
    EXPECT_EQ(value(fnd::format("SELECT currencyAmount || ' ' || amount FROM Expense WHERE key = %d;", master)),
              "3.579 11.63");
}

TEST_F(ExpenseSyncTest, APartKeepsItsMovementOnTheMastersAccountInTheAccountsCurrency) {
    useDollarsAtHome();
    const int euros = account("Euros", "EUR"), other = account("Other", "EUR");
    const int sub = seedSubCategory();
    // The parts follow the master directly in key order, so master + 1 to master + 3 are the
    // November, December and January parts, 100 euros each.
    const int master = ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-11-15", categoryOf(sub), sub, 330,
                                                     3, "", euros, 0, "EUR", "300.00", 0, true);
    ASSERT_GT(master, 0);
    EXPECT_EQ(movements(), std::vector<std::string>{fnd::format("%d|%d|300.0", euros, master)});

    // A change of a part stores the part's new account; the master's movement stays on its account
    // and follows in euros.
    const Expense part = storedExpense(master + 2);
    // The December part falls from 100 to 50 euros, so the movement goes from 300 to 250. Changing
    // a part returns the master's key, not the part's, and the account "Other" gets no movement.
    EXPECT_EQ(ExpenseSync::addUpdateExpense(&part, nullptr, false, part.date, categoryOf(sub), sub, 55, 1, "", other, 0,
                                            "EUR", "50.00", 0, true),
              master);
    EXPECT_EQ(storedExpense(master + 2).payFrom, other);
    EXPECT_EQ(movements(), std::vector<std::string>{fnd::format("%d|%d|250.0", euros, master)});

    // The master keeps its own amount while parts go; the last part takes the master along.
    EXPECT_EQ(ExpenseSync::deleteExpense(storedExpense(master + 1)), master + 1);
    // 250 less the 100 euros of the November part. As long as other parts remain, deleting one
    // returns that part's own key.
    EXPECT_EQ(movements(), std::vector<std::string>{fnd::format("%d|%d|150.0", euros, master)});
    EXPECT_EQ(storedExpense(master).amount, 330);
    EXPECT_EQ(ExpenseSync::deleteExpense(storedExpense(master + 2)), master + 2);
    EXPECT_EQ(ExpenseSync::deleteExpense(storedExpense(master + 3)), master) << "the master went with its last part";
    EXPECT_EQ(number("SELECT count(*) FROM Expense;"), 0);
    EXPECT_TRUE(movements().empty());
    // After the chain of edits and deletes the stored balances must equal what a fresh calculation
    // gives, so an adjustment applied twice or left out shows up here.
    expectBalancesAgreeWithRecomputation();

    // A single row's change moves its movement to the new account, unreconciled.
    const int single = addPlain("2026-12-01", 20, euros);
    // Marked as reconciled by hand first, so that the N expected below can only come from the
    // update.
    run("UPDATE AccountTrans SET checked = 'Y';");
    const Expense stored = storedExpense(single);
    ASSERT_EQ(ExpenseSync::addUpdateExpense(&stored, nullptr, false, "2026-12-02", stored.catKey, stored.subCatKey, 20,
                                            1, "", other, 0, expenseHomeCurrency(), "20.00", 0, true),
              single);
    // The amount is left out of the comparison: this expense is in dollars and the new account in
    // euros, so it would depend on an exchange rate.
    EXPECT_EQ(column("SELECT accountKey || ' ' || checked FROM AccountTrans WHERE transType = 1;"),
              std::vector<std::string>{fnd::format("%d N", other)});
}

TEST_F(ExpenseSyncTest, PayingABillMarksItUntilTheSingleRowOrMasterGoes) {
    RecordedHooks hooks;
    const int bank = account("Bank", expenseHomeCurrency());
    hooks.sections.clear();
    // A Bill with nothing but its key set is enough to pay it.
    auto billWith = [](int key) {
        Bill bill;
        bill.key = key;
        return bill;
    };
    auto paid = [](int bill) {
        return value(fnd::format("SELECT paid || ' ' || expenseKey FROM Bill WHERE key = %d;", bill));
    };
    const int first = BillSync::addBill(0, 40, expenseHomeCurrency(), "40", 0, "2026-12-20", 0, 0, 0, 0, "", true);
    const int second = BillSync::addBill(0, 90, expenseHomeCurrency(), "90", 0, "2026-12-21", 0, 0, 0, 0, "", true);
    // Adding accounts and bills reports sections and rebuilds reminders too. The list is emptied
    // and the count noted here, so that the checks below see just the expenses.
    hooks.sections.clear();
    const std::size_t rebuilds = hooks.badges.size();

    const Bill firstBill = billWith(first);
    const int single = addPlain("2026-12-10", 40, bank, &firstBill);
    EXPECT_EQ(paid(first), fnd::format("Y %d", single));
    // The comparison includes the order in which the sections are reported, not just which ones.
    EXPECT_EQ(hooks.sections, (std::vector<int>{HomeSectionExpenses, HomeSectionBills, HomeSectionAccounts}));
    EXPECT_EQ(hooks.badges.size(), rebuilds + 1) << "paying a bill rebuilds the reminders";

    const Bill secondBill = billWith(second);
    // With three periods the bill must point to the master, whose key addPlain returns, and not to
    // one of the parts.
    const int master = addPlain("2026-12-10", 90, 0, &secondBill, "", 3);
    EXPECT_EQ(paid(second), fnd::format("Y %d", master));

    EXPECT_EQ(ExpenseSync::deleteExpense(storedExpense(single)), single);
    EXPECT_EQ(paid(first), "N 0");
    EXPECT_EQ(ExpenseSync::deleteExpense(storedExpense(master)), master);
    EXPECT_EQ(paid(second), "N 0") << "a master that goes unpays its bill too";
    // Four rebuilds since the count was taken: two for paying the bills and two for setting them
    // back to unpaid.
    EXPECT_EQ(hooks.badges.size(), rebuilds + 4);

    const int plain = addPlain("2026-12-10", 5);
    ASSERT_GT(plain, 0);
    EXPECT_EQ(hooks.badges.size(), rebuilds + 4) << "an expense without a bill reschedules nothing";
}

TEST_F(ExpenseSyncTest, TheSubcategoryIsInUseWhileItHasADetailRow) {
    const int sub = seedSubCategory(), other = seedSubCategory(1);
    // Mind the sense: this reads deleteOK, so "N" means the subcategory is in use and "Y" that it
    // is free to be deleted.
    auto inUse = [](int key) { return value(fnd::format("SELECT deleteOK FROM SubCategory WHERE key = %d;", key)); };
    const int first = addPlain("2026-12-01", 10);
    // sub now has two users, the plain expense and one line of the split, while other has just its
    // line. That lets the deletes below tell a real check for remaining rows from a flag that is
    // simply reset.
    const int split = ExpenseSync::addSplitExpense(
        {line(sub, "5", expenseHomeCurrency(), "5"), line(other, "6", expenseHomeCurrency(), "6")}, nullptr, false,
        "2026-12-02", "", 0, 0);
    EXPECT_EQ(inUse(sub), "N");
    EXPECT_EQ(inUse(other), "N");
    ASSERT_GT(ExpenseSync::deleteExpense(storedExpense(split)), 0);
    EXPECT_EQ(inUse(sub), "N") << "the first expense still uses it";
    EXPECT_EQ(inUse(other), "Y") << "the split's parts went with its master";
    ASSERT_GT(ExpenseSync::deleteExpense(storedExpense(first)), 0);
    EXPECT_EQ(inUse(sub), "Y");
}

// Adds a budget to the seed's first subcategory, the one addPlain writes to, so that plain
// expenses in these tests count against it.
class ExpenseBudgetTest : public ExpenseSyncTest {
protected:
    // A monthly budget of 100 with rollover, with closed periods October and November, the current
    // period December.
    void SetUp() override {
        ExpenseSyncTest::SetUp();
        sub = seedSubCategory();
        cat = categoryOf(sub);
        // A failed ASSERT here ends SetUp, and googletest then skips the test body, so no test
        // runs on half a budget.
        ASSERT_TRUE(SubCategorySync::setBudget2(cat, sub, -1, "100", 0, "2026-12-01", true, "0", "E", 0, true, false));
        ASSERT_TRUE(SubCategorySync::addBudgetHistory(cat, sub, "E", "100", "2026-10-01", "2026-10-31", "0", true));
        ASSERT_TRUE(SubCategorySync::addBudgetHistory(cat, sub, "E", "100", "2026-11-01", "2026-11-30", "0", true));
    }
    // A balance is what came into the period from the one before. The 'now' row, for the current
    // period, sorts behind the dates because digits come before letters.
    static std::vector<std::string> rollovers() {
        return column(
            "SELECT startDate || ' ' || rolloverBalance FROM BudgetHistory UNION ALL SELECT 'now ' || "
            "rolloverBalance FROM BudgetSettings ORDER BY 1;");
    }
    int sub = 0, cat = 0;
};

TEST_F(ExpenseBudgetTest, TheRolloverIsCarriedAgainThroughEveryLaterPeriod) {
    expectBudgetsAgreeWithRecomputation();
    // October has 100 - 30 = 70 left, which goes into November; November adds its own 100 with
    // nothing spent, so 170 reaches December. October keeps its 0, having no earlier period to
    // take from.
    const int october = addPlain("2026-10-10", 30);
    EXPECT_EQ(rollovers(), (std::vector<std::string>{"2026-10-01 0", "2026-11-01 70.00", "now 170.00"}));
    expectBudgetsAgreeWithRecomputation();

    // A move to another subcategory and month carries both chains again.
    const int other = seedSubCategory(1);
    // The old row has to be read before the change, since it tells which subcategory and month
    // lose the 30. With October unspent again, 100 goes into November and 200 into December.
    Expense e = storedExpense(october);
    ASSERT_GT(ExpenseSync::addUpdateExpense(&e, nullptr, false, "2026-11-05", categoryOf(other), other, 30, 1, "", 0, 0,
                                            expenseHomeCurrency(), "30.00", 0, true),
              0);
    EXPECT_EQ(rollovers(), (std::vector<std::string>{"2026-10-01 0", "2026-11-01 100.00", "now 200.00"}));
    expectBudgetsAgreeWithRecomputation();

    // A period without rollover stops the chain.
    run("UPDATE BudgetHistory SET rolloverOnOff = 'N' WHERE startDate = '2026-10-01';");
    // With rollover off in October, spending there no longer reaches November: its stored 100.00
    // stays as it is and is not set to zero.
    addPlain("2026-10-20", 50);
    EXPECT_EQ(rollovers(), (std::vector<std::string>{"2026-10-01 0", "2026-11-01 100.00", "now 200.00"}));
    // November still passes its balance on: 100 brought in, plus 100 budget, less 50 spent, gives
    // 150.
    addPlain("2026-11-20", 50);
    EXPECT_EQ(rollovers(), (std::vector<std::string>{"2026-10-01 0", "2026-11-01 100.00", "now 150.00"}));
    expectBudgetsAgreeWithRecomputation();
}

TEST_F(ExpenseBudgetTest, InsideTheCallersTransactionTheAdjustmentJoinsIt) {
    RecordedHooks hooks;
    joinGroup();
    // The transaction is opened by the test and addPlain is called with needTrans false. A write
    // that began or committed a transaction of its own would fail here or leave rows behind after
    // the rollback.
    run("BEGIN TRANSACTION;");
    EXPECT_GT(addPlain("2026-10-10", 30, 0, nullptr, "generated", 1, false), 0);
    EXPECT_TRUE(transactionOpen()) << "the caller's transaction stays open";
    EXPECT_EQ(rollovers(), (std::vector<std::string>{"2026-10-01 0", "2026-11-01 70.00", "now 170.00"}));
    EXPECT_EQ(outbox().size(), 1u);
    EXPECT_TRUE(hooks.sections.empty()) << "the caller refreshes the home screen";
    // The expense and the new rollovers must vanish together, which proves that the adjustment ran
    // inside the same transaction. The balances return to the plain "0" that the fixture stored.
    run("ROLLBACK TRANSACTION;");
    EXPECT_EQ(rollovers(), (std::vector<std::string>{"2026-10-01 0", "2026-11-01 0", "now 0"}));
    EXPECT_EQ(number("SELECT count(*) FROM Expense;"), 0);
}

TEST_F(ExpenseSyncTest, ReceivedOperationsRepeatTheSameRowsBudgetsAndMovements) {
    // Declared outside the steps and captured by reference, because later steps use keys that
    // earlier ones filled in.
    int bank = 0, euros = 0, food = 0, groceries = 0, dining = 0, bill = 0, splitBill = 0;
    int single = 0, divided = 0, split = 0;
    auto billWith = [](int key) {
        Bill b;
        b.key = key;
        return b;
    };
    // The steps build on one another: create what is needed, add, change, delete one part, delete
    // the rest. The last function gives the receiving side an account and an expense of its own,
    // so that its keys do not simply run alongside the sender's and have to be translated.
    expectReceivedAlike(
        {[&] {
             bank = account("Bank", expenseHomeCurrency());
             euros = account("Euros", "EUR");
             food = CategorySync::addCategory("Food", "Cart.png");
             groceries = SubCategorySync::addSubCategory(food, "Groceries", "Cart.png");
             dining = SubCategorySync::addSubCategory(food, "Dining", "Lunch.png");
             ASSERT_TRUE(SubCategorySync::setBudget2(food, groceries, 1, "200", 0, "2026-12-01", true, "", "E", 0, true,
                                                     false));
             ASSERT_TRUE(
                 SubCategorySync::addBudgetHistory(food, groceries, "E", "200", "2026-11-01", "2026-11-30", "0", true));
             bill = BillSync::addBill(0, 75, expenseHomeCurrency(), "75", 0, "2026-12-20", 0, food, groceries, bank, "",
                                      true);
             splitBill = BillSync::addBill(0, 42, expenseHomeCurrency(), "42", 0, "2026-12-22", 0, food, dining, bank,
                                           "", true);
         },
         [&] {
             const Bill paying = billWith(bill), payingSplit = billWith(splitBill);
             // The apostrophe in the note must come through the SQL text on both sides. The date
             // lies in the closed November period, so the rollover into December has to follow as
             // well.
             single = ExpenseSync::addUpdateExpense(nullptr, &paying, true, "2026-11-20", food, groceries, 75, 1,
                                                    "Bob's shop", bank, 0, expenseHomeCurrency(), "75.00", 0, true);
             divided = ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-11-30", food, dining, 120, 3, "",
                                                     euros, 0, "EUR", "100.00", 0, true);
             split = ExpenseSync::addSplitExpense(
                 {line(groceries, "30", expenseHomeCurrency(), "30"), line(dining, "12", "EUR", "10")}, &payingSplit,
                 true, "2026-12-03", "split", bank, 0);
             // The product is 0 as soon as one of the three writes returned 0, so one check covers
             // them.
             ASSERT_GT(single * divided * split, 0);
         },
         [&] {
             const Expense s = storedExpense(single);
             // The change crosses several things at once: out of the budgeted subcategory, into
             // another one, and from the bank account to the euro account.
             ASSERT_GT(ExpenseSync::addUpdateExpense(&s, nullptr, false, "2026-11-25", food, dining, 80, 1, "moved",
                                                     euros, 0, expenseHomeCurrency(), "80.00", 0, true),
                       0);
             // This changes the second part alone, to a budgeted subcategory and another account,
             // while the first and third keep theirs.
             const Expense part = storedExpense(divided + 2);
             ASSERT_GT(ExpenseSync::addUpdateExpense(&part, nullptr, false, part.date, food, groceries, 50, 1, "", bank,
                                                     0, "EUR", "40.00", 0, true),
                       0);
         },
         [&] { ASSERT_GT(ExpenseSync::deleteExpense(storedExpense(divided + 1)), 0); },
         [&] {
             ASSERT_GT(ExpenseSync::deleteExpense(storedExpense(single)), 0);
             ASSERT_GT(ExpenseSync::deleteExpense(storedExpense(split)), 0);
             ASSERT_GT(ExpenseSync::deleteExpense(storedExpense(divided)), 0);
             // Counts over the whole table, so it covers the bill of the single expense as well as
             // the one paid by the split.
             EXPECT_EQ(number("SELECT count(*) FROM Bill WHERE paid = 'Y';"), 0)
                 << "the split's master unpaid its bill";
         }},
        [] {
            const int own =
                AccountSync::addAccount("B's own", "Cash", "", expenseHomeCurrency(), 5, "2026-12-01", true);
            addPlain("2026-12-01", 7, own);
        });
}

TEST_F(ExpenseSyncTest, OnlyASplitSendsItsReceiptFlag) {
    joinGroup();
    const int sub = seedSubCategory();
    ASSERT_GT(ExpenseSync::addUpdateExpense(nullptr, nullptr, true, "2026-12-01", categoryOf(sub), sub, 5, 1, "", 0, 0,
                                            expenseHomeCurrency(), "5", 0, true),
              0);
    ASSERT_GT(ExpenseSync::addSplitExpense({line(sub, "5", expenseHomeCurrency(), "5")}, nullptr, true, "2026-12-01",
                                           "", 0, 0),
              0);
    const auto ops = outbox();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0]["receiptImageNeedsSaving"], fnd::Value("False")) << "the photo stays on this device";
    EXPECT_EQ(ops[1]["receiptImageNeedsSaving"], fnd::Value("True"));
    // Locally the flag is stored in both cases. Three rows are expected because even a split with
    // one line writes a master and a part.
    EXPECT_EQ(column("SELECT includesReceipt FROM Expense ORDER BY key;"), (std::vector<std::string>{"Y", "Y", "Y"}));
}

TEST_F(ExpenseSyncTest, AReceivedExpenseThatFailsAChecksIsDroppedAndItsNumberStored) {
    const int sub = seedSubCategory();
    // Builds a well formed operation as another device would send it. The cases below spoil one
    // thing in it, so that the refusal can be traced to that one change.
    auto plain = [&](int deviceKey) {
        SyncOperation op("AddExpense", kRemote, deviceKey);
        op.setValue("expenseDeviceKeys", fnd::ValueList{deviceKey});
        op.setText("expenseDateString", "2026-12-01").setReal("amount", 10).setInt("periods", 1);
        op.setIdentifier("categoryDeviceId", "").setInt("categoryDeviceKey", categoryOf(sub));
        op.setIdentifier("subcategoryDeviceId", "").setInt("subcategoryDeviceKey", sub);
        return op.dictionary();
    };
    auto split = [&](int deviceKey) {
        SyncOperation op("AddSplitExpense", kRemote, deviceKey);
        // Two keys for two rows, the master and the part of the single line. Cases built from this
        // therefore step their device keys by two, so that no key is used twice.
        op.setValue("expenseDeviceKeys", fnd::ValueList{deviceKey, deviceKey + 1});
        fnd::Value item;
        item["SubCategoryDeviceId"] = "";
        item["SubCategoryDeviceKey"] = sub;
        item["NativeAmount"] = "5";
        item["CurrencyAmount"] = "5";
        item["Currency"] = expenseHomeCurrency();
        op.setValue("splitItems", fnd::ValueList{item});
        op.setText("expenseDateString", "2026-12-01");
        return op.dictionary();
    };
    struct Case {
        const char* name;
        std::function<fnd::Value()> payload;
    };
    const Case cases[] = {
        {"a category this device does not have",
         [&] {
             // The category key is now said to come from the remote device, which has sent no such
             // category here, so it cannot be resolved.
             auto op = plain(1);
             op["categoryDeviceId"] = kRemote;
             return op;
         }},
        {"fewer origin keys than rows",
         [&] {
             // Three periods need four rows, a master and three parts, but the list still holds
             // one key.
             auto op = plain(2);
             op["periods"] = 3;
             return op;
         }},
        {"an amount that is no number",
         [&] {
             auto op = plain(3);
             op["amount"] = "lots";
             return op;
         }},
        {"no date",
         [&] {
             auto op = plain(4);
             op["expenseDateString"] = "";
             return op;
         }},
        {"split lines that are no list",
         [&] {
             auto op = split(5);
             op["splitItems"] = "lines";
             return op;
         }},
        {"a split line without its amount",
         [&] {
             auto op = split(7);
             (*op["splitItems"].list())[0].dict()->erase("NativeAmount");
             return op;
         }},
        {"no split lines at all",
         [&] {
             // The key list stays filled, so the missing lines are the one thing wrong.
             auto op = split(9);
             op["splitItems"] = fnd::ValueList{};
             return op;
         }},
    };
    int seq = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receive({c.payload()}, seq);
        EXPECT_EQ(number("SELECT count(*) FROM Expense;"), 0);
        // The sequence number must advance although nothing was written; otherwise the same bad
        // operation would hold up those behind it. seq++ hands over the old value for the
        // comparison and then moves on to the next case.
        EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), seq++);
    }
    // The counter-check: one row for the plain expense and two for the split make 3. Without it,
    // the cases above would also pass if the basic operations were refused for some other reason.
    receive({plain(20), split(21)}, seq);
    EXPECT_EQ(number("SELECT count(*) FROM Expense;"), 3) << "the same operations, well formed, are written";
}

}  // namespace
