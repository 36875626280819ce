// The daily generation of recurring entries and the budget roll-over, run the way the daily tasks
// run them (one transaction ending with lastRun), on a clock the tests set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/DailyTasks.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/RecurringEntryGeneration.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/BillSync.h"
#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/ledger/sync/RecurringBillSync.h"
#include "Classes/ledger/sync/RecurringExpenseSync.h"
#include "Classes/ledger/sync/RecurringIncomeSync.h"
#include "Classes/ledger/sync/RecurringTransferSync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Format.h"
#include "SyncTestSupport.h"
#include "wire/SyncLimits.h"

namespace {

using namespace synctest;

std::string homeCurrency() { return BVAppSettings::getNativeCurrency(); }

class RecurringEntryGenerationTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        ASSERT_TRUE(DbSync::setDeviceID(DbSync::getDeviceID()));  // the daily tasks run only then
    }
    static void setToday(int year, int month, int day) {
        fnd::Clock::setManual(testenv::localTime(year, month, day, 9));
    }
    static int subCategory(const std::string& name) {
        const int food = CategorySync::addCategory("Food " + name, "Cart.png");
        return SubCategorySync::addSubCategory(food, name, "Cart.png");
    }
    static int catOf(int subCatKey) {
        return number(fnd::format("SELECT catKey FROM SubCategory WHERE key = %d;", subCatKey));
    }
    static int account(const std::string& name) {
        return AccountSync::addAccount(name, "Bank", "", homeCurrency(), 0, "2026-01-01", true);
    }
};

// ---- Catch-up of every frequency ----

// 400 days after the last run, from a next date on the 31st: what each code owes, counted and
// dated by hand; and what it owes when it ended on 2026-06-30, long before that run.
struct FrequencyCase {
    int code;
    int count;             // occurrences from 2026-01-31 through 2027-03-07
    const char* lastDate;  // the last of them
    const char* nextDate;  // the first still to come
    int modulus;           // stored with it
    int endedCount;        // occurrences from 2026-01-31 through 2026-06-30
    const char* endedLast;
    const char* endedNext;
    int endedModulus;
};

const FrequencyCase kFrequencies[] = {
    {0, 14, "2027-02-28", "2027-03-31", 0, 6, "2026-06-30", "2026-07-31", 0},
    {1, 7, "2027-01-31", "2027-03-31", 0, 3, "2026-05-31", "2026-07-31", 0},
    {2, 5, "2027-01-31", "2027-04-30", 0, 2, "2026-04-30", "2026-07-31", 0},
    {3, 4, "2027-01-31", "2027-05-31", 0, 2, "2026-05-31", "2026-09-30", 0},
    {4, 3, "2027-01-31", "2027-07-31", 0, 1, "2026-01-31", "2026-07-31", 0},
    {5, 2, "2027-01-31", "2028-01-31", 0, 1, "2026-01-31", "2027-01-31", 0},
    {6, 58, "2027-03-06", "2027-03-13", 0, 22, "2026-06-27", "2026-07-04", 0},
    {7, 29, "2027-02-27", "2027-03-13", 0, 11, "2026-06-20", "2026-07-04", 0},
    {8, 15, "2027-02-27", "2027-03-27", 0, 6, "2026-06-20", "2026-07-18", 0},
    {9, 401, "2027-03-07", "2027-03-08", 0, 151, "2026-06-30", "2026-07-01", 0},
    // Twice a month from the 31st: the month's last day up to the 31st, and 15 days later.
    {10, 27, "2027-02-28", "2027-03-15", 1, 11, "2026-06-30", "2026-07-15", 1},
};

