/*
 * Writes ledger rows with plain SQL for the home screen tests and reads trend chart points back
 * out of a page's HTML. The writing helpers go through run(), which executes one statement and
 * then empties the calculation caches, so the next figure a screen asks for is computed from the
 * new rows. Rows refer to a subcategory by key, so addSubCategory() comes first and its result is
 * passed on.
 */
#include "HomeLedger.h"

#include <gtest/gtest.h>

#include <regex>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Sql.h"
#include "support/TestEnv.h"

namespace homeledger {

namespace {

// ASSERT_TRUE needs a function that returns void and leaves just this one when it fails. The test
// is marked as failed with the SQL in its message, but the calling helper carries on.
void run(const std::string& sql) {
    ASSERT_TRUE(Utilities::runSql(sql, "test ledger")) << sql;
    clearCaches();
}

}  // namespace

void setToday(int year, int month, int day) {
    // Figures cached for the earlier day would be wrong after the clock moves, so the caches go
    // with it.
    fnd::Clock::setManual(testenv::localTime(year, month, day, 12));
    clearCaches();
}

void clearCaches() {
    BudgetCalc::clearCache();
    BudgetAmountCache::invalidateAll();
    HomeViewCache::clearAll();
    AccountBalanceCache::invalidateAllAccounts();
}

// The new category is taken to be the one with the highest key, so the two inserts must follow
// each other directly. The returned key is found in the same way.
int addSubCategory(const std::string& name) {
    run(fnd::sql("INSERT INTO Category (name, icon, deleteOK) VALUES (%@, '', 'Y');", name));
    run(
        fnd::sql("INSERT INTO SubCategory (catKey, name, icon, deleteOK, expenseType) VALUES ((SELECT max(key) FROM "
                 "Category), %@, '', 'Y', 1);",
                 name));
    return std::stoi(Utilities::getSingleValueFromSql("SELECT max(key) FROM SubCategory;", ""));
}

void addExpense(int subCatKey, const std::string& date, double amount, bool detail) {
    // The category is looked up from the subcategory, so the two keys cannot disagree. The amount
    // is written with two decimals.
    run(
        fnd::sql("INSERT INTO Expense (date, catKey, subCatKey, amount, periods, notes, isDetailEntry, masterKey) "
                 "VALUES (%@, (SELECT catKey FROM SubCategory WHERE key = %d), %d, %.2f, 1, '', %@, -1);",
                 date, subCatKey, subCatKey, amount, detail ? "Y" : "N"));
}

void addIncome(const std::string& date, double amount) {
    run(fnd::sql("INSERT INTO Income (name, date, amount, notes, masterKey) VALUES ('Pay', %@, %.2f, '', -1);", date,
                 amount));
}

void addBill(const std::string& dueDate, double amount, bool paid) {
    run(fnd::sql("INSERT INTO Bill (payeeKey, amount, dueDate, paid, billType) VALUES (0, %.2f, %@, %@, 0);", amount,
                 dueDate, paid ? "Y" : "N"));
}

void addAccount(double balance, const std::string& balanceDate) {
    run(
        fnd::sql("INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK) VALUES "
                 "('Cash', '', %.2f, %@, 'Y', 'Y');",
                 balance, balanceDate));
}

void setBudget(int subCatKey, int cycle, const std::string& start, const std::string& end, const std::string& amount,
               const std::string& rollover) {
    // Removing the old row first lets a test call this repeatedly for one subcategory and still
    // have a single setting, with the latest values.
    run(fnd::sql("DELETE FROM BudgetSettings WHERE subCatKey = %d;", subCatKey));
    run(
        fnd::sql("INSERT INTO BudgetSettings (budgetType, catKey, subCatKey, cycle, startDate, endDate, amount, "
                 "rolloverOnOff, rolloverBalance, modulus) VALUES ('E', (SELECT catKey FROM SubCategory WHERE key = "
                 "%d), %d, %d, %@, %@, %@, 'Y', %@, 0);",
                 subCatKey, subCatKey, cycle, start, end, amount, rollover));
}

// The text goes into the statement as it is, so callers quote their own strings, as in
// showMonthlyBudgetView = 'Y'.
void setSettings(const std::string& assignments) { run("UPDATE Settings SET " + assignments + ";"); }

std::vector<ChartRow> chartRows(const std::string& html) {
    // Compiled once and kept for later calls. A point that is written differently, for instance
    // without its trailing comma, is passed over silently, so callers check the number of rows as
    // well.
    static const std::regex row(
        R"re(\{ month: "([^"]*)", budget: +(-?[0-9.]+), expense: +(-?[0-9.]+), income: +(-?[0-9.]+) \},)re");
    std::vector<ChartRow> rows;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), row); it != std::sregex_iterator(); ++it)
        rows.push_back({(*it)[1], std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    return rows;
}

}  // namespace homeledger
