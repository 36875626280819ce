/*
 * Checks the lookback screen: its default date range, its totals by expense type, and how picked
 * dates move the range. The tests fill the ledger first, then open the screen and compare its date
 * fields, its amounts and the HTML of its web view. The same amounts are read twice, as a bar
 * chart and as tables, which treat cents differently. The last test follows the chosen range into
 * the category list.
 */
#include <gtest/gtest.h>

#include "Classes/screens/home/LookbackCategoryViewController.h"
#include "Classes/screens/home/LookbackViewController.h"
#include "HomeLedger.h"
#include "Platform/foundation/Format.h"
#include "Platform/ui/NavigationController.h"
#include "ReportPages.h"
#include "support/ScreenFixture.h"
#include "support/ScreenName.h"

namespace {

using namespace homeledger;
using reportpages::contains;

class LookbackViewControllerTest : public testenv::ScreenFixture {
protected:
    // addSubCategory is given no expense type here, so the type is set afterwards by key. Types 0,
    // 1 and 2 come out as Fixed, Variable and Discretionary in the chart below.
    int addSubCategoryOfType(const std::string& name, int expenseType) {
        const int key = addSubCategory(name);
        exec(fnd::format("UPDATE SubCategory SET expenseType = %d WHERE key = %d;", expenseType, key));
        return key;
    }
    LookbackViewController& open() {
        // Each call makes a new controller, so a second call in one test picks up the rows added
        // since the first.
        lookback = std::make_shared<LookbackViewController>();
        nav = ui::NavigationController::withRoot(lookback);
        show(nav);
        d.drain();
        return *lookback;
    }
    std::string page() const { return lookback->webView()->html(); }
    std::string start() const { return lookback->startDateField()->text(); }
    std::string end() const { return lookback->endDateField()->text(); }
    // Picks a day in the date picker that `button` opens.
    void pick(const std::string& button, int year, int month, int day) {
        // A failed ASSERT leaves only this helper and the test body goes on after the call. These
        // macros also need the function to return void.
        ASSERT_TRUE(d.tap(button));
        ASSERT_TRUE(d.pickDate("datePicker", testenv::localTime(year, month, day)));
        ASSERT_TRUE(d.tap("Select"));
        d.drain();
    }