TEST_F(RecurringEntryGenerationTest, OneRunCatchesUpEveryFrequencyOfEveryKindAndASecondRunAddsNothing) {
    setToday(2026, 1, 30);
    run("UPDATE Settings SET lastRun = '2026-01-30 09:00:00';");
    const int from = account("From"), to = account("To");
    // Amounts name the definitions: 100 + code without end, 200 + code ending after today, 300 +
    // code ending on 2026-06-30 (owing up to that day); those generating at once (400 + code) or
    // made by another device (500 + code) owe nothing here.
    const int other = DbSync::getDeviceIdKey("ANOTHER-DEVICE");
    for (const auto& c : kFrequencies) {
        for (int series : {100, 200, 300, 400, 500}) {
            const std::string amount = std::to_string(series + c.code);
            const char* end = series == 200   ? "2028-06-30"
                              : series == 300 ? "2026-06-30"
                              : series == 400 ? "2027-12-31"
                                              : "";
            const bool now = series == 400;
            const int sub = subCategory("s" + amount);
            const int keys[] = {
                RecurringIncomeSync::addRecurringIncome("pay " + amount, amount, homeCurrency(), amount, "2026-01-31",
                                                        end, now, c.code, "n", 0),
                RecurringTransferSync::addRecurringTransfer("move " + amount, from, to, amount, homeCurrency(), amount,
                                                            c.code, "2026-01-31", end, now),
                RecurringExpenseSync::addRecurringExpense(sub, amount, homeCurrency(), amount, c.code, "2026-01-31",
                                                          end, now, from, 0),
                RecurringBillSync::addRecurringBill(0, amount, homeCurrency(), amount, "2026-01-31", end, now, 0,
                                                    c.code, catOf(sub), sub, from, "bill's note"),
            };
            for (int key : keys) ASSERT_GT(key, 0);
            if (series == 500)
                for (const char* table : {"RecurringIncome", "RecurringTransfer", "RecurringExpense", "RecurringBill"})
                    run(fnd::format("UPDATE %@ SET deviceIdKey = %d WHERE amount = %@;", table, other, amount));
        }
    }

    setToday(2027, 3, 7);
    ASSERT_TRUE(DailyTasks::isFirstRunOfDay());
    EXPECT_EQ(DailyTasks::autoGenerateEntries(), DailyTasks::Generation::Generated);
    EXPECT_FALSE(transactionOpen());

    struct Kind {
        const char* name;
        const char* entries;  // count, last date of the entries of amount %d
        const char* next;     // next date and modulus of the definition of amount %d
    };
    const Kind kinds[] = {
        {"income", "SELECT count(*) || ' ' || max(date) FROM Income WHERE amount = %d;",
         "SELECT nextGenDate || ' ' || modulus FROM RecurringIncome WHERE amount = %d;"},
        {"transfer", "SELECT count(*) || ' ' || max(transferDate) FROM Transfer WHERE amount = %d;",
         "SELECT nextGenDate || ' ' || modulus FROM RecurringTransfer WHERE amount = %d;"},
        {"expense", "SELECT count(*) || ' ' || max(date) FROM Expense WHERE amount = %d;",
         "SELECT nextGenDate || ' ' || modulus FROM RecurringExpense WHERE amount = %d;"},
        // A bill comes one period ahead: due on each following date, the last on the new next date.
        {"bill", "SELECT count(*) || ' ' || max(dueDate) FROM Bill WHERE amount = %d;",
         "SELECT nextGenDate || ' ' || modulus FROM RecurringBill WHERE amount = %d;"},
    };
    for (const auto& kind : kinds) {
        for (const auto& c : kFrequencies) {
            SCOPED_TRACE(fnd::format("%@, code %d", kind.name, c.code));
            const std::string bill = kind.name == std::string("bill") ? c.nextDate : c.lastDate;
            for (int series : {100, 200}) {
                EXPECT_EQ(value(fnd::format(kind.entries, series + c.code)), fnd::format("%d %@", c.count, bill));
                EXPECT_EQ(value(fnd::format(kind.next, series + c.code)), fnd::format("%@ %d", c.nextDate, c.modulus));
            }
            // A bill of each later occurrence up to the end.
            const bool bills = kind.name == std::string("bill");
            const int endedEntries = bills ? c.endedCount - 1 : c.endedCount;
            EXPECT_EQ(value(fnd::format(kind.entries, 300 + c.code)),
                      endedEntries == 0 ? "" : fnd::format("%d %@", endedEntries, c.endedLast));
            EXPECT_EQ(value(fnd::format(kind.next, 300 + c.code)), fnd::format("%@ %d", c.endedNext, c.endedModulus));
            for (int series : {400, 500}) {
                EXPECT_EQ(value(fnd::format(kind.entries, series + c.code)), "");
                EXPECT_EQ(value(fnd::format(kind.next, series + c.code)), "2026-01-31 0");
            }
        }
    }
    // What each entry carries besides its date and amount.
    EXPECT_EQ(value("SELECT DISTINCT name || '|' || notes || '|' || currencyAmount || '|' || recurringKey FROM Income "
                    "WHERE amount = 100;"),
              "pay 100|n|100|0");
    EXPECT_EQ(value("SELECT DISTINCT notes || '|' || recurringKey FROM Transfer WHERE amount = 100;"), "move 100|0");
    EXPECT_EQ(value("SELECT DISTINCT notes || '|' || payFrom || '|' || periods || '|' || recurringKey FROM Expense "
                    "WHERE amount = 100;"),
              fnd::format("Recurring expense|%d|1|0", from));
    EXPECT_EQ(value("SELECT DISTINCT notes || '|' || paid || '|' || fromAccountKey || '|' || (recurringKey = (SELECT "
                    "key FROM RecurringBill WHERE amount = 100)) FROM Bill WHERE amount = 100;"),
              fnd::format("bill's note|N|%d|1", from));
    // Transfers move both accounts, expenses their paying account.
    EXPECT_EQ(number("SELECT count(*) FROM AccountTrans WHERE transType = 3;"),
              number("SELECT count(*) FROM Transfer;"));

    const std::string counts = value(
        "SELECT (SELECT count(*) FROM Income) || (SELECT count(*) FROM Transfer) || (SELECT count(*) FROM Expense) || "
        "(SELECT count(*) FROM Bill);");
    fnd::Clock::setManual(testenv::localTime(2027, 3, 7, 18));
    EXPECT_EQ(DailyTasks::autoGenerateEntries(), DailyTasks::Generation::Nothing);
    EXPECT_EQ(value("SELECT (SELECT count(*) FROM Income) || (SELECT count(*) FROM Transfer) || (SELECT count(*) FROM "
                    "Expense) || (SELECT count(*) FROM Bill);"),
              counts);
}

