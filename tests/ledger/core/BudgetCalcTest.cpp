/*
 * Checks how BudgetCalc works out the budget of any date range from the current setting, closed
 * periods and overrides, and how it steps from one period to the next. The range tests write rows
 * and compare sums over a subcategory, category, expense type or everything. BudgetCalc keeps its
 * answers between calls, so a test that rewrites rows has to call clearCache before asking for the
 * same range again. The period tests need no ledger: they pass a start, cycle, modulus and
 * schedule start straight in and compare dates.
 */
#include <atomic>
#include <thread>
#include <vector>

#include "Classes/ledger/core/BudgetCalc.h"
#include "LedgerFixture.h"
#include "Platform/foundation/Format.h"

namespace {

// Both days belong to the period. The amount is text, as it is stored, so a row can also hold
// something that is no number.
struct Period {
    const char* start;
    const char* end;
    const char* amount;
};

struct Setting {
    int cycle;
    Period period;
};

// One row of the range table, where most budgets come to 10 a day so that the expected sum can be
// read as a count of days. A weekly 70 over the 31 days of December gives 310, and a closed
// September of 300 gives 100 for its last 10 days. A range that covers whole months takes whole
// shares instead: 1200 a year gives 100 for December, whatever its length.
struct RangeCase {
    const char* name;
    // Without a setting, days after the last closed period count nothing, as the October days in
    // the first row show.
    std::optional<Setting> setting;
    // Closed periods are the only source for days before the current period. With a setting from
    // 15 December and no history, a range over all of December counts 17 days, 170.
    std::vector<Period> history;
    // An override replaces the budget of its own days, and the rest of the range is charged at the
    // setting's rate. In the row with a gap, 100 + 310 is overridden and 28 of the 90 days remain
    // at 10 each: 410 + 280 = 690.
    std::vector<Period> overrides;
    // Both ends of the range count, and an end that is not a date makes the budget 0.
    const char* from;
    const char* to;
    // For part of a month the daily rate follows the length of the stored period. The budget of
    // 300 from the 28th is stored with a period of 30 days, so 14 days give 140, although the
    // cycle they fall in, 28 January to 27 February, has 31.
    double expected;
};

// clang-format off
const RangeCase kRangeCases[] = {
    {"closed period of 30 days shares 10 days", std::nullopt, {{"2026-09-01", "2026-09-30", "300"}}, {},
     "2026-09-21", "2026-10-05", 100},
    {"range inside a closed period of 31 days", std::nullopt, {{"2026-10-01", "2026-10-31", "310"}}, {},
     "2026-10-05", "2026-10-14", 100},
    {"one month, monthly from the 1st", Setting{0, {"2026-12-01", "2026-12-31", "500"}}, {}, {}, "2026-12-01",
     "2026-12-31", 500},
    {"one month, twice a month", Setting{10, {"2026-12-01", "2026-12-15", "250"}}, {}, {}, "2026-12-01",
     "2026-12-31", 500},
    {"one month, yearly", Setting{5, {"2026-01-01", "2026-12-31", "1200"}}, {}, {}, "2026-12-01", "2026-12-31",
     100},
    {"two months, every 2 months", Setting{1, {"2026-12-01", "2027-01-31", "600"}}, {}, {}, "2026-12-01",
     "2027-01-31", 600},
    {"weekly budget over a whole month", Setting{6, {"2026-11-29", "2026-12-05", "70"}}, {}, {}, "2026-12-01",
     "2026-12-31", 310},
    {"two-weekly budget over ten days", Setting{7, {"2026-12-06", "2026-12-19", "140"}}, {}, {}, "2026-12-10",
     "2026-12-19", 100},
    {"four-weekly budget over a whole month", Setting{8, {"2026-12-06", "2027-01-02", "280"}}, {}, {},
     "2027-01-01", "2027-01-31", 310},
    {"first half of a 31-day monthly period", Setting{0, {"2026-12-01", "2026-12-31", "310"}}, {}, {}, "2026-12-01",
     "2026-12-15", 150},
    {"February counts 28 days in a common year", Setting{0, {"2027-02-01", "2027-02-28", "280"}}, {}, {},
     "2027-02-01", "2027-02-14", 140},
    {"monthly from the 15th, one whole cycle", Setting{0, {"2026-11-15", "2026-12-14", "300"}}, {}, {},
     "2026-12-15", "2027-01-14", 300},
    {"monthly from the 28th, part of a cycle", Setting{0, {"2026-11-28", "2026-12-27", "300"}}, {}, {},
     "2027-01-28", "2027-02-10", 140},
    {"days before the current period without history count nothing",
     Setting{0, {"2026-12-15", "2027-01-14", "310"}}, {}, {}, "2026-12-01", "2026-12-31", 170},
    {"closed period then current period", Setting{0, {"2026-12-01", "2026-12-31", "310"}},
     {{"2026-11-01", "2026-11-30", "300"}}, {}, "2026-11-16", "2026-12-15", 300},
    {"override of the first of two months", Setting{0, {"2026-12-01", "2026-12-31", "500"}}, {},
     {{"2026-12-01", "2026-12-31", "800"}}, "2026-12-01", "2027-01-31", 1300},
    {"overrides with a gap leave their days off the end", Setting{6, {"2026-11-25", "2026-12-01", "70"}}, {},
     {{"2026-12-01", "2026-12-31", "100"}, {"2027-01-15", "2027-02-14", "310"}}, "2026-12-01", "2027-02-28", 690},
    {"override ending before the current period is not read", Setting{0, {"2026-12-01", "2026-12-31", "500"}}, {},
     {{"2026-11-01", "2026-11-30", "999"}}, "2026-11-01", "2026-12-31", 500},
    {"no setting and no history", std::nullopt, {}, {}, "2026-12-01", "2026-12-31", 0},
    {"a range that is not a date", Setting{0, {"2026-12-01", "2026-12-31", "500"}}, {}, {}, "someday",
     "2026-12-31", 0},
    {"a budget amount that is not a number", Setting{0, {"2026-12-01", "2026-12-31", "lots"}}, {}, {},
     "2026-12-01", "2026-12-31", 0},
};
// clang-format on

class BudgetCalcTest : public LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        catKey = addCategory("Home");
        subCatKey = addSubCategory(catKey, "Rent");
    }
    int catKey = 0;
    int subCatKey = 0;
};

