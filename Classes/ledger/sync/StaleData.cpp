/*
 * Turns a StaleData into the calls that clear the calculation caches, or builds one that covers
 * them all.
 */
#include "Classes/ledger/sync/StaleData.h"

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BillReminderSchedule.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/HomeCurrency.h"
#include "Classes/ledger/core/HomeViewCache.h"

void StaleData::clear() const {
    // The flag wins over the list: when it is set, the accounts listed one by one are not looked
    // at.
    if (allAccounts)
        AccountBalanceCache::invalidateAllAccounts();
    else
        for (int account : accounts) AccountBalanceCache::invalidateAccount(account);
    if (allBudgets)
        BudgetAmountCache::invalidateAll();
    else
        for (int subCategory : subCategories) BudgetAmountCache::invalidateSubCategory(subCategory);
    if (budgetRanges) BudgetCalc::clearCache();
    if (expenseTotals) HomeViewCache::clearExpenseCache();
    if (incomeTotals) HomeViewCache::clearIncomeCache();
    if (billReminders) BillReminderSchedule::rebuild();
    if (exchangeRates) HomeCurrency::dropFiguresCountedWithRates();
}

// Both lists stay empty, since clear takes the branches for all accounts and all budgets and does
// not read them.
StaleData StaleData::everything() {
    StaleData stale;
    stale.allAccounts = stale.allBudgets = stale.budgetRanges = true;
    stale.expenseTotals = stale.incomeTotals = stale.billReminders = stale.exchangeRates = true;
    return stale;
}
