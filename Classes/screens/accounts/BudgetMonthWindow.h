#pragma once
// The monthly cycles of the budget screens' monthly view. A cycle starts on day s of a month
// (Settings.monthlyCycleStart, 1 to 28) and is named after the month it starts in when s is 15 or
// less, after the following month otherwise. Offset n names a cycle by the month it is named after,
// counted from the current calendar month (0 this month, -1 the one before).
#include <string>

#include "Classes/ledger/core/LedgerDate.h"

class BudgetMonthWindow {
public:
    // The offsets the arrows reach.
    static constexpr int kEarliestOffset = -60;
    static constexpr int kLatestOffset = 24;

    // The first and the last day (both included) of the cycle of offset n, `today` given.
    struct Window {
        std::string start;
        std::string end;
    };
    static Window windowFor(int offset, int cycleStartDay, LedgerDate today);
    static Window windowFor(int offset);  // today and Settings.monthlyCycleStart
    // The offset of the cycle that holds `today`.
    static int offsetHolding(int cycleStartDay, LedgerDate today);
    static int offsetHoldingToday();
    // One step back or on, when the arrows still reach it; else `offset` itself.
    static int previous(int offset) { return offset > kEarliestOffset ? offset - 1 : offset; }
    static int next(int offset) { return offset < kLatestOffset ? offset + 1 : offset; }
    static int stepped(int offset, int direction) { return direction < 0 ? previous(offset) : next(offset); }
    // The caption of offset n: the short month name and the year ("LLL yyyy").
    static std::string caption(int offset);
};
