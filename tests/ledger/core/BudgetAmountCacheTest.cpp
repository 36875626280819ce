/*
 * Checks the cached budget, spending and available amounts of subcategories, categories and the
 * whole ledger, and the headline figures drawn from them. Each test writes rows to the ledger,
 * asks BudgetAmountCache for amounts and compares them with sums worked out by hand. The cache
 * keeps what it has computed, so a test that changes rows after a read must invalidate before it
 * reads again. The budgets by date range that BudgetCalc keeps are a separate cache with its own
 * clearing call.
 */
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/Utilities.h"
#include "LedgerFixture.h"
#include "Platform/foundation/Format.h"

namespace {

class BudgetAmountCacheTest : public LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        setToday(2026, 12, 20);
        // These defaults give a cycle equal to the calendar month, no single total budget and no
        // monthly view. A test that needs another headline mode switches it on itself.
        exec("UPDATE Settings SET monthlyCycleStart = 1, initialBudget = 0, showMonthlyBudgetView = 'N';");
        catKey = addCategory("Home");
        subCatKey = addSubCategory(catKey, "Rent");
    }

    struct Headline {
        double amount = 0, fraction = 0;
        // An offset in months from the month of today, so -1 in December 2026 is November 2026.
        int month = 0;
        bool setAvail = false, setBalance = false;
    };
    // The call fills its arguments by reference. Tests that look at watchValue call this first,
    // because they check the texts that belong to the same headline.
    static Headline headline() {
        Headline h;
        BudgetAmountCache::getBudgetDisplayAmounts(h.amount, h.fraction, h.month, h.setAvail, h.setBalance);
        return h;
    }

    int catKey = 0;
    int subCatKey = 0;
};

// With rollover on, 20 + 100 - 30 leaves 90; with it off, 100 - 30 leaves 70.
TEST_F(BudgetAmountCacheTest, AvailableIsRolloverPlusBudgetLessSpending) {
    const struct {
        const char* name;
        bool rolloverOn;
        const char* rollover;
        double available;
    } cases[] = {{"rollover on", true, "20", 90}, {"rollover off", false, "", 70}};
    addExpense(subCatKey, "2026-12-05", 30);
    // Stored with detail off, this expense must stay out of the sums. The spending remains 30, and
    // 999 is large enough to show at once if it were counted.
    addExpense(subCatKey, "2026-12-06", 999, /*detail=*/false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setBudget(subCatKey, 0, "2026-12-01", "2026-12-31", "100", c.rollover, 0, c.rolloverOn);
        // The second case would otherwise be answered with the amounts cached by the first.
        BudgetAmountCache::invalidateAll();

        const auto sub = BudgetAmountCache::fetchSubCategoryBudget(subCatKey);
        EXPECT_EQ(sub.catKey, catKey);
        EXPECT_EQ(sub.startDate, "2026-12-01");
        EXPECT_DOUBLE_EQ(sub.budgetAmount, 100);
        EXPECT_DOUBLE_EQ(sub.expenseAmount, 30);
        EXPECT_DOUBLE_EQ(sub.availableAmount, c.available);
        // 70 is the budget less the spending, so what is left over is the rollover alone: 20 or 0.
        EXPECT_DOUBLE_EQ(BudgetAmountCache::getSubCatRolloverBalance(subCatKey), c.available - 70);

        const auto cat = BudgetAmountCache::fetchCategoryBudget(catKey);
        // A category's budget includes the rollover, unlike the subcategory's above: 120 with the
        // rollover and 100 without, against 100 both times for the subcategory.
        EXPECT_DOUBLE_EQ(cat.budgetAmount, c.available + 30);
        EXPECT_DOUBLE_EQ(cat.expenseAmount, 30);
        EXPECT_DOUBLE_EQ(cat.availableAmount, c.available);
        EXPECT_EQ(cat.budgetCycle, 0);
    }
}

