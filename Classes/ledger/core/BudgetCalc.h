#pragma once
// Budget of any range of days per subcategory, category, expense type or in total, prorated by days,
// from the closed periods, the overrides and the current budget setting; and the rollover carried
// into a period. A subcategory's budget of a range is worked out exactly and rounded once to the home
// currency's decimals, half away from zero (102.06 a year is 8.51 a month); a category's, an expense
// type's and the total are the sums of their subcategories' as rounded, so a total is the sum of the
// figures beside it. The report builder calls in from its worker thread, so every operation holds the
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

    // ---- Budget periods ----
    // A budget setting's periods follow one schedule (RecurringSchedule; the cycle codes are its
    // frequency codes): counted from `scheduleStart`, the start the person last set, while the
    // current period's start is one of its dates, else from that start (twice a month from its
    // pair's first half, `modulus` 1 naming the second). A month step thus lands on the last day of
    // a shorter month and keeps the intended day after it: a monthly budget set to start on
    // 31 January has periods from 28 February, 31 March, 30 April. An unknown cycle steps one month.
    struct PeriodSetting {
        std::string startDate;  // the current period's first day, "yyyy-MM-dd"
        int cycle = 0;
        int modulus = 0;
        std::string scheduleStart;  // "" when none is stored
    };
    // The first day of the period after the current one; empty when its start is not a date.
    static std::string nextPeriodStart(const PeriodSetting& setting);
    // The current period's last day: the day before the next one starts.
    static std::string periodEnd(const PeriodSetting& setting);
    // The setting moved on to the next period (twice a month into the other half).
    static PeriodSetting nextPeriod(const PeriodSetting& setting);
    // The schedule start to store with `setting` when it replaces `stored`: the stored one while the
    // cycle stays and the new start is one of its dates in the same half (a roll-over, or a form
    // saved without a new start), else the new start's own, for the person set a new day.
    static std::string scheduleStartFor(const PeriodSetting& setting, const std::optional<PeriodSetting>& stored);
};
