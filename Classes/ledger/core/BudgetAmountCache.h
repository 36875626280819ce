#pragma once
// Budget, spending, rollover and available amount of the current budget period per subcategory and
// category, their totals, and the budget headline of the home screen and the watch. Main thread only.
#include <string>

#include "Classes/ledger/core/CategoryBudget.h"
#include "Classes/ledger/core/SubCategoryBudget.h"

class BudgetAmountCache {
public:
    static SubCategoryBudget fetchSubCategoryBudget(int subCatKey);
    static double getSubCatBudgetAmount(int subCatKey);
    static int getSubCatBudgetCycle(int subCatKey);
    static double getSubCatExpenseAmount(int subCatKey);
    static double getSubCatRolloverBalance(int subCatKey);
    static double getSubCatAvailableAmount(int subCatKey);
    static std::string getSubCatStartDate(int subCatKey);

    static CategoryBudget fetchCategoryBudget(int catKey);
    static double getCatBudgetAmount(int catKey);
    static double getCatExpenseAmount(int catKey);
    static double getCatAvailableAmount(int catKey);
    static int getCatBudgetCycle(int catKey);

    // Sums over every category, never cached.
    static double getTotalBudgetAmount();
    static double getAvailableAmount();

    // Drops the figures of the subcategory and of its category.
    static void invalidateSubCategory(int subCatKey, int withCatKey);
    // The same for the category read from the subcategory's row and the one its cached figures
    // were added into.
    static void invalidateSubCategory(int subCatKey);
    static void invalidateAll();

    // The headline of the current monthly cycle: what is left (`amount`), the share spent
    // (`availPercent`, a fraction), the month offset the cycle is named after, whether `amount` is
    // what is left of a budget (`setAvail`) or of the income (`setBalance`). Also stored in the
    // watch context, without sending.
    static void getBudgetDisplayAmounts(double& amount, double& availPercent, int& displayMonth, bool& setAvail,
                                        bool& setBalance);
};
