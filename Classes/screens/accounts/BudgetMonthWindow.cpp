/*
 * Converts between a cycle's offset and its dates. Both directions clamp the start day and split
 * at 15 alike, so the window of the offset found for a day contains that day.
 */
#include "Classes/screens/accounts/BudgetMonthWindow.h"

#include <algorithm>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"

namespace {

// Day 28 exists in every month, so no start date spills into the next one.
int clampedStartDay(int day) { return std::clamp(day, 1, 28); }

LedgerDate windowToday() { return LedgerDate::today().value_or(LedgerDate::fromDaysSince1970(0)); }

}  // namespace

BudgetMonthWindow::Window BudgetMonthWindow::windowFor(int offset, int cycleStartDay, LedgerDate today) {
    const int s = clampedStartDay(cycleStartDay);
    // A late start day belongs to the month before the named one: with s 20 and offset 0 on
    // 2024-03-10, the window runs from 2024-02-20 to 2024-03-19.
    const int months = offset - (s > 15 ? 1 : 0);
    const LedgerDate monthStart = *LedgerDate::fromCivil(today.year(), today.month(), 1);
    const LedgerDate start = monthStart.plusMonths(months).plusDays(s - 1);
    return {start.text(), start.plusMonths(1).plusDays(-1).text()};
}

BudgetMonthWindow::Window BudgetMonthWindow::windowFor(int offset) {
    return windowFor(offset, BVAppSettings::getMonthlyCycleStart(), windowToday());
}

int BudgetMonthWindow::offsetHolding(int cycleStartDay, LedgerDate today) {
    const int s = clampedStartDay(cycleStartDay);
    if (s <= 15 && today.day() < s) return -1;
    if (s > 15 && today.day() >= s) return 1;
    return 0;
}

int BudgetMonthWindow::offsetHoldingToday() {
    return offsetHolding(BVAppSettings::getMonthlyCycleStart(), windowToday());
}

std::string BudgetMonthWindow::caption(int offset) { return Utilities::getMonthAsMMMYYYY(offset); }
