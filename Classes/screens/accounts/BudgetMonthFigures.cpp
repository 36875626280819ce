/*
 * Overwrites the figures of a list row with those of one date window, leaving its name and icon
 * alone. The row's key must be set first, as each query depends on it. Amounts become Money before
 * they are added or subtracted, so what is left agrees with the figures displayed.
 */
#include "Classes/screens/accounts/BudgetMonthFigures.h"

#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Sql.h"

namespace {

// A home figure as the row shows it.
Money shown(double amount) { return Money::fromStored(amount, ""); }

// Detail expenses whose `column` is `key`, in the window, as the row shows them; 0 when the sum fails.
Money spending(const char* column, int key, const BudgetMonthWindow::Window& window) {
    return Money::fromStoredTextOrZero(
        Utilities::getSingleValueFromSql(
            fnd::sql(
                "SELECT sum(amount) FROM Expense WHERE %@ = %d and isDetailEntry = 'Y' and date >= %@ and date <= %@;",
                fnd::SqlFragment(column), key, window.start, window.end),
            "Couldn't get month exp"),
        "");
}

}  // namespace

// The rollover is part of the budget here and its own field is cleared, so later sums don't count
// it twice. A budget of 100, a rollover of 20 and spending of 50 give 120, 0 and 70 available.
void BudgetMonthFigures::fillCategory(CategoryTreeList::Row& row, const BudgetMonthWindow::Window& window) {
    const Money budget = shown(BudgetCalc::getBudgetForCat(row.key, window.start, window.end)) +
                         shown(BudgetCalc::getRolloverForCat(row.key, window.start));
    const Money spent = spending("catKey", row.key, window);
    row.budgetAmount = budget.value();
    row.rolloverBalance = 0;
    row.expenseAmount = spent.value();
    row.availableAmount = (budget - spent).value();
    row.budgetCycle = -1;
}

void BudgetMonthFigures::fillSubCategory(CategoryTreeList::Row& row, const BudgetMonthWindow::Window& window) {
    const Money budget = shown(BudgetCalc::getBudget(row.key, window.start, window.end));
    const Money rollover = shown(BudgetCalc::getRollover(row.key, window.start));
    const Money spent = spending("subCatKey", row.key, window);
    row.budgetAmount = budget.value();
    row.rolloverBalance = rollover.value();
    row.expenseAmount = spent.value();
    // Although the rollover has its own field here, it still counts towards what is left.
    row.availableAmount = (budget + rollover - spent).value();
    row.budgetCycle = -1;
}
