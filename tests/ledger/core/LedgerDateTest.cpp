/*
 * Checks LedgerDate as a plain calendar date: parsing text, stepping by days, months and years,
 * measuring spans, and taking today from the clock. Most tests need no fixture; only the one for
 * today sets the time zone and the manual clock.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/LedgerDate.h"
#include "Platform/foundation/Clock.h"
#include "support/TestEnv.h"

namespace {

// Takes the value without a check, so it is only for texts known to be valid dates.
LedgerDate day(const char* text) { return LedgerDate::fromText(text).value(); }

TEST(LedgerDate, TextsInAsciiDigitsOnly) {
    EXPECT_EQ(day("2024-02-29").text(), "2024-02-29");
    EXPECT_EQ(day("0999-01-05").year(), 999);
    // Covers days and months that do not exist, a missing leading zero, other separators, a
    // trailing time, and a well-formed date in Arabic-Indic digits.
    for (const char* bad : {"", "2024-02-30", "2023-02-29", "2024-13-01", "2024-00-10", "2024-1-05", "2024/01/05",
                            "2024-01-05 10:00", "\u0662\u0660\u0662\u0664-\u0660\u0661-\u0660\u0665"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(LedgerDate::fromText(bad));
    }
}

TEST(LedgerDate, AMonthStepLandsOnTheLastDayOfTheIntendedMonth) {
    struct Case {
        const char* from;
        int months;
        const char* to;
    };
    // A day the target month lacks becomes that month's last day: 31 January plus one month is 29
    // February in 2024 and 28 February in 2023. Steps also cross years, so 13 months back from
    // January 2024 is December 2022.
    const Case cases[] = {
        {"2024-01-31", 1, "2024-02-29"},   {"2023-01-31", 1, "2023-02-28"},  {"2024-03-31", -1, "2024-02-29"},
        {"2024-12-31", 2, "2025-02-28"},   {"2024-02-29", 12, "2025-02-28"}, {"2024-08-31", 1, "2024-09-30"},
        {"2024-01-15", -13, "2022-12-15"}, {"2024-05-31", 0, "2024-05-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.months));
        EXPECT_EQ(day(c.from).plusMonths(c.months).text(), c.to);
    }
    EXPECT_EQ(day("2024-02-29").plusYears(1).text(), "2025-02-28");
    EXPECT_EQ(day("2024-12-31").plusDays(1).text(), "2025-01-01");
}

TEST(LedgerDate, WholeDaysAndWholeMonths) {
    EXPECT_EQ(day("2024-03-09").daysUntil(day("2024-03-11")), 2) << "across a daylight-saving change in some zones";
    EXPECT_EQ(day("2024-01-01").daysUntil(day("2023-12-31")), -1);
    EXPECT_EQ(day("2023-01-01").daysUntil(day("2024-01-01")), 365);
    struct Case {
        const char* from;
        const char* to;
        int months, days;
    };
    // 31 January to 29 February is a whole month, since a month's step lands there, and 1 March is
    // one day more. A span backwards within a month gives negative days.
    const Case cases[] = {
        {"2024-01-01", "2024-02-01", 1, 0}, {"2024-01-31", "2024-02-29", 1, 0},  {"2024-01-31", "2024-03-01", 1, 1},
        {"2024-01-15", "2024-01-20", 0, 5}, {"2024-01-01", "2025-01-01", 12, 0}, {"2024-03-05", "2024-03-01", 0, -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        const auto span = day(c.from).monthsAndDaysUntil(day(c.to));
        EXPECT_EQ(span.months, c.months);
        EXPECT_EQ(span.days, c.days);
    }
}

class LedgerDateToday : public testenv::DbTest {};

TEST_F(LedgerDateToday, TodayIsTheLocalDateOfTheClock) {
    // Set before localTime, so that 23:30 is meant in Auckland. It is then still 10:30 in UTC, and
    // an hour later only the local date has changed.
    testenv::setTimeZone("Pacific/Auckland");
    fnd::Clock::setManual(testenv::localTime(2026, 12, 31, 23, 30));
    EXPECT_EQ(LedgerDate::today()->text(), "2026-12-31");
    fnd::Clock::advance(3600);
    EXPECT_EQ(LedgerDate::today()->text(), "2027-01-01");
    // The time zone belongs to the whole process, so it is put back for the tests that follow.
    testenv::setTimeZone("UTC");
}

}  // namespace
