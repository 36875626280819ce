#pragma once
// The schedule of a recurring expense, income, transfer or bill: its frequency codes with their
// date steps and generate-now day limits, the dates it falls on, the generate-now span check and
// the date text a recurring form saves. Used by the daily generation, the recurring write classes
// and the recurring forms alike, so that all of them agree on every date.
//
// A schedule keeps its day of the month: occurrence n is computed from the start date and lands on
// the last day of the month when that day does not exist there (a monthly schedule started on
// 31 January falls on 29 February, then on 31 March; one started on 29 February every year falls on
// 28 February in common years), never stepped on from an earlier, already shortened date.
// Twice a month, the first half falls on the start's day of each month and the second half 15 days
// after it; the modulus names the half (0 first, 1 second).
//
// A stored definition's schedule is ofRow(startDate, frequency, nextGenDate, modulus). The dates it
// owes up to a day are datesBetween(nextGenDate, day); after generating date d it moves on to
// nextAfter(d), which is always later than d, in the half modulusOf(nextAfter(d)).
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Classes/ledger/core/LedgerDate.h"
#include "Platform/foundation/Value.h"

class RecurringSchedule {
public:
    // ---- Frequency codes ----
    // 0 every month, 1 every 2 months, 2 every 3, 3 every 4, 4 every 6 months, 5 every year,
    // 6 every week, 7 every 2 weeks, 8 every 4 weeks, 9 every day, 10 twice a month.
    static constexpr int kFrequencyCount = 11;
    static constexpr int kTwiceAMonth = 10;
    static bool isFrequency(int frequency) { return frequency >= 0 && frequency < kFrequencyCount; }

    // The SQLite modifier list of each code's step, ready for "select date('%@', %@);", and as a
    // twelfth entry the second step of twice a month. They give the dates of this class wherever
    // no month is shortened.
    static constexpr std::array<std::string_view, 12> recurringDateSteps = {
        "'+1 months'", "'+2 months'", "'+3 months'", "'+4 months'", "'+6 months'", "'+1 year'",
        "'+7 days'",   "'+14 days'",  "'+28 days'",  "'+1 days'",   "'+15 days'",  "'-15 days', '+1 months'"};
    // The longest span, in whole days, over which a form may generate a code's entries at once.
    static constexpr std::array<int, kFrequencyCount> recurringDayLimits = {731, 731, 731, 731, 731, 731,
                                                                            366, 731, 731, 93,  731};
    // How far after its start the recurring date picker lets an end date lie.
    static constexpr int kEndDateSpanDays = 730;
    // A new recurring entry's end date lies this many days after the moment its form opened.
    static constexpr int kNewEntryEndDays = 366;

    // The step of the code from a date in the half `modulus` names; empty for an unknown code.
    static std::string_view dateStep(int frequency, int modulus);

    // ---- A schedule ----
    // The schedule starting on `start`; nothing for an unknown code.
    static std::optional<RecurringSchedule> from(LedgerDate start, int frequency);
    // The schedule of a stored recurring row: from its start date while its next date is one of
    // that schedule's dates, else - for a next date set off it, or a row without a valid start
    // date - from its next date, which twice a month in the second half lies 15 days after the start.
    // Nothing for an unknown code or when neither date is a date.
    static std::optional<RecurringSchedule> ofRow(std::string_view startDate, int frequency,
                                                  std::string_view nextGenDate, int modulus);
    // The start of a schedule whose occurrence in the half `modulus` names falls on `nextDate`.
    static LedgerDate startFor(LedgerDate nextDate, int frequency, int modulus);

    LedgerDate start() const { return start_; }
    int frequency() const { return frequency_; }

    // Occurrence `index` (0 is the start); later indexes fall on strictly later days.
    LedgerDate occurrence(int index) const;
    // Whether the day is one of the schedule's dates.
    bool contains(LedgerDate day) const;
    // The first date of the schedule after `day` (the start for a day before it): always later
    // than `day`, so a loop that steps with it always ends.
    LedgerDate nextAfter(LedgerDate day) const;
    // Twice a month: the half that `day` lies in (1 from a second-half date up to the next
    // first-half date, else 0); 0 for every other code.
    int modulusOf(LedgerDate day) const;
    // Every date of the schedule from `first` through `last`, both included, in order.
    std::vector<LedgerDate> datesBetween(LedgerDate first, LedgerDate last) const;
    // The dates a form creates at once for generate-now: from the start through the end date.
    std::vector<LedgerDate> generateNowDates(LedgerDate endDate) const { return datesBetween(start_, endDate); }

    // ---- Generate-now span check ----
    // The days a form would generate at once: from the later of the start's local midnight and
    // `now` to the end date's local midnight, in seconds divided by 86,400, cut towards zero, the
    // sign dropped. An end 94 days ahead thus counts 93 at any time after midnight today.
    static int generateNowDays(LedgerDate start, LedgerDate endDate, fnd::Date now);
    // Whether a form may generate the entries of this code at once: without an end date always;
    // otherwise when generateNowDays stays within the code's day limit.
    static bool spanIsAllowed(int frequency, LedgerDate start, std::optional<LedgerDate> endDate, fnd::Date now);
    // The alert a form shows when the span is too long (localised).
    static std::string spanAlertTitle();
    static std::string spanAlertMessage();

    // ---- Saved date text ----
    // The "yyyy-MM-dd" text a form stores for a date shown in the locale's medium style, in ASCII
    // digits whatever the locale; "" when the text is no date.
    static std::string savedDateText(const std::string& mediumDateText);
    // The same for a moment: its local day.
    static std::string savedDateText(fnd::Date date);

private:
    RecurringSchedule(LedgerDate start, int frequency) : start_(start), frequency_(frequency) {}
    // The smallest index whose occurrence lies on or after `day`.
    int firstIndexFrom(LedgerDate day) const;

    LedgerDate start_;
    int frequency_;
};
