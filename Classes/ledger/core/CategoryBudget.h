#pragma once
// Budget figures of one category in the current cycle.

struct CategoryBudget {
    int key = 0;  // category key
    int budgetCycle = 0;
    double budgetAmount = 0;
    double expenseAmount = 0;
    double availableAmount = 0;
};
