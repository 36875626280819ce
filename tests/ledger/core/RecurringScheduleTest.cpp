/*
 * Checks the dates a recurring schedule gives, how a stored row becomes a schedule, and how far
 * ahead entries may be generated in one go. Expected dates come from hand-written lists, from a
 * walk over the schedule's own numbered occurrences, and from SQLite stepping one date to the
 * next. Small helpers turn text into dates and back, so the cases can stay plain tables. The tests
 * that run SQL use a database fixture, and those that count days from a given moment use one that
 * puts the time zone back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/ledger/core/RecurringSchedule.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Sql.h"
#include "support/TestEnv.h"

namespace {

LedgerDate dayOf(const std::string& text) { return LedgerDate::fromText(text).value(); }

// Needs a start and a code that do give a schedule, as value() has nothing to return otherwise;
// rows that may have none are tested through ofRow.
RecurringSchedule schedule(const std::string& start, int frequency) {
    return RecurringSchedule::from(dayOf(start), frequency).value();
}

// Comparing texts instead of dates lets a failed expectation print readable days.
std::vector<std::string> texts(const std::vector<LedgerDate>& dates) {
    std::vector<std::string> out;
    for (const auto& d : dates) out.push_back(d.text());
    return out;
}

struct SequenceCase {
    const char* name;
    int frequency;
    const char* start;
    std::vector<std::string> dates;  // the first occurrences, the start included
};

// Every code, with month ends, leap days and year ends: each date from the start, never from the
// date before it.
const std::vector<SequenceCase>& sequenceCases() {
    // Twice a month (code 10) alternates: even positions are the start moved by whole months and
    // cut to the month's end, odd ones lie 15 days after the position before. From 2024-01-31 that
    // gives 02-15, then 02-29 (one month from the start), then 03-15, then 03-31, back on the 31st
    // because the months are counted from the start.
    static const std::vector<SequenceCase> cases = {
        {"monthly from the 31st",
         0,
         "2024-01-31",
         {"2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30", "2024-05-31", "2024-06-30"}},
        {"monthly in a common year", 0, "2023-01-31", {"2023-01-31", "2023-02-28", "2023-03-31"}},
        {"monthly from the 30th", 0, "2025-01-30", {"2025-01-30", "2025-02-28", "2025-03-30", "2025-04-30"}},
        {"every 2 months across a leap February",
         1,
         "2023-12-31",
         {"2023-12-31", "2024-02-29", "2024-04-30", "2024-06-30", "2024-08-31", "2024-10-31", "2024-12-31"}},
        {"every 3 months", 2, "2024-11-30", {"2024-11-30", "2025-02-28", "2025-05-30", "2025-08-30", "2025-11-30"}},
        {"every 4 months", 3, "2024-10-31", {"2024-10-31", "2025-02-28", "2025-06-30", "2025-10-31"}},
        {"every 6 months", 4, "2024-08-31", {"2024-08-31", "2025-02-28", "2025-08-31", "2026-02-28"}},
        {"yearly from a leap day",
         5,
         "2024-02-29",
         {"2024-02-29", "2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29"}},
        {"weekly across the year end", 6, "2024-12-25", {"2024-12-25", "2025-01-01", "2025-01-08"}},
        {"every 2 weeks across a leap day", 7, "2024-02-15", {"2024-02-15", "2024-02-29", "2024-03-14"}},
        {"every 4 weeks", 8, "2024-01-31", {"2024-01-31", "2024-02-28", "2024-03-27", "2024-04-24"}},
        {"daily across a leap day", 9, "2024-02-27", {"2024-02-27", "2024-02-28", "2024-02-29", "2024-03-01"}},
        {"twice a month from the 1st",
         10,
         "2024-01-01",
         {"2024-01-01", "2024-01-16", "2024-02-01", "2024-02-16", "2024-03-01"}},
        {"twice a month from the 20th",
         10,
         "2024-01-20",
         {"2024-01-20", "2024-02-04", "2024-02-20", "2024-03-06", "2024-03-20"}},
        {"twice a month from the 31st",
         10,
         "2024-01-31",
         {"2024-01-31", "2024-02-15", "2024-02-29", "2024-03-15", "2024-03-31", "2024-04-15", "2024-04-30"}},
        {"twice a month across the year end",
         10,
         "2023-12-17",
         {"2023-12-17", "2024-01-01", "2024-01-17", "2024-02-01"}},
    };
    return cases;
}

TEST(RecurringSchedule, EveryCodeKeepsItsDayFromTheStart) {
    for (const auto& c : sequenceCases()) {
        SCOPED_TRACE(c.name);
        const auto s = schedule(c.start, c.frequency);
        // The last listed date serves as the end day, so a list must hold each occurrence up to it
        // without a gap.
        const auto last = dayOf(c.dates.back());
        EXPECT_EQ(texts(s.datesBetween(s.start(), last)), c.dates);
        EXPECT_EQ(texts(s.generateNowDates(last)), c.dates) << "the end day itself is included";
        for (std::size_t i = 0; i < c.dates.size(); ++i) {
            SCOPED_TRACE(c.dates[i]);
            EXPECT_EQ(s.occurrence(static_cast<int>(i)).text(), c.dates[i]);
            EXPECT_TRUE(s.contains(dayOf(c.dates[i])));
            // The modulus tells the halves of a twice-a-month schedule apart: 0 at even positions,
            // 1 at odd ones. The other codes have no halves and answer 0.
            EXPECT_EQ(s.modulusOf(dayOf(c.dates[i])), c.frequency == 10 ? static_cast<int>(i % 2) : 0);
            if (i + 1 < c.dates.size()) {
                EXPECT_EQ(s.nextAfter(dayOf(c.dates[i])).text(), c.dates[i + 1])
                    << "stepped from a date of the schedule";
                // The day before an occurrence must lead to it as well, even when that day is not
                // in the schedule: monthly from the 31st, both 2024-02-29 and 2024-03-30 give
                // 2024-03-31.
                EXPECT_EQ(s.nextAfter(dayOf(c.dates[i + 1]).plusDays(-1)).text(), c.dates[i + 1]);
            }
        }
    }
}

TEST(RecurringSchedule, NextAfterIsTheFirstLaterDateForEveryDayOfTwoYears) {
    // Checked against the plain list of occurrences: every answer lies later than the day asked
    // about, so a catch-up that steps with it always ends, and no date of the schedule is skipped.
    for (int frequency = 0; frequency < RecurringSchedule::kFrequencyCount; ++frequency) {
        for (const char* start : {"2024-01-31", "2023-02-28", "2024-02-29", "2023-12-17"}) {
            SCOPED_TRACE(std::to_string(frequency) + " from " + start);
            const auto s = schedule(start, frequency);
            std::vector<LedgerDate> all;
            // The daily code needs the most entries: the last day asked about is the start plus
            // 739, whose answer is occurrence 740, so 800 keeps the index within the list.
            for (int i = 0; i < 800; ++i) all.push_back(s.occurrence(i));
            std::size_t next = 0;
            // Starting three days early covers days before the schedule begins, where the next
            // date is the start itself. As the days only rise, the index into the list never has
            // to move back.
            for (LedgerDate d = s.start().plusDays(-3); d < s.start().plusDays(740); d = d.plusDays(1)) {
                while (all[next] <= d) ++next;
                ASSERT_EQ(s.nextAfter(d), all[next]) << d.text();
                // The index now points at the first date later than the day, so the day belongs to
                // the schedule exactly when the entry before it equals the day. Ahead of the start
                // there is no such entry, hence the check for zero first.
                ASSERT_EQ(s.contains(d), next > 0 && all[next - 1] == d) << d.text();
            }
        }
    }
}

TEST(RecurringSchedule, DatesBetweenTwoDaysAndAgainstAnEndDate) {
    const auto monthly = schedule("2024-01-31", 0);
    // Neither bound is an occurrence here: the end lies one day before 2024-04-30, which must
    // therefore stay out.
    EXPECT_EQ(texts(monthly.datesBetween(dayOf("2024-02-10"), dayOf("2024-04-29"))),
              (std::vector<std::string>{"2024-02-29", "2024-03-31"}));
    EXPECT_EQ(texts(monthly.generateNowDates(dayOf("2024-04-30"))),
              (std::vector<std::string>{"2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30"}));
    EXPECT_TRUE(monthly.generateNowDates(dayOf("2024-01-30")).empty()) << "a start after the end generates nothing";
    EXPECT_EQ(texts(monthly.generateNowDates(dayOf("2024-01-31"))), std::vector<std::string>{"2024-01-31"});
    // Counted with both ends: 31 days of January, 29 of February, 31 of March and 2 of April make
    // 93.
    EXPECT_EQ(schedule("2024-01-01", 9).generateNowDates(dayOf("2024-04-02")).size(), 93u);
}

class RecurringScheduleDbTest : public testenv::DbTest {};

TEST_F(RecurringScheduleDbTest, TheSqliteStepsGiveTheSameDatesWhereNoMonthIsShortened) {
    // Stepping each date from the one before with the code's modifiers, as "select date('%@', %@);"
    // does, agrees with the schedule wherever the start's day exists in every month.
    for (int frequency = 0; frequency < RecurringSchedule::kFrequencyCount; ++frequency) {
        // No start lies past the 28th, since SQLite carries a missing day such as February 30 over
        // into March, while the schedule cuts it to the month's end.
        for (const char* start : {"2023-11-28", "2024-01-01", "2024-02-13"}) {
            SCOPED_TRACE(std::to_string(frequency) + " from " + start);
            const auto s = schedule(start, frequency);
            std::string date = start;
            for (int i = 1; i <= 30; ++i) {
                // The step leads away from occurrence i - 1, so it takes that occurrence's
                // modulus. Twice a month from 2024-01-01, modulus 0 leads to 01-16, and modulus 1
                // goes back 15 days and on one month to 02-01. The other codes ignore it.
                const auto step = RecurringSchedule::dateStep(frequency, (i - 1) % 2);
                // The step is already SQL text with its own quotes and may hold two modifiers, so
                // it goes in as a fragment; quoted as one value it would reach date() as a single
                // bad modifier.
                date = Utilities::getSingleValueFromSql(
                    fnd::sql("select date(%@, %@);", date, fnd::SqlFragment(std::string(step))), "test");
                ASSERT_EQ(date, s.occurrence(i).text()) << i;
            }
        }
    }
    EXPECT_EQ(RecurringSchedule::dateStep(10, 1), "'-15 days', '+1 months'");
    EXPECT_EQ(RecurringSchedule::dateStep(9, 1), "'+1 days'") << "the toggle belongs to twice a month only";
    // An unknown code has no step and gives an empty text.
    EXPECT_EQ(RecurringSchedule::dateStep(11, 0), "");
}

TEST(RecurringSchedule, TheScheduleOfAStoredRow) {
    struct Case {
        const char* name;
        const char* startDate;
        int frequency;
        const char* nextGenDate;
        int modulus;
        const char* start;  // nullptr: no schedule
        const char* next;   // the date after nextGenDate
    };
    // A start that can be read wins; otherwise the start is worked out from the next date. For
    // twice a month with modulus 1 the next date is the second half, so the start lies 15 days
    // earlier: 2024-02-16 gives 2024-02-01. The first two rows show why a kept start matters:
    // after 2024-02-29 comes 03-31 with it, but 03-29 without.
    const Case cases[] = {
        {"kept start", "2024-01-31", 0, "2024-02-29", 0, "2024-01-31", "2024-03-31"},
        {"no start: from the next date", "", 0, "2024-02-29", 0, "2024-02-29", "2024-03-29"},
        {"no start, second half", "", 10, "2024-02-16", 1, "2024-02-01", "2024-03-01"},
        {"no start, first half", "", 10, "2024-02-01", 0, "2024-02-01", "2024-02-16"},
        {"a start that is no date", "31/01/2024", 5, "2024-02-29", 0, "2024-02-29", "2025-02-28"},
        {"unknown code", "2024-01-01", 11, "2024-01-01", 0, nullptr, nullptr},
        {"negative code", "2024-01-01", -1, "2024-01-01", 0, nullptr, nullptr},
        {"no date at all", "", 0, "", 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = RecurringSchedule::ofRow(c.startDate, c.frequency, c.nextGenDate, c.modulus);
        // A mismatch ends the test here, so below the skip both the schedule and the expected
        // texts are present and no null pointer is read.
        ASSERT_EQ(s.has_value(), c.start != nullptr);
        if (!s) continue;
        EXPECT_EQ(s->start().text(), c.start);
        EXPECT_EQ(s->nextAfter(dayOf(c.nextGenDate)).text(), c.next);
    }
}

class GenerateNowSpanTest : public testenv::AppTest {
protected:
    // One test switches to Berlin time, while the day limits are worked out in UTC, so the zone is
    // put back before the base class cleans up.
    void TearDown() override {
        testenv::setTimeZone("UTC");
        AppTest::TearDown();
    }
};

// Each code's day limit, counted from 10:00 on 2024-01-01 (UTC) for a start in the past or today.
TEST_F(GenerateNowSpanTest, EachCodeStopsAtItsDayLimit) {
    struct Case {
        const char* name;
        int frequency;
        const char* start;
        const char* end;  // nullptr: no end date
        bool allowed;
    };
    // The rows bracket each limit: 93 whole days pass for daily, 366 for weekly and 731 for
    // monthly, and one more is refused. Twice a month is refused at 732 like monthly. The distance
    // counts without its sign, so an end 120 days before the start exceeds the daily limit.
    const Case cases[] = {
        {"daily, 94 days ahead: 93 whole days from 10:00", 9, "2024-01-01", "2024-04-04", true},
        {"daily, 95 days ahead", 9, "2024-01-01", "2024-04-05", false},
        {"weekly, 367 days ahead", 6, "2024-01-01", "2025-01-02", true},
        {"weekly, 368 days ahead", 6, "2024-01-01", "2025-01-03", false},
        {"monthly, 732 days ahead", 0, "2024-01-01", "2026-01-02", true},
        {"monthly, 733 days ahead", 0, "2024-01-01", "2026-01-03", false},
        {"twice a month, 733 days ahead", 10, "2024-01-01", "2026-01-03", false},
        {"from a later start's midnight, 93 days", 9, "2024-02-01", "2024-05-04", true},
        {"from a later start's midnight, 94 days", 9, "2024-02-01", "2024-05-05", false},
        {"counted from now for a past start", 9, "2023-06-01", "2024-04-04", true},
        {"an end long before the start counts too", 9, "2024-05-01", "2024-01-02", false},
        {"no end date", 9, "2024-01-01", nullptr, true},
    };
    // The hour matters: at 10:00 an end 94 calendar days ahead is only 93 whole days away, while a
    // start after today is counted from its own midnight and loses nothing.
    const fnd::Date now{testenv::localTime(2024, 1, 1, 10)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto end = c.end ? std::optional<LedgerDate>(dayOf(c.end)) : std::nullopt;
        EXPECT_EQ(RecurringSchedule::spanIsAllowed(c.frequency, dayOf(c.start), end, now), c.allowed);
    }
    // An unknown code is refused even without an end date, which a known code may leave out.
    EXPECT_FALSE(RecurringSchedule::spanIsAllowed(11, dayOf("2024-01-01"), std::nullopt, now));
    EXPECT_EQ(RecurringSchedule::spanAlertTitle(), "Attempt to generate too many future entries");
}

// The days ahead are counted in seconds from the later of the start's midnight and the moment of
// saving to the end's midnight, cut towards zero: a day begun counts no more.
TEST_F(GenerateNowSpanTest, CountsWholeDaysFromTheLaterOfTheStartAndNow) {
    // A zone with summer time is needed for the last case: 2028-03-01 to 2028-06-02 is 93 calendar
    // days but an hour short in seconds, so it counts as 92.
    testenv::setTimeZone("Europe/Berlin");
    struct Case {
        const char* name;
        const char* start;
        const char* end;
        int hour, minute;  // on 2027-06-01, local time
        int days;
    };
    // Ends before the counting point give positive days too: from midnight on 2027-05-31 to 10:00
    // on 06-01 is 34 hours, cut to 1, and an end today at 10:00 is 10 hours back, cut to 0.
    const Case cases[] = {
        {"a past start, 94 days ahead, at midnight", "2027-05-01", "2027-09-03", 0, 0, 94},
        {"a past start, 94 days ahead, at 09:59", "2027-05-01", "2027-09-03", 9, 59, 93},
        {"a past start, 94 days ahead, at 10:00", "2027-05-01", "2027-09-03", 10, 0, 93},
        {"a past start, 94 days ahead, at 23:59", "2027-05-01", "2027-09-03", 23, 59, 93},
        {"a start today, 94 days ahead, at 09:59", "2027-06-01", "2027-09-03", 9, 59, 93},
        {"a start today, 94 days ahead, at 10:00", "2027-06-01", "2027-09-03", 10, 0, 93},
        {"a start today, 94 days ahead, at 23:59", "2027-06-01", "2027-09-03", 23, 59, 93},
        {"a later start, 90 days on, at 09:59", "2027-06-05", "2027-09-03", 9, 59, 90},
        {"a later start, 90 days on, at 10:00", "2027-06-05", "2027-09-03", 10, 0, 90},
        {"a later start, 90 days on, at 23:59", "2027-06-05", "2027-09-03", 23, 59, 90},
        {"an end today, at 10:00", "2027-05-01", "2027-06-01", 10, 0, 0},
        {"an end yesterday, at 10:00", "2027-05-01", "2027-05-31", 10, 0, 1},
        {"an end two days before a later start", "2027-06-05", "2027-06-03", 10, 0, 2},
        {"over the spring's short night, 93 days less an hour", "2028-03-01", "2028-06-02", 10, 0, 92},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fnd::Date now{testenv::localTime(2027, 6, 1, c.hour, c.minute)};
        EXPECT_EQ(RecurringSchedule::generateNowDays(dayOf(c.start), dayOf(c.end), now), c.days);
    }
}

TEST_F(RecurringScheduleDbTest, SavedDateTextIsAsciiInEveryLocale) {
    for (const char* locale : {"en_US", "de_DE", "ar_EG", "fa_IR", "ja_JP"}) {
        SCOPED_TRACE(locale);
        // The locale is set before the date is written out, so each pass is a round trip: the text
        // shown in that locale must be read back to the same stored date.
        exec(fnd::sql("UPDATE Settings SET locale = %@;", locale));
        for (const char* date : {"2024-02-29", "2025-12-31"}) {
            const std::string shown = Utilities::getLocaleMediumDateFromDate(date);
            EXPECT_EQ(RecurringSchedule::savedDateText(shown), date) << shown;
        }
        EXPECT_EQ(RecurringSchedule::savedDateText(*Utilities::getNSDateFromSQLiteDate("2024-02-29")), "2024-02-29");
        // Text that cannot be read as a date gives an empty text.
        EXPECT_EQ(RecurringSchedule::savedDateText("not a date"), "");
    }
}

}  // namespace