TEST_F(BudgetCalcTest, BudgetOfARange) {
    for (const auto& c : kRangeCases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM BudgetSettings; DELETE FROM BudgetHistory; DELETE FROM BudgetFuture;");
        // Neighbouring rows ask for the same range of the same subcategory. Without this, the
        // yearly row would be answered with the 500 cached for the row before it.
        BudgetCalc::clearCache();
        if (c.setting)
            setBudget(subCatKey, c.setting->cycle, c.setting->period.start, c.setting->period.end,
                      c.setting->period.amount);
        for (const auto& h : c.history) addBudgetHistory(subCatKey, h.start, h.end, h.amount);
        for (const auto& o : c.overrides) addOverride(subCatKey, o.start, o.end, o.amount);
        // Sums of daily shares are compared with a small tolerance; exact rounding to the cent is
        // tested separately below.
        EXPECT_NEAR(BudgetCalc::getBudget(subCatKey, c.from, c.to), c.expected, 1e-9);
    }
}

// A share of a budget is exact until it is shown, then rounded once, half away from zero; a sum over
// subcategories adds the shares as shown. The figures are worked out by hand.
TEST_F(BudgetCalcTest, AShareOnAHalfCentRoundsUp) {
    const struct {
        const char* name;
        Setting setting;
        const char *from, *to;
        double expected;
    } cases[] = {
        {"a month of 102.06 a year is 8.505",
         {5, {"2027-01-01", "2027-12-31", "102.06"}},
         "2027-03-01",
         "2027-03-31",
         8.51},
        {"a month of 30.06 a year is 2.505",
         {5, {"2027-01-01", "2027-12-31", "30.06"}},
         "2027-04-01",
         "2027-04-30",
         2.51},
        {"a month of 1.01 every two months is 0.505",
         {1, {"2027-01-01", "2027-02-28", "1.01"}},
         "2027-01-01",
         "2027-01-31",
         0.51},
        {"14 of 28 days of 0.49 a month is 0.245",
         {0, {"2027-02-01", "2027-02-28", "0.49"}},
         "2027-02-01",
         "2027-02-14",
         0.25},
        {"3 of 6 days of 0.03 is 0.015", {9, {"2027-02-01", "2027-02-06", "0.03"}}, "2027-02-01", "2027-02-03", 0.02},
        {"a month of 100.02 a year is 8.335",
         {5, {"2027-01-01", "2027-12-31", "100.02"}},
         "2027-05-01",
         "2027-05-31",
         8.34},
        {"a month of 100.01 a year is 8.334...",
         {5, {"2027-01-01", "2027-12-31", "100.01"}},
         "2027-05-01",
         "2027-05-31",
         8.33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM BudgetSettings;");
        BudgetCalc::clearCache();
        setBudget(subCatKey, c.setting.cycle, c.setting.period.start, c.setting.period.end, c.setting.period.amount);
        EXPECT_DOUBLE_EQ(BudgetCalc::getBudget(subCatKey, c.from, c.to), c.expected);
    }

    // Two subcategories of 0.245 each show 0.25 each, and their category and the total 0.50.
    exec("DELETE FROM BudgetSettings;");
    BudgetCalc::clearCache();
    setBudget(subCatKey, 0, "2027-02-01", "2027-02-28", "0.49");
    // Rounding after the addition would give 0.245 + 0.245 = 0.49, so 0.50 shows that each share
    // is rounded first.
    setBudget(addSubCategory(catKey, "Water"), 0, "2027-02-01", "2027-02-28", "0.49");
    EXPECT_DOUBLE_EQ(BudgetCalc::getBudgetForCat(catKey, "2027-02-01", "2027-02-14"), 0.50);
    EXPECT_DOUBLE_EQ(BudgetCalc::getTotalBudgetFrom("2027-02-01", "2027-02-14"), 0.50);
}

// The cache holds one range for a subcategory. The changed amount stays unseen while the same
// range is asked for, January is computed afresh, and December then has to be computed again
// because January took its place. Were both kept, the last line would still read 500.
TEST_F(BudgetCalcTest, SameRangeIsAnsweredFromTheCacheAndAnotherRangeReplacesIt) {
    setBudget(subCatKey, 0, "2026-12-01", "2026-12-31", "500");
    EXPECT_DOUBLE_EQ(BudgetCalc::getBudget(subCatKey, "2026-12-01", "2026-12-31"), 500);
    exec("UPDATE BudgetSettings SET amount = '900';");
    EXPECT_DOUBLE_EQ(BudgetCalc::getBudget(subCatKey, "2026-12-01", "2026-12-31"), 500);
    EXPECT_DOUBLE_EQ(BudgetCalc::getBudget(subCatKey, "2027-01-01", "2027-01-31"), 900);
    EXPECT_DOUBLE_EQ(BudgetCalc::getBudget(subCatKey, "2026-12-01", "2026-12-31"), 900);
}

// There are two layers: the budgets of single subcategories, which clearCache2 drops, and the
// totals over a range, which it leaves. After it the total is still 500 while the subcategory
// already reads 700, so a change of budget rows needs clearCache for both to agree.
TEST_F(BudgetCalcTest, RangeTotalsSurviveClearCache2ButNotClearCache) {
    setBudget(subCatKey, 0, "2026-12-01", "2026-12-31", "500");
    EXPECT_DOUBLE_EQ(BudgetCalc::getTotalBudgetFrom("2026-12-01", "2026-12-31"), 500);
    exec("UPDATE BudgetSettings SET amount = '700';");
    BudgetCalc::clearCache2();
    EXPECT_DOUBLE_EQ(BudgetCalc::getTotalBudgetFrom("2026-12-01", "2026-12-31"), 500);
    EXPECT_DOUBLE_EQ(BudgetCalc::getBudget(subCatKey, "2026-12-01", "2026-12-31"), 700);
    BudgetCalc::clearCache();
    EXPECT_DOUBLE_EQ(BudgetCalc::getTotalBudgetFrom("2026-12-01", "2026-12-31"), 700);
}

// The last argument of addSubCategory is the expense type the budget is summed by. The weekly 70
// counts for 31 days, 310, so the category has 500 + 100 and the total is 600 + 310.
TEST_F(BudgetCalcTest, SumsPerCategoryExpenseTypeAndTotal) {
    const int fixed = addSubCategory(catKey, "Insurance", 0);
    const int elsewhere = addSubCategory(addCategory("Fun"), "Games", 2);
    setBudget(subCatKey, 0, "2026-12-01", "2026-12-31", "500");
    setBudget(fixed, 0, "2026-12-01", "2026-12-31", "100");
    setBudget(elsewhere, 6, "2026-12-01", "2026-12-07", "70");
    EXPECT_DOUBLE_EQ(BudgetCalc::getBudgetForCat(catKey, "2026-12-01", "2026-12-31"), 600);
    EXPECT_DOUBLE_EQ(BudgetCalc::getBudgetForExpenseType(0, "2026-12-01", "2026-12-31"), 100);
    EXPECT_DOUBLE_EQ(BudgetCalc::getBudgetForExpenseType(2, "2026-12-01", "2026-12-31"), 310);
    EXPECT_DOUBLE_EQ(BudgetCalc::getTotalBudgetFrom("2026-12-01", "2026-12-31"), 910);
}

TEST_F(BudgetCalcTest, RolloverComesFromHistoryElseFromTheSetting) {
    const int other = addSubCategory(catKey, "Water");
    setBudget(subCatKey, 0, "2026-12-01", "2026-12-31", "500", "25");
    // This December row holds a rollover of 0, and the answer is still the setting's 25. November
    // has a row with 40, and October has neither a row nor a setting that starts there, so it
    // gives 0.
    addBudgetHistory(subCatKey, "2026-12-01", "2026-12-31", "500", "0");
    addBudgetHistory(subCatKey, "2026-11-01", "2026-11-30", "500", "40");
    setBudget(other, 0, "2026-12-01", "2026-12-31", "100", "5");

    EXPECT_DOUBLE_EQ(BudgetCalc::getRollover(subCatKey, "2026-12-01"), 25);
    EXPECT_DOUBLE_EQ(BudgetCalc::getRollover(subCatKey, "2026-11-01"), 40);
    EXPECT_DOUBLE_EQ(BudgetCalc::getRollover(subCatKey, "2026-10-01"), 0);
    EXPECT_DOUBLE_EQ(BudgetCalc::getRolloverForCat(catKey, "2026-12-01"), 30);

    // For the total over all subcategories the rollover is cached as well: 25 + 5 stays 30 after
    // the update and becomes 0 only once the cache is cleared.
    EXPECT_DOUBLE_EQ(BudgetCalc::getTotalRolloverFrom("2026-12-01"), 30);
    exec("UPDATE BudgetSettings SET rolloverBalance = '0';");
    EXPECT_DOUBLE_EQ(BudgetCalc::getTotalRolloverFrom("2026-12-01"), 30);
    BudgetCalc::clearCache();
    EXPECT_DOUBLE_EQ(BudgetCalc::getTotalRolloverFrom("2026-12-01"), 0);
}

// The report builder reads budgets from its worker thread while the screens use the main thread.
TEST_F(BudgetCalcTest, WorkerAndMainThreadShareTheCaches) {
    for (int i = 0; i < 8; ++i)
        setBudget(addSubCategory(catKey, fnd::format("Sub %d", i)), 0, "2026-12-01", "2026-12-31", "310");
    // Both threads may set this, hence the atomic.
    std::atomic<bool> wrong{false};
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i)
            if (BudgetCalc::getBudgetForCat(catKey, "2026-12-01", "2026-12-15") != 8 * 150.0) wrong = true;
    });
    for (int i = 0; i < 200; ++i) {
        if (BudgetCalc::getBudgetForCat(catKey, "2026-12-01", "2026-12-31") != 8 * 310.0) wrong = true;
        // Clearing while the worker reads is part of the test; it happens four times, at 0, 50,
        // 100 and 150.
        if (i % 50 == 0) BudgetCalc::clearCache();
    }
    // The worker uses locals of this test by reference, so it has to end before the result is read
    // and before the test returns.
    worker.join();
    EXPECT_FALSE(wrong);
}

