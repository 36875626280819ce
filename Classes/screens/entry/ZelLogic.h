#pragma once
// Which days the month calendar shows: the month of `baseDate` (its first day), with the days of
// the previous month that open its first week and those of the following month that close its last
// week, weeks beginning on the locale's first weekday. Together they fill 4, 5 or 6 whole weeks.
#include <vector>

#include "Classes/screens/entry/ZelDate.h"

class ZelLogic {
public:
    // Today's month, weeks beginning on the Settings locale's first weekday.
    ZelLogic();
    // Today's month, weeks beginning on `firstWeekday` (1 Sunday ... 7 Saturday).
    explicit ZelLogic(int firstWeekday);

    void moveToMonthForDate(ZelDate date);
    void retreatToPreviousMonth();
    void advanceToFollowingMonth();
    void moveToTodaysMonth();

    ZelDate baseDate() const { return baseDate_; }
    const std::vector<ZelDate>& daysInSelectedMonth() const { return daysInSelectedMonth_; }
    const std::vector<ZelDate>& daysInFinalWeekOfPreviousMonth() const { return daysInFinalWeekOfPreviousMonth_; }
    const std::vector<ZelDate>& daysInFirstWeekOfFollowingMonth() const { return daysInFirstWeekOfFollowingMonth_; }

    int firstWeekday() const { return firstWeekday_; }
    // The ordinal of `date` within its week: 1 for the first weekday, 7 for the last.
    int weekdayOrdinal(ZelDate date) const;

private:
    void recalculate();

    int firstWeekday_ = 1;
    ZelDate baseDate_;
    std::vector<ZelDate> daysInSelectedMonth_;
    std::vector<ZelDate> daysInFinalWeekOfPreviousMonth_;
    std::vector<ZelDate> daysInFirstWeekOfFollowingMonth_;
};
