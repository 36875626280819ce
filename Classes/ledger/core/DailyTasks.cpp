/*
 * Does the ledger's daily work on the database: tests whether a new day has begun, deletes orphan
 * rows, generates due recurring entries, refreshes exchange rates and applies the retention
 * periods. Settings.lastRun links the runs: autoGenerateEntries writes it and isFirstRunOfDay
 * compares its day with today. The retention methods first collect the rows to handle in a vector
 * and only then write, so no select is open on a table while its rows change.
 */
#include "Classes/ledger/core/DailyTasks.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/HomeCurrency.h"
#include "Classes/ledger/core/LedgerCompaction.h"
#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/RecurringEntryGeneration.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/WriteBatch.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

// The day of a SQLite datetime text "yyyy-MM-dd HH:mm:ss"; nothing for any other text.
std::optional<LedgerDate> dayOfDateTime(const std::string& text) {
    // Only the length and the separators are tested here; whether the first ten characters form a
    // date is left to LedgerDate::fromText.
    if (text.size() != 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':') return std::nullopt;
    return LedgerDate::fromText(std::string_view(text).substr(0, 10));
}

// The date modifier that steps back so many months ("-3 months").
std::string monthsBackModifier(int months) { return fnd::format("-%d months", months); }

// Key and masterKey of the rows of `table` dated before the start of the month `months` before that
// of `referenceDay`, with `more` added to the condition.
std::vector<std::pair<int, int>> rowsBefore(const char* table, const std::string& referenceDay, int months,
                                            const char* more = "") {
    std::vector<std::pair<int, int>> rows;
    // For the reference day 2024-05-17 and 3 months the limit is 2024-02-01: the day goes back to
    // 2024-05-01, then three months. A row of 2024-01-31 is returned, one of 2024-02-01 is not.
    // The table name and the added condition become part of the SQL itself, so pass only literals,
    // as the callers here do.
    fnd::SqlStatement select(
        Utilities::theDateBase(),
        fnd::sql("SELECT key, masterKey from %@ where date < date(%@, 'start of month', %@, 'start of month')%@;",
                 fnd::SqlFragment(table), referenceDay, monthsBackModifier(months), fnd::SqlFragment(more)));
    while (select.step()) rows.emplace_back(select.columnInt(0), select.columnInt(1));
    return rows;
}

// The receipt photo of an expense row is named after its master when it has one.
void removeReceiptPhoto(int key, int masterKey) {
    // A masterKey of -1 means that the row has no master. Row 12 without a master and row 13 with
    // master 12 both lead to 12.jpg, so the photo may already be gone when the second row is
    // handled; hence the test for existence.
    const std::string photo =
        fnd::Files::join(Utilities::theReceiptsDir(), fnd::format("%d.jpg", masterKey != -1 ? masterKey : key));
    if (fnd::Files::exists(photo)) fnd::Files::remove(photo);
}

}  // namespace

bool DailyTasks::isFirstRunOfDay() {
    // 'start of day' keeps the time part as 00:00:00, which gives the 19 characters dayOfDateTime
    // expects. Both days are local ones, since autoGenerateEntries stores lastRun in local time.
    const std::string last = Utilities::getSingleValueFromSql("select datetime(lastRun, 'start of day') from settings;",
                                                              "Couldn't get lastRun");
    const std::string now =
        Utilities::getSingleValueFromSql("select datetime('now', 'localtime');", "Couldn't get the time");
    const std::string today = Utilities::getSingleValueFromSql(fnd::sql("select datetime(%@, 'start of day');", now),
                                                               "Couldn't get the start of today");
    const auto lastDay = dayOfDateTime(last);
    const auto thisDay = dayOfDateTime(today);
    // Only an earlier day counts. A lastRun later than today, as after the clock was set back,
    // answers false too.
    return lastDay && thisDay && *lastDay < *thisDay;
}

