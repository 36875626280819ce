/*
 * Checks the cycles that can be given their own budget, the amount shown for a picked cycle and
 * the override that Save writes. The list is first tested as pure date arithmetic through
 * cyclesFrom, then through the form with a picker and a database. The month-end test adds the
 * daily roll-over: it closes periods in BudgetHistory and moves BudgetSettings on, and the list
 * opened afterwards must still keep the day on which the budget was first started.
 */
#include <gtest/gtest.h>

#include "BudgetTestSupport.h"
#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/RecurringEntryGeneration.h"
#include "Classes/screens/accounts/BudgetOverrideController.h"
#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Format.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"

namespace {

using namespace budgettest;

// The list length depends on the cycle code: 24, 12, 8 and 6 entries cover two years for cycles of
// one to four months, while six-month cycles reach three years and yearly ones five. The modulus
// matters for code 10 alone in these rows: 0 starts in the first half of a month, 1 in the second.
struct ListCase {
    const char* name;
    int cycle;
    const char* start;
    int modulus;
    std::size_t count;
    std::vector<BudgetOverrideController::Cycle> first;  // the first cycles listed
    BudgetOverrideController::Cycle last;
};

// clang-format off
const ListCase kLists[] = {
    {"monthly from the 5th", 0, "2026-12-05", 0, 24,
     {{"2026-12-05", "2027-01-04"}, {"2027-01-05", "2027-02-04"}}, {"2028-11-05", "2028-12-04"}},
    {"monthly from the 31st keeps month ends", 0, "2027-01-31", 0, 24,
     {{"2027-01-31", "2027-02-27"}, {"2027-02-28", "2027-03-30"}, {"2027-03-31", "2027-04-29"}},
     {"2028-12-31", "2029-01-30"}},
    {"every 2 months", 1, "2026-12-01", 0, 12, {{"2026-12-01", "2027-01-31"}}, {"2028-10-01", "2028-11-30"}},
    {"every 3 months", 2, "2026-12-01", 0, 8, {{"2026-12-01", "2027-02-28"}}, {"2028-09-01", "2028-11-30"}},
    {"every 4 months", 3, "2026-12-01", 0, 6, {{"2026-12-01", "2027-03-31"}}, {"2028-08-01", "2028-11-30"}},
    {"every 6 months", 4, "2026-12-01", 0, 6, {{"2026-12-01", "2027-05-31"}}, {"2029-06-01", "2029-11-30"}},
    {"yearly", 5, "2026-12-01", 0, 5, {{"2026-12-01", "2027-11-30"}}, {"2030-12-01", "2031-11-30"}},
    {"weekly", 6, "2026-12-07", 0, 26, {{"2026-12-07", "2026-12-13"}, {"2026-12-14", "2026-12-20"}},
     {"2027-05-31", "2027-06-06"}},
    {"every 2 weeks", 7, "2026-12-07", 0, 26, {{"2026-12-07", "2026-12-20"}}, {"2027-11-22", "2027-12-05"}},
    {"every 4 weeks", 8, "2026-12-07", 0, 26, {{"2026-12-07", "2027-01-03"}}, {"2028-11-06", "2028-12-03"}},
    {"daily", 9, "2026-12-13", 0, 60, {{"2026-12-13", "2026-12-13"}, {"2026-12-14", "2026-12-14"}},
     {"2027-02-10", "2027-02-10"}},
    {"twice a month from the first half", 10, "2026-12-01", 0, 24,
     {{"2026-12-01", "2026-12-15"}, {"2026-12-16", "2026-12-31"}, {"2027-01-01", "2027-01-15"}},
     {"2027-11-16", "2027-11-30"}},
    {"twice a month from the second half", 10, "2026-12-16", 1, 24,
     {{"2026-12-16", "2026-12-31"}, {"2027-01-01", "2027-01-15"}}, {"2027-12-01", "2027-12-15"}},
};
// clang-format on

TEST(BudgetOverrideCycles, ListTheCurrentCycleAndTheNextOnesByCycleCode) {
    for (const ListCase& c : kLists) {
        SCOPED_TRACE(c.name);
        // The month steps count from the original start, not from the previous cycle. From
        // 2027-01-31 the second cycle starts on 2027-02-28, yet the third on 2027-03-31; stepping
        // on from February would give 2027-03-28.
        const auto cycles = BudgetOverrideController::cyclesFrom({c.start, c.cycle, c.modulus, ""});
        ASSERT_EQ(cycles.size(), c.count);
        for (std::size_t i = 0; i < c.first.size(); ++i) {
            EXPECT_EQ(cycles[i].startDate, c.first[i].startDate) << i;
            EXPECT_EQ(cycles[i].endDate, c.first[i].endDate) << i;
        }
        EXPECT_EQ(cycles.back().startDate, c.last.startDate);
        EXPECT_EQ(cycles.back().endDate, c.last.endDate);
        // The table names the first few cycles and the last, so this loop covers those between: a
        // gap or an overlap of even one day fails here.
        for (std::size_t i = 1; i < cycles.size(); ++i)
            EXPECT_EQ(*LedgerDate::fromText(cycles[i].startDate),
                      LedgerDate::fromText(cycles[i - 1].endDate)->plusDays(1))
                << "cycle " << i << " follows its predecessor";
    }
}

class BudgetOverrideControllerTest : public BudgetScreenTest {
protected:
    // The base class comes first, because food and lunch are 0 until it has created them. The
    // tests then start with a monthly budget of 100 and one override, for January.
    void SetUp() override {
        BudgetScreenTest::SetUp();
        budget(food, lunch, "100", 0, "2026-12-01");
        override(food, lunch, 0, "2027-01-01", "2027-01-31", "250");
    }
    void open() {
        form = ScreenCatalogue::open<BudgetOverrideController>("BudgetOverrideController");
        form->category.key = food;
        form->category.name = "Food";
        form->subCategory.key = lunch;
        form->subCategory.catKey = food;
        form->subCategory.name = "Lunch";
        show(ui::NavigationController::withRoot(form));
        d.layout();
    }
    void padAnswers(const std::string& amount) { budgettest::padAnswers(*form, amount); }
    std::shared_ptr<BudgetOverrideController> form;
};

TEST_P(BudgetOverrideControllerTest, ShowsTheBudgetThatAppliesToThePickedCycle) {
    open();
    EXPECT_EQ(form->startDates().size(), 24u);
    EXPECT_EQ(d.text("budgetAmount"), "100.00");
    // Rows count from the current cycle: row 0 is December with the plain budget, row 1 January
    // with the override from SetUp.
    ASSERT_TRUE(d.pickRow("cycleDatePicker", 1));
    EXPECT_EQ(d.text("budgetAmount"), "250.00");
}

TEST_P(BudgetOverrideControllerTest, SavesOneOverridePerCycleAndNothingForTheAmountItHas) {
    open();
    // Row 2 is February, which has no override yet and so shows the budget's 100.
    ASSERT_TRUE(d.pickRow("cycleDatePicker", 2));
    padAnswers("100.00");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(d.text("statusMessage"), "Saved");
    // The one row counted is January's from SetUp.
    EXPECT_EQ(value("SELECT count(*) FROM BudgetFuture;"), "1") << "the amount it had writes nothing";

    // The first amount creates February's override and the second replaces it, so the count below
    // rises to 2 and not to 3.
    for (const char* amount : {"175", "180.5"}) {
        padAnswers(amount);
        ASSERT_TRUE(d.tap("Save"));
        EXPECT_EQ(d.text("statusMessage"), "Saved");
    }
    // Adding 0 makes SQLite return a number, so trailing zeroes in the stored amount do not
    // matter.
    EXPECT_EQ(value("SELECT amount + 0 FROM BudgetFuture WHERE startDate = '2027-02-01';"), "180.5");
    EXPECT_EQ(value("SELECT count(*) FROM BudgetFuture;"), "2");

    padAnswers("lots");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(d.text("statusMessage"), "The amount is not a number. Type it as 1,234.56 or 1234.56.");
}

// Budgets started on the 29th, 30th and 31st, over February in a common and a leap year: the
// cycles the form lists, the budget each shows, and the periods the daily roll-over closes, all on
// the days of the calendar. The roll-over runs on the first day of the fourth cycle.
struct MonthEndCase {
    const char* name;
    int cycle;
    std::vector<BudgetOverrideController::Cycle> cycles;  // the first five, from the start set
};

// clang-format off
const MonthEndCase kMonthEnds[] = {
    {"the 31st, common year", 0, {{"2027-01-31", "2027-02-27"}, {"2027-02-28", "2027-03-30"},
     {"2027-03-31", "2027-04-29"}, {"2027-04-30", "2027-05-30"}, {"2027-05-31", "2027-06-29"}}},
    {"the 31st, leap year", 0, {{"2028-01-31", "2028-02-28"}, {"2028-02-29", "2028-03-30"},
     {"2028-03-31", "2028-04-29"}, {"2028-04-30", "2028-05-30"}, {"2028-05-31", "2028-06-29"}}},
    {"the 30th, common year", 0, {{"2027-01-30", "2027-02-27"}, {"2027-02-28", "2027-03-29"},
     {"2027-03-30", "2027-04-29"}, {"2027-04-30", "2027-05-29"}, {"2027-05-30", "2027-06-29"}}},
    {"the 30th, leap year", 0, {{"2028-01-30", "2028-02-28"}, {"2028-02-29", "2028-03-29"},
     {"2028-03-30", "2028-04-29"}, {"2028-04-30", "2028-05-29"}, {"2028-05-30", "2028-06-29"}}},
    {"the 29th, common year", 0, {{"2027-01-29", "2027-02-27"}, {"2027-02-28", "2027-03-28"},
     {"2027-03-29", "2027-04-28"}, {"2027-04-29", "2027-05-28"}, {"2027-05-29", "2027-06-28"}}},
    {"the 29th, leap year", 0, {{"2028-01-29", "2028-02-28"}, {"2028-02-29", "2028-03-28"},
     {"2028-03-29", "2028-04-28"}, {"2028-04-29", "2028-05-28"}, {"2028-05-29", "2028-06-28"}}},
    {"yearly from a leap day", 5, {{"2028-02-29", "2029-02-27"}, {"2029-02-28", "2030-02-27"},
     {"2030-02-28", "2031-02-27"}, {"2031-02-28", "2032-02-28"}, {"2032-02-29", "2033-02-27"}}},
};
// clang-format on

using BudgetMonthEndTest = testenv::OnPhone<BudgetScreenTest>;

TEST_F(BudgetMonthEndTest, CyclesAndTheRollOverKeepTheDayOfTheStart) {
    // Opens a new form on each call, because a form opened earlier still holds the cycles listed
    // for the clock and budget of that time.
    const auto listed = [this] {
        auto form = ScreenCatalogue::open<BudgetOverrideController>("BudgetOverrideController");
        form->category.key = food;
        form->subCategory.key = lunch;
        form->subCategory.catKey = food;
        show(ui::NavigationController::withRoot(form));
        d.layout();
        return form;
    };
    const auto dayOf = [](const std::string& text) { return *LedgerDate::fromText(text); };
    for (const MonthEndCase& c : kMonthEnds) {
        SCOPED_TRACE(c.name);
        // The cases share one database, and rows left by the case before would turn up in the list
        // and in the closed periods.
        exec("DELETE FROM BudgetSettings; DELETE FROM BudgetHistory; DELETE FROM BudgetFuture;");
        const LedgerDate start = dayOf(c.cycles.front().startDate);
        // Today becomes the first day of the budget, so the cycle that was set is also the current
        // one and stands in row 0.
        fnd::Clock::setManual(testenv::localTime(start.year(), start.month(), start.day()));
        budget(food, lunch, "100", c.cycle, c.cycles.front().startDate);
        auto form = listed();
        for (std::size_t i = 0; i < c.cycles.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_LT(i, form->startDates().size());
            EXPECT_EQ(form->startDates()[i], c.cycles[i].startDate);
            EXPECT_EQ(form->endDates()[i], c.cycles[i].endDate);
            ASSERT_TRUE(d.pickRow("cycleDatePicker", static_cast<int>(i)));
            EXPECT_EQ(d.text("budgetAmount"), "100.00") << "a whole cycle has the whole budget";
        }

        // On the first day of the fourth cycle exactly three cycles have ended. One day earlier
        // the third would still be running.
        const LedgerDate fourth = dayOf(c.cycles[3].startDate);
        fnd::Clock::setManual(testenv::localTime(fourth.year(), fourth.month(), fourth.day()));
        RecurringEntryGeneration::generateBudgetHistory();
        // The inner query sorts the rows before group_concat joins them, so the text lists the
        // periods by date.
        EXPECT_EQ(value("SELECT group_concat(startDate || '..' || endDate, ' ') FROM (SELECT * FROM BudgetHistory "
                        "ORDER BY startDate);"),
                  fnd::format("%@..%@ %@..%@ %@..%@", c.cycles[0].startDate, c.cycles[0].endDate, c.cycles[1].startDate,
                              c.cycles[1].endDate, c.cycles[2].startDate, c.cycles[2].endDate));
        // The budget itself has moved on to the fourth cycle, whose start may be a shortened day:
        // 2027-04-30 for a budget started on the 31st.
        EXPECT_EQ(value("SELECT startDate || '..' || endDate FROM BudgetSettings;"),
                  fnd::format("%@..%@", c.cycles[3].startDate, c.cycles[3].endDate));
        form = listed();
        ASSERT_GE(form->startDates().size(), 2u);
        // Shows that the first start day outlives the roll-over. After 2027-04-30 the next cycle
        // must start on 2027-05-31; counted from the stored start alone it would be 2027-05-30. In
        // the same way a yearly budget at 2031-02-28 returns to 2032-02-29.
        EXPECT_EQ(form->startDates()[1], c.cycles[4].startDate) << "the list after the roll-over";
        EXPECT_EQ(form->endDates()[1], c.cycles[4].endDate);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, BudgetOverrideControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
