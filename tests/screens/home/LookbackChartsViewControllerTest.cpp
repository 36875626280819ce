/*
 * Checks the lookback chart with rows handed to it directly instead of through the ledger. The
 * helper sets the title and the items before the screen is shown, lets pending work finish and
 * returns the HTML of the web view. The chart mode belongs to the class and outlives a controller,
 * so the setup puts it back to the doughnut before each test.
 */
#include <gtest/gtest.h>

#include "Classes/screens/home/ChartsViewController.h"
#include "Classes/screens/home/LookbackChartsViewController.h"
#include "Platform/ui/NavigationController.h"
#include "ReportPages.h"
#include "support/ScreenFixture.h"

namespace {

using reportpages::contains;

class LookbackChartsViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        LookbackChartsViewController::setChartMode(ChartPage::kDoughnut);
        // Reset as well, because a check below expects this other screen's mode to stay on the
        // doughnut while the lookback chart turns to bars.
        ChartsViewController::setChartMode(ChartPage::kDoughnut);
    }
    std::string open(std::vector<Category> rows) {
        chart = std::make_shared<LookbackChartsViewController>();
        chart->titleString = "01-31 Dec 2026";
        chart->items = std::make_shared<std::vector<Category>>(std::move(rows));
        show(ui::NavigationController::withRoot(chart));
        d.drain();
        return chart->webView()->html();
    }
    static Category item(const std::string& name, double spent) {
        Category c;
        c.name = name;
        c.curMonthExp = spent;
        return c;
    }
    std::shared_ptr<LookbackChartsViewController> chart;
};

TEST_P(LookbackChartsViewControllerTest, EveryItemNotZeroUnderTheListsTitle) {
    // The sum is 30 + 0 - 10 = 20, so Food's share is 30 / 20 = 1.5 and that of Refunds -10 / 20 =
    // -0.5. Only the item of exactly 0 is dropped.
    const std::string page = open({item("Food", 30), item("Nothing", 0), item("Refunds", -10)});
    EXPECT_EQ(d.title(), "01-31 Dec 2026");
    // Shares of the sum of all items (20): a negative sum is drawn too.
    EXPECT_TRUE(contains(page,
                         "{category: \"Food\", val: 1.500000, legendLabel: \"Food: \\x2430.00\"},"
                         "{category: \"Refunds\", val: -0.500000, legendLabel: \"Refunds: -\\x2410.00\"},"));
    EXPECT_FALSE(contains(page, "Nothing"));
    reportpages::expectWellFilled(page);

    ASSERT_TRUE(d.tap("Bar Chart"));
    EXPECT_TRUE(contains(chart->webView()->html(), "c0: 30.00, c1: -10.00, "));
    EXPECT_EQ(open({}).find("{ valueField"), std::string::npos);  // a new opening: still bars, no rows
    EXPECT_TRUE(contains(chart->webView()->html(), ">No Expense Data<"));
    EXPECT_EQ(ChartsViewController::chartMode(), ChartPage::kDoughnut);
}

TEST_P(LookbackChartsViewControllerTest, ItemsThatCancelOutDivideByNothing) {
    // The sum is 0, so a plain division would give infinite shares. The page has to show 0
    // instead, and expectWellFilled fails on any inf or nan left in it.
    const std::string page = open({item("Food", 10), item("Refunds", -10)});
    EXPECT_TRUE(contains(page, "val: 0.000000"));
    reportpages::expectWellFilled(page);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, LookbackChartsViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
