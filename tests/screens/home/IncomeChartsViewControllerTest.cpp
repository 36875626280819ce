/*
 * Checks the income chart screen on each device kind, against Income rows inserted by SQL. The
 * helpers add dated rows, open the screen as the window's root, let pending work finish and return
 * the HTML of its web view. The test then searches that HTML for shares and bar values while it
 * switches the chart and steps from cycle to cycle. Rows have to be in the ledger before the
 * screen opens, as the first page is read right then.
 */
#include <gtest/gtest.h>

#include "Classes/screens/home/IncomeChartsViewController.h"
#include "Classes/screens/look/BudgetNavBarView.h"
#include "HomeLedger.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"
#include "ReportPages.h"
#include "support/ScreenFixture.h"

namespace {

using namespace homeledger;
using reportpages::contains;

class IncomeChartsViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The mode is set on the class, not on one controller, and the test below switches it to
        // bars. Without this line the doughnut check of the next device's run could meet a bar
        // page.
        IncomeChartsViewController::setChartMode(ChartPage::kDoughnut);
    }
    void addIncomeNamed(const std::string& name, const std::string& date, double amount) {
        exec(fnd::sql("INSERT INTO Income (name, date, amount, notes, masterKey) VALUES (%@, %@, %.2f, '', -1);", name,
                      date, amount));
    }
    std::string open() {
        charts = std::make_shared<IncomeChartsViewController>();
        show(ui::NavigationController::withRoot(charts));
        d.drain();
        return charts->webView()->html();
    }
    std::shared_ptr<IncomeChartsViewController> charts;
};

TEST_P(IncomeChartsViewControllerTest, IncomeByNameOfTheCycle) {
    addIncomeNamed("Salary", "2026-12-01", 900);
    addIncomeNamed("Bonus", "2026-12-10", 50);
    addIncomeNamed("Bonus", "2026-12-11", 50);
    addIncomeNamed("Correction", "2026-12-12", -20);  // counts in the total, draws no row
    addIncomeNamed("Salary", "2026-11-30", 900);      // the cycle before

    const std::string page = open();
    EXPECT_EQ(charts->titleView()->label()->text(), "Dec 2026");
    EXPECT_EQ(charts->titleView()->label2()->text(), "$980.00");
    // The total is 900 + 50 + 50 - 20 = 980, so Bonus is 100 / 980 = 0.102041 and Salary 900 / 980
    // = 0.918367. The two Bonus rows merge into one slice.
    EXPECT_TRUE(contains(page,
                         "{category: \"Bonus\", val: 0.102041, legendLabel: \"Bonus: \\x24100.00\"},"
                         "{category: \"Salary\", val: 0.918367, legendLabel: \"Salary: \\x24900.00\"},"));
    EXPECT_FALSE(contains(page, "Correction"));
    reportpages::expectWellFilled(page);

    ASSERT_TRUE(d.tap("Bar Chart"));
    EXPECT_TRUE(contains(charts->webView()->html(), "c0: 100.00, c1: 900.00, "));
    ASSERT_TRUE(d.tap(*charts->titleView()->prevButton()));
    EXPECT_TRUE(contains(charts->webView()->html(), "c0: 900.00, "));
    ASSERT_TRUE(d.tap(*charts->titleView()->nextButton()));
    // The screen stood on November, so two steps forward pass December and reach January 2027,
    // which has no income.
    ASSERT_TRUE(d.tap(*charts->titleView()->nextButton()));
    EXPECT_TRUE(contains(charts->webView()->html(), ">No Income Data<"));
    EXPECT_EQ(charts->titleView()->label2()->text(), "$0.00");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, IncomeChartsViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
