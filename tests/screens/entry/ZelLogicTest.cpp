/*
 * Checks the calendar arithmetic of ZelLogic and the date values of ZelDate without any view. A
 * table of months drives one logic object per row to a month and compares the days it lists
 * before, in and after that month with counts worked out by hand. The other tests step the month
 * back and forth from today's, read the first weekday from the device locale, and pin down when
 * "today" changes. Both rely on the clock and locale that the fixture sets up.
 */
#include <gtest/gtest.h>

#include "Classes/screens/entry/ZelLogic.h"
#include "Platform/foundation/Clock.h"
#include "support/TestEnv.h"

namespace {

class ZelLogicTest : public testenv::DbTest {};

std::string text(ZelDate d) { return d.ledgerDate().text(); }

TEST_F(ZelLogicTest, MonthsStartingOnEachWeekdayFillWholeWeeksFromTheFirstWeekday) {
    struct Case {
        int firstWeekday;  // 1 Sunday, 2 Monday
        int year, month;   // the month begins on the weekday in the comment
        std::size_t leading, trailing;
        std::size_t weeks;
    };
    // Leading days, days of the month and trailing days must fill whole weeks. August 2026 starts
    // on a Saturday: with Sunday first, 6 + 31 + 5 = 42 days, six weeks; with Monday first, 5 + 31
    // + 6 = 42.
    const Case cases[] = {
        {1, 2026, 2, 0, 0, 4},  // Sunday, 28 days: four whole weeks
        {1, 2026, 6, 1, 4, 5},  // Monday
        {1, 2026, 9, 2, 3, 5},  // Tuesday
        {1, 2026, 4, 3, 2, 5},  // Wednesday
        {1, 2026, 1, 4, 0, 5},  // Thursday
        {1, 2026, 5, 5, 6, 6},  // Friday
        {1, 2026, 8, 6, 5, 6},  // Saturday
        {2, 2026, 6, 0, 5, 5},  // Monday
        {2, 2026, 9, 1, 4, 5},  // Tuesday
        {2, 2026, 4, 2, 3, 5},  // Wednesday
        {2, 2026, 1, 3, 1, 5},  // Thursday
        {2, 2026, 5, 4, 0, 5},  // Friday
        {2, 2026, 8, 5, 6, 6},  // Saturday
        {2, 2026, 2, 6, 1, 5},  // Sunday
        {2, 2027, 2, 0, 0, 4},  // Monday, 28 days
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << " first weekday " << c.firstWeekday);
        ZelLogic logic(c.firstWeekday);
        // Day 17 is passed on purpose: the base date must still come out as the 1st of the month.
        logic.moveToMonthForDate(
            ZelDate::dateForDay(17, static_cast<unsigned>(c.month), static_cast<unsigned>(c.year)));
        EXPECT_EQ(text(logic.baseDate()), LedgerDate::fromCivil(c.year, c.month, 1)->text());
        const auto& leading = logic.daysInFinalWeekOfPreviousMonth();
        const auto& days = logic.daysInSelectedMonth();
        const auto& trailing = logic.daysInFirstWeekOfFollowingMonth();
        ASSERT_EQ(leading.size(), c.leading);
        ASSERT_EQ(trailing.size(), c.trailing);
        EXPECT_EQ(days.size(), static_cast<std::size_t>(LedgerDate::daysInMonth(c.year, c.month)));
        // Integer division drops a partial week, so the remainder is checked separately on the
        // next line.
        EXPECT_EQ((leading.size() + days.size() + trailing.size()) / 7, c.weeks);
        EXPECT_EQ((leading.size() + days.size() + trailing.size()) % 7, 0u);
        // The first row starts on the first weekday; the days run on without a gap.
        const ZelDate first = leading.empty() ? days.front() : leading.front();
        EXPECT_EQ(logic.weekdayOrdinal(first), 1);
        if (!leading.empty()) {
            EXPECT_EQ(leading.back().ledgerDate().plusDays(1), days.front().ledgerDate());
        }
        if (!trailing.empty()) {
            EXPECT_EQ(days.back().ledgerDate().plusDays(1), trailing.front().ledgerDate());
            EXPECT_EQ(trailing.front().day(), 1u);
        }
    }
}

TEST_F(ZelLogicTest, StepsByMonthFromTodaysMonthAndTakesTheFirstWeekdayOfTheLocale) {
    ZelLogic logic;  // the ledger's clock reads 2026-12-13, the locale en_US
    EXPECT_EQ(logic.firstWeekday(), 1);
    EXPECT_EQ(text(logic.baseDate()), "2026-12-01");
    logic.advanceToFollowingMonth();
    EXPECT_EQ(text(logic.baseDate()), "2027-01-01");
    // Two steps back from January 2027 cross the year boundary and end in November 2026.
    logic.retreatToPreviousMonth();
    logic.retreatToPreviousMonth();
    EXPECT_EQ(text(logic.baseDate()), "2026-11-01");
    logic.moveToTodaysMonth();
    EXPECT_EQ(text(logic.baseDate()), "2026-12-01");

    for (const auto& [locale, first] : {std::pair{"en_GB", 2}, std::pair{"de_DE", 2}, std::pair{"en_US", 1}}) {
        // The locale has to be set before the logic is constructed, since a default-constructed
        // ZelLogic takes its first weekday from it.
        testenv::setDeviceLocale(locale);
        EXPECT_EQ(ZelLogic().firstWeekday(), first) << locale;
    }
}

TEST_F(ZelLogicTest, DatesPackCompareAndKeepTodayUntilReinitialized) {
    const ZelDate d = ZelDate::dateForDay(31, 12, 2026);
    EXPECT_EQ(d.day(), 31u);
    EXPECT_EQ(d.month(), 12u);
    EXPECT_EQ(d.year(), 2026u);
    EXPECT_EQ(d.description(), "12/31/2026");
    // The earlier date has the larger day number, so comparing days before months would give the
    // wrong sign; the next line does the same for month and year.
    EXPECT_LT(ZelDate::dateForDay(31, 1, 2026).compare(ZelDate::dateForDay(1, 2, 2026)), 0);
    EXPECT_GT(ZelDate::dateForDay(1, 1, 2027).compare(d), 0);
    EXPECT_EQ(ZelDate::dateFromNSDate(d.NSDate()), d);

    ZelDate::reInitialize();
    EXPECT_TRUE(ZelDate::dateForDay(13, 12, 2026).isToday());
    fnd::Clock::setManual(testenv::localTime(2026, 12, 14, 0, 30));  // past midnight
    // The clock now reads the 14th, yet the 13th still counts as today, because the date is held
    // until reInitialize() runs.
    EXPECT_TRUE(ZelDate::dateForDay(13, 12, 2026).isToday());
    ZelDate::reInitialize();
    EXPECT_TRUE(ZelDate::dateForDay(14, 12, 2026).isToday());
}

}  // namespace