// Month steps keep the day and fall back to the last day of a shorter month: 31 January gives 28
// February, or the 29th in 2028. Cycles 6, 7 and 8 add 7, 14 and 28 days. Cycle 10 alternates by
// modulus: with 0 the next start is 15 days on, with 1 it is in the following month. Text that is
// no date gives an empty string.
TEST(BudgetPeriodStep, MonthStepsLandOnTheLastDayOfTheIntendedMonth) {
    const struct {
        const char* start;
        int cycle, modulus;
        const char* next;
    } cases[] = {
        {"2026-12-01", 0, 0, "2027-01-01"},  {"2026-12-15", 0, 0, "2027-01-15"},
        {"2026-12-28", 0, 0, "2027-01-28"},  {"2027-01-31", 0, 0, "2027-02-28"},
        {"2028-01-31", 0, 0, "2028-02-29"},  {"2026-11-30", 1, 0, "2027-01-30"},
        {"2026-08-31", 2, 0, "2026-11-30"},  {"2026-12-31", 5, 0, "2027-12-31"},
        {"2026-12-29", 6, 0, "2027-01-05"},  {"2026-12-20", 7, 0, "2027-01-03"},
        {"2026-12-06", 8, 0, "2027-01-03"},  {"2026-12-31", 9, 0, "2027-01-01"},
        {"2026-12-01", 10, 0, "2026-12-16"}, {"2026-12-16", 10, 1, "2027-01-01"},
        {"2027-02-16", 10, 1, "2027-03-01"}, {"not a date", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fnd::format("%@ cycle %d/%d", c.start, c.cycle, c.modulus));
        // The empty last field means no schedule start, so the day is taken from the start itself.
        EXPECT_EQ(BudgetCalc::nextPeriodStart({c.start, c.cycle, c.modulus, ""}), c.next);
    }
}

