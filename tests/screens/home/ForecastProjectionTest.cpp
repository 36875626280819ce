/*
 * Checks the date arithmetic behind the forecast: the days a recurring entry falls on, the cycles
 * the time ahead is split into, and the number of cycles a stored setting asks for. Today and the
 * horizon are arguments, so the cases fix their own calendar and need no database or screen.
 * Occurrences run from after today through the horizon, and the first cycle is the one that
 * contains today. An unknown frequency or an impossible next date gives an empty list, not an
 * error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/screens/home/ForecastProjection.h"

namespace {

// Dereferences without a check, so the text must be a real date. The case with an impossible date
// hands it to Recurring as text instead.
LedgerDate day(const std::string& text) { return *LedgerDate::fromText(text); }

std::vector<std::string> texts(const std::vector<LedgerDate>& dates) {
    std::vector<std::string> out;
    for (const LedgerDate d : dates) out.push_back(d.text());
    return out;
}

// 2028 is a leap year; "today" is 20 January 2028 unless a case says otherwise.
struct OccurrenceCase {
    const char* name;
    // Codes 0 to 4 step by 1, 2, 3, 4 and 6 months, 5 by a year, 6 to 8 by 1, 2 and 4 weeks, 9 by
    // a day, and 10 falls twice a month.
    int frequency;
    // With code 10 it tells which half the next date is: 0 the monthly day itself, 1 the date 15
    // days after it. From the 15th that gives 30 January, 15 February and then 1 March, as
    // February 2028 has 29 days.
    int modulus;
    // Fixes the day of the month that dates return to after a short month. Started on 30 November,
    // the entry falls on 29 February and then on 30 May; counting on from February alone would
    // give 29 May.
    const char* start;
    // A next date on or before today is stepped forward until it lies after today: weekly from 6
    // January, it passes 13 and 20 January and first counts on 27 January.
    const char* next;
    // The last day allowed, with empty for no end. It can also part the two halves of a month: an
    // end on 10 March keeps 1 March and drops 16 March.
    const char* end;
    // Set when the bill of the next date already stands in the ledger and would otherwise count
    // twice. The list then starts one step later, on 5 March for a next date of 5 February. A next
    // date of today is passed over anyway and costs no second step: 20 January leads to 20
    // February with or without the flag.
    bool billAhead;
    // Inclusive: with a horizon of 30 April, a next date of 30 April counts and one of 1 May does
    // not.
    const char* horizon;
    std::vector<std::string> dates;
    const char* today = "2028-01-20";
};

TEST(ForecastProjection, RecurringDefinitionsFallOnTheirScheduleThroughTheHorizon) {
    const OccurrenceCase cases[] = {
        {"monthly from the 31st: month ends, the leap day and the horizon itself",
         0,
         0,
         "2027-12-31",
         "2028-01-31",
         "",
         false,
         "2028-04-30",
         {"2028-01-31", "2028-02-29", "2028-03-31", "2028-04-30"}},
        {"every 2 months",
         1,
         0,
         "2028-01-25",
         "2028-01-25",
         "",
         false,
         "2028-06-30",
         {"2028-01-25", "2028-03-25", "2028-05-25"}},
        {"every 3 months lands on the leap day",
         2,
         0,
         "2027-11-30",
         "2028-02-29",
         "",
         false,
         "2028-07-31",
         {"2028-02-29", "2028-05-30"}},
        {"every 4 months", 3, 0, "2028-02-01", "2028-02-01", "", false, "2028-09-30", {"2028-02-01", "2028-06-01"}},
        {"every 6 months", 4, 0, "2027-10-15", "2028-04-15", "", false, "2028-12-31", {"2028-04-15", "2028-10-15"}},
        {"yearly from a leap day",
         5,
         0,
         "2028-02-29",
         "2028-02-29",
         "",
         false,
         "2030-03-31",
         {"2028-02-29", "2029-02-28", "2030-02-28"}},
        {"weekly across the month end",
         6,
         0,
         "2028-01-24",
         "2028-01-24",
         "",
         false,
         "2028-02-15",
         {"2028-01-24", "2028-01-31", "2028-02-07", "2028-02-14"}},
        {"every 2 weeks over the leap day",
         7,
         0,
         "2028-02-15",
         "2028-02-15",
         "",
         false,
         "2028-03-31",
         {"2028-02-15", "2028-02-29", "2028-03-14", "2028-03-28"}},
        {"every 4 weeks",
         8,
         0,
         "2028-02-01",
         "2028-02-01",
         "",
         false,
         "2028-04-30",
         {"2028-02-01", "2028-02-29", "2028-03-28", "2028-04-25"}},
        {"daily over the leap day",
         9,
         0,
         "2028-02-27",
         "2028-02-27",
         "",
         false,
         "2028-03-02",
         {"2028-02-27", "2028-02-28", "2028-02-29", "2028-03-01", "2028-03-02"}},
        {"twice a month from the 1st",
         10,
         0,
         "2028-02-01",
         "2028-02-01",
         "",
         false,
         "2028-03-31",
         {"2028-02-01", "2028-02-16", "2028-03-01", "2028-03-16"}},
        {"twice a month from the second half",
         10,
         1,
         "2028-02-01",
         "2028-02-16",
         "",
         false,
         "2028-03-31",
         {"2028-02-16", "2028-03-01", "2028-03-16"}},
        {"twice a month from the 15th over February",
         10,
         1,
         "2028-01-15",
         "2028-01-30",
         "",
         false,
         "2028-03-31",
         {"2028-01-30", "2028-02-15", "2028-03-01", "2028-03-15", "2028-03-30"}},
        {"without a start date the next date anchors it",
         0,
         0,
         "",
         "2028-01-31",
         "",
         false,
         "2028-04-30",
         {"2028-01-31", "2028-02-29", "2028-03-31", "2028-04-30"}},
        {"an end date is the last day it may fall on",
         0,
         0,
         "2028-02-10",
         "2028-02-10",
         "2028-04-10",
         false,
         "2028-07-31",
         {"2028-02-10", "2028-03-10", "2028-04-10"}},
        {"twice a month ending between its halves",
         10,
         0,
         "2028-02-01",
         "2028-02-01",
         "2028-03-10",
         false,
         "2028-07-31",
         {"2028-02-01", "2028-02-16", "2028-03-01"}},
        {"an end date before the next date", 0, 0, "2028-02-10", "2028-02-10", "2028-02-09", false, "2028-07-31", {}},
        {"a next date on the horizon", 0, 0, "2028-04-30", "2028-04-30", "", false, "2028-04-30", {"2028-04-30"}},
        {"a next date after the horizon", 0, 0, "2028-05-01", "2028-05-01", "", false, "2028-04-30", {}},
        {"due today: from the next occurrence",
         0,
         0,
         "2027-11-20",
         "2028-01-20",
         "",
         false,
         "2028-04-30",
         {"2028-02-20", "2028-03-20", "2028-04-20"}},
        {"overdue by weeks: from the first occurrence after today",
         6,
         0,
         "2027-12-30",
         "2028-01-06",
         "",
         false,
         "2028-02-10",
         {"2028-01-27", "2028-02-03", "2028-02-10"}},
        {"overdue and ended", 6, 0, "2027-12-30", "2028-01-06", "2028-01-15", false, "2028-02-10", {}},
        {"a bill: its next date's bill is in the ledger",
         0,
         0,
         "2027-12-05",
         "2028-02-05",
         "",
         true,
         "2028-04-30",
         {"2028-03-05", "2028-04-05"}},
        {"a bill due today: the bill of its next step is yet to come",
         0,
         0,
         "2027-11-20",
         "2028-01-20",
         "",
         true,
         "2028-04-30",
         {"2028-02-20", "2028-03-20", "2028-04-20"}},
        {"a bill whose first projected step is past its end",
         0,
         0,
         "2028-02-05",
         "2028-02-05",
         "2028-03-01",
         true,
         "2028-04-30",
         {}},
        {"unknown frequency code", 11, 0, "2028-02-01", "2028-02-01", "", false, "2028-04-30", {}},
        {"negative frequency code", -1, 0, "2028-02-01", "2028-02-01", "", false, "2028-04-30", {}},
        {"twice a month with modulus 2", 10, 2, "2028-02-01", "2028-02-01", "", false, "2028-04-30", {}},
        {"a step index past the table", 6, 6, "2028-02-01", "2028-02-01", "", false, "2028-04-30", {}},
        {"a negative modulus", 0, -1, "2028-02-01", "2028-02-01", "", false, "2028-04-30", {}},
        {"a next date that is no date", 0, 0, "", "2028-02-30", "", false, "2028-04-30", {}},
        {"a leap-day start seen from March",
         0,
         0,
         "2028-02-29",
         "2028-03-29",
         "",
         false,
         "2028-06-29",
         {"2028-03-29", "2028-04-29", "2028-05-29", "2028-06-29"},
         "2028-03-01"},
    };
    for (const OccurrenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ForecastProjection::Recurring r;
        r.frequency = c.frequency;
        r.modulus = c.modulus;
        r.startDate = c.start;
        r.nextGenDate = c.next;
        r.endDate = c.end;
        r.billAhead = c.billAhead;
        // Compares the whole list, so an extra date fails as surely as a missing one.
        EXPECT_EQ(texts(ForecastProjection::occurrences(r, day(c.today), day(c.horizon))), c.dates);
    }
}

TEST(ForecastProjection, CyclesStartOnTheCycleDayAndAreNamedAfterTheirMonth) {
    struct Cycle {
        const char* start;
        const char* end;
        // Counted from today's month, not from the month the cycle starts in. A start day up to 15
        // names the cycle after the month it starts in, a later one after the following month. On
        // 5 March with start day 10, the cycle from 10 February gives -1; on 25 March with start
        // day 20, the one from 20 March gives 1.
        int captionMonth;
    };
    struct Case {
        const char* name;
        const char* today;
        int startDay;
        std::vector<Cycle> cycles;
    };
    // Within a case each cycle starts the day after the one before it ends, so no day is lost or
    // counted twice. On 10 March a start day of 20 is still ahead, so the first cycle reaches back
    // to 20 February.
    const Case cases[] = {
        {"calendar months",
         "2026-12-13",
         1,
         {{"2026-12-01", "2026-12-31", 0}, {"2027-01-01", "2027-01-31", 1}, {"2027-02-01", "2027-02-28", 2}}},
        {"a late start day reached: named after the next month",
         "2026-03-25",
         20,
         {{"2026-03-20", "2026-04-19", 1}, {"2026-04-20", "2026-05-19", 2}}},
        {"a late start day not reached yet",
         "2026-03-10",
         20,
         {{"2026-02-20", "2026-03-19", 0}, {"2026-03-20", "2026-04-19", 1}}},
        {"an early start day not reached yet: named after last month",
         "2026-03-05",
         10,
         {{"2026-02-10", "2026-03-09", -1}, {"2026-03-10", "2026-04-09", 0}}},
        {"the 16th is a late start day", "2026-03-16", 16, {{"2026-03-16", "2026-04-15", 1}}},
        {"the 15th is an early one", "2026-03-15", 15, {{"2026-03-15", "2026-04-14", 0}}},
        {"over a leap February", "2028-02-28", 28, {{"2028-02-28", "2028-03-27", 1}}},
        {"from the year end", "2026-12-31", 1, {{"2026-12-01", "2026-12-31", 0}, {"2027-01-01", "2027-01-31", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cycles = ForecastProjection::cycles(day(c.today), c.startDay, static_cast<int>(c.cycles.size()));
        // Ends the test on a wrong count, since the loop below uses one index for both lists.
        ASSERT_EQ(cycles.size(), c.cycles.size());
        for (std::size_t i = 0; i < cycles.size(); ++i) {
            EXPECT_EQ(cycles[i].start.text(), c.cycles[i].start);
            EXPECT_EQ(cycles[i].end.text(), c.cycles[i].end);
            EXPECT_EQ(cycles[i].captionMonth, c.cycles[i].captionMonth);
        }
    }
}

TEST(ForecastProjection, AStoredLengthIndexOutsideItsListReadsAsTheFirst) {
    // Not in ascending order, so a fallback to 6 can only mean the first entry, not the shortest
    // or the longest.
    const std::vector<int> lengths{6, 3, 12};
    // The setting is text that holds an index from 0: "1" and "2" pick 3 and 12, while empty,
    // negative and past the end all give 6.
    EXPECT_EQ(ForecastProjection::cycleCount("", lengths), 6);
    EXPECT_EQ(ForecastProjection::cycleCount("1", lengths), 3);
    EXPECT_EQ(ForecastProjection::cycleCount("2", lengths), 12);
    EXPECT_EQ(ForecastProjection::cycleCount("3", lengths), 6);
    EXPECT_EQ(ForecastProjection::cycleCount("-1", lengths), 6);
}

}  // namespace
