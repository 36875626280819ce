#pragma once
// Income and expense totals of the current monthly cycle and the paid and unpaid bill totals of
// this calendar month, for the dashboards and the watch. Main thread only.
#include <string>

#include "Classes/ledger/core/HomeTotal.h"
#include "Platform/foundation/Sql.h"

class HomeViewCache {
public:
    static double getIncomeTotal();
    static double getExpenseTotal();
    // Bills in a currency without a known rate are left out (HomeTotal).
    static double getPaidBillTotal();
    static double getUnpaidBillTotal();
    // Paid and unpaid together, with what they leave out.
    static HomeTotal getBillHomeTotal();
    // Fills both bill totals and the watch's bill list when they are stale.
    static void billCommon();

    // Mark the value stale and compute it again at once.
    static void clearExpenseCache();
    static void clearIncomeCache();
    static void clearBillCache();
    // Marks every value stale without computing anything.
    static void clearAll();

    // The current monthly cycle (Settings.monthlyCycleStart): it starts `months` months from the
    // start of this month plus `days` days and runs for one month less one day.
    struct MonthlyCycle {
        int cycleStartDay = 1;  // monthlyCycleStart, 1 to 28
        int today = 1;          // today's day of month
        int months = 0;
        int days = 0;
        // SQLite date expressions of the cycle's first and last day.
        fnd::SqlFragment firstDaySql() const;
        fnd::SqlFragment lastDaySql() const;
    };
    static MonthlyCycle currentMonthlyCycle();
    // Uncached sums over a cycle: detail expenses, and income.
    static double expensesOfCycle(const MonthlyCycle& cycle);
    static double incomeOfCycle(const MonthlyCycle& cycle);
};