// Spending counts from the period's first day to the day before the next period; an override
// stored for exactly the current period replaces the budget, one for the next period does not.
TEST_F(BudgetAmountCacheTest, CurrentPeriodOfEachCycle) {
    // The period comes from the stored setting and not from today. Today stays at 20 December 2026
    // for all rows, yet the last row expects the spending of a period that starts on 31 January
    // 2027.
    const struct {
        const char* name;
        int cycle;
        int modulus;
        const char* start;
        const char* dayBefore;
        const char* lastDay;
        const char* nextStart;
        const char* nextEnd;
    } cases[] = {
        {"monthly from the 1st", 0, 0, "2026-12-01", "2026-11-30", "2026-12-31", "2027-01-01", "2027-01-31"},
        {"monthly from the 15th", 0, 0, "2026-12-15", "2026-12-14", "2027-01-14", "2027-01-15", "2027-02-14"},
        {"monthly from the 28th", 0, 0, "2026-11-28", "2026-11-27", "2026-12-27", "2026-12-28", "2027-01-27"},
        {"weekly", 6, 0, "2026-12-17", "2026-12-16", "2026-12-23", "2026-12-24", "2026-12-30"},
        {"every 2 weeks", 7, 0, "2026-12-13", "2026-12-12", "2026-12-26", "2026-12-27", "2027-01-09"},
        {"every 4 weeks", 8, 0, "2026-11-29", "2026-11-28", "2026-12-26", "2026-12-27", "2027-01-23"},
        {"twice a month, first half", 10, 0, "2026-12-01", "2026-11-30", "2026-12-15", "2026-12-16", "2026-12-31"},
        {"twice a month, second half", 10, 1, "2026-12-16", "2026-12-15", "2026-12-31", "2027-01-01", "2027-01-15"},
        {"every 2 months", 1, 0, "2026-11-01", "2026-10-31", "2026-12-31", "2027-01-01", "2027-02-28"},
        {"monthly from the 31st ends before the last day of February", 0, 0, "2027-01-31", "2027-01-30", "2027-02-27",
         "2027-02-28", "2027-03-30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM Expense; DELETE FROM BudgetFuture;");
        BudgetAmountCache::invalidateAll();
        setBudget(subCatKey, c.cycle, c.start, c.lastDay, "100", "0", c.modulus);
        // The four amounts differ so much that a wrong sum names its cause: 3 is the two edge
        // days, 1003 would add the day before and 2003 the first day of the next period.
        addExpense(subCatKey, c.dayBefore, 1000);
        addExpense(subCatKey, c.start, 1);
        addExpense(subCatKey, c.lastDay, 2);
        addExpense(subCatKey, c.nextStart, 2000);
        // This override is already stored when the budget is first read, so the 100 expected below
        // proves that the next period's 300 is not taken early.
        addOverride(subCatKey, c.nextStart, c.nextEnd, "300");
        EXPECT_DOUBLE_EQ(BudgetAmountCache::getSubCatExpenseAmount(subCatKey), 3);
        EXPECT_DOUBLE_EQ(BudgetAmountCache::getSubCatBudgetAmount(subCatKey), 100);
        EXPECT_EQ(BudgetAmountCache::getSubCatStartDate(subCatKey), c.start);
        EXPECT_EQ(BudgetAmountCache::getSubCatBudgetCycle(subCatKey), c.cycle);

        addOverride(subCatKey, c.start, c.lastDay, "250");
        // The reads above have cached 100 for this subcategory. Without this call the new override
        // would not be seen.
        BudgetAmountCache::invalidateSubCategory(subCatKey, catKey);
        EXPECT_DOUBLE_EQ(BudgetAmountCache::getSubCatBudgetAmount(subCatKey), 250);
        // The override of 250 less the spending of 3, with a rollover of 0.
        EXPECT_DOUBLE_EQ(BudgetAmountCache::getSubCatAvailableAmount(subCatKey), 247);
    }
}

