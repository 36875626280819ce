#pragma once
// The monthly cycles the expense and income lists step through. A cycle runs from day S (the
// monthly cycle start, 1 to 28) of one month to the day before day S of the next. A list names it
// by a month offset from the current calendar month: a cycle starting on day 15 or earlier carries
// the name of the month it starts in, a later one that of the following month.
#include "Classes/ledger/core/HomeViewCache.h"

class ListCycle {
public:
    // The offsets the lists show: from 60 months back to 24 months ahead.
    static constexpr int kEarliest = -60;
    static constexpr int kLatest = 24;

    // The offset of the cycle that contains day `today` of the current month.
    static int offsetContaining(int cycleStart, int today);
    // The same for Settings.monthlyCycleStart and today.
    static int currentOffset();

    // Whether a step to the previous or next cycle stays within the shown range.
    static bool canStepBack(int offset) { return offset > kEarliest; }
    static bool canStepForward(int offset) { return offset < kLatest; }

    // The cycle named by `offset`, with its first and last day as SQL.
    static HomeViewCache::MonthlyCycle cycle(int offset, int cycleStart);
};