// A setting's periods keep the day of the start the person set, however many shorter months lie
// between; a stored schedule start the current period is not on, or one after it, sets nothing.
TEST(BudgetPeriodStep, PeriodsKeepTheDayOfTheScheduleStart) {
    const struct {
        const char* name;
        BudgetCalc::PeriodSetting setting;
        const char* next;
    } cases[] = {
        {"monthly from the 31st, out of February", {"2027-02-28", 0, 0, "2027-01-31"}, "2027-03-31"},
        {"monthly from the 31st, out of April", {"2027-04-30", 0, 0, "2027-01-31"}, "2027-05-31"},
        {"monthly from the 30th, out of a leap February", {"2028-02-29", 0, 0, "2028-01-30"}, "2028-03-30"},
        {"every 2 months from the 31st, February to April", {"2028-02-29", 1, 0, "2027-12-31"}, "2028-04-30"},
        {"every 2 months from the 31st, April to June", {"2028-04-30", 1, 0, "2027-12-31"}, "2028-06-30"},
        {"every 2 months from the 31st, June to August", {"2028-06-30", 1, 0, "2027-12-31"}, "2028-08-31"},
        {"yearly from a leap day over three common years", {"2031-02-28", 5, 0, "2028-02-29"}, "2032-02-29"},
        {"twice a month from the 31st, second half", {"2027-02-15", 10, 1, "2027-01-31"}, "2027-02-28"},
        {"twice a month from the 31st, first half", {"2027-02-28", 10, 0, "2027-01-31"}, "2027-03-15"},
        {"a start off the schedule sets the day", {"2027-02-27", 0, 0, "2027-01-31"}, "2027-03-27"},
        {"a schedule start after the start", {"2027-02-28", 0, 0, "2027-03-31"}, "2027-03-28"},
        {"a schedule start that is no date", {"2027-02-28", 0, 0, "someday"}, "2027-03-28"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BudgetCalc::nextPeriodStart(c.setting), c.next);
    }
}