// Without a setting the period falls back to the month of today, with cycle 0 and a budget of 0,
// so spending makes the available amount negative: 0 - 10 - 5 = -15. The expense of the 31st
// counts although today is the 20th, and that of 30 November does not.
TEST_F(BudgetAmountCacheTest, WithoutABudgetTheCalendarMonthIsSpent) {
    addExpense(subCatKey, "2026-12-01", 10);
    addExpense(subCatKey, "2026-12-31", 5);
    addExpense(subCatKey, "2026-11-30", 100);
    const auto sub = BudgetAmountCache::fetchSubCategoryBudget(subCatKey);
    EXPECT_EQ(sub.startDate, "2026-12-01");
    EXPECT_EQ(sub.budgetCycle, 0);
    EXPECT_DOUBLE_EQ(sub.budgetAmount, 0);
    EXPECT_DOUBLE_EQ(sub.availableAmount, -15);
}

// A category can report a cycle only if its subcategories agree on one. Here cycles 0 and 6 give
// -1, while the amounts are still added, 100 + 70. A category with no subcategories also reports
// -1, with zero amounts.
TEST_F(BudgetAmountCacheTest, CategoryCycleIsSharedOrMinusOne) {
    const int weekly = addSubCategory(catKey, "Food");
    setBudget(subCatKey, 0, "2026-12-01", "2026-12-31", "100");
    setBudget(weekly, 6, "2026-12-17", "2026-12-23", "70");
    EXPECT_EQ(BudgetAmountCache::getCatBudgetCycle(catKey), -1);
    EXPECT_DOUBLE_EQ(BudgetAmountCache::getCatBudgetAmount(catKey), 170);

    const int empty = addCategory("Empty");
    const auto cat = BudgetAmountCache::fetchCategoryBudget(empty);
    EXPECT_EQ(cat.budgetCycle, -1);
    EXPECT_DOUBLE_EQ(cat.budgetAmount, 0);
    EXPECT_DOUBLE_EQ(cat.expenseAmount, 0);
    EXPECT_DOUBLE_EQ(cat.availableAmount, 0);
}

TEST_F(BudgetAmountCacheTest, InvalidatingOneSubcategoryRecomputesOnlyItAndItsCategory) {
    const int otherCat = addCategory("Car");
    const int otherSub = addSubCategory(otherCat, "Fuel");
    setBudget(subCatKey, 0, "2026-12-01", "2026-12-31", "100");
    setBudget(otherSub, 0, "2026-12-01", "2026-12-31", "200");
    // These two reads fill the cache for both categories, which the stale values expected further
    // down depend on.
    EXPECT_DOUBLE_EQ(BudgetAmountCache::getTotalBudgetAmount(), 300);
    EXPECT_DOUBLE_EQ(BudgetAmountCache::getAvailableAmount(), 300);

    addExpense(subCatKey, "2026-12-02", 10);
    addExpense(otherSub, "2026-12-02", 20);
    BudgetAmountCache::invalidateSubCategory(subCatKey, catKey);
    EXPECT_DOUBLE_EQ(BudgetAmountCache::getSubCatExpenseAmount(subCatKey), 10);
    EXPECT_DOUBLE_EQ(BudgetAmountCache::getCatExpenseAmount(catKey), 10);
    // The expense of 20 is in the table but this subcategory was not invalidated, so the old 0 is
    // still the expected answer.
    EXPECT_DOUBLE_EQ(BudgetAmountCache::getSubCatExpenseAmount(otherSub), 0);
    EXPECT_DOUBLE_EQ(BudgetAmountCache::getCatExpenseAmount(otherCat), 0);
    // The total is added up again from one fresh and one stale category: 300 - 10. The 20 spent on
    // the other one is missing until it is invalidated too.
    EXPECT_DOUBLE_EQ(BudgetAmountCache::getAvailableAmount(), 290);

    BudgetAmountCache::invalidateSubCategory(otherSub);  // the category is found from the subcategory
    EXPECT_DOUBLE_EQ(BudgetAmountCache::getCatExpenseAmount(otherCat), 20);
    EXPECT_DOUBLE_EQ(BudgetAmountCache::getAvailableAmount(), 270);

    exec(fnd::format("UPDATE SubCategory SET catKey = %d WHERE key = %d;", catKey, otherSub));
    // An expense row carries its own category key besides the subcategory's, so a move has to
    // change both tables.
    exec(fnd::format("UPDATE Expense SET catKey = %d WHERE subCatKey = %d;", catKey, otherSub));
    BudgetAmountCache::invalidateSubCategory(otherSub);  // moved: both categories are dropped
    EXPECT_DOUBLE_EQ(BudgetAmountCache::getCatExpenseAmount(otherCat), 0);
    // The 10 spent here before and the 20 that moved in.
    EXPECT_DOUBLE_EQ(BudgetAmountCache::getCatExpenseAmount(catKey), 30);

    exec("UPDATE BudgetSettings SET amount = '0';");
    BudgetAmountCache::invalidateAll();
    EXPECT_DOUBLE_EQ(BudgetAmountCache::getTotalBudgetAmount(), 0);
}