// ---- Definitions that end ----

// A weekly 30.00 of each kind, next due on 5 October 2027, opened again on 29 February 2028: it
// owes every week up to its end, also when that passed while the app was closed, and none after.
struct EndCase {
    const char* name;
    const char* endDate;
    int entries;       // weeks from 2027-10-05 through the end or today
    const char* last;  // the last of them
    const char* next;  // where the definition stands afterwards
};

const EndCase kEnds[] = {
    {"ended while the app was closed", "2028-01-11", 15, "2028-01-11", "2028-01-18"},
    {"ending today", "2028-02-29", 22, "2028-02-29", "2028-03-07"},
    {"ending tomorrow", "2028-03-01", 22, "2028-02-29", "2028-03-07"},
};

TEST_F(RecurringEntryGenerationTest, ADefinitionOwesEveryEntryUpToItsEndAndNoneAfter) {
    for (const auto& c : kEnds) {
        SCOPED_TRACE(c.name);
        openFreshDatabase();
        ASSERT_TRUE(DbSync::setDeviceID(DbSync::getDeviceID()));
        setToday(2027, 9, 30);
        run("UPDATE Settings SET lastRun = '2027-09-30 09:00:00';");
        const int from = account("From"), to = account("To");
        const int sub = subCategory("Groceries");
        ASSERT_GT(RecurringIncomeSync::addRecurringIncome("Pay", "30", homeCurrency(), "30", "2027-10-05", c.endDate,
                                                          false, 6, "", from),
                  0);
        ASSERT_GT(RecurringTransferSync::addRecurringTransfer("Save", from, to, "30", homeCurrency(), "30", 6,
                                                              "2027-10-05", c.endDate, false),
                  0);
        ASSERT_GT(RecurringExpenseSync::addRecurringExpense(sub, "30", homeCurrency(), "30", 6, "2027-10-05", c.endDate,
                                                            false, from, 0),
                  0);
        ASSERT_GT(RecurringBillSync::addRecurringBill(0, "30", homeCurrency(), "30", "2027-10-05", c.endDate, false, 0,
                                                      6, catOf(sub), sub, from, ""),
                  0);

        setToday(2028, 2, 29);
        EXPECT_EQ(DailyTasks::autoGenerateEntries(), DailyTasks::Generation::Generated);
        const std::string owed = fnd::format("%d %@", c.entries, c.last);
        EXPECT_EQ(value("SELECT count(*) || ' ' || max(date) FROM Income;"), owed);
        EXPECT_EQ(value("SELECT count(*) || ' ' || max(transferDate) FROM Transfer;"), owed);
        EXPECT_EQ(value("SELECT count(*) || ' ' || max(date) || ' ' || sum(amount) FROM Expense;"),
                  fnd::format("%@ %d.0", owed, 30 * c.entries));
        // A bill comes one week ahead of each occurrence (the first one's the bill form adds).
        EXPECT_EQ(value("SELECT count(*) || ' ' || max(dueDate) FROM Bill;"),
                  fnd::format("%d %@", c.entries - 1, c.last));
        for (const char* table : {"RecurringIncome", "RecurringTransfer", "RecurringExpense", "RecurringBill"})
            EXPECT_EQ(value(fnd::format("SELECT nextGenDate FROM %@;", table)), c.next) << table;

        setToday(2028, 3, 8);
        EXPECT_EQ(DailyTasks::autoGenerateEntries(), DailyTasks::Generation::Nothing) << "nothing after the end";
        EXPECT_EQ(value("SELECT count(*) FROM Expense;"), std::to_string(c.entries));
    }
}