// An expense goes when its category or subcategory has no row, or when it has a real category but
// subcategory 0. Subcategory 0 is therefore kept only with a catKey of 0 or less, and only if both
// keys have rows in their tables.
void DailyTasks::runConsistencyChecks() {
    // The three checks of the expenses in one pass over them.
    Utilities::runSql(
        "DELETE FROM Expense WHERE catKey not in (SELECT key from Category) or subCatKey not in (SELECT key from "
        "SubCategory) or (catKey > 0 and subCatKey = 0);",
        "Consistency check 1 failed");
    Utilities::runSql("DELETE FROM DeviceInfo WHERE deviceId = '' or deviceId = '0';", "Consistency check 3 failed");
    Utilities::runSql("DELETE FROM BudgetHistory WHERE startDate < date('0000-01-01');", "failed db clean up task 2");
    // Comes last so that the pages freed by the deletes above can count as free space.
    LedgerCompaction::compactWhenMuchFreeSpace();
}

bool DailyTasks::hasMuchFreeSpace() { return LedgerCompaction::hasMuchFreeSpace(); }

void DailyTasks::waitForCompaction() { LedgerCompaction::waitForCompaction(); }

DailyTasks::Generation DailyTasks::autoGenerateEntries() {
    // Leaves before the transaction opens and before lastRun is written, so a later activation on
    // the same day can still count as the day's first run.
    if (!DbSync::checkDeviceID()) return Generation::NotRun;
    // One transaction for the whole generation, each write in a savepoint of it.
    WriteBatch batch;
    // Read before the generators run. A generation begun at 23:59:58 and ended after midnight
    // stores the earlier day, so the new day still gets its own first run.
    const std::string now =
        Utilities::getSingleValueFromSql("select datetime('now', 'localtime');", "Couldn't get the time");
    // Every generator runs, whatever the ones before it answered.
    bool generated = RecurringEntryGeneration::generateRecurringIncomes();
    // The call must stand to the left of ||. The other way round, a true `generated` would
    // short-circuit and the generator would be skipped.
    generated = RecurringEntryGeneration::generateRecurringTransfers() || generated;
    generated = RecurringEntryGeneration::generateRecurringExpenses() || generated;
    generated = RecurringEntryGeneration::generateRecurringBills() || generated;
    generated = RecurringEntryGeneration::generateBudgetHistory() || generated;
    Utilities::runSql(fnd::sql("UPDATE settings SET lastRun = datetime(%@);", now), "Couldn't update lastRun time");
    // The message about shortened texts waits for the commit, because it concerns entries that
    // exist only once the transaction is stored. When the commit fails the collected texts are
    // dropped, so that they do not turn up after a later run.
    if (batch.commit())
        RecurringEntryGeneration::tellOfShortenedTexts();
    else
        RecurringEntryGeneration::forgetShortenedTexts();
    if (!generated) return Generation::Nothing;
    // Cleared after the batch has been committed, so that figures computed from now on see the new
    // rows. A run that generated nothing leaves the caches as they are.
    BudgetAmountCache::invalidateAll();
    AccountBalanceCache::invalidateAllAccounts();
    return Generation::Generated;
}

std::string DailyTasks::accountCurrenciesToRefresh() {
    const std::string home = BVAppSettings::getNativeCurrency();
    std::string joined;
    // Accounts in USD, EUR, GBP and USD with EUR as home currency give "USD,GBP": DISTINCT drops
    // the repeat and the loop drops the home currency. The result is empty when all accounts use
    // the home currency.
    for (const auto& code : Utilities::getMultiValuesFromSql("SELECT DISTINCT currency FROM Account WHERE deleteOK = "
                                                             "'Y';",
                                                             "Couldn't get the accounts' currencies"))
        if (code != home) joined += (joined.empty() ? "" : ",") + code;
    return joined;
}

void DailyTasks::fetchExchangeRates() {
    // The fetch must end before ratesChanged is called, which clears the cached balances and
    // refreshes the home screen. In the other order the screen would be drawn with the old rates.
    Utilities::updateAccountExchangeRates(accountCurrenciesToRefresh());
    HomeCurrency::ratesChanged();
}

bool DailyTasks::billRemindersOn() {
    return Utilities::getSingleValueFromSql("SELECT showBillReminders FROM Settings;",
                                            "Couldn't get showBillReminders") == "Y";
}

