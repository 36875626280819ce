/*
 * Checks how a monthly cycle with a chosen start day is turned into a month offset and a date
 * window, and how far the offset can be moved. The offset counts months from the calendar month of
 * today. A start day up to the 15th names the cycle after the month it begins in, a later one
 * after the month it ends in, so the cycle holding today may have offset -1, 0 or 1.
 */
#include <gtest/gtest.h>

#include "Classes/screens/accounts/BudgetMonthWindow.h"

namespace {

struct WindowCase {
    const char* name;
    int cycleStart;
    const char* today;
    int offset;  // of the cycle that holds today
    const char* start;
    const char* end;
};

// clang-format off
const WindowCase kWindows[] = {
    {"start on the 1st: the calendar month",        1, "2027-03-25",  0, "2027-03-01", "2027-03-31"},
    {"start 20, today the 25th: named April",      20, "2027-03-25",  1, "2027-03-20", "2027-04-19"},
    {"start 20, today the 5th: named March",       20, "2027-03-05",  0, "2027-02-20", "2027-03-19"},
    {"start 10, today the 5th: named February",    10, "2027-03-05", -1, "2027-02-10", "2027-03-09"},
    {"start 10, today the 10th: named March",      10, "2027-03-10",  0, "2027-03-10", "2027-04-09"},
    {"start 15 is an early start",                 15, "2027-03-20",  0, "2027-03-15", "2027-04-14"},
    {"start 16 is a late start",                   16, "2027-03-20",  1, "2027-03-16", "2027-04-15"},
    {"start 28 over February",                     28, "2027-01-30",  1, "2027-01-28", "2027-02-27"},
    {"start 28 from February into March",          28, "2027-02-28",  1, "2027-02-28", "2027-03-27"},
    {"start 5 across the year's end",               5, "2027-01-02", -1, "2026-12-05", "2027-01-04"},
};
// clang-format on

TEST(BudgetMonthWindow, OpensOnTheCycleThatHoldsTodayWithItsWindow) {
    for (const WindowCase& c : kWindows) {
        SCOPED_TRACE(c.name);
        const LedgerDate today = *LedgerDate::fromText(c.today);
        // The offset found here goes straight into windowFor with the same start day and today;
        // both have to agree on the naming rule for the window to hold today.
        const int offset = BudgetMonthWindow::offsetHolding(c.cycleStart, today);
        EXPECT_EQ(offset, c.offset);
        const BudgetMonthWindow::Window w = BudgetMonthWindow::windowFor(offset, c.cycleStart, today);
        EXPECT_EQ(w.start, c.start);
        EXPECT_EQ(w.end, c.end);
        // Dates written as year, month and day sort as text in calendar order, so plain string
        // comparison is enough.
        EXPECT_LE(w.start, c.today);
        EXPECT_GE(w.end, c.today);
    }
}

TEST(BudgetMonthWindow, NeighbouringOffsetsAreTheNeighbouringCycles) {
    const LedgerDate today = *LedgerDate::fromText("2027-03-25");
    // Offset 0 is the cycle named March, 2027-02-20 to 2027-03-19, although today is already in
    // April's. Offset -1 ends the day before it, and offset 2 starts the day after April's cycle
    // ends on 2027-04-19.
    EXPECT_EQ(BudgetMonthWindow::windowFor(0, 20, today).start, "2027-02-20");
    EXPECT_EQ(BudgetMonthWindow::windowFor(-1, 20, today).end, "2027-02-19");
    EXPECT_EQ(BudgetMonthWindow::windowFor(2, 20, today).start, "2027-04-20");
}

TEST(BudgetMonthWindow, TheArrowsStopSixtyMonthsBackAndTwentyFourOn) {
    int offset = 0;
    // Goes ten steps past the limit to show that the offset stays there.
    for (int i = 0; i < 70; ++i) offset = BudgetMonthWindow::previous(offset);
    EXPECT_EQ(offset, -60);
    offset = 0;
    for (int i = 0; i < 30; ++i) offset = BudgetMonthWindow::next(offset);
    EXPECT_EQ(offset, 24);
}

}  // namespace
