/*
 * Builds small ledgers for the calculation tests by inserting rows straight into the tables, past
 * the application's own code. The caches are not told of such rows, so a test that has already
 * read a figure must clear the cache concerned before it expects a new one. The add functions for
 * categories, expenses, income and accounts return the new row's key, which later calls take to
 * link their rows. watchValue reads results back as the watch would get them.
 */
#include "LedgerFixture.h"

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/WatchDataProvider.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"

// Stops the clock at noon, well away from midnight, so a small shift in time does not change the
// date.
void LedgerTest::setToday(int year, int month, int day) {
    fnd::Clock::setManual(testenv::localTime(year, month, day, 12));
}

// The caches live in the process and not in the database, so figures from an earlier ledger would
// otherwise survive into this one.
void LedgerTest::resetCaches() {
    // The money formats of this ledger's home currency, not of the one a test before changed to.
    BVAppSettings::initCurrency();
    BudgetCalc::clearCache();
    BudgetAmountCache::invalidateAll();
    HomeViewCache::clearAll();
    AccountBalanceCache::invalidateAllAccounts();
}

// Takes the highest key for the newest row, so it must run straight after the insert. stoi throws
// if the answer holds no number.
int LedgerTest::lastKey(const std::string& table) { return std::stoi(value("SELECT max(key) FROM " + table + ";")); }

int LedgerTest::addCategory(const std::string& name) {
    exec(fnd::format("INSERT INTO Category (name, icon, deleteOK) VALUES ('%@', '', 'Y');", fnd::sqlEscape(name)));
    return lastKey("Category");
}

int LedgerTest::addSubCategory(int catKey, const std::string& name, int expenseType) {
    exec(fnd::format(
        "INSERT INTO SubCategory (catKey, name, icon, deleteOK, expenseType) VALUES (%d, '%@', '', 'Y', %d);", catKey,
        fnd::sqlEscape(name), expenseType));
    return lastKey("SubCategory");
}

// Replaces the subcategory's budget, so there is one settings row however often a test calls it.
// The category is looked up from the subcategory, which must therefore exist already; otherwise
// catKey would be NULL. Amount and rollover are stored as the text given.
void LedgerTest::setBudget(int subCatKey, int cycle, const std::string& start, const std::string& end,
                           const std::string& amount, const std::string& rollover, int modulus, bool rolloverOn) {
    exec(fnd::format("DELETE FROM BudgetSettings WHERE subCatKey = %d;", subCatKey));
    exec(fnd::format(
        "INSERT INTO BudgetSettings (budgetType, catKey, subCatKey, cycle, startDate, endDate, amount, rolloverOnOff, "
        "rolloverBalance, modulus) VALUES ('E', (SELECT catKey FROM SubCategory WHERE key = %d), %d, %d, '%@', '%@', "
        "'%@', '%@', '%@', %d);",
        subCatKey, subCatKey, cycle, start, end, amount, rolloverOn ? "Y" : "N", rollover, modulus));
}

// Adds a row without removing earlier ones, so several past periods can be built up. Rollover is
// always on here, unlike in setBudget.
void LedgerTest::addBudgetHistory(int subCatKey, const std::string& start, const std::string& end,
                                  const std::string& amount, const std::string& rollover) {
    exec(fnd::format(
        "INSERT INTO BudgetHistory (budgetType, catKey, subCatKey, startDate, endDate, amount, rolloverBalance, "
        "rolloverOnOff) VALUES ('E', 0, %d, '%@', '%@', '%@', '%@', 'Y');",
        subCatKey, start, end, amount, rollover));
}

// Also adds up: each call leaves one more BudgetFuture row for the subcategory.
void LedgerTest::addOverride(int subCatKey, const std::string& start, const std::string& end,
                             const std::string& amount) {
    exec(fnd::format(
        "INSERT INTO BudgetFuture (catKey, subCatKey, cycle, startDate, endDate, amount) VALUES (0, %d, 0, '%@', '%@', "
        "'%@');",
        subCatKey, start, end, amount));
}

// The amount is written with two decimals, so 1.234 would be stored as 1.23. detail sets
// isDetailEntry, and rows with 'N' there stay out of the home totals.
int LedgerTest::addExpense(int subCatKey, const std::string& date, double amount, bool detail) {
    exec(fnd::format(
        "INSERT INTO Expense (date, catKey, subCatKey, amount, periods, notes, isDetailEntry, masterKey, "
        "includesReceipt) VALUES ('%@', (SELECT catKey FROM SubCategory WHERE key = %d), %d, %.2f, 1, '', '%@', -1, "
        "'N');",
        date, subCatKey, subCatKey, amount, detail ? "Y" : "N"));
    return lastKey("Expense");
}

int LedgerTest::addIncome(const std::string& date, double amount) {
    exec(fnd::format("INSERT INTO Income (name, date, amount, notes, masterKey) VALUES ('Pay', '%@', %.2f, '', -1);",
                     date, amount));
    return lastKey("Income");
}

// included goes to includeAccount and active to deleteOK, where 'Y' marks an active account.
int LedgerTest::addAccount(double balance, std::optional<std::string> balanceDate, std::optional<std::string> currency,
                           bool included, bool active) {
    // Adds the quotes itself, so that NULL can be written bare; the placeholders for these two
    // columns therefore have none.
    const auto textOrNull = [](const std::optional<std::string>& text) {
        return text ? fnd::sqlQuote(*text) : std::string("NULL");
    };
    exec(fnd::format(
        "INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, currency) VALUES "
        "('Account', '', %.2f, %@, '%@', '%@', %@);",
        balance, textOrNull(balanceDate), included ? "Y" : "N", active ? "Y" : "N", textOrNull(currency)));
    return lastKey("Account");
}

void LedgerTest::addMovement(int accountKey, TransType transType, const std::string& date, double amount,
                             bool checked) {
    exec(fnd::sql(
        "INSERT INTO AccountTrans (accountKey, timeStamp, transType, transKey, transDate, transAmount, checked) VALUES "
        "(%d, datetime('now'), %d, 0, %@, %.2f, %@);",
        accountKey, transType, date, amount, checked ? "Y" : "N"));
}

// Deletes first, so that a code has one row and one rate. The rate stays text, and the name is
// simply the code.
void LedgerTest::setRate(const std::string& code, const std::string& rate) {
    exec(fnd::format("DELETE FROM Currency WHERE code = '%@';", code));
    exec(fnd::format("INSERT INTO Currency (name, code, locale, exchangeRate) VALUES ('%@', '%@', 'en_US', '%@');",
                     code, code, rate));
}

// Builds the dictionary anew on each call. A missing key gives an empty text, so the test fails on
// the comparison instead of throwing.
std::string LedgerTest::watchValue(const std::string& key) {
    const auto dict = WatchDataProvider::defaultProvider().applicationDict();
    const auto it = dict.find(key);
    return it == dict.end() ? std::string() : it->second.asString();
}