// The expenses and incomes lie on the first and last day of the cycle, so dropping either edge
// changes the result: 2000 - 500 = 1500, and 500 / 2000 = 0.25. The month is not simply that of
// the first day: the cycle from 25 November is shown as December, while the one from 15 November
// is shown as November.
TEST_F(BudgetAmountCacheTest, HeadlineCycleFollowsTheMonthlyCycleStart) {
    const struct {
        const char* name;
        int cycleStart;
        int today;
        const char* first;
        const char* last;
        int month;
    } cases[] = {
        {"from the 25th, on the 10th", 25, 10, "2026-11-25", "2026-12-24", 0},
        {"from the 25th, on the 25th", 25, 25, "2026-12-25", "2027-01-24", 1},
        {"from the 15th, on the 20th", 15, 20, "2026-12-15", "2027-01-14", 0},
        {"from the 15th, on the 14th", 15, 14, "2026-11-15", "2026-12-14", -1},
        {"from the 1st", 1, 13, "2026-12-01", "2026-12-31", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM Income; DELETE FROM Expense;");
        exec(fnd::format("UPDATE Settings SET monthlyCycleStart = %d;", c.cycleStart));
        setToday(2026, 12, c.today);
        addIncome(c.first, 1000);
        addIncome(c.last, 1000);
        addIncome("2026-11-01", 50000);  // outside every cycle above
        addIncome("2027-02-01", 50000);
        addExpense(subCatKey, c.first, 300);
        addExpense(subCatKey, c.last, 200);
        const auto h = headline();
        EXPECT_DOUBLE_EQ(h.amount, 1500);
        EXPECT_DOUBLE_EQ(h.fraction, 0.25);
        EXPECT_TRUE(h.setBalance);
        EXPECT_FALSE(h.setAvail);
        EXPECT_EQ(h.month, c.month);
        EXPECT_EQ(watchValue("month"), Utilities::getMonthAsLLLLYYYY(c.month));
    }
}

// With no budget, the headline is income less spending, and the fraction is the part of the income
// spent: 500 / 2000.
TEST_F(BudgetAmountCacheTest, HeadlineOfIncomeWhenThereIsNoBudget) {
    addIncome("2026-12-02", 2000);
    addExpense(subCatKey, "2026-12-03", 500);
    const auto h = headline();
    EXPECT_DOUBLE_EQ(h.amount, 1500);
    EXPECT_DOUBLE_EQ(h.fraction, 0.25);
    EXPECT_TRUE(h.setBalance);
    EXPECT_EQ(watchValue("availablePercent"), "25%");
    EXPECT_EQ(watchValue("availableCaption"), "Balance");
    EXPECT_EQ(watchValue("availablePercentCaption"), "% of Income");
}

// The rollover counts on both sides: 100 + 20 - 150 = -30, and 150 / 120 = 1.25. The fraction is
// passed on uncapped, while the text stops at "100%+".
TEST_F(BudgetAmountCacheTest, HeadlineOfTheCurrentPeriodBudgets) {
    setBudget(subCatKey, 0, "2026-12-01", "2026-12-31", "100", "20");
    addExpense(subCatKey, "2026-12-03", 150);
    const auto h = headline();
    EXPECT_DOUBLE_EQ(h.amount, -30);
    EXPECT_DOUBLE_EQ(h.fraction, 1.25);
    EXPECT_FALSE(h.setAvail);
    EXPECT_FALSE(h.setBalance);
    EXPECT_EQ(watchValue("availablePercent"), "100%+");
    EXPECT_EQ(watchValue("availableCaption"), "Available");
    EXPECT_EQ(watchValue("availablePercentCaption"), "% of Budget");
}

TEST_F(BudgetAmountCacheTest, HeadlineOfTheMonthlyViewAndOfTheSingleTotalBudget) {
    exec("UPDATE Settings SET showMonthlyBudgetView = 'Y';");
    setBudget(subCatKey, 0, "2026-12-01", "2026-12-31", "400", "100");
    addExpense(subCatKey, "2026-12-03", 100);
    // In the monthly view the rollover is part of the budget as well: 500 - 100 = 400, and 100 /
    // 500 = 0.2.
    auto h = headline();
    EXPECT_DOUBLE_EQ(h.amount, 400);
    EXPECT_DOUBLE_EQ(h.fraction, 0.2);
    EXPECT_TRUE(h.setAvail);

    exec("DELETE FROM BudgetSettings; UPDATE Settings SET initialBudget = 1000;");
    // The rows were deleted by plain SQL, which leaves BudgetCalc's cached ranges in place, so
    // they are dropped before the single total of 1000 is tested. The expense of 100 remains,
    // giving 900 and 0.1.
    BudgetCalc::clearCache();
    h = headline();
    EXPECT_DOUBLE_EQ(h.amount, 900);
    EXPECT_DOUBLE_EQ(h.fraction, 0.1);
    EXPECT_TRUE(h.setAvail);
    EXPECT_FALSE(h.setBalance);
}

// What is available is the budget less the spending as the home screen shows them, each to the home
// currency's smallest unit: a budget kept with more decimals (the home currency changed) is rounded
// once, half away from zero, before the spending is taken from it.
TEST_F(BudgetAmountCacheTest, AvailableIsTheShownBudgetLessTheShownSpending) {
    const struct {
        const char* home;
        const char* locale;
        const char* budget;
        double spent;
        double available;  // budget to the smallest unit, less spent
    } cases[] = {
        {"KWD", "en_KW", "563.2115", 404.93, 158.282},  // 563.212 - 404.930
        {"JPY", "ja_JP", "1234.5", 100, 1135},          // 1235 - 100
    };
    exec("UPDATE Settings SET showMonthlyBudgetView = 'Y';");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        exec(fnd::format("UPDATE Settings SET currency = '%s', locale = '%s';", c.home, c.locale));
        // The currency was changed directly in the table, so it is set up again here, before any
        // amount is rounded to its smallest unit.
        BVAppSettings::initCurrency();
        exec("DELETE FROM BudgetSettings; DELETE FROM Expense;");
        BudgetCalc::clearCache();
        setBudget(subCatKey, 0, "2026-12-01", "2026-12-31", c.budget, "0");
        addExpense(subCatKey, "2026-12-03", c.spent);
        // The comparison is exact, without the few units of tolerance EXPECT_DOUBLE_EQ grants, so
        // a trace of binary error left by the subtraction would fail.
        EXPECT_EQ(headline().amount, c.available);
    }
}

}  // namespace
