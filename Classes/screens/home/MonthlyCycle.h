#pragma once
// The monthly cycles of the report screens (Settings.monthlyCycleStart, day 1 to 28): the cycle
// named after month `month` (an offset from the current calendar month) starts on the start day of
// that month, or of the month before when the start day is after the 15th, and ends one month later
// less one day. Both ends are SQLite date expressions of today's local date.
#include "Platform/foundation/Sql.h"

class MonthlyCycle {
public:
    // The offset of the month the cycle starts in.
    static int startMonth(int month, int startDay) { return startDay > 15 ? month - 1 : month; }
    static fnd::SqlFragment startSql(int month, int startDay);
    static fnd::SqlFragment endSql(int month, int startDay);
    // The two ends as "yyyy-MM-dd".
    static std::string startDate(int month, int startDay);
    static std::string endDate(int month, int startDay);
};
