/*
 * Builds the ledger rows the budget tests start from and empties the tables between tests. Budgets
 * and overrides go through the ledger's own write functions; categories, closed periods and
 * expenses are inserted with plain SQL. Inserts that change figures are followed by clearing the
 * budget caches, so that a screen opened later adds up the new rows.
 */
#include "BudgetTestSupport.h"

#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/BudgetSync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Sql.h"

namespace budgettest {

namespace {

// ASSERT_TRUE needs a function that returns void. A failure reports the statement and leaves this
// helper, but the calling function goes on.
void runBudgetSql(const std::string& sql) { ASSERT_TRUE(Utilities::runSql(sql, "test")) << sql; }

// Plain SQL goes past both caches, so figures worked out before an insert would otherwise still be
// shown after it.
void forgetFigures() {
    BudgetAmountCache::invalidateAll();
    BudgetCalc::clearCache();
}

}  // namespace

std::string value(const std::string& sql) { return Utilities::getSingleValueFromSql(sql, "test"); }

void emptyBudgets() {
    for (const char* table : {"SubCategory", "Category", "BudgetSettings", "BudgetHistory", "BudgetFuture", "Budget",
                              "Expense", "RecurringExpense", "Bill", "RecurringBill"})
        runBudgetSql(fnd::sql("DELETE FROM %@;", fnd::SqlFragment(table)));
    runBudgetSql(
        "UPDATE Settings SET currency = 'USD', locale = 'en_US', showAmountInNumbers = 'N', initialBudget = 0, "
        "monthlyCycleStart = 1;");
    // Runs after the update, so that the currency is set up from the new settings.
    BVAppSettings::initCurrency();
    forgetFigures();
}

int category(const std::string& name, int seqNum) {
    runBudgetSql(fnd::sql("INSERT INTO Category (name, icon, deleteOK, seqNum) VALUES (%@, 'Lunch.png', 'Y', %d);",
                          name, seqNum));
    // The new row is taken to have the highest key. std::stoi throws if the query gives no number.
    return std::stoi(value("SELECT max(key) FROM Category;"));
}

int subCategory(int catKey, const std::string& name, int seqNum, const std::string& icon) {
    runBudgetSql(
        fnd::sql("INSERT INTO SubCategory (catKey, name, icon, deleteOK, seqNum, expenseType) "
                 "VALUES (%d, %@, %@, 'Y', %d, 1);",
                 catKey, name, icon, seqNum));
    return std::stoi(value("SELECT max(key) FROM SubCategory;"));
}

void budget(int catKey, int subCatKey, const std::string& amount, int cycle, const std::string& start, bool rollover,
            const std::string& rolloverBalance) {
    // No end date is passed; the cycle and the start have to determine it.
    ASSERT_TRUE(SubCategorySync::setBudget2(catKey, subCatKey, 1, amount, cycle, start, rollover, rolloverBalance, "E",
                                            0, true, true));
}

void override(int catKey, int subCatKey, int cycle, const std::string& start, const std::string& end,
              const std::string& amount) {
    ASSERT_TRUE(BudgetSync::setBudgetFuture(catKey, subCatKey, cycle, start, end, amount));
}

void closedPeriod(int catKey, int subCatKey, const std::string& start, const std::string& end,
                  const std::string& amount, const std::string& rolloverBalance) {
    // Writes the period directly, so a test can have history without moving the clock and running
    // the roll-over. The end date is the last day of the period, not the day after.
    runBudgetSql(
        fnd::sql("INSERT INTO BudgetHistory (catKey, subCatKey, startDate, endDate, amount, rolloverBalance) "
                 "VALUES (%d, %d, %@, %@, %@, %@);",
                 catKey, subCatKey, start, end, amount, rolloverBalance));
    forgetFigures();
}

void expense(int catKey, int subCatKey, double amount, const std::string& date) {
    runBudgetSql(
        fnd::sql("INSERT INTO Expense (date, catKey, subCatKey, amount, isDetailEntry) VALUES (%@, %d, %d, %.2f, 'Y');",
                 date, catKey, subCatKey, amount));
    forgetFigures();
}

void padAnswers(AmountInputControllerDelegate& form, const std::string& amount) {
    auto pad = ScreenCatalogue::open<AmountInputController>("AmountInputController");
    // The pad is created as the sender and not shown. The text is handed on unchecked, which lets
    // a test send an empty amount or a word.
    form.aiControllerDone(*pad, "USD", amount, amount);
}

void BudgetScreenTest::SetUp() {
    ScreenFixture::SetUp();
    emptyBudgets();
    // Food comes first, as Lunch is stored with its key.
    food = category("Food");
    lunch = subCategory(food, "Lunch");
}

}  // namespace budgettest
