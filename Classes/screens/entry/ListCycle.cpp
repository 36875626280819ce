/*
 * Turns the monthly cycle start and a day of the month into a cycle's offset, and an offset back
 * into the month and day steps that reach the cycle's first day.
 */
#include "Classes/screens/entry/ListCycle.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/LedgerDate.h"

int ListCycle::offsetContaining(int cycleStart, int today) {
    if (cycleStart <= 15 && today < cycleStart) return -1;
    if (cycleStart > 15 && today >= cycleStart) return 1;
    return 0;
}

int ListCycle::currentOffset() {
    const auto today = LedgerDate::today();
    return offsetContaining(BVAppSettings::getMonthlyCycleStart(), today ? today->day() : 1);
}

HomeViewCache::MonthlyCycle ListCycle::cycle(int offset, int cycleStart) {
    HomeViewCache::MonthlyCycle c;
    c.cycleStartDay = cycleStart;
    // With start 20, offset 0 gives months -1 and days 19, the 20th of the previous month.
    c.months = cycleStart > 15 ? offset - 1 : offset;
    c.days = cycleStart - 1;
    return c;
}