    std::shared_ptr<LookbackViewController> lookback;
    std::shared_ptr<ui::NavigationController> nav;
};

TEST_P(LookbackViewControllerTest, DefaultRangeFromTheOldestExpenseToThisMonthsEnd) {
    open();
    EXPECT_EQ(d.title(), "Lookback");
    // With no expense in the ledger, the range runs from the first to the last day of the current
    // month.
    EXPECT_EQ(start(), "Dec 1, 2026");
    EXPECT_EQ(end(), "Dec 31, 2026");
    EXPECT_TRUE(contains(page(), ">No Expense Data<"));
    reportpages::expectWellFilled(page());

    addExpense(addSubCategory("Food"), "2026-03-15", 10);
    open();
    // The oldest expense is of 15 March, and the start goes back to the first day of that month.
    EXPECT_EQ(start(), "Mar 1, 2026");
    EXPECT_FALSE(lookback->startDateField()->isEnabled());  // picked, never typed
    EXPECT_FALSE(lookback->endDateField()->isEnabled());
}

TEST_P(LookbackViewControllerTest, BudgetAgainstExpensesByExpenseType) {
    const int fixed = addSubCategoryOfType("Rent", 0), variable = addSubCategoryOfType("Food", 1),
              discretionary = addSubCategoryOfType("Fun", 2), other = addSubCategoryOfType("Odd", 5);
    setBudget(fixed, 0, "2026-12-01", "2026-12-31", "310");
    setBudget(discretionary, 0, "2026-12-01", "2026-12-31", "155");
    // The cents tell truncation from rounding: the chart has to show 99, not 100, while the table
    // keeps $99.99.
    addExpense(fixed, "2026-12-01", 99.99);
    addExpense(variable, "2026-12-31", 50);
    addExpense(discretionary, "2026-12-13", 200);
    addExpense(discretionary, "2026-12-13", 1000, false);  // a split's master row
    addExpense(other, "2026-12-13", 1000);                 // no expense type of the three: counted nowhere
    addIncome("2026-12-05", 500);

    open();
    const auto& a = lookback->amounts();
    // 310 + 155 = 465; Variable has no budget and adds 0.
    EXPECT_DOUBLE_EQ(a.budgetTotal, 465);
    // 99.99 + 50 + 200 = 349.99, without the two rows of 1000. The tolerance allows for the
    // rounding of decimal fractions in a sum of doubles.
    EXPECT_NEAR(a.expenseTotal, 349.99, 1e-9);
    EXPECT_DOUBLE_EQ(a.incomeTotal, 500);
    // The chart takes whole amounts, truncated.
    EXPECT_TRUE(contains(page(),
                         "{ budgetType: \"Fixed\", budget: 310, expense: 99 },{ budgetType: \"Variable\", "
                         "budget: 0, expense: 50},{ budgetType: \"Discretionary\", budget: 155, expense: 200}"));
    reportpages::expectWellFilled(page());

    ASSERT_TRUE(d.tap("Table"));
    d.drain();
    const std::string tables = page();
    // The last column is the budget less the expenses: 310 - 99.99 = 210.01.
    EXPECT_TRUE(contains(tables,
                         "<tr><td align=\"center\">Fixed</td><td align=\"right\">$310.00</td><td "
                         "align=\"right\">$99.99</td><td align=\"right\" style=\"color: #42CD00\">$210.01</td>"));
    // Overspending gives 155 - 200 = -45. It is drawn in the other colour, with the minus sign
    // before the dollar sign.
    EXPECT_TRUE(contains(tables,
                         "<tr><td align=\"center\">Discretionary</td><td align=\"right\">$155.00</td><td "
                         "align=\"right\">$200.00</td><td align=\"right\" style=\"color: #FF2D55\">-$45.00</td>"));
    EXPECT_TRUE(contains(tables,
                         "<td align=\"center\">Total</td><td align=\"right\">$465.00</td><td "
                         "align=\"right\">$349.99</td>"));
    // Income against all expenses, then against the essential ones (fixed and variable).
    EXPECT_TRUE(contains(tables,
                         "<td align=\"center\">$500.00</td><td align=\"center\">$349.99</td><td "
                         "align=\"center\" style=\"color: #42CD00\">$150.01</td>"));
    // The essential expenses are 99.99 + 50 = 149.99, which leaves 500 - 149.99 = 350.01. Against
    // all expenses it was 500 - 349.99 = 150.01.
    EXPECT_TRUE(contains(tables,
                         "<td align=\"center\">$500.00</td><td align=\"center\">$149.99</td><td "
                         "align=\"center\" style=\"color: #42CD00\">$350.01</td>"));
    reportpages::expectWellFilled(tables);
    // With the tables showing, the button offers the way back to the chart.
    EXPECT_TRUE(d.exists("Bar Chart"));
}

TEST_P(LookbackViewControllerTest, PickedDatesKeepTheRangeInOrder) {
    addExpense(addSubCategory("Food"), "2026-12-10", 30);
    open();
    pick("Pick start date", 2027, 1, 10);  // after the end: the end follows
    EXPECT_EQ(start(), "Jan 10, 2027");
    EXPECT_EQ(end(), "Jan 10, 2027");
    // The range is now the single day of 10 January, and the expense of 10 December lies outside
    // it.
    EXPECT_DOUBLE_EQ(lookback->amounts().expenseVariable, 0);
    pick("Pick end date", 2026, 12, 5);  // before the start: the start follows
    EXPECT_EQ(start(), "Dec 5, 2026");
    EXPECT_EQ(end(), "Dec 5, 2026");
    // Both ends stood on 5 December. Moving the end to the 31st is in order, so the start stays,
    // and the range takes in 10 December again.
    pick("Pick end date", 2026, 12, 31);
    EXPECT_DOUBLE_EQ(lookback->amounts().expenseVariable, 30);
    EXPECT_EQ(d.title(), "Lookback");

    ASSERT_TRUE(d.tap("Lookback by Category"));
    auto categories = std::dynamic_pointer_cast<LookbackCategoryViewController>(nav->topViewController());
    ASSERT_NE(categories, nullptr);
    // The category list receives the range in the same display form as the two date fields.
    EXPECT_EQ(categories->startDate, "Dec 5, 2026");
    EXPECT_EQ(categories->endDate, "Dec 31, 2026");
    EXPECT_EQ(categories->categoryKey, 0);

    ASSERT_TRUE(d.back());
    ASSERT_TRUE(d.tap("About the lookback"));
    EXPECT_TRUE(d.pressAlertButton("OK"));
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, LookbackViewControllerTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
