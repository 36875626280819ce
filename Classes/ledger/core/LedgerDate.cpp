/*
 * Turns calendar days into a count of days since 1970-01-01 and back, so that comparing, adding
 * days and measuring distances are plain integer arithmetic. Text and civil dates enter through
 * fromCivil, which refuses days that do not exist before daysFromCivil counts them. The year,
 * month and day are not stored: each getter works them out from the count again.
 */
#include "Classes/ledger/core/LedgerDate.h"

#include <algorithm>

#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Format.h"

namespace {

struct Civil {
    int year, month, day;
};

// Days since 1970-01-01 of a day of the proleptic Gregorian calendar, and back.
int daysFromCivil(Civil c) {
    // The year is taken to begin in March, which puts a leap day at its end: January and February
    // belong to the year before. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe
    // 135080, and the result is 4 * 146097 + 135080 - 719468 = 0.
    const int y = c.year - (c.month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (c.month + (c.month > 2 ? -3 : 9)) + 2) / 5 + c.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Civil civilFromDays(int z) {
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters on the final day of an
    // era: doe 146096 gives 145999 / 365 = 399, where 400 would name a year too many.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int day = doy - (153 * mp + 2) / 5 + 1;
    const int month = mp + (mp < 10 ? 3 : -9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::optional<int> digits(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

int LedgerDate::daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

std::optional<LedgerDate> LedgerDate::fromCivil(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    return LedgerDate(daysFromCivil({year, month, day}));
}

std::optional<LedgerDate> LedgerDate::fromText(std::string_view text) {
    // The length is checked first: the fixed positions read here and by digits() rely on it.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    if (!year || !month || !day) return std::nullopt;
    return fromCivil(*year, *month, *day);
}

std::optional<LedgerDate> LedgerDate::today() {
    return fromText(Utilities::getSingleValueFromSql("select date('now', 'localtime');", "Can' get today's date"));
}

std::string LedgerDate::text() const { return fnd::format("%.4d-%.2d-%.2d", year(), month(), day()); }

int LedgerDate::year() const { return civilFromDays(dayNumber_).year; }
int LedgerDate::month() const { return civilFromDays(dayNumber_).month; }
int LedgerDate::day() const { return civilFromDays(dayNumber_).day; }

LedgerDate LedgerDate::plusMonths(int months) const {
    const Civil c = civilFromDays(dayNumber_);
    const int index = c.year * 12 + (c.month - 1) + months;
    // Rounds down for years before 0 too: index -1 gives year -1 and month 12.
    const int year = index >= 0 ? index / 12 : (index - 11) / 12;
    const int month = index - year * 12 + 1;
    return LedgerDate(daysFromCivil({year, month, std::min(c.day, daysInMonth(year, month))}));
}

LedgerDate::MonthsAndDays LedgerDate::monthsAndDaysUntil(LedgerDate later) const {
    const Civil a = civilFromDays(dayNumber_);
    const Civil b = civilFromDays(later.dayNumber_);
    // Counts calendar months, which may be one too many: 15 January to 10 March 2023 starts at 2,
    // drops to 1 as 15 March is past the end, and leaves 23 days.
    int months = (b.year - a.year) * 12 + (b.month - a.month);
    while (months > 0 && plusMonths(months) > later) --months;
    // A `later` that lies before this day gives 0 months and a negative number of days.
    if (months < 0) months = 0;
    return {months, plusMonths(months).daysUntil(later)};
}
