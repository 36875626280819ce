#include "Classes/screens/accounts/BudgetMonthFigures.h"

#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"

namespace {

// Detail expenses whose `column` is `key`, in the window; 0 when the sum fails.
double spending(const char* column, int key, const BudgetMonthWindow::Window& window) {
    return fnd::numberFromText(Utilities::getSingleValueFromSql(
        fnd::sql("SELECT sum(amount) FROM Expense WHERE %@ = %d and isDetailEntry = 'Y' and date >= %@ and date <= %@;",
                 fnd::SqlFragment(column), key, window.start, window.end),
        "Couldn't get month exp"));
}

}  // namespace

void BudgetMonthFigures::fillCategory(CategoryTreeList::Row& row, const BudgetMonthWindow::Window& window) {
    const double budget = BudgetCalc::getBudgetForCat(row.key, window.start, window.end);
    const double rollover = BudgetCalc::getRolloverForCat(row.key, window.start);
    row.budgetAmount = budget + rollover;
    row.rolloverBalance = 0;
    row.expenseAmount = spending("catKey", row.key, window);
    row.availableAmount = row.budgetAmount - row.expenseAmount;
    row.budgetCycle = -1;
}

void BudgetMonthFigures::fillSubCategory(CategoryTreeList::Row& row, const BudgetMonthWindow::Window& window) {
    row.budgetAmount = BudgetCalc::getBudget(row.key, window.start, window.end);
    row.rolloverBalance = BudgetCalc::getRollover(row.key, window.start);
    row.expenseAmount = spending("subCatKey", row.key, window);
    row.availableAmount = row.budgetAmount + row.rolloverBalance - row.expenseAmount;
    row.budgetCycle = -1;
}
