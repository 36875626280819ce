#pragma once
// Budget figures of one subcategory in the current cycle.
#include <string>

struct SubCategoryBudget {
    int key = 0;  // subcategory key
    int catKey = 0;
    double budgetAmount = 0;
    int budgetCycle = 0;
    std::string startDate;  // first day of the current cycle
    double expenseAmount = 0;
    double rolloverBalance = 0;
    double availableAmount = 0;
};
