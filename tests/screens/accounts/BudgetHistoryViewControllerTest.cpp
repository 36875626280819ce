/*
 * Checks which periods the budget history lists, with what figures and in what order, and where a
 * tapped period leads. Each test writes its rows first, then opens the screen for Lunch of Food
 * and reads items(), a table cell or the top of the navigation stack. The current period is worked
 * out from the budget or the month's spending, and closed periods come from BudgetHistory.
 */
#include <gtest/gtest.h>

#include "BudgetTestSupport.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/accounts/BudgetHistoryViewController.h"
#include "Classes/screens/accounts/BudgetViewCell.h"
#include "Classes/screens/entry/ExpenseListViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"

namespace {

using namespace budgettest;

class BudgetHistoryViewControllerTest : public BudgetScreenTest {
protected:
    // The two figures imitate the list the user came from, which may show another month. The tests
    // pass values that would stand out if the history took them over instead of adding up its own.
    std::shared_ptr<BudgetHistoryViewController> open(double listBudget = 0, double listSpending = 0) {
        history = ScreenCatalogue::open<BudgetHistoryViewController>("BudgetHistoryViewController");
        history->category.key = food;
        history->category.name = "Food";
        history->subCategory.key = lunch;
        history->subCategory.catKey = food;
        history->subCategory.name = "Lunch";
        history->subCategory.budgetAmount = listBudget;  // what the opening list showed
        history->subCategory.expenseAmount = listSpending;
        nav = ui::NavigationController::withRoot(history);
        show(nav);
        d.layout();
        return history;
    }
    std::shared_ptr<BudgetHistoryViewController> history;
    std::shared_ptr<ui::NavigationController> nav;
};

using BudgetHistoryViewControllerOnPhoneTest = testenv::OnPhone<BudgetHistoryViewControllerTest>;

TEST_F(BudgetHistoryViewControllerOnPhoneTest, WithoutBudgetOrSpendingTheListIsEmpty) {
    open(0, 25);
    EXPECT_TRUE(history->items().empty()) << "the list's figures do not make a period";
}

TEST_P(BudgetHistoryViewControllerTest, WithoutABudgetTheCalendarMonthShowsItsSpending) {
    // A month starting on the 20th would put 2026-12-13 in the cycle 2026-11-20 to 2026-12-19. The
    // expense of 2026-12-02 lies in both windows, so the dates checked below show that the
    // calendar month is used.
    ASSERT_TRUE(Utilities::runSql("UPDATE Settings SET monthlyCycleStart = 20;", ""));
    expense(food, lunch, 25, "2026-12-02");
    open();
    ASSERT_EQ(history->items().size(), 1u);
    EXPECT_EQ(history->items()[0].startDate, "2026-12-01");
    EXPECT_EQ(history->items()[0].endDate, "2026-12-31");
    EXPECT_EQ(history->items()[0].expense, 25);
}

TEST_P(BudgetHistoryViewControllerTest, CurrentPeriodFirstWithItsOwnFiguresThenClosedPeriodsLatestFirst) {
    budget(food, lunch, "200", 0, "2026-12-01", true, "15");
    override(food, lunch, 0, "2026-12-01", "2026-12-31", "220");
    closedPeriod(food, lunch, "2026-10-01", "2026-10-31", "100", "30");
    closedPeriod(food, lunch, "2026-11-01", "2026-11-30", "100", "0");
    // The expenses sit on the edges of the periods: 2026-10-31 still counts for October,
    // 2026-11-01 already for November, and 2027-01-01 for none of the three.
    expense(food, lunch, 150, "2026-10-31");
    expense(food, lunch, 60, "2026-11-01");
    expense(food, lunch, 40, "2026-12-13");
    expense(food, lunch, 500, "2027-01-01");
    open(999, 999);  // a monthly list's figures of another month
    const auto& items = history->items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].startDate, "2026-12-01");
    // The override for December replaces the budget's 200.
    EXPECT_EQ(items[0].amount, 220);
    EXPECT_EQ(items[0].rolloverBalance, 15);
    EXPECT_EQ(items[0].expense, 40);
    EXPECT_EQ(items[1].startDate, "2026-11-01");
    EXPECT_EQ(items[1].expense, 60);
    EXPECT_EQ(items[2].startDate, "2026-10-01");
    EXPECT_EQ(items[2].expense, 150);

    auto* cell = dynamic_cast<BudgetViewCell*>(history->tableView()->cellForRow({0, 2}).get());
    ASSERT_TRUE(cell);
    d.layout();
    // Row 2 is October: 100 plus the rollover of 30 makes 130 available, and spending 150 leaves
    // -20.
    EXPECT_EQ(cell->label2()->text(), "$130.00");
    EXPECT_EQ(cell->label4()->text(), "-$20.00");
    EXPECT_EQ(cell->labelCycle()->text(), "");
}

TEST_F(BudgetHistoryViewControllerOnPhoneTest, APeriodOpensTheExpenseList) {
    closedPeriod(food, lunch, "2026-10-01", "2026-10-31", "100", "0");
    open();
    // Without a budget or spending in December there is no current period, so the closed October
    // is row 0.
    ASSERT_TRUE(d.selectRow(ui::IndexPath{0, 0}));
    auto list = std::dynamic_pointer_cast<ExpenseListViewController>(nav->topViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->subCatKey, lunch);
    EXPECT_EQ(list->startDate, "2026-10-01");
    EXPECT_EQ(list->endDate, "2026-10-31");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, BudgetHistoryViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