// The schedule start stored with a setting: kept by a move along the schedule, set afresh by a
// start off it, another cycle or the other half of a twice-a-month pair.
TEST(BudgetPeriodStep, AStartOffTheStoredScheduleSetsANewDay) {
    // A setting whose start was shortened by February, so its own day, 28, differs from the
    // schedule's 31.
    const BudgetCalc::PeriodSetting fromTheLast{"2027-02-28", 0, 0, "2027-01-31"};
    const struct {
        const char* name;
        BudgetCalc::PeriodSetting setting;
        // Empty when the subcategory had no setting before; the new start then begins the
        // schedule.
        std::optional<BudgetCalc::PeriodSetting> stored;
        const char* scheduleStart;
    } cases[] = {
        {"a new setting", {"2027-01-31", 0, 0, ""}, std::nullopt, "2027-01-31"},
        {"the next period", {"2027-03-31", 0, 0, ""}, fromTheLast, "2027-01-31"},
        {"the same start saved again", {"2027-02-28", 0, 0, ""}, fromTheLast, "2027-01-31"},
        {"a start the person moved", {"2027-03-15", 0, 0, ""}, fromTheLast, "2027-03-15"},
        {"another cycle", {"2027-03-31", 1, 0, ""}, fromTheLast, "2027-03-31"},
        {"a stored setting without a schedule start",
         {"2027-03-28", 0, 0, ""},
         BudgetCalc::PeriodSetting{"2027-02-28", 0, 0, ""},
         "2027-02-28"},
        {"twice a month, the second half of the stored schedule",
         {"2027-02-15", 10, 1, ""},
         BudgetCalc::PeriodSetting{"2027-01-31", 10, 0, "2027-01-31"},
         "2027-01-31"},
        {"twice a month, a first half where the schedule has a second",
         {"2027-02-15", 10, 0, ""},
         BudgetCalc::PeriodSetting{"2027-01-31", 10, 0, "2027-01-31"},
         "2027-02-15"},
        {"a start that is no date", {"someday", 0, 0, ""}, fromTheLast, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BudgetCalc::scheduleStartFor(c.setting, c.stored), c.scheduleStart);
    }
}