void DailyTasks::deleteOldIncomeEntries(const std::string& referenceDay) {
    const int months = BVAppSettings::getDeleteExpenseAfter();
    if (months <= 0) return;
    for (const auto& [key, masterKey] : rowsBefore("Income", referenceDay, months))
        Utilities::runSql(fnd::sql("DELETE FROM Income where key=%d", key), "Couldn't delete expired income entry");
}

void DailyTasks::deleteOldExpenseEntries(const std::string& referenceDay) {
    const int months = BVAppSettings::getDeleteExpenseAfter();
    if (months < 1) return;
    // The subcategory key is read along with the others because the expense row is already deleted
    // when its subcategory is counted.
    std::vector<std::pair<std::pair<int, int>, int>> rows;  // (key, masterKey), subCatKey
    {
        // The inner block closes the select before the first delete on the same table.
        fnd::SqlStatement select(
            Utilities::theDateBase(),
            fnd::sql("SELECT key, masterKey, subCatKey from Expense where date < date(%@, 'start of month', %@, "
                     "'start of month');",
                     referenceDay, monthsBackModifier(months)));
        while (select.step()) rows.push_back({{select.columnInt(0), select.columnInt(1)}, select.columnInt(2)});
    }
    for (const auto& [keys, subCatKey] : rows) {
        removeReceiptPhoto(keys.first, keys.second);
        Utilities::runSql(fnd::sql("DELETE FROM Expense where key=%d", keys.first),
                          "Couldn't delete expired expense entry");
        // Counted after each delete, so the last expired row finds the true remainder. A
        // subcategory with three expired detail rows and no others counts 2, 1 and 0, and is
        // released only at 0.
        const std::string left = Utilities::getSingleValueFromSql(
            fnd::sql("Select COUNT(*) from Expense WHERE isDetailEntry = 'Y' and subCatKey = %d;", subCatKey),
            "Couldn't get count of expense items for subcat");
        // Compared as text, so an empty answer is not taken for zero and leaves the subcategory
        // unchanged.
        if (left == "0")
            Utilities::runSql(fnd::sql("UPDATE SubCategory SET deleteOK = 'Y' WHERE key = %d;", subCatKey),
                              "Couldn't update SubCategory record");
    }
}

void DailyTasks::deleteOldReceipts(const std::string& referenceDay) {
    const int months = BVAppSettings::getDeleteReceiptAfter();
    if (months < 1) return;
    // The added condition begins with a space because it is joined directly to the date test.
    // Clearing includesReceipt below takes the row out of this selection, so the next run does not
    // visit it again.
    for (const auto& [key, masterKey] : rowsBefore("Expense", referenceDay, months, " and includesReceipt = 'Y'")) {
        removeReceiptPhoto(key, masterKey);
        Utilities::runSql(fnd::sql("UPDATE Expense SET includesReceipt = 'N' WHERE key = %d;", key),
                          "Couldn't delete expired receipts entries");
    }
}

bool DailyTasks::recurringEntriesWaitElsewhere() {
    for (const char* table : {"RecurringExpense", "RecurringIncome", "RecurringBill", "RecurringTransfer"}) {
        // Both limits include today: an entry whose nextGenDate is today is due, and one whose
        // endDate is today still runs. An entry without an endDate never ends.
        const std::string due = Utilities::getSingleValueFromSql(
            fnd::sql("select count(*) from %@ WHERE generateNow != 'Y' and nextGenDate <= date('now', 'localtime') "
                     "and (endDate isNull or date('now', 'localtime') <= endDate);",
                     fnd::SqlFragment(table)),
            "Couldn't count the recurring entries due");
        // One due entry settles the answer, so the remaining tables and the budgets are not
        // queried.
        if (std::atoi(due.c_str()) > 0) return true;
    }
    // A budget whose endDate is today has not ended yet; it counts from tomorrow.
    const std::string ended = Utilities::getSingleValueFromSql(
        "SELECT count(*) FROM BudgetSettings WHERE endDate < date('now', 'localtime');",
        "Couldn't count the ended budgets");
    return std::atoi(ended.c_str()) > 0;
}
