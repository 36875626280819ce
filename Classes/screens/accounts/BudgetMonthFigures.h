#pragma once
// The figures of the monthly budget screens for one monthly cycle's dates.
#include <string>

#include "Classes/screens/accounts/BudgetMonthWindow.h"
#include "Classes/screens/entry/CategoryTreeList.h"

class BudgetMonthFigures {
public:
    // A category row: budget prorated to the window plus the rollover into periods that start on its
    // first day, the spending in it, what is left; no cycle name.
    static void fillCategory(CategoryTreeList::Row& row, const BudgetMonthWindow::Window& window);
    // A subcategory row: the same, with the rollover apart.
    static void fillSubCategory(CategoryTreeList::Row& row, const BudgetMonthWindow::Window& window);
};