// A definition left naming an account no row holds (a damaged ledger: the app's deletes take such
// a transfer along, and cut an income's link) makes no entry that would name it, and stays due;
// one whose account is there is made as before.
TEST_F(RecurringEntryGenerationTest, ADefinitionNamingAnAccountThatIsGoneMakesNoEntry) {
    ASSERT_TRUE(DbSync::setDeviceID(DbSync::getDeviceID()));
    setToday(2027, 9, 30);
    const int from = account("From"), to = account("To"), gone = account("Gone");
    ASSERT_GT(RecurringTransferSync::addRecurringTransfer("Save", from, gone, "30", homeCurrency(), "30", 6,
                                                          "2027-10-05", "", false),
              0);
    ASSERT_GT(RecurringIncomeSync::addRecurringIncome("Pay", "40", homeCurrency(), "40", "2027-10-05", "", false, 6, "",
                                                      gone),
              0);
    ASSERT_GT(RecurringTransferSync::addRecurringTransfer("Keep", from, to, "20", homeCurrency(), "20", 6, "2027-10-05",
                                                          "", false),
              0);
    run(fnd::format("DELETE FROM Account WHERE key = %d;", gone));

    setToday(2027, 10, 6);
    EXPECT_EQ(DailyTasks::autoGenerateEntries(), DailyTasks::Generation::Generated);
    EXPECT_EQ(value("SELECT group_concat(notes || ' ' || amount) FROM Transfer;"), "Keep 20.0");
    EXPECT_EQ(value("SELECT count(*) FROM Income;"), "0");
    EXPECT_EQ(value("SELECT group_concat(nextGenDate, ' ') FROM RecurringTransfer ORDER BY key;"),
              "2027-10-05 2027-10-12");
}

// ---- The day of a schedule ----

// A monthly expense started on 15 October whose next date was set on a day from 28 to 31 of
// January - through its form, or as a ledger from elsewhere stores it, beside the old start - through
// February of a leap year and of a common year: every later step falls on that day, or on the last
// day of a month without it.
struct DayCase {
    int year;
    int day;
    const char* dates;  // the entries of January to April
};

const DayCase kDays[] = {
    {2028, 28, "01-28 02-28 03-28 04-28"}, {2028, 29, "01-29 02-29 03-29 04-29"}, {2028, 30, "01-30 02-29 03-30 04-30"},
    {2028, 31, "01-31 02-29 03-31 04-30"}, {2027, 28, "01-28 02-28 03-28 04-28"}, {2027, 29, "01-29 02-28 03-29 04-29"},
    {2027, 30, "01-30 02-28 03-30 04-30"}, {2027, 31, "01-31 02-28 03-31 04-30"},
};

TEST_F(RecurringEntryGenerationTest, ANextDateAPersonSetGivesTheScheduleItsDay) {
    for (const auto& c : kDays)
        for (bool throughTheForm : {true, false}) {
            SCOPED_TRACE(fnd::format("%d-01-%d%@", c.year, c.day, throughTheForm ? "" : ", stored"));
            openFreshDatabase();
            ASSERT_TRUE(DbSync::setDeviceID(DbSync::getDeviceID()));
            setToday(c.year - 1, 10, 1);
            const int sub = subCategory("Rent");
            const std::string start = fnd::format("%d-10-15", c.year - 1);
            const int key =
                RecurringExpenseSync::addRecurringExpense(sub, "700", homeCurrency(), "700", 0, start, "", false, 0, 0);
            ASSERT_GT(key, 0);
            RecurringExpense expense;
            expense.key = key;
            const std::string next = fnd::format("%d-01-%d", c.year, c.day);
            if (throughTheForm)
                ASSERT_TRUE(RecurringExpenseSync::updateRecurringExpense(expense, sub, "700", homeCurrency(), "700", 0,
                                                                         next, "", false, 0, 0, 0, true));
            else
                run(fnd::format("UPDATE RecurringExpense SET nextGenDate = '%@' WHERE key = %d;", next, key));
            // One run a month, as a person opening the app now and then.
            for (int month = 1; month <= 4; ++month) {
                setToday(c.year, month, 28);
                DailyTasks::autoGenerateEntries();
                setToday(c.year, month + 1, 1);
                DailyTasks::autoGenerateEntries();
            }
            EXPECT_EQ(value("SELECT group_concat(substr(date, 6), ' ') FROM (SELECT date FROM Expense ORDER BY date);"),
                      c.dates);
        }
}

// A next date off the start's schedule that came from elsewhere (a peer, an older ledger), and a
// row without a start date: both keep the day of their next date.
TEST_F(RecurringEntryGenerationTest, AStoredNextDateOffTheStartsScheduleKeepsItsDay) {
    const int sub = subCategory("Rent");
    setToday(2027, 8, 1);
    const int off =
        RecurringExpenseSync::addRecurringExpense(sub, "10", homeCurrency(), "10", 0, "2027-04-30", "", false, 0, 0);
    const int startless =
        RecurringExpenseSync::addRecurringExpense(sub, "20", homeCurrency(), "20", 0, "2027-08-31", "", false, 0, 0);
    ASSERT_GT(off, 0);
    ASSERT_GT(startless, 0);
    run(fnd::format("UPDATE RecurringExpense SET nextGenDate = '2027-08-31' WHERE key = %d;", off));
    run(fnd::format("UPDATE RecurringExpense SET startDate = NULL WHERE key = %d;", startless));
    for (int month = 8; month <= 12; ++month) {
        setToday(2027, month, month == 11 ? 30 : 31);  // the last day of each month
        DailyTasks::autoGenerateEntries();
    }
    for (int amount : {10, 20})
        EXPECT_EQ(value(fnd::format("SELECT group_concat(substr(date, 6), ' ') FROM (SELECT date FROM Expense WHERE "
                                    "amount = %d ORDER BY date);",
                                    amount)),
                  "08-31 09-30 10-31 11-30 12-31")
            << amount;
}

