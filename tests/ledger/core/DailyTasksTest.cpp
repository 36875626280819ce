/*
 * Exercises the work done once a day: deciding whether today's run is the first, cleaning up
 * orphaned rows, compacting the file, generating due entries, refreshing rates and dropping old
 * entries. The tests write rows with SQL, set the manual clock where the day matters, call a task
 * and read the tables back. Compaction works on another thread, so its results are read after
 * waitForCompaction or after the ledger is closed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/DailyTasks.h"
#include "Classes/ledger/core/LedgerCompaction.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnv.h"

namespace {

using testenv::localTime;

class DailyTasksTest : public testenv::DbTest {
protected:
    // autoGenerateEntries runs only when the identifier file exists, so it is written for each
    // test; the generation test removes it again.
    void SetUp() override {
        DbTest::SetUp();
        ASSERT_TRUE(DbSync::setDeviceID(DbSync::getDeviceID()));  // the device identifier file
    }
};

TEST_F(DailyTasksTest, TheFirstRunOfTheDayComparesDaysOfLastRunAndNow) {
    struct Case {
        const char* name;
        const char* lastRun;  // SQL value
        double now;
        bool firstRun;
    };
    // Calendar days count, not elapsed hours: six minutes across midnight make a new day, while
    // almost 24 hours within one day do not. The year counts too, as the same day and month a year
    // ago shows. A last run that is empty, NULL or no date gives false.
    const Case cases[] = {
        {"yesterday 23:59, now 00:05", "'2026-12-12 23:59:00'", localTime(2026, 12, 13, 0, 5), true},
        {"today 00:01", "'2026-12-13 00:01:00'", localTime(2026, 12, 13, 23, 59), false},
        {"later today (clock put back)", "'2026-12-13 18:00:00'", localTime(2026, 12, 13, 9), false},
        {"a year ago", "'2025-12-13 12:00:00'", localTime(2026, 12, 13, 12), true},
        {"empty", "''", localTime(2026, 12, 13, 12), false},
        {"NULL", "NULL", localTime(2026, 12, 13, 12), false},
        {"not a date", "'soon'", localTime(2026, 12, 13, 12), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case brings its own quotes, so that NULL goes in as the SQL keyword and not as
        // text.
        exec(fnd::format("UPDATE Settings SET lastRun = %@;", c.lastRun));
        fnd::Clock::setManual(c.now);
        EXPECT_EQ(DailyTasks::isFirstRunOfDay(), c.firstRun);
    }
}

TEST_F(DailyTasksTest, TheCleanUpRemovesOrphansAndLeavesAccountMovements) {
    // Expense 100 has both a category and a subcategory that exist. 101 lacks the category, 102
    // the subcategory, and 103 has subcategory key 0, which counts as missing too.
    exec(
        "INSERT INTO Expense (key, date, catKey, subCatKey, amount) VALUES (100, '2026-12-01', 1, 1, 5), "
        "(101, '2026-12-01', 999, 1, 5), (102, '2026-12-01', 1, 999, 5), (103, '2026-12-01', 1, 0, 5);");
    // Refers to expense 101, which the clean-up removes; the movement itself must stay.
    exec("INSERT INTO AccountTrans (accountKey, transType, transKey, transAmount) VALUES (1, 1, 101, 5);");
    exec("INSERT INTO DeviceInfo (deviceId) VALUES (''), ('0');");
    // The history row with the empty start date is removed, the dated one stays.
    exec("INSERT INTO BudgetHistory (catKey, subCatKey, startDate) VALUES (1, 1, ''), (1, 1, '2026-11-01');");
    DailyTasks::runConsistencyChecks();
    EXPECT_EQ(value("SELECT group_concat(key) FROM Expense;"), "100");
    EXPECT_EQ(value("SELECT count(*) FROM AccountTrans;"), "1");
    EXPECT_EQ(value("SELECT count(*) FROM DeviceInfo;"), "1");
    EXPECT_EQ(value("SELECT group_concat(startDate) FROM BudgetHistory;"), "2026-11-01");
}

// The file is compacted, off the main thread, only when much of it is free.
TEST_F(DailyTasksTest, TheCleanUpCompactsTheFileOnlyWhenMuchOfItIsFree) {
    // Pages that the file holds but no table uses. Deleting rows adds to them, and a finished
    // compaction brings them to 0.
    const auto freePages = [] { return std::atoi(value("PRAGMA freelist_count;").c_str()); };
    exec("CREATE TABLE Filler (text TEXT);");
    // Each row holds 2000 random bytes as 4000 hex characters, so 1000 rows take about 4 MB.
    exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) INSERT INTO Filler "
        "SELECT hex(randomblob(2000)) FROM n;");
    // Removes 10 of the 1000 rows, about 1 % of the text, which is too little to compact for.
    exec("DELETE FROM Filler WHERE rowid % 100 = 0;");
    ASSERT_GT(freePages(), 0);
    EXPECT_FALSE(DailyTasks::hasMuchFreeSpace()) << "a few free pages stay";
    DailyTasks::runConsistencyChecks();
    DailyTasks::waitForCompaction();
    EXPECT_GT(freePages(), 0);

    // Takes the remaining even rows. The 500 odd ones stay, and about half of the file is free.
    exec("DELETE FROM Filler WHERE rowid % 2 = 0;");
    EXPECT_TRUE(DailyTasks::hasMuchFreeSpace());
    DailyTasks::runConsistencyChecks();
    DailyTasks::waitForCompaction();
    EXPECT_EQ(freePages(), 0);
    EXPECT_EQ(value("SELECT count(*) FROM Filler;"), "500");

    // A ledger closed while the compaction runs closes after it, and its file stays whole.
    const std::string kept = value("SELECT count(*) FROM Filler WHERE rowid % 3 = 0;");
    // Frees about two thirds of what is left, so that another compaction is due. The rows to keep
    // were counted beforehand with the opposite condition.
    exec("DELETE FROM Filler WHERE rowid % 3 != 0;");
    ASSERT_TRUE(DailyTasks::hasMuchFreeSpace());
    DailyTasks::runConsistencyChecks();
    // There is no waitForCompaction here: closing has to wait for the running compaction by
    // itself.
    Utilities::closeDataBase();
    EXPECT_EQ(freePages(), 0);
    EXPECT_EQ(value("SELECT count(*) FROM Filler;"), kept);
    EXPECT_EQ(value("PRAGMA integrity_check;"), "ok");
}

// A ledger without incremental vacuum (as earlier versions wrote it) is rewritten whole once and
// gives its free pages back in steps from then on, the rows after them moved into them; no step
// joins a transaction the main thread holds open.
TEST_F(DailyTasksTest, TheCompactionTakesOnStepsAndNeverJoinsAnOpenTransaction) {
    const auto freePages = [] { return std::atoi(value("PRAGMA freelist_count;").c_str()); };
    const auto fill = [this] {
        exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) INSERT INTO Filler "
            "SELECT hex(randomblob(2000)) FROM n;");
    };
    // On an existing database SQLite changes auto_vacuum from or to NONE only with a VACUUM, so
    // both belong together.
    exec("PRAGMA auto_vacuum = NONE; VACUUM;");
    exec("CREATE TABLE Filler (text TEXT);");
    fill();
    exec("DELETE FROM Filler WHERE rowid % 2 = 0;");
    ASSERT_EQ(value("PRAGMA auto_vacuum;"), "0");
    LedgerCompaction::compactWhenMuchFreeSpace();
    LedgerCompaction::waitForCompaction();
    EXPECT_EQ(freePages(), 0);
    // 0 stands for none, 1 for full and 2 for incremental.
    EXPECT_EQ(value("PRAGMA auto_vacuum;"), "2") << "incremental from now on";

    // The highest row of the first batch. The second batch is added behind it, and deleting up to
    // this row leaves the free pages in front of the live rows, so the file can shrink only if
    // those rows are moved forward.
    const std::string before = value("SELECT max(rowid) FROM Filler;");
    fill();
    exec("DELETE FROM Filler WHERE rowid <= " + before + ";");
    // The first eight characters of each random text serve as a fingerprint. Compared at the end,
    // they show that moving the pages neither changed nor reordered rows, which a count alone
    // would not.
    const std::string kept = value("SELECT group_concat(substr(text, 1, 8)) FROM Filler;");
    ASSERT_TRUE(LedgerCompaction::hasMuchFreeSpace());
    exec("BEGIN TRANSACTION;");
    LedgerCompaction::compactWhenMuchFreeSpace();
    LedgerCompaction::waitForCompaction();
    // Read before the rollback, because a rollback would bring back pages given up inside the
    // transaction and hide the mistake this test looks for.
    const int leftInside = freePages();
    exec("ROLLBACK TRANSACTION;");
    EXPECT_GT(leftInside, 0) << "nothing was given back inside the open transaction";

    // The same call succeeds once the transaction is over, so a compaction held back earlier can
    // simply be asked for again.
    LedgerCompaction::compactWhenMuchFreeSpace();
    LedgerCompaction::waitForCompaction();
    EXPECT_EQ(freePages(), 0);
    EXPECT_EQ(value("SELECT count(*) FROM Filler;"), "1000");
    EXPECT_EQ(value("SELECT group_concat(substr(text, 1, 8)) FROM Filler;"), kept);
    EXPECT_EQ(value("PRAGMA integrity_check;"), "ok");
    // The size the database itself counts. A longer file would mean that pages were released
    // inside it without the file being cut.
    const long long bytes =
        std::atoll(value("PRAGMA page_count;").c_str()) * std::atoll(value("PRAGMA page_size;").c_str());
    EXPECT_LE(fnd::Files::size(db::databasePath()).value_or(0), static_cast<std::uint64_t>(bytes)) << "the file shrank";
}

// A large ledger gives back the room a burst of settled changes left, though it is far from a
// quarter of the file; a small one keeps a little room for its next rows.
TEST(LedgerCompactionRuleTest, ALargeLedgerIsCompactedForWhatABurstLeavesASmallOneKeepsALittleRoom) {
    constexpr long long kMB = 1'000'000;
    struct Case {
        long long freeBytes, fileBytes;
        bool compacted;
    };
    // The share of free space does not decide alone. 17.7 of 126 MB is 14 % and 32.5 of 141 MB is
    // 23 %, and both are compacted; 5 of 100 MB is not. In the smallest file 0.9 of 1 MB is free,
    // 90 %, and it is still left as it is, while 2 of 4 MB is enough.
    for (const Case& c :
         {Case{17'700'000, 126 * kMB, true}, Case{32'500'000, 141 * kMB, true}, Case{40'000, 4 * kMB, false},
          Case{2 * kMB, 4 * kMB, true}, Case{5 * kMB, 100 * kMB, false}, Case{900'000, 1 * kMB, false}}) {
        SCOPED_TRACE(std::to_string(c.freeBytes) + " free of " + std::to_string(c.fileBytes));
        EXPECT_EQ(LedgerCompaction::isMuchFree(c.freeBytes, c.fileBytes), c.compacted);
    }
}

TEST_F(DailyTasksTest, TheGenerationWritesLastRunOnlyOnAnIdentifiedDevice) {
    exec("UPDATE Settings SET lastRun = '2026-12-01 08:00:00';");
    fnd::Clock::setManual(localTime(2026, 12, 13, 7, 30));
    // Without the identifier file the run ends as NotRun and leaves lastRun alone, so the day's
    // work is still to be done once the device is identified.
    ASSERT_TRUE(fnd::Files::remove(fnd::Files::documentsPath("Device.uuid")));
    EXPECT_EQ(DailyTasks::autoGenerateEntries(), DailyTasks::Generation::NotRun);
    EXPECT_EQ(value("SELECT lastRun FROM Settings;"), "2026-12-01 08:00:00");

    ASSERT_TRUE(DbSync::setDeviceID(DbSync::getDeviceID()));
    // Nothing was due, yet the run counts: lastRun takes the manual clock's time, and
    // isFirstRunOfDay turns false for the rest of the day.
    EXPECT_EQ(DailyTasks::autoGenerateEntries(), DailyTasks::Generation::Nothing);
    EXPECT_EQ(value("SELECT lastRun FROM Settings;"), "2026-12-13 07:30:00");
    EXPECT_EQ(value("SELECT 1;"), "1") << "no transaction is left open";
    EXPECT_FALSE(DailyTasks::isFirstRunOfDay());
}

TEST_F(DailyTasksTest, TheRateRefreshAsksForTheActiveAccountsForeignCurrencies) {
    exec("UPDATE Settings SET currency = 'USD', locale = 'en_US';");
    BVAppSettings::initCurrency();
    // Of these accounts 'b' has the home currency, 'c' has none and 'closed' has deleteOK 'N', so
    // they ask for nothing. EUR occurs twice but is requested once.
    exec(
        "INSERT INTO Account (name, currency, deleteOK) VALUES ('a', 'EUR', 'Y'), ('b', 'USD', 'Y'), ('c', NULL, "
        "'Y'), ('d', 'GBP', 'Y'), ('e', 'EUR', 'Y'), ('closed', 'JPY', 'N');");
    EXPECT_EQ(DailyTasks::accountCurrenciesToRefresh(), "EUR,GBP");

    testenv::LoopbackHttpServer server([](const testenv::LoopbackHttpServer::Request&) {
        return testenv::LoopbackHttpServer::Reply{200, R"([{"from":"EUR","rate":0.5},{"from":"GBP","rate":1.25}])"};
    });
    {
        // The service address is replaced only within this block and is put back when it ends.
        const testenv::ScopedEnv service("BRIVANE_EXCHANGE_RATE_URL", server.baseUrl() + "/");
        DailyTasks::fetchExchangeRates();
    }
    ASSERT_EQ(server.requests().size(), 1u);
    // One request covers all the currencies: the codes joined by commas, then the home currency.
    EXPECT_EQ(server.requests()[0].target, "/api/v1/rates/EUR,GBP/USD");
    EXPECT_EQ(value("SELECT exchangeRate FROM Currency WHERE code = 'GBP';"), "1.25");
}

// Retention keeps whole months: with 2 months, the rows before October go in December, whatever the
// day; receipts kept 1 month lose their photos before November. Nothing is kept shorter than a month.
TEST_F(DailyTasksTest, RetentionRemovesWholeMonthsBeforeTheReferenceMonth) {
    const std::string receipts = Utilities::theReceiptsDir();
    const auto photo = [&](int key) { return fnd::Files::join(receipts, std::to_string(key) + ".jpg"); };
    // Subcategory 50 is used by expense 10 alone, 51 by expenses 11 and 12. Both start with
    // deleteOK 'N', so a change to 'Y' shows which one has lost its last expense.
    exec(
        "INSERT INTO SubCategory (key, catKey, name, deleteOK) VALUES (50, 1, 'Old things', 'N'), "
        "(51, 1, 'Kept things', 'N');");
    exec(
        "INSERT INTO Expense (key, date, catKey, subCatKey, amount, isDetailEntry, masterKey, includesReceipt) VALUES "
        "(10, '2026-09-30', 1, 50, 5, 'Y', -1, 'Y'), (11, '2026-10-01', 1, 51, 5, 'Y', -1, 'Y'), "
        "(12, '2026-11-01', 1, 51, 5, 'Y', -1, 'Y');");
    exec("INSERT INTO Income (name, date, amount) VALUES ('Old', '2026-09-30', 1), ('Kept', '2026-10-01', 1);");
    for (int key : {10, 11, 12}) ASSERT_TRUE(fnd::Files::writeAtomically(photo(key), "jpeg"));
    // Puts everything retention may touch into one text: expense keys with their receipt flag, P
    // or - for each photo file, the income names, and deleteOK of both subcategories.
    const auto state = [&] {
        std::string photos;
        for (int key : {10, 11, 12}) photos += fnd::Files::exists(photo(key)) ? "P" : "-";
        return value("SELECT group_concat(key || includesReceipt) FROM Expense;") + " " + photos + " " +
               value("SELECT group_concat(name) FROM Income;") + " " +
               value("SELECT group_concat(deleteOK) FROM SubCategory WHERE key IN (50, 51);");
    };

    exec("UPDATE Settings SET deleteExpenseAfter = 0, deleteReceiptAfter = -1;");
    for (const char* day : {"2026-12-01", "2026-12-31"}) {
        DailyTasks::deleteOldIncomeEntries(day);
        DailyTasks::deleteOldExpenseEntries(day);
        DailyTasks::deleteOldReceipts(day);
    }
    EXPECT_EQ(state(), "10Y,11Y,12Y PPP Old,Kept N,N") << "settings below 1 keep everything";

    exec("UPDATE Settings SET deleteExpenseAfter = 2, deleteReceiptAfter = 1;");
    // One month back from December keeps what is dated from 1 November. Expenses 10 and 11 lose
    // the photo and the flag but stay as rows; 12, dated on the boundary itself, keeps both.
    DailyTasks::deleteOldReceipts("2026-12-31");
    EXPECT_EQ(state(), "10N,11N,12Y --P Old,Kept N,N");
    // Two months back from December keeps what is dated from 1 October: expense 10 of 30 September
    // goes, 11 of 1 October stays. Income follows the same setting, since with one month 'Kept'
    // would go as well.
    DailyTasks::deleteOldExpenseEntries("2026-12-01");
    DailyTasks::deleteOldIncomeEntries("2026-12-01");
    EXPECT_EQ(state(), "11N,12Y --P Kept Y,N") << "a subcategory left without expenses may be deleted";
}

TEST_F(DailyTasksTest, RecurringEntriesWaitElsewhereWhenDueAndNotGeneratedHere) {
    struct Case {
        const char* name;
        const char* sql;
        bool waiting;
    };
    // Today is 13 December 2026 in these cases. An entry due today waits, one due tomorrow does
    // not, and generateNow 'Y' takes an entry out. An end date still counts on its own day: 13
    // December waits, 12 December is over. For a budget it is the other way round, as having ended
    // is what makes it wait.
    const Case cases[] = {
        {"nothing", "", false},
        {"an expense due today", "INSERT INTO RecurringExpense (nextGenDate, generateNow) VALUES ('2026-12-13', 'N');",
         true},
        {"an income due tomorrow", "INSERT INTO RecurringIncome (nextGenDate, generateNow) VALUES ('2026-12-14', 'N');",
         false},
        {"a bill generated at once", "INSERT INTO RecurringBill (nextGenDate, generateNow) VALUES ('2026-12-01', 'Y');",
         false},
        {"a transfer past its end",
         "INSERT INTO RecurringTransfer (nextGenDate, generateNow, endDate) VALUES ('2026-12-01', 'N', '2026-12-12');",
         false},
        {"a transfer due before its end",
         "INSERT INTO RecurringTransfer (nextGenDate, generateNow, endDate) VALUES ('2026-12-01', 'N', '2026-12-13');",
         true},
        {"a budget that has ended", "INSERT INTO BudgetSettings (endDate) VALUES ('2026-12-12');", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears all five tables, so that a row from the case before cannot decide this one.
        exec(
            "DELETE FROM RecurringExpense; DELETE FROM RecurringIncome; DELETE FROM RecurringBill; "
            "DELETE FROM RecurringTransfer; DELETE FROM BudgetSettings;");
        if (*c.sql) exec(c.sql);
        EXPECT_EQ(DailyTasks::recurringEntriesWaitElsewhere(), c.waiting);
    }
}

}  // namespace