// The end is derived from the next start, so periods follow each other without a gap or an
// overlap. That is why a period from 31 January 2024 ends on 28 February and not on the 29th,
// which already opens the next one. Without a valid start, both dates are empty.
TEST(BudgetPeriodStep, APeriodEndsTheDayBeforeTheNextStarts) {
    const struct {
        const char* start;
        int cycle, modulus;
        const char *next, *end;
    } cases[] = {
        {"2024-01-10", 0, 0, "2024-02-10", "2024-02-09"},
        {"2024-01-31", 0, 0, "2024-02-29", "2024-02-28"},   // the month step lands on February's last day
        {"2026-12-07", 6, 0, "2026-12-14", "2026-12-13"},   // a week from Monday ends on Sunday
        {"2026-12-16", 10, 1, "2027-01-01", "2026-12-31"},  // the second half ends with the month
        {"2026-12-01", 10, 0, "2026-12-16", "2026-12-15"},
        {"2026-12-01", 12, 0, "2027-01-01", "2026-12-31"},  // an unknown cycle steps one month
        {"someday", 0, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fnd::format("%@ cycle %d/%d", c.start, c.cycle, c.modulus));
        EXPECT_EQ(BudgetCalc::nextPeriodStart({c.start, c.cycle, c.modulus, ""}), c.next);
        EXPECT_EQ(BudgetCalc::periodEnd({c.start, c.cycle, c.modulus, ""}), c.end);
    }
}

}  // namespace