// ---- Single behaviours ----

TEST_F(RecurringEntryGenerationTest, AForeignAmountIsConvertedAtTheStoredRateOrKeptWithoutOne) {
    run("INSERT INTO Currency (code, exchangeRate) VALUES ('EUR', '0.9'), ('KWD', '3.2567');");
    const int sub = subCategory("Trips");
    setToday(2026, 3, 1);
    ASSERT_GT(RecurringExpenseSync::addRecurringExpense(sub, "100", "EUR", "100", 0, "2026-03-01", "", false, 0, 0), 0);
    ASSERT_GT(RecurringExpenseSync::addRecurringExpense(sub, "80", "CHF", "75", 0, "2026-03-01", "", false, 0, 0), 0);
    ASSERT_GT(RecurringExpenseSync::addRecurringExpense(sub, "4", "KWD", "1.234", 0, "2026-03-01", "", false, 0, 0), 0);
    ASSERT_GT(RecurringIncomeSync::addRecurringIncome("Rent", "100", "EUR", "100", "2026-03-01", "", false, 0, "", 0),
              0);
    EXPECT_EQ(DailyTasks::autoGenerateEntries(), DailyTasks::Generation::Generated);
    // 1.234 dinars at 3.2567 are 4.0187678, a home amount of 4.02.
    EXPECT_EQ(column("SELECT amount || ' ' || currency || ' ' || currencyAmount FROM Expense ORDER BY amount;"),
              (std::vector<std::string>{"4.02 KWD 1.234", "80.0 CHF 75", "90.0 EUR 100"}));
    EXPECT_EQ(value("SELECT amount || ' ' || currencyAmount FROM Income;"), "90.0 100");
    EXPECT_EQ(value("SELECT amount FROM RecurringIncome;"), "90.0") << "the home amount follows the rate";
}

