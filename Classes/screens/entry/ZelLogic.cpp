/*
 * Works out the days a month page shows. Moving to a month sets baseDate_ to a first of the month,
 * and recalculate then rebuilds the three day lists from it. Each list runs in date order, and
 * joined as previous, selected and following they form whole weeks.
 */
#include "Classes/screens/entry/ZelLogic.h"

#include "Classes/ledger/core/Utilities.h"

namespace {

// The added 7 in the weekday sum keeps days before 1970 positive: day -1 gives (-1 + 7 + 4) % 7 =
// 3, a Wednesday.
constexpr int kThursday = 4;  // 1970-01-01, Sunday being 0

// Sunday 0 ... Saturday 6.
int weekdayFromSunday(LedgerDate day) { return ((day.daysSince1970() % 7) + 7 + kThursday) % 7; }

LedgerDate firstOfMonth(LedgerDate day) { return day.plusDays(1 - day.day()); }

LedgerDate calendarToday() { return LedgerDate::today().value_or(LedgerDate::fromDaysSince1970(0)); }

}  // namespace

ZelLogic::ZelLogic() : ZelLogic(Utilities::getFirstWeekday()) {}

// A weekday outside 1 to 7 falls back to Sunday.
ZelLogic::ZelLogic(int firstWeekday) : firstWeekday_(firstWeekday >= 1 && firstWeekday <= 7 ? firstWeekday : 1) {
    moveToTodaysMonth();
}

int ZelLogic::weekdayOrdinal(ZelDate date) const {
    // With weeks from Monday (2), a Sunday gives (0 - 1 + 7) % 7 + 1 = 7.
    return (weekdayFromSunday(date.ledgerDate()) - (firstWeekday_ - 1) + 7) % 7 + 1;
}

void ZelLogic::moveToMonthForDate(ZelDate date) {
    baseDate_ = ZelDate::fromLedgerDate(firstOfMonth(date.ledgerDate()));
    recalculate();
}

void ZelLogic::retreatToPreviousMonth() {
    baseDate_ = ZelDate::fromLedgerDate(baseDate_.ledgerDate().plusMonths(-1));
    recalculate();
}

void ZelLogic::advanceToFollowingMonth() {
    baseDate_ = ZelDate::fromLedgerDate(baseDate_.ledgerDate().plusMonths(1));
    recalculate();
}

void ZelLogic::moveToTodaysMonth() { moveToMonthForDate(ZelDate::fromLedgerDate(calendarToday())); }

void ZelLogic::recalculate() {
    const LedgerDate first = baseDate_.ledgerDate();
    const int days = LedgerDate::daysInMonth(first.year(), first.month());
    const LedgerDate last = first.plusDays(days - 1);

    daysInSelectedMonth_.clear();
    for (int d = 0; d < days; ++d) daysInSelectedMonth_.push_back(ZelDate::fromLedgerDate(first.plusDays(d)));

    daysInFinalWeekOfPreviousMonth_.clear();
    // March 2024 in Sunday weeks begins on a Friday, ordinal 6, so 5 days lead, 25 to 29 February.
    // It ends on a Sunday, so 6 trail: 5 + 31 + 6 = 42.
    const int leading = weekdayOrdinal(baseDate_) - 1;
    for (int d = leading; d > 0; --d)
        daysInFinalWeekOfPreviousMonth_.push_back(ZelDate::fromLedgerDate(first.plusDays(-d)));

    daysInFirstWeekOfFollowingMonth_.clear();
    const int trailing = 7 - weekdayOrdinal(ZelDate::fromLedgerDate(last));
    for (int d = 1; d <= trailing; ++d)
        daysInFirstWeekOfFollowingMonth_.push_back(ZelDate::fromLedgerDate(last.plusDays(d)));
}
