#pragma once
// What a committed change made stale in the calculation caches, and the clearing of it.
#include <vector>

// What a committed change made stale.
struct StaleData {
    std::vector<int> accounts;       // AccountBalanceCache::invalidateAccount for each
    bool allAccounts = false;        // AccountBalanceCache::invalidateAllAccounts
    std::vector<int> subCategories;  // BudgetAmountCache::invalidateSubCategory for each
    bool allBudgets = false;         // BudgetAmountCache::invalidateAll
    bool budgetRanges = false;       // BudgetCalc::clearCache
    bool expenseTotals = false;      // HomeViewCache::clearExpenseCache
    bool incomeTotals = false;       // HomeViewCache::clearIncomeCache
    bool billReminders = false;      // BillReminderSchedule::rebuild
    bool exchangeRates = false;      // HomeCurrency::dropFiguresCountedWithRates

    // Clears every cache it names at once.
    void clear() const;
    // Everything: after writes were undone whose effect on the figures is not known.
    static StaleData everything();
};
