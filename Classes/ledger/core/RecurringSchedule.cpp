/*
 * Turns a start date and a frequency code into recurring dates. A schedule is built through from()
 * or ofRow(), which refuse an unknown code, so the later table lookups need no check of their own.
 * occurrence() computes a date straight from the start, and firstIndexFrom() inverts it;
 * contains(), nextAfter(), modulusOf() and datesBetween() all rest on that pair. The static
 * helpers for the span check and saved text hold no state.
 */
#include "Classes/ledger/core/RecurringSchedule.h"

#include <algorithm>
#include <cmath>

#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Localize.h"

namespace {

// Months per step of codes 0 to 5 and days per step of codes 6 to 9.
constexpr int kStepMonths[] = {1, 2, 3, 4, 6, 12};
// Indexed by the code minus 6, so code 8 reads entry 2, 28 days.
constexpr int kStepDays[] = {7, 14, 28, 1};
constexpr int kSecondHalfDays = 15;
constexpr double kSecondsPerDay = 86400;

// A day's first moment where the person is, as the forms read a date.
fnd::Date midnightOf(LedgerDate day) {
    // When the day's text gives no date, midnight UTC stands in, so the span arithmetic still has
    // a number.
    return Utilities::getNSDateFromSQLiteDate(day.text()).value_or(fnd::Date{day.daysSince1970() * kSecondsPerDay});
}

bool stepsByMonths(int frequency) { return frequency <= 5; }
bool stepsByDays(int frequency) { return frequency >= 6 && frequency <= 9; }

}  // namespace

std::string_view RecurringSchedule::dateStep(int frequency, int modulus) {
    if (!isFrequency(frequency)) return {};
    // The second step of twice a month sits one past its code, at 10 + 1 = 11; for other codes a
    // stray modulus is ignored.
    const int toggle = frequency == kTwiceAMonth && modulus == 1 ? 1 : 0;
    return recurringDateSteps[static_cast<std::size_t>(frequency + toggle)];
}

std::optional<RecurringSchedule> RecurringSchedule::from(LedgerDate start, int frequency) {
    if (!isFrequency(frequency)) return std::nullopt;
    return RecurringSchedule(start, frequency);
}

std::optional<RecurringSchedule> RecurringSchedule::ofRow(std::string_view startDate, int frequency,
                                                          std::string_view nextGenDate, int modulus) {
    const auto next = LedgerDate::fromText(nextGenDate);
    if (const auto start = LedgerDate::fromText(startDate)) {
        // A next date off the start's schedule was set by a person (or a peer): it sets the day.
        const auto fromStart = from(*start, frequency);
        // Without a next date, or with one before the start, the start alone decides. An unknown
        // code also leaves here, as nothing.
        if (!fromStart || !next || *next < *start || fromStart->contains(*next)) return fromStart;
    }
    if (!next) return std::nullopt;
    // For example, twice a month with next date 20 March and modulus 1 gives a start of 5 March,
    // whose occurrence 1 is 20 March again.
    return from(startFor(*next, frequency, modulus), frequency);
}

LedgerDate RecurringSchedule::startFor(LedgerDate nextDate, int frequency, int modulus) {
    return frequency == kTwiceAMonth && modulus == 1 ? nextDate.plusDays(-kSecondHalfDays) : nextDate;
}

LedgerDate RecurringSchedule::occurrence(int index) const {
    if (stepsByMonths(frequency_)) return start_.plusMonths(index * kStepMonths[frequency_]);
    if (stepsByDays(frequency_)) return start_.plusDays(index * kStepDays[frequency_ - 6]);
    // Twice a month: the start's day in month index / 2, and 15 days on for an odd index.
    const LedgerDate firstHalf = start_.plusMonths(index / 2);
    // From 10 January, index 3 is 10 February plus 15 days, 25 February.
    return index % 2 == 0 ? firstHalf : firstHalf.plusDays(kSecondHalfDays);
}

