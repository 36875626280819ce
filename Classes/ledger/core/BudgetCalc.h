#pragma once
// Budget of any range of days per subcategory, category, expense type or in total, prorated by days,
// from the closed periods, the overrides and the current budget setting; and the rollover carried
// into a period. The report builder calls in from its worker thread, so every operation holds the
// class's lock while it reads or fills the caches.
#include <optional>
#include <string>

class BudgetCalc {
public:
    // Dates are "yyyy-MM-dd"; `from` and `to` are the first and the last day, both included.
    static double getBudget(int subCatKey, const std::string& from, const std::string& to);
    static double getTotalBudgetFrom(const std::string& from, const std::string& to);
    static double getBudgetForExpenseType(int expenseType, const std::string& from, const std::string& to);
    static double getBudgetForCat(int catKey, const std::string& from, const std::string& to);
    static double getRollover(int subCatKey, const std::string& from);
    static double getRolloverForCat(int catKey, const std::string& from);
    static double getTotalRolloverFrom(const std::string& from);
    // Forgets the rollover memo and empties the range-total and period caches.
    static void clearCache();
    // Empties the period cache only.
    static void clearCache2();

    // The day after the budget period that starts on `start`: `start` moved by the budget offset
    // `stepIndex` (a cycle code 0 to 10, or 11 for the second half of a twice-a-month period).
    // Month steps land on the last day of the intended month when the day does not exist there.
    // Empty when `start` is not a date.
    static std::string periodStepFrom(const std::string& start, int stepIndex);
    // The start of the budget period after the one of cycle `cycle` (0 to 10) that starts on
    // `start`; for twice a month (10) `modulus` 1 is the second half, which steps to the first of
    // the next. An unknown cycle steps one month. Empty when `start` is not a date.
    static std::string nextPeriodStart(const std::string& start, int cycle, int modulus);
    // The last day of that period: the day before the next one starts.
    static std::string periodEnd(const std::string& start, int cycle, int modulus);
};
