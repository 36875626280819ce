/*
 * Checks the SQL date expressions and captions that AppCycle derives from the cycle kind and
 * anchor date in Settings together with today's date. The date tests write those settings, fix the
 * day, let the database evaluate the returned expression and compare plain yyyy-mm-dd texts.
 * Further cases move the time zone and the device locale, which must not shift a cycle. Settings
 * and clock are shared state, so both have to be in place before AppCycle is asked.
 */
#include "Classes/ledger/core/AppCycle.h"
#include "Classes/ledger/core/Utilities.h"
#include "LedgerFixture.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Format.h"

namespace {

class AppCycleTest : public LedgerTest {
protected:
    // The anchor goes between the quotes as it is, so it must not hold a quote itself. Without a
    // WHERE clause the update reaches every row of Settings.
    static void setCycle(int kind, const std::string& anchor) {
        exec(fnd::format("UPDATE Settings SET appCycle = %d, cycleStartDate = '%@';", kind, anchor));
    }
    // AppCycle answers with an SQL expression, not a date, so a SELECT has to evaluate it. A
    // missing expression becomes "(none)", which no date equals, so the tables can expect it like
    // any other text.
    static std::string dateOf(const std::optional<std::string>& expression) {
        return expression ? value("SELECT " + *expression + ";") : "(none)";
    }
};

TEST_F(AppCycleTest, FirstAndLastDayOfCycleN) {
    // The numbers are what appCycle stores, from 0 for monthly to 4 for twice a month, so the
    // order here must not change.
    enum { kMonthly, kWeekly, kTwoWeeks, kFourWeeks, kTwiceAMonth };
    // The anchor's day closes a monthly cycle: with day 10, the 10th still belongs to the cycle
    // from 11 November and the 11th opens the next. Longer weekly kinds count whole blocks from
    // the anchor: 16 December is 16 days after 30 November, past one block of 14, so its cycle
    // starts on the 14th.
    const struct {
        const char* name;
        int kind;
        const char* anchor;
        int today;  // day of December 2026 (the 13th is a Sunday)
        // Offset from the cycle that holds today: 0 is that cycle, -1 the one before, 1 the next.
        int n;
        const char* first;
        const char* last;
    } cases[] = {
        {"monthly from day 10, on the 10th", kMonthly, "2026-01-10", 10, 0, "2026-11-11", "2026-12-10"},
        {"monthly from day 10, on the 11th", kMonthly, "2026-01-10", 11, 0, "2026-12-11", "2027-01-10"},
        {"monthly from day 10, cycle before", kMonthly, "2026-01-10", 11, -1, "2026-11-11", "2026-12-10"},
        {"monthly without an anchor", kMonthly, "", 13, 0, "2026-12-01", "2026-12-31"},
        {"weekly from Monday, on a Monday", kWeekly, "2026-11-30", 7, 0, "2026-12-07", "2026-12-13"},
        {"weekly from Monday, on a Wednesday", kWeekly, "2026-11-30", 9, 0, "2026-12-07", "2026-12-13"},
        {"weekly from Monday, the week before", kWeekly, "2026-11-30", 9, -1, "2026-11-30", "2026-12-06"},
        {"every 2 weeks, odd week", kTwoWeeks, "2026-11-30", 9, 0, "2026-11-30", "2026-12-13"},
        {"every 2 weeks, even week", kTwoWeeks, "2026-11-30", 16, 0, "2026-12-14", "2026-12-27"},
        {"every 2 weeks, on its first day", kTwoWeeks, "2026-11-30", 14, 0, "2026-12-14", "2026-12-27"},
        {"every 2 weeks, cycle before", kTwoWeeks, "2026-11-30", 16, -1, "2026-11-30", "2026-12-13"},
        {"every 4 weeks, second week", kFourWeeks, "2026-11-30", 9, 0, "2026-11-30", "2026-12-27"},
        {"every 4 weeks, fifth week", kFourWeeks, "2026-11-30", 30, 0, "2026-12-28", "2027-01-24"},
        {"every 4 weeks, anchor in the future", kFourWeeks, "2027-06-07", 9, 0, "(none)", "(none)"},
        {"twice a month, on the 15th", kTwiceAMonth, "", 15, 0, "2026-12-01", "2026-12-15"},
        {"twice a month, on the 16th", kTwiceAMonth, "", 16, 0, "2026-12-16", "2026-12-31"},
        {"twice a month, before, from the 3rd", kTwiceAMonth, "", 3, -1, "2026-11-16", "2026-11-30"},
        {"twice a month, next, from the 3rd", kTwiceAMonth, "", 3, 1, "2026-12-16", "2026-12-31"},
        {"twice a month, next, from the 20th", kTwiceAMonth, "", 20, 1, "2027-01-01", "2027-01-15"},
        {"twice a month, two before, from the 20th", kTwiceAMonth, "", 20, -2, "2026-11-16", "2026-11-30"},
        {"unknown kind", 7, "", 13, 0, "(none)", "(none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setCycle(c.kind, c.anchor);
        setToday(2026, 12, c.today);
        EXPECT_EQ(dateOf(AppCycle::getCycleStartSQL(c.n)), c.first);
        EXPECT_EQ(dateOf(AppCycle::getCycleEndSQL(c.n)), c.last);
    }
}

// The weeks since the anchor are counted on the local calendar, as the weekday is: near midnight
// in a zone away from UTC the cycle still starts an even number of weeks after the anchor.
TEST_F(AppCycleTest, WeekParityFollowsTheLocalDay) {
    // In a POSIX zone text the sign is reversed, so JST-9 is nine hours ahead of UTC. Monday the
    // 14th at 05:00 there is Sunday 20:00 in UTC: 14 local days since the anchor open a new block,
    // while 13 UTC days would still give the old one.
    const struct {
        const char* tz;
        // 2 is every two weeks and 3 every four weeks.
        int kind;
        int day, hour;  // local time in December 2026 (the 13th is a Sunday)
        const char* first;
        const char* last;
    } cases[] = {
        {"JST-9", 2, 14, 5, "2026-12-14", "2026-12-27"},  // Monday morning, still Sunday in UTC
        {"EST5", 2, 13, 21, "2026-11-30", "2026-12-13"},  // Sunday evening, already Monday in UTC
        {"JST-9", 3, 28, 5, "2026-12-28", "2027-01-24"},
        {"EST5", 3, 27, 21, "2026-11-30", "2026-12-27"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fnd::format("%@ kind %d, %d at %d", c.tz, c.kind, c.day, c.hour));
        // The zone comes first, since the local time on the next line is meant in it.
        testenv::setTimeZone(c.tz);
        fnd::Clock::setManual(testenv::localTime(2026, 12, c.day, c.hour));
        setCycle(c.kind, "2026-11-30");
        EXPECT_EQ(dateOf(AppCycle::getCycleStartSQL(0)), c.first);
        EXPECT_EQ(dateOf(AppCycle::getCycleEndSQL(0)), c.last);
    }
}

TEST_F(AppCycleTest, MonthlyCaptionNamesTheCycleAfterItsMonth) {
    const struct {
        const char* anchor;
        int today;
        // Counted from December 2026, so -1 is November. From day 10 the cycle of 11 December to
        // 10 January is named after December, where it starts; from day 20 the cycle of 21
        // December to 20 January is named after January, where it ends.
        int month;
    } cases[] = {{"2026-01-10", 10, -1}, {"2026-01-10", 11, 0}, {"2026-01-20", 21, 1}, {"2026-01-20", 20, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(fnd::format("anchor %@, today %d", c.anchor, c.today));
        setCycle(0, c.anchor);
        setToday(2026, 12, c.today);
        EXPECT_EQ(AppCycle::getCycleTitle(0), Utilities::getMonthAsLLLLYYYY(c.month));
        EXPECT_EQ(AppCycle::getCycleTitleStart(-1), Utilities::getMonthAsMMMYYYY(c.month - 1));
    }
}

TEST_F(AppCycleTest, OtherKindsAreCaptionedByTheirDates) {
    setCycle(1, "2026-11-30");
    setToday(2026, 12, 9);
    const auto first = Utilities::getDDLLLYYYYFromDate("2026-12-07");
    const auto last = Utilities::getDDLLLYYYYFromDate("2026-12-13");
    // Two empty dates would make the caption comparison below pass without showing anything.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(AppCycle::getCycleTitle(0), first + " - " + last);
    EXPECT_EQ(AppCycle::getCycleTitleStart(0), first);
    EXPECT_EQ(AppCycle::getCycleTitleEnd(0), last);
    // The anchor, 30 November 2026, is a Monday.
    EXPECT_EQ(AppCycle::getAppCycleWeekStart(), 1);
    EXPECT_EQ(AppCycle::getAppCycleOptions().size(), 5u);
}

// The anchor's day and today's day come from the ASCII date texts, whatever digits the locale shows.
TEST_F(AppCycleTest, TheCycleIsTheSameInLocalesWithTheirOwnDigits) {
    setToday(2026, 12, 20);
    for (const char* locale : {"ar_SA", "fa_IR"}) {
        SCOPED_TRACE(locale);
        testenv::setDeviceLocale(locale);
        setCycle(0, "2026-01-10");
        EXPECT_EQ(AppCycle::getAppCycleStartDate(), 10);
        EXPECT_EQ(dateOf(AppCycle::getCycleStartSQL(0)), "2026-12-11");
        EXPECT_EQ(dateOf(AppCycle::getCycleEndSQL(0)), "2027-01-10");
        // This kind depends on today's day alone: 20 is past 15, so the second half of the month
        // is expected. A day misread from other digits could pick the first half.
        setCycle(4, "");
        EXPECT_EQ(dateOf(AppCycle::getCycleStartSQL(0)), "2026-12-16");
        EXPECT_EQ(dateOf(AppCycle::getCycleEndSQL(0)), "2026-12-31");
    }
}

}  // namespace
