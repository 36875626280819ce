#pragma once
// Budget, spending, rollover and available amounts of the current budget cycle.

class BudgetAmountCache {
public:
    static void invalidateSubCategory(int subCategoryKey);
    static void invalidateAll();
};
