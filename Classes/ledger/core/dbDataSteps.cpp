// db's data steps: one second after the schema steps, the rows of the older models moved into the
// current shape. The budget conversions write through SubCategorySync, so that in a group they reach
// the other devices: these steps sit above the write classes, and the open reaches them through
// LedgerEvents::Event::DataStepsDue.
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/DeviceIdentity.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/core/dbShared.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

using namespace dbshared;

// Three outcomes follow from the version remembered at start. Zero means a fresh install, which
// needs only its plist and a welcome. A value from 1 to 25 runs the data steps that follow it. The
// current version only gets its plist written again. The last two then drop the cached balances
// and finish the pending upgrade alert.
void db::performDataUpgradeAsync(fnd::Timer*) {
    // A ledger refused after its schema steps is neither upgraded further nor said to be.
    if (!ledgerProblem().empty()) {
        // Taking the alert without presenting it discards it, so no completion message can appear
        // for a refused ledger.
        takeUpgradeAlert();
        return;
    }
    // A ledger removed since the steps were due (a Full Reset awaiting its restart) has nothing to
    // upgrade or welcome; the next start sees to the new one.
    if (!fnd::Files::exists(db::databasePath())) return;
    const int version = oldVersion();
    if (version == 0) {
        const bool created = chainReachedCurrent();
        // A fresh install whose seed copy failed has no ledger: version.plist must not claim one,
        // so the next start tries the install again.
        if (!created) return;
        writeVersionPlist(kSchemaVersion);
        if (LedgerHooks::isTablet())
            present({L("Welcome to Brivane!"),
                     L("Please become familiar with the Brivane interface in both landscape and portrait modes.\n"),
                     L("OK")});
        return;
    }
    if (version >= 1 && version < kSchemaVersion) {
        // Data steps begin at 15, so every older ledger starts there: version 9 gives max(9, 14) +
        // 1 = 15, while version 20 gives 21. Order matters, because later steps work on rows the
        // earlier ones wrote. Step 16, for instance, looks for entries that step 15 left without a
        // movement.
        for (int next = std::max(version, 14) + 1; next <= kSchemaVersion; ++next)
            if (!dataStep(next)()) break;
    }
    // A current ledger under a plist of another program version: no step had anything to do, and
    // the plist now says the current version, so the next start shows no upgrade.
    if (version == kSchemaVersion) writeVersionPlist(kSchemaVersion);
    // The steps write AccountTrans and Account through plain SQL, which bypasses the cache, so
    // balances computed before this point may no longer match the tables.
    AccountBalanceCache::invalidateAllAccounts();
    std::optional<Alert> alert = takeUpgradeAlert();
    if (alert) {
        alert->message = L("Data upgrade completed successfully.");
        present(*alert);
    }
}

// The table is indexed by version minus 15, so 17 picks steps[2]. Raising kSchemaVersion needs a
// new entry here and a larger array size as well: with 27 allowed and twelve entries, the index 12
// would lie past the end.
db::Step db::dataStep(int version) {
    static constexpr std::array<Step, 12> steps = {
        evolveDataToVersion15, evolveDataToVersion16, evolveDataToVersion17, evolveDataToVersion18,
        evolveDataToVersion19, evolveDataToVersion20, evolveDataToVersion21, evolveDataToVersion22,
        evolveDataToVersion23, evolveDataToVersion24, evolveDataToVersion25, evolveDataToVersion26,
    };
    if (version < 15 || version > kSchemaVersion) return nullptr;
    return steps[static_cast<std::size_t>(version - 15)];
}

// ---------------------------------------------------------------------------------------------
// Data steps. Each moves the rows of the older model for its version inside one transaction that
// also records the version reached, and then writes version.plist. A failing statement is logged
// and the step goes on.

