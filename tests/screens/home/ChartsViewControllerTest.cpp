/*
 * Drives the expense chart screen through its buttons and reads back the caption, the total and
 * the page in its web view. The tests write their entries to the ledger first, then open() builds
 * and shows a controller that draws them. The chart mode belongs to the class, not to the screen
 * object, so it outlives each controller. The choice of rows is checked apart from this, straight
 * on chartRows with no screen.
 */
#include <gtest/gtest.h>

#include "Classes/screens/home/ChartsViewController.h"
#include "Classes/screens/home/IncomeChartsViewController.h"
#include "Classes/screens/look/BudgetNavBarView.h"
#include "HomeLedger.h"
#include "Platform/foundation/Format.h"
#include "Platform/ui/NavigationController.h"
#include "ReportPages.h"
#include "support/ScreenFixture.h"

namespace {

using namespace homeledger;
using reportpages::contains;

class ChartsViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // Both modes are static, so a bar chart chosen in one test would otherwise still hold in
        // the next.
        ChartsViewController::setChartMode(ChartPage::kDoughnut);
        IncomeChartsViewController::setChartMode(ChartPage::kDoughnut);
    }
    // Can be called again within a test: each call puts a new controller in place of the old one.
    // page(), caption() and total() read the latest, so they need an open() first.
    ChartsViewController& open() {
        charts = std::make_shared<ChartsViewController>();
        show(ui::NavigationController::withRoot(charts));
        d.drain();
        return *charts;
    }
    std::string page() const { return charts->webView()->html(); }
    std::string caption() const { return charts->titleView()->label()->text(); }
    std::string total() const { return charts->titleView()->label2()->text(); }

    std::shared_ptr<ChartsViewController> charts;
};

TEST_P(ChartsViewControllerTest, SharesOfTheCycleAndTheModeOfTheClass) {
    const int food = addSubCategory("Food"), rent = addSubCategory("Rent");
    addSubCategory("Travel");                        // nothing spent: no row
    // Reverses the key order, so Rent comes before Food only if the rows follow seqNum.
    exec("UPDATE Category SET seqNum = 10 - key;");  // Rent before Food
    // December holds 20 + 5 = 25 for Food and 75 for Rent, which makes the total 100 and the
    // shares 0.25 and 0.75. The 999 and the 500 would upset these figures if counted.
    addExpense(food, "2026-12-01", 20);
    addExpense(food, "2026-12-13", 5);
    addExpense(food, "2026-12-13", 999, false);  // a split's master row counts through its parts
    addExpense(rent, "2026-12-31", 75);
    addExpense(rent, "2027-01-01", 500);  // the next cycle

    open();
    EXPECT_EQ(caption(), "Dec 2026");
    EXPECT_EQ(total(), "$100.00");
    EXPECT_FALSE(charts->webView()->isHidden());
    EXPECT_TRUE(contains(page(),
                         "{category: \"Rent\", val: 0.750000, legendLabel: \"Rent: \\x2475.00\"},"
                         "{category: \"Food\", val: 0.250000, legendLabel: \"Food: \\x2425.00\"},"));
    EXPECT_FALSE(contains(page(), "Travel"));
    reportpages::expectWellFilled(page());

    // The bar chart holds at the next opening of the screen; the income chart keeps its own mode.
    ASSERT_TRUE(d.tap("Bar Chart"));
    d.drain();
    EXPECT_TRUE(contains(page(), "c0: 75.00, c1: 25.00, "));
    EXPECT_TRUE(d.exists("Pie Chart"));
    open();
    EXPECT_TRUE(contains(page(), "{ valueField: \"c1\", name: \"Food: \\x2425.00\" },"));
    EXPECT_EQ(ChartsViewController::chartMode(), ChartPage::kBar);
    EXPECT_EQ(IncomeChartsViewController::chartMode(), ChartPage::kDoughnut);
}

TEST_P(ChartsViewControllerTest, StepsThroughTheCyclesWithinTheirLimits) {
    const int food = addSubCategory("Food");
    setSettings("monthlyCycleStart = 20");  // cycles run from the 20th; each is named after the next month
    addExpense(food, "2026-11-19", 1);
    // The cycle from 20 November to 19 December holds 2 + 4 = 6. The 1 and the 8 lie one day
    // outside its ends and turn up in the cycles before and after it.
    addExpense(food, "2026-11-20", 2);
    addExpense(food, "2026-12-19", 4);
    addExpense(food, "2026-12-20", 8);
    open();
    EXPECT_EQ(caption(), "Dec 2026");
    EXPECT_EQ(total(), "$6.00");
    ASSERT_TRUE(d.tap(*charts->titleView()->nextButton()));
    EXPECT_EQ(caption(), "Jan 2027");
    EXPECT_EQ(total(), "$8.00");
    ASSERT_TRUE(d.tap(*charts->titleView()->prevButton()));
    ASSERT_TRUE(d.tap(*charts->titleView()->prevButton()));
    EXPECT_EQ(caption(), "Nov 2026");
    EXPECT_EQ(total(), "$1.00");

    // The selection stands at -1 here, so 70 steps back would reach -71 but stop at -60, five
    // years before December 2026. From there 100 steps forward stop at 24, two years after it.
    for (int i = 0; i < 70; ++i) charts->leftButtonPressed();
    EXPECT_EQ(charts->selectedMonth(), -60);
    EXPECT_EQ(caption(), "Dec 2021");
    for (int i = 0; i < 100; ++i) charts->rightButtonPressed();
    EXPECT_EQ(charts->selectedMonth(), 24);
    EXPECT_EQ(caption(), "Dec 2028");
    EXPECT_TRUE(contains(page(), ">No Expense Data<"));
    reportpages::expectWellFilled(page());
}

TEST(ChartsViewControllerRows, TwentySixOwnRowsThenOther) {
    std::vector<ChartPage::Row> categories;
    categories.push_back({"Nothing", 0});
    // Comes before 26 rows exist, so it is dropped and does not reduce "Other": 7 - 2 = 5 below,
    // not 1.
    categories.push_back({"Refund", -4});
    for (int i = 1; i <= 26; ++i) categories.push_back({fnd::format("C%d", i), 10.0 * i});
    categories.push_back({"Later", 7});
    categories.push_back({"Empty", 0});
    categories.push_back({"Returned", -2});
    const auto drawn = ChartsViewController::chartRows(categories);
    // "Other" is drawn but not counted, which is why the list holds 27 rows.
    EXPECT_EQ(drawn.counted, 26);
    ASSERT_EQ(drawn.rows.size(), 27u);
    EXPECT_EQ(drawn.rows.front().name, "C1");
    EXPECT_EQ(drawn.rows[25].name, "C26");
    EXPECT_EQ(drawn.rows.back().name, "Other");
    EXPECT_DOUBLE_EQ(drawn.rows.back().value, 5);

    // Once 26 rows exist, later negative sums reduce "Other", and it is drawn only while positive.
    categories.push_back({"Big refund", -5});
    // 7 - 2 - 5 = 0, so "Other" is gone and the 26 own rows remain.
    EXPECT_EQ(ChartsViewController::chartRows(categories).rows.size(), 26u);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, ChartsViewControllerTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