TEST_F(RecurringEntryGenerationTest, ABillComesOnePeriodAheadOnceAndNeverAfterItsEnd) {
    struct Case {
        const char* name;
        const char* endDate;
        bool formAddedTheBill;  // the bill of 1 April is there already, made by the bill form
        const char* bills;      // due dates of the definition's bills afterwards
    };
    const Case cases[] = {
        {"no end", "", false, "2026-04-01"},
        {"already there", "", true, "2026-04-01"},
        {"ends before the next bill", "2026-03-15", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openFreshDatabase();
        ASSERT_TRUE(DbSync::setDeviceID(DbSync::getDeviceID()));
        setToday(2026, 3, 1);
        const int key = RecurringBillSync::addRecurringBill(0, "45", homeCurrency(), "45", "2026-03-01", c.endDate,
                                                            false, 0, 0, 0, 0, 0, "");
        ASSERT_GT(key, 0);
        if (c.formAddedTheBill) {
            ASSERT_GT(BillSync::addBill(0, 45, homeCurrency(), "45", key, "2026-04-01", 0, 0, 0, 0, "", true), 0);
        }
        EXPECT_EQ(DailyTasks::autoGenerateEntries(), DailyTasks::Generation::Generated);
        EXPECT_EQ(
            value(fnd::format("SELECT ifnull(group_concat(dueDate), '') FROM Bill WHERE recurringKey = %d;", key)),
            c.bills);
        EXPECT_EQ(value("SELECT nextGenDate FROM RecurringBill;"), "2026-04-01");
    }
}

TEST_F(RecurringEntryGenerationTest, AFailingWriteStopsItsDefinitionWithoutLoopingOrHalfAnOccurrence) {
    const int sub = subCategory("Gym");
    setToday(2026, 1, 10);
    ASSERT_GT(
        RecurringExpenseSync::addRecurringExpense(sub, "30", homeCurrency(), "30", 9, "2026-01-01", "", false, 0, 0),
        0);
    ASSERT_GT(
        RecurringIncomeSync::addRecurringIncome("Pay", "10", homeCurrency(), "10", "2026-01-01", "", false, 9, "", 0),
        0);
    // A definition with a code no form stores has no schedule: it is left alone.
    ASSERT_GT(
        RecurringExpenseSync::addRecurringExpense(sub, "7", homeCurrency(), "7", 0, "2026-01-01", "", false, 0, 0), 0);
    run("UPDATE RecurringExpense SET timesAYear = 11 WHERE amount = 7;");
    // The fifth expense cannot be written.
    run("CREATE TRIGGER refuse BEFORE INSERT ON Expense WHEN (SELECT count(*) FROM Expense) >= 4 BEGIN SELECT "
        "RAISE(ABORT, 'refused'); END;");
    EXPECT_EQ(DailyTasks::autoGenerateEntries(), DailyTasks::Generation::Generated);
    EXPECT_EQ(value("SELECT count(*) || ' ' || max(date) FROM Expense;"), "4 2026-01-04");
    EXPECT_EQ(value("SELECT group_concat(nextGenDate) FROM (SELECT nextGenDate FROM RecurringExpense ORDER BY key);"),
              "2026-01-05,2026-01-01");
    EXPECT_EQ(value("SELECT count(*) FROM Income;"), "10") << "the other definitions go on";
    EXPECT_EQ(value("SELECT count(*) FROM AccountTrans;"), "0");
}

// ---- The group ----

TEST_F(RecurringEntryGenerationTest, GeneratedEntriesTravelAsOrdinaryAddsAndAreNotGeneratedAgainElsewhere) {
    int bank = 0, savings = 0, sub = 0;
    setToday(2026, 3, 1);
    expectReceivedAlike(
        {[&] {
             bank = account("Bank");
             savings = account("Savings");
             sub = subCategory("Rent");
             ASSERT_GT(RecurringExpenseSync::addRecurringExpense(sub, "700", homeCurrency(), "700", 0, "2026-02-01", "",
                                                                 false, bank, 0),
                       0);
             ASSERT_GT(RecurringIncomeSync::addRecurringIncome("Pay", "1500", homeCurrency(), "1500", "2026-02-14", "",
                                                               false, 10, "", bank),
                       0);
             ASSERT_GT(RecurringTransferSync::addRecurringTransfer("Save", bank, savings, "50", homeCurrency(), "50", 6,
                                                                   "2026-02-20", "", false),
                       0);
             ASSERT_GT(RecurringBillSync::addRecurringBill(0, "45", homeCurrency(), "45", "2026-03-01", "", false, 0, 0,
                                                           catOf(sub), sub, bank, ""),
                       0);
         },
         [&] {
             const std::size_t before = outbox().size();
             EXPECT_EQ(DailyTasks::autoGenerateEntries(), DailyTasks::Generation::Generated);
             auto ops = outbox();
             ops.erase(ops.begin(), ops.begin() + static_cast<long>(before));
             std::vector<std::string> names;
             for (const auto& op : ops) names.push_back(op["Operation"].asString());
             EXPECT_EQ(names, (std::vector<std::string>{
                                  "AddIncome", "UpdateRecurringIncome", "AddIncome", "UpdateRecurringIncome",
                                  "AddTransfer", "UpdateRecurringTransfer", "AddTransfer", "UpdateRecurringTransfer",
                                  "AddExpense", "UpdateRecurringExpense", "AddExpense", "UpdateRecurringExpense",
                                  "AddBill", "UpdateRecurringBill"}));
             ASSERT_EQ(ops.size(), 14u);
             EXPECT_EQ(ops[8]["expenseDateString"], fnd::Value("2026-02-01"));
             EXPECT_EQ(ops[9]["nextGenDate"], fnd::Value("2026-03-01"));
             EXPECT_EQ(ops[12]["dueDate"], fnd::Value("2026-04-01"));
         }},
        [] {});
    // Device B holds A's definitions and entries; its own generation owes none of them.
    const std::string before = value(
        "SELECT (SELECT count(*) FROM Income) || (SELECT count(*) FROM Transfer) || (SELECT count(*) FROM Expense) || "
        "(SELECT count(*) FROM Bill);");
    EXPECT_EQ(before, "2221");
    fnd::Clock::setManual(testenv::localTime(2026, 3, 2, 9));
    EXPECT_FALSE(RecurringEntryGeneration::generateRecurringIncomes());
    EXPECT_FALSE(RecurringEntryGeneration::generateRecurringTransfers());
    EXPECT_FALSE(RecurringEntryGeneration::generateRecurringExpenses());
    EXPECT_FALSE(RecurringEntryGeneration::generateRecurringBills());
}

// ---- The budget roll-over ----

struct RolloverCase {
    const char* name;
    int cycle;
    const char* start;
    const char* end;
    int modulus;
    const char* amount;
    bool rolloverOn;
    const char* carriedIn;
    const char* override;  // the budget of exactly the first period, "" for none
    const char* history;   // start:amount:rollover of each closed period
    const char* setting;   // start..end:modulus:amount:rollover of the current period
    const char* stored;    // the current period's rollover as stored, in the home currency's form
};

const RolloverCase kRollovers[] = {
    // 450 spent in January, 100 in February; today is 10 March.
    {"monthly with rollover", 0, "2026-01-01", "2026-01-31", 0, "500", true, "20", "",
     "2026-01-01:500.0:20.0 2026-02-01:500.0:70.0", "2026-03-01..2026-03-31:0:500.0:470.0", "470.00"},
    {"monthly without rollover", 0, "2026-01-01", "2026-01-31", 0, "500", false, "20", "",
     "2026-01-01:500.0:20.0 2026-02-01:500.0:0.0", "2026-03-01..2026-03-31:0:500.0:0.0", "0.00"},
    {"override of the first period", 0, "2026-01-01", "2026-01-31", 0, "500", true, "20", "600",
     "2026-01-01:600.0:20.0 2026-02-01:500.0:170.0", "2026-03-01..2026-03-31:0:500.0:570.0", "570.00"},
    {"twice a month from the 16th", 10, "2026-01-16", "2026-01-31", 1, "200", true, "0", "",
     "2026-01-16:200.0:0.0 2026-02-01:200.0:-250.0 2026-02-16:200.0:-150.0", "2026-03-01..2026-03-15:0:200.0:50.0",
     "50.00"},
    {"nothing budgeted, spent or carried", 0, "2025-12-01", "2025-12-31", 0, "0", true, "0", "",
     "2026-01-01:0.0:0.0 2026-02-01:0.0:-450.0", "2026-03-01..2026-03-31:0:0.0:-550.0", "-550.00"},
};

TEST_F(RecurringEntryGenerationTest, EndedBudgetPeriodsAreClosedOneByOneWithTheirRollover) {
    for (const auto& c : kRollovers) {
        SCOPED_TRACE(c.name);
        openFreshDatabase();
        ASSERT_TRUE(DbSync::setDeviceID(DbSync::getDeviceID()));
        setToday(2026, 1, 5);
        const int sub = subCategory("Food");
        ASSERT_TRUE(SubCategorySync::setBudget2(catOf(sub), sub, -1, c.amount, c.cycle, c.start, c.rolloverOn,
                                                c.carriedIn, "E", c.modulus, true, false));
        run(fnd::format("UPDATE BudgetSettings SET endDate = '%@';", c.end));
        if (*c.override)
            run(
                fnd::format("INSERT INTO BudgetFuture (catKey, subCatKey, cycle, startDate, endDate, amount) VALUES "
                            "(%d, %d, %d, '%@', '%@', '%@');",
                            catOf(sub), sub, c.cycle, c.start, c.end, c.override));
        for (const char* date : {"2026-01-20", "2026-02-10"})
            run(
                fnd::format("INSERT INTO Expense (date, catKey, subCatKey, amount, isDetailEntry, masterKey) VALUES "
                            "('%@', %d, %d, %@, 'Y', -1);",
                            date, catOf(sub), sub, std::string(date) == "2026-01-20" ? "450" : "100"));
        setToday(2026, 3, 10);
        EXPECT_EQ(DailyTasks::autoGenerateEntries(), DailyTasks::Generation::Generated);
        EXPECT_EQ(value("SELECT ifnull(group_concat(startDate || ':' || round(amount, 2) || ':' || "
                        "round(rolloverBalance, 2), ' '), '') "
                        "FROM (SELECT * FROM BudgetHistory ORDER BY startDate);"),
                  c.history);
        EXPECT_EQ(value("SELECT startDate || '..' || endDate || ':' || modulus || ':' || round(amount, 2) || ':' || "
                        "round(rolloverBalance, 2) FROM BudgetSettings;"),
                  c.setting);
        EXPECT_EQ(value("SELECT typeof(rolloverBalance) || ' ' || rolloverBalance FROM BudgetSettings;"),
                  std::string("text ") + c.stored);
    }
}

// In a family, a recurring entry's text that no change can carry (an earlier version took it) stops
// no generation: every entry owed is made, the text shortened to fit between two characters, in
// the recurring entry and its entries alike, and the person is told once. A name longer than the
// forms take goes whole.
TEST_F(RecurringEntryGenerationTest, ATextNoChangeCanCarryIsShortenedAndEveryEntryOwedIsMade) {
    // The alerts the ledger shows, while the test runs.
    struct Told {
        std::vector<std::string> alerts;
        Told() {
            LedgerHooks::Hooks hooks;
            hooks.showAlert = [this](const LedgerHooks::Alert& alert) { alerts.push_back(alert.message); };
            LedgerHooks::install(std::move(hooks));
        }
        ~Told() { LedgerHooks::reset(); }
    } told;
    const auto& alerts = told.alerts;
    setToday(2026, 10, 1);
    joinGroup();
    const int bank = account("Bank"), savings = account("Savings");
    const int food = subCategory("Food");
    ASSERT_GT(RecurringIncomeSync::addRecurringIncome("Pay", "100", homeCurrency(), "100", "2026-10-15", "", false, 0,
                                                      "", bank),
              0);
    ASSERT_GT(RecurringTransferSync::addRecurringTransfer("Save", bank, savings, "7", homeCurrency(), "7", 0,
                                                          "2026-10-15", "", false),
              0);
    ASSERT_GT(RecurringBillSync::addRecurringBill(savings, "9", homeCurrency(), "9", "2026-10-15", "", false, 1, 0,
                                                  catOf(food), food, bank, ""),
              0);
    // Letters with a combining accent, three bytes each: a cut inside one would leave the accent
    // behind.
    std::string huge = "Bob's ";
    while (huge.size() < 300000) huge += "e\u0301";
    const std::string name(150, 'n');
    run(fnd::sql("UPDATE RecurringIncome SET name = %@, notes = %@;", name, huge));
    run(fnd::sql("UPDATE RecurringTransfer SET name = %@;", huge));
    run(fnd::sql("UPDATE RecurringBill SET notes = %@;", huge));
    run("DELETE FROM SyncUpdate;");

    setToday(2026, 12, 15);
    EXPECT_EQ(DailyTasks::autoGenerateEntries(), DailyTasks::Generation::Generated);
    EXPECT_EQ(alerts.size(), 1u) << "told once";
    const auto shortened = [&](const std::string& text) {
        return text.size() < huge.size() && huge.compare(0, text.size(), text) == 0 && text.ends_with("e\u0301");
    };
    for (const char* sql :
         {"SELECT notes FROM Income", "SELECT notes FROM RecurringIncome", "SELECT notes FROM Transfer",
          "SELECT name FROM RecurringTransfer", "SELECT notes FROM Bill", "SELECT notes FROM RecurringBill"}) {
        SCOPED_TRACE(sql);
        const auto texts = column(sql + std::string(";"));
        ASSERT_FALSE(texts.empty());
        for (const auto& text : texts) EXPECT_TRUE(shortened(text)) << text.size() << " bytes";
    }
    EXPECT_EQ(column("SELECT date || ' ' || (name = '" + name + "') FROM Income ORDER BY date;"),
              (std::vector<std::string>{"2026-10-15 1", "2026-11-15 1", "2026-12-15 1"}));
    EXPECT_EQ(number("SELECT count(*) FROM Transfer;"), 3);
    EXPECT_EQ(number("SELECT count(*) FROM Bill;"), 3);
    EXPECT_EQ(column("SELECT nextGenDate FROM RecurringIncome UNION ALL SELECT nextGenDate FROM RecurringTransfer "
                     "UNION ALL SELECT nextGenDate FROM RecurringBill;"),
              (std::vector<std::string>(3, "2027-01-15")));
    const auto queued = outbox();
    EXPECT_EQ(queued.size(), 18u) << "an addition and an update for each of the nine occurrences";
    for (const auto& op : queued) EXPECT_LE(op.toJson().size(), wire::SyncLimits::kOperationJsonBytes);

    // The next day's generation finds the texts fitting: nothing more to tell.
    setToday(2027, 1, 15);
    EXPECT_EQ(DailyTasks::autoGenerateEntries(), DailyTasks::Generation::Generated);
    EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(RecurringEntryGenerationTest, OnlyThePrimaryDeviceOfAGroupRollsBudgetsOver) {
    const int sub = subCategory("Food");
    setToday(2026, 1, 5);
    ASSERT_TRUE(
        SubCategorySync::setBudget2(catOf(sub), sub, -1, "500", 0, "2026-01-01", true, "0", "E", 0, true, false));
    setToday(2026, 2, 10);
    joinGroup();
    EXPECT_FALSE(RecurringEntryGeneration::generateBudgetHistory());
    EXPECT_EQ(value("SELECT startDate FROM BudgetSettings;"), "2026-01-01");
    EXPECT_EQ(value("SELECT count(*) FROM SyncUpdate;"), "0");

    DbSync::getDeviceIdKey(DbSync::getDeviceID());
    run(fnd::format("UPDATE DeviceInfo SET isPrimary = 'Y' WHERE deviceId = '%@';", DbSync::getDeviceID()));
    EXPECT_TRUE(RecurringEntryGeneration::generateBudgetHistory());
    EXPECT_EQ(value("SELECT startDate FROM BudgetSettings;"), "2026-02-01");
    std::vector<std::string> names;
    for (const auto& op : outbox()) names.push_back(op["Operation"].asString());
    EXPECT_EQ(names, (std::vector<std::string>{"AddBudgetHistory", "SetBudget2"}));
}

}  // namespace