int RecurringSchedule::firstIndexFrom(LedgerDate day) const {
    if (day <= start_) return 0;
    // A first guess from whole months or days, then the exact index around it.
    int index = 0;
    if (stepsByDays(frequency_)) {
        // The division cuts down: weekly from 1 January to 10 January gives 9 / 7 = 1, which is 8
        // January, and the loops below move on to index 2, 15 January.
        index = start_.daysUntil(day) / kStepDays[frequency_ - 6];
    } else {
        const int months = start_.monthsAndDaysUntil(day).months;
        // Two occurrences fall in each month, hence the doubling; the loops below correct the
        // guess by at most a few steps.
        index = stepsByMonths(frequency_) ? months / kStepMonths[frequency_] : 2 * months;
    }
    while (index > 0 && occurrence(index - 1) >= day) --index;
    while (occurrence(index) < day) ++index;
    return index;
}

// A day before the start gets index 0, whose date is the start, so it does not match.
bool RecurringSchedule::contains(LedgerDate day) const { return occurrence(firstIndexFrom(day)) == day; }

LedgerDate RecurringSchedule::nextAfter(LedgerDate day) const { return occurrence(firstIndexFrom(day.plusDays(1))); }

int RecurringSchedule::modulusOf(LedgerDate day) const {
    if (frequency_ != kTwiceAMonth || day < start_) return 0;
    // At least 0, since the day is not before the start. From 10 January, 25 January finds index 2
    // for the 26th, so the latest is 1, the second half.
    const int latest = firstIndexFrom(day.plusDays(1)) - 1;  // the last occurrence on or before the day
    return latest % 2;
}

std::vector<LedgerDate> RecurringSchedule::datesBetween(LedgerDate first, LedgerDate last) const {
    std::vector<LedgerDate> dates;
    for (int index = firstIndexFrom(first);; ++index) {
        const LedgerDate date = occurrence(index);
        // The second test ends the loop should a date fail to move forward. A first day after the
        // last gives an empty list.
        if (date > last || (!dates.empty() && date <= dates.back())) break;
        dates.push_back(date);
    }
    return dates;
}

int RecurringSchedule::generateNowDays(LedgerDate start, LedgerDate endDate, fnd::Date now) {
    // Days already past do not count: with a start 10 days ago, an end 93 days ahead counts 92 at
    // noon.
    const double from = std::max(midnightOf(start).secondsSince1970, now.secondsSince1970);
    const double seconds = midnightOf(endDate).secondsSince1970 - from;
    return static_cast<int>(std::fabs(std::trunc(seconds / kSecondsPerDay)));
}

bool RecurringSchedule::spanIsAllowed(int frequency, LedgerDate start, std::optional<LedgerDate> endDate,
                                      fnd::Date now) {
    if (!isFrequency(frequency)) return false;
    if (!endDate) return true;
    // At noon a daily entry may end 94 days ahead (93 counted) but not 95.
    return generateNowDays(start, *endDate, now) <= recurringDayLimits[static_cast<std::size_t>(frequency)];
}

std::string RecurringSchedule::spanAlertTitle() { return L("Attempt to generate too many future entries"); }

// The spans named here mirror recurringDayLimits (93, 366 and 731 days); change both together.
std::string RecurringSchedule::spanAlertMessage() {
    return L(
        "For daily recurring entries, End-date cannot exceed 3 months from Start-date.\n\nFor weekly recurring "
        "entries, End-Date cannot exceed 1 year from Start-Date.\n\nFor others, End-Date cannot exceed 2 years "
        "from the Start-Date.\n\nPlease adjust the End-date accordingly.");
}

// Parsing the converted text once more means that what is stored is LedgerDate's own form or
// nothing.
std::string RecurringSchedule::savedDateText(const std::string& mediumDateText) {
    const auto day = LedgerDate::fromText(Utilities::getSQLiteDateFromMediumDate(mediumDateText));
    return day ? day->text() : std::string();
}

std::string RecurringSchedule::savedDateText(fnd::Date date) {
    const auto day = LedgerDate::fromText(Utilities::getSQLiteDateFromNSDate(date));
    return day ? day->text() : std::string();
}