namespace {

// Closes the transaction that the calling step opened. The version is recorded before the commit,
// so that the moved rows and the version become permanent together or not at all. The plist is a
// separate file outside the transaction and is written last; if the process ends in between, it
// merely lags behind the version held in the database.
void finishDataStep(int version) {
    recordVersion(version);
    commitTransaction();
    db::writeVersionPlist(version);
}

// Text that does not start with a number, "" included, gives 0. A sum over no rows or a look-up
// that finds nothing therefore counts as zero in the balance arithmetic.
double numberValue(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

std::string lookUp(const std::string& sql) { return db::getSingleValueFromSql(sql, kUpgradeMessage); }

// Drops the expense movements with no expense behind them, then those whose expense has a
// masterKey other than -1. That is the same condition step 16 uses when it links entries, so an
// expense it would not link does not keep an older movement either.
void deleteStrayExpenseMovements() {
    db::runSql("DELETE from AccountTrans where transType = 1 and transKey not in (select key from Expense);",
               "Couldn't delete bad AccountTrans record");
    db::runSql(
        "DELETE from AccountTrans where transType = 1 and transKey in (select key from Expense where masterKey != "
        "-1);",
        "Couldn't delete bad AccountTrans record");
}

// Steps 20 and 21 use these four deletes, while steps 22 to 26 go through consistencyCleanup,
// which also covers zero keys. The subcategory test is separate from the category test because a
// row can name a live category and a removed subcategory.
void deleteOrphanExpenses() {
    db::runSql("DELETE FROM Expense WHERE catKey not in (SELECT key from Category);", "Consistency check 1 failed");
    db::runSql("DELETE FROM Expense WHERE subCatKey not in (SELECT key from SubCategory);",
               "Consistency check 2 failed");
    db::runSql("DELETE FROM RecurringExpense WHERE catKey not in (SELECT key from Category);",
               "Consistency check 1 failed");
    db::runSql("DELETE FROM RecurringExpense WHERE subCatKey not in (SELECT key from SubCategory);",
               "Consistency check 2 failed");
}

// ---- Step 15: the account log replayed into account movements ----

struct LogRow {
    int accountKey;
    std::string timeStamp;
    int transType;
    int transKey;
    std::string transDate;  // the time stamp's text when the log row has no date
    double transAmount;
    std::string checked;
};

// Reads the whole log into memory, in ascending key order, before anything is replayed. The order
// is essential: a later row for the same entry replaces or removes what an earlier one inserted.
std::vector<LogRow> accountLog() {
    std::vector<LogRow> rows;
    fnd::SqlStatement stmt(db::getDateBase(),
                           "SELECT accountKey, timeStamp, transType, transKey, transDate, transAmount, checked FROM "
                           "AccountLog ORDER by key;");
    while (stmt.step())
        rows.push_back({stmt.columnInt(0), stmt.columnText(1), stmt.columnInt(2), stmt.columnInt(3),
                        stmt.isNull(4) ? stmt.columnText(1) : stmt.columnText(4), stmt.columnDouble(5),
                        stmt.columnText(6)});
    return rows;
}

// An expense (1) or income (2) movement as the entry stands now.
void insertEntryMovement(const LogRow& row, int movementType, const char* table) {
    // A table name has to stand in the statement as SQL, hence the fragment; the plain strings
    // passed for %@ below stand there as values.
    const fnd::SqlFragment entries(table);
    // Amount and date come from the entry itself, not from the log row, so an entry edited several
    // times is inserted with its latest values. For an expense deleted since, both look-ups give
    // "", hence an amount of 0, and step 16 removes such a movement because its key is not in
    // Expense.
    const std::string amount = lookUp(fnd::sql("SELECT amount FROM %@ WHERE key = %d;", entries, row.transKey));
    const std::string date = lookUp(fnd::sql("SELECT date FROM %@ WHERE key = %d;", entries, row.transKey));
    db::runSql(
        fnd::sql("INSERT INTO AccountTrans(accountKey, timeStamp, transType, transKey, transAmount, "
                 "transDate, checked) VALUES(%d, datetime(%@), %d, %d, %f, date(%@), %@);",
                 row.accountKey, row.timeStamp, movementType, row.transKey, numberValue(amount), date, row.checked),
        "Couldn't insert AccountTrans record");
}

// For transfers transKey is the key of the other account, not of an entry, so amount and date can
// only come from the log row. When that account no longer exists the movement is logged and left
// out.
void insertTransferMovement(const LogRow& row) {
    const std::string other = lookUp(fnd::sql("SELECT key from Account where key = %d;", row.transKey));
    if (other.empty()) {
        fnd::logf("Skipped accountKey:%d transType:%d, transKey = %d, amount: %f, otherAccountKey=%d", row.accountKey,
                  row.transType, row.transKey, row.transAmount, 0);
        return;
    }
    db::runSql(fnd::sql("INSERT INTO AccountTrans(accountKey, timeStamp, transType, transKey, transAmount, "
                        "transDate, checked) VALUES(%d, datetime(%@), %d, %d, %f, date(%@), %@);",
                        row.accountKey, row.timeStamp, row.transType, row.transKey, row.transAmount, row.transDate,
                        row.checked),
               "Couldn't insert AccountTrans record");
}

// Log types 1, 2 and 3 insert, replace and remove an expense movement; 4, 5 and 6 do the same for
// income. Rows of type 1, 2 and 3 for expense 9 thus insert it, delete and insert it again, then
// delete it, leaving nothing.
void replay(const LogRow& row) {
    switch (row.transType) {
        case 2:
        case 3:
            // The delete comes before the insert because inserting adds a row unconditionally, and
            // the entry would otherwise count twice. It is not limited to the account, so an
            // expense moved from account 1 to account 2 ends with one movement, in account 2.
            db::runSql(fnd::sql("DELETE FROM AccountTrans WHERE transType = 1 and transKey = %d;", row.transKey),
                       "Couldn't delete AccountTrans record");
            if (row.transType == 2) insertEntryMovement(row, 1, "Expense");
            break;
        case 1:
            insertEntryMovement(row, 1, "Expense");
            break;
        case 5:
        case 6:
            db::runSql(fnd::sql("DELETE FROM AccountTrans WHERE transType = 2 and transKey = %d;", row.transKey),
                       "Couldn't delete AccountTrans record");
            if (row.transType == 5) insertEntryMovement(row, 2, "Income");
            break;
        case 4:
            insertEntryMovement(row, 2, "Income");
            break;
        case 7:
        case 8:
            insertTransferMovement(row);
            break;
        default:
            break;  // 0: opening balances follow; anything else is no movement
    }
}

// The stored balance was the account's balance now: taken back to the day before the earliest log
// row since its last balance-set row, it becomes the opening balance.
void setOpeningBalance(int accountKey, double balance) {
    // Log rows before the latest balance-set row say nothing about the present balance, so only
    // keys from that row on are considered. Without such a row the bound is 0 and the whole log of
    // the account counts.
    const int lastSet = integerValue(lookUp(fnd::sql(
        "SELECT key FROM AccountLog WHERE accountKey = %d and transType = 0 ORDER by key DESC LIMIT 1;", accountKey)));
    // An account without log rows has no opening date. Both sums below then match nothing and
    // count as 0, so the stored balance itself becomes the opening balance.
    const std::string openingDate =
        lookUp(fnd::sql("SELECT date(transDate, '-1 day') FROM AccountLog WHERE accountKey = %d and key >= %d ORDER "
                        "by transDate LIMIT 1;",
                        accountKey, lastSet));
    const double in =
        numberValue(lookUp(fnd::sql("SELECT sum(transAmount) FROM AccountTrans WHERE accountKey = %d "
                                    "and transType in (2, 4, 8) and transDate >= date (%@);",
                                    accountKey, openingDate)));
    const double out =
        numberValue(lookUp(fnd::sql("SELECT sum(transAmount) FROM AccountTrans WHERE accountKey = %d "
                                    "and transType in (1, 3, 7) and transDate >= date (%@);",
                                    accountKey, openingDate)));
    // Undoes the movements since the opening date. With a balance of 100, 30 out and 50 in, the
    // opening is 100 + 30 - 50 = 80, and replaying the movements from 80 gives 100 again.
    const double opening = balance + out - in;
    db::runSql(fnd::sql("INSERT INTO AccountTrans(accountKey, timeStamp, transType, transKey, transAmount, "
                        "transDate, checked) VALUES(%d, datetime('now', 'localtime'), 0, %d, %f, date(%@), 'N');",
                        accountKey, accountKey, opening, openingDate),
               "Couldn't insert AccountTrans record");
    // From here on the column holds the opening balance instead of the present one. A second run
    // over the same ledger would take the opening for the present balance and subtract the
    // movements again, which is why the version is recorded in the same transaction.
    db::runSql(fnd::sql("UPDATE Account SET balance = %f, balanceDate = date(%@) WHERE key = %d;", opening, openingDate,
                        accountKey),
               "Couldn't set balance date");
}

// ---- Step 16: entries the log missed ----

void linkMissedEntries(const char* select, int movementType) {
    // The query passed in must return key, date, amount and account in exactly this order, since
    // the columns are read by position.
    struct Entry {
        int key;
        std::string date;
        double amount;
        int accountKey;
    };
    // All rows are collected and the statement is closed before the first insert, because the
    // queries of step 16 read AccountTrans, the very table the loop writes to.
    std::vector<Entry> entries;
    {
        fnd::SqlStatement stmt(db::getDateBase(), select);
        while (stmt.step())
            entries.push_back({stmt.columnInt(0), stmt.columnText(1), stmt.columnDouble(2), stmt.columnInt(3)});
    }
    for (const auto& e : entries)
        db::runSql(fnd::sql("INSERT INTO AccountTrans(accountKey, timeStamp, transType, transKey, transAmount, "
                            "transDate) VALUES(%d, datetime(%@), %d, %d, %f, date(%@));",
                            e.accountKey, e.date, movementType, e.key, e.amount, e.date),
                   "Couldn't insert AccountTrans record");
}

// ---- Step 17: monthly budgets into budget settings and history ----

struct MonthlyBudget {
    int catKey, subCatKey, month, year;
    // The number serves only for the test against zero; amountText is what gets passed on, so the
    // stored amount is not reformatted on its way through a double.
    double amount;
    std::string amountText;
};

std::vector<MonthlyBudget> monthlyBudgets() {
    std::vector<MonthlyBudget> rows;
    // Oldest months come first, which step 17 relies on when more than one month of a subcategory
    // reaches setBudget2.
    fnd::SqlStatement stmt(db::getDateBase(),
                           "SELECT key, catKey, subCatKey, month, year, amount FROM Budget ORDER BY year, month;");
    while (stmt.step())
        rows.push_back({stmt.columnInt(1), stmt.columnInt(2), stmt.columnInt(3), stmt.columnInt(4),
                        stmt.columnDouble(5), stmt.columnText(5)});
    return rows;
}

int monthlyCycleStart() { return integerValue(lookUp("SELECT monthlyCycleStart FROM Settings;")); }

}  // namespace

std::string db::cycleStartOfMonth(int year, int month, int cycleStartDay) {
    // The month is stepped back only for a start day of 16 or later, as the second condition is
    // not evaluated otherwise. March 2024 with day 5 gives 2024-03-05, with day 20 it gives
    // 2024-02-20, and January 2024 with day 20 gives 2023-12-20. The zero padding lets callers
    // compare the results as text.
    if (cycleStartDay >= 16 && --month == 0) {
        month = 12;
        --year;
    }
    return fnd::format("%.4d-%.2d-%.2d", year, month, cycleStartDay);
}

std::optional<std::string> db::getRolloverStartDate() {
    const std::string named = lookUp("SELECT rolloverStart FROM Settings;");
    // "yyyy-MM"; a value without a month names no cycle and counts as unset.
    const auto dash = named.find('-');
    if (named.empty() || dash == std::string::npos) return std::nullopt;
    const int year = integerValue(named.substr(0, dash));
    const int month = integerValue(named.substr(dash + 1));
    if (year <= 0 || month < 1 || month > 12) return std::nullopt;
    // Uses the same rule as the budget rows, so the two dates can be compared directly: "2024-05"
    // with start day 20 gives 2024-04-20.
    return cycleStartOfMonth(year, month, monthlyCycleStart());
}

bool db::isInAGroup() { return lookUp("SELECT inAGroup FROM SyncInfo;") == "Y"; }

bool db::amIPrimary() {
    return lookUp(fnd::sql("SELECT isPrimary FROM DeviceInfo WHERE deviceId = %@;", DeviceIdentity::getDeviceID())) ==
           "Y";
}

void db::consistencyCleanup() {
    runSql("DELETE FROM Expense WHERE catKey not in (SELECT key from Category);", "Consistency check 1 failed");
    runSql("DELETE FROM Expense WHERE subCatKey not in (SELECT key from SubCategory);", "Consistency check 2 failed");
    runSql("DELETE FROM RecurringExpense WHERE catKey not in (SELECT key from Category);",
           "Consistency check 3 failed");
    runSql("DELETE FROM RecurringExpense WHERE subCatKey not in (SELECT key from SubCategory);",
           "Consistency check 4 failed");
    // The deletes above keep a row with key 0 if the parent table happens to hold a row 0; these
    // two remove it regardless.
    runSql("DELETE FROM RecurringExpense where subCatKey = 0 or catKey = 0;", "Consistency check 5 failed");
    runSql("DELETE FROM Expense where subCatKey = 0 or catKey = 0;", "Consistency check 6 failed");
}

bool db::evolveDataToVersion15() {
    beginTransaction();
    // The movements are rebuilt entirely from the log, so rows already present would be counted a
    // second time.
    runSql("DELETE FROM AccountTrans;", "Couldn't delete AccountTrans records");
    for (const LogRow& row : accountLog()) replay(row);
    std::vector<std::pair<int, double>> accounts;
    {
        fnd::SqlStatement stmt(getDateBase(), "SELECT key, balance FROM Account;");
        while (stmt.step()) accounts.emplace_back(stmt.columnInt(0), stmt.columnDouble(1));
    }
    // Runs only after the whole log has been replayed, because each opening balance is worked out
    // from the sums of the finished movements.
    for (const auto& [key, balance] : accounts) setOpeningBalance(key, balance);
    finishDataStep(15);
    return true;
}

bool db::evolveDataToVersion16() {
    beginTransaction();
    // Only expenses with masterKey -1 and a paying account are linked. Income has no such master
    // condition, just an account to add it to. The movement lists in the two queries keep entries
    // already linked in step 15 from getting a second movement.
    linkMissedEntries(
        "SELECT key, date, amount, payFrom from Expense where masterKey = -1 and payFrom != 0 and key "
        "not in (select transKey from AccountTrans where transType = 1);",
        1);
    linkMissedEntries(
        "SELECT key, date, amount, addIncomeTo from Income where addIncomeTo != 0 and key not in "
        "(select transKey from AccountTrans where transType = 2);",
        2);
    deleteStrayExpenseMovements();
    finishDataStep(16);
    return true;
}

bool db::evolveDataToVersion17() {
    const int cycleStart = monthlyCycleStart();
    const std::optional<std::string> rolloverStart = getRolloverStartDate();
    // The start of the cycle after the one named by the current month. On 10 March 2024 with start
    // day 5 it is 2024-04-05; with start day 20 the March cycle began on 20 February, so it is
    // 2024-03-20.
    const std::string cycleAfterThisMonths =
        lookUp(fnd::sql("SELECT date('now', 'localtime', 'start of month', '%d months', '%d days', '+1 months');",
                        cycleStart > 15 ? -1 : 0, cycleStart - 1));
    // With a start day after the 15th the cycle running today may be the one named after next month;
    // its budget becomes the setting too, instead of being dropped with the cycles to come.
    const std::string cycleAfterToday =
        lookUp(fnd::sql("SELECT date('now', 'localtime', 'start of month', '%d months', '%d days', '+1 months');",
                        integerValue(getCurDateAsDD()) >= cycleStart ? 0 : -1, cycleStart - 1));
    // The later date wins. On 25 March 2024 with start day 20 the first value is 2024-03-20 and
    // the second 2024-04-20, so the April budget, running since 20 March, is still converted. On 2
    // March with start day 5 the second is only 2024-03-05, and the first, 2024-04-05, keeps the
    // March budget in.
    const std::string nextCycle = std::max(cycleAfterThisMonths, cycleAfterToday);
    const std::string today = lookUp("SELECT date('now', 'localtime');");

    beginTransaction();
    for (const MonthlyBudget& row : monthlyBudgets()) {
        const std::string start = cycleStartOfMonth(row.year, row.month, cycleStart);
        // The end is the last day inside the cycle: a start of 2024-03-20 ends on 2024-04-19. That
        // is why a cycle ending today still counts as running below.
        const std::string end = lookUp(fnd::sql("SELECT date(%@, '+1 month', '-1 day');", start));
        const bool rollover = rolloverStart && *rolloverStart <= start;
        if (!(row.amount > 0)) continue;
        // With start day 20 on 25 March 2024, the March row ended on 19 March and goes to history,
        // the April row ends on 19 April and becomes a setting, and the May row, ending on 19 May,
        // matches neither branch.
        if (end < today)
            SubCategorySync::addBudgetHistory(row.catKey, row.subCatKey, "E", row.amountText, start, end, "0.0",
                                              rollover);
        else if (end < nextCycle)
            SubCategorySync::setBudget2(row.catKey, row.subCatKey, -1, row.amountText, 0, start, rollover, "0.0", "E",
                                        0, false, false);
        // Budgets of later cycles are not carried over.
    }
    // Waits until the loop has written all settings and history, since it walks the subcategories
    // found in BudgetSettings. Without a rollover start there is nothing to adjust from.
    if (rolloverStart)
        for (const std::string& subCatKey : columnValues(getDateBase(), "SELECT subCatKey FROM BudgetSettings;"))
            SubCategorySync::adjustBudgetHistory(integerValue(subCatKey), *rolloverStart);
    finishDataStep(17);
    return true;
}

bool db::evolveDataToVersion18() {
    beginTransaction();
    deleteStrayExpenseMovements();
    // Keeps the lowest key of each group with the same category, subcategory and period. If
    // records 4 and 9 cover the same cycle, 4 stays and 9 goes, even when their amounts differ.
    runSql(
        "DELETE from BudgetHistory WHERE key not in (select min(key) From BudgetHistory Group by catKey, SubCatKey, "
        "StartDate, endDate);",
        "Couldn't delete duplicate BudgetHistory records");
    runSql("DELETE From BudgetHistory WHERE catKey not in (select key from Category);",
           "Couldn't delete orphan BudgetHistory records");
    runSql("DELETE From BudgetHistory WHERE subCatKey not in (select key from SubCategory);",
           "Couldn't delete orphan BudgetHistory records");
    // A device of a group that is not its primary gets the primary's budgets by replication.
    if (!isInAGroup() || amIPrimary()) {
        struct Budgeted {
            int key, catKey;
            std::string amount;
        };
        std::vector<Budgeted> budgeted;
        {
            fnd::SqlStatement stmt(getDateBase(), "SELECT key, catKey, amount FROM SubCategory where amount > 0;");
            while (stmt.step()) budgeted.push_back({stmt.columnInt(0), stmt.columnInt(1), stmt.columnText(2)});
        }
        const std::string monthStart = lookUp("SELECT date('now', 'localtime', 'start of month');");
        for (const auto& b : budgeted) {
            // A subcategory that already has an expense setting, from step 17 for example, keeps
            // it; the amount stored in SubCategory only fills the gap. An empty look-up reads as
            // key 0, meaning none.
            const std::string existing = lookUp(
                fnd::sql("SELECT key from BudgetSettings WHERE budgetType = 'E' and catKey = %d and subCatKey = %d;",
                         b.catKey, b.key));
            if (integerValue(existing) == 0)
                SubCategorySync::setBudget2(b.catKey, b.key, -1, b.amount, 0, monthStart, false, "0.0", "E", 0, false,
                                            true);
        }
    }
    finishDataStep(18);
    return true;
}

// No rows change, but the step still has to exist: the upgrade loop calls one for every version,
// and this one records 19 in the database and the plist.
bool db::evolveDataToVersion19() {
    beginTransaction();
    finishDataStep(19);
    return true;
}

bool db::evolveDataToVersion20() {
    beginTransaction();
    deleteOrphanExpenses();
    const std::string home = lookUp("SELECT currency FROM Settings;");
    // Treats every existing amount as entered in the home currency, so 12.50 gets a currencyAmount
    // of 12.50. The updates have no WHERE and would overwrite amounts in other currencies if
    // applied to a ledger that already holds some.
    const auto inHomeCurrency = [&](const char* table) {
        const fnd::SqlFragment name(table);
        runSql(fnd::sql("UPDATE %@ SET currency = %@;", name, home),
               fnd::format("Couldn't update currency in %@", table));
        runSql(fnd::sql("UPDATE %@ SET currencyAmount = amount;", name),
               fnd::format("Couldn't update currencyAmount in %@", table));
    };
    for (const char* table : {"Expense", "Income", "RecurringExpense", "RecurringIncome"}) inHomeCurrency(table);
    // Account takes only the currency, so it stays outside the helper, which also sets
    // currencyAmount.
    runSql(fnd::sql("UPDATE Account SET currency = %@;", home), "Couldn't update currency in Account");
    for (const char* table : {"Bill", "RecurringBill", "Transfer", "RecurringTransfer"}) inHomeCurrency(table);
    finishDataStep(20);
    return true;
}

bool db::evolveDataToVersion21() {
    beginTransaction();
    deleteOrphanExpenses();
    runSql("DELETE FROM RecurringExpense where subCatKey = 0 or catKey = 0;", "Consistency check 3 failed");
    runSql("DELETE FROM Expense where subCatKey = 0 or catKey = 0;", "Consistency check 4 failed");
    finishDataStep(21);
    return true;
}

namespace {
// Shared by the versions whose data step moves nothing. The cleanup runs inside the transaction
// that records the version, so both take effect together.
bool cleanUpOnly(int version) {
    beginTransaction();
    db::consistencyCleanup();
    finishDataStep(version);
    return true;
}
}  // namespace

bool db::evolveDataToVersion22() { return cleanUpOnly(22); }
bool db::evolveDataToVersion23() { return cleanUpOnly(23); }

bool db::evolveDataToVersion24() {
    beginTransaction();
    consistencyCleanup();
    // Touches only schedules with no end date, and ISNULL matches a NULL but not an empty text.
    // RecurringTransfer is not among the tables changed.
    for (const char* table : {"RecurringExpense", "RecurringIncome", "RecurringBill"})
        runSql(fnd::sql("UPDATE %@ SET generateNow = 'N' WHERE endDate ISNULL;", fnd::SqlFragment(table)),
               "Couldn't run sqlChanges");
    finishDataStep(24);
    return true;
}

bool db::evolveDataToVersion25() { return cleanUpOnly(25); }
bool db::evolveDataToVersion26() { return cleanUpOnly(26); }
