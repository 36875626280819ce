#include <gtest/gtest.h>

#include <algorithm>

#include "Classes/screens/home/FrontViewController.h"
#include "HomeLedger.h"
#include "Platform/foundation/Format.h"
#include "Platform/ui/NavigationController.h"
#include "ReportPages.h"
#include "support/ScreenFixture.h"
#include "support/ScreenName.h"

namespace {

using namespace homeledger;
using reportpages::contains;

class FrontViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        subCat = addSubCategory();
    }
    std::string open() {
        front = std::make_shared<FrontViewController>();
        nav = ui::NavigationController::withRoot(front);
        show(nav);
        d.drain();
        return page();
    }
    std::string page() const { return front->webView()->html(); }
    std::string topScreen() const { return testenv::screenName(nav->topViewController().get()); }

    int subCat = 0;
    std::shared_ptr<FrontViewController> front;
    std::shared_ptr<ui::NavigationController> nav;
};

TEST_P(FrontViewControllerTest, TwelveCyclesAndTheFiguresOfTheCurrentOne) {
    struct Case {
        const char* name;
        int startDay, year, month, day;
        const char *first, *last;  // the trend's oldest and newest cycles
        const char* current;       // the cycle that holds today
        int initialBudget;         // 10 a day over the month the current cycle started in
        const char* expenseDate;
        const char *spent, *spentPerDay;
    };
    const Case cases[] = {
        {"calendar months", 1, 2026, 12, 13, "Jan 26", "Dec 26", "Dec 26", 310, "2026-12-05", "$40.00", "$3.08"},
        // Before the 15th the current cycle started on the 15th of last month: 29 days so far. The
        // trend still ends with the cycle named after this month.
        {"start 15 before it", 15, 2026, 12, 13, "Jan 26", "Dec 26", "Nov 26", 300, "2026-12-05", "$40.00", "$1.38"},
        // The day before a start after the 15th the trend already ends with the cycle named after
        // next month; the current one began on 20 November, 30 days so far.
        {"start 20 the day before", 20, 2026, 12, 19, "Feb 26", "Jan 27", "Dec 26", 300, "2026-12-05", "$40.00",
         "$1.33"},
        // On the start day the new cycle (named after January) is the current one, 1 day old.
        {"start 20 on the day", 20, 2026, 12, 20, "Feb 26", "Jan 27", "Jan 27", 310, "2026-12-20", "$7.00", "$7.00"},
        // Two days before that start the trend ends with this month's cycle.
        {"start 20 two days before", 20, 2026, 12, 18, "Jan 26", "Dec 26", "Dec 26", 300, "2026-12-05", "$40.00",
         "$1.38"},
        // February has 28 days in a common year.
        {"february", 1, 2027, 2, 10, "Mar 26", "Feb 27", "Feb 27", 280, "2027-02-03", "$50.00", "$5.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM Expense;");
        setToday(c.year, c.month, c.day);
        setSettings(fnd::format("monthlyCycleStart = %d, initialBudget = %d", c.startDay, c.initialBudget));
        addExpense(subCat, c.expenseDate, fnd::numberFromText(std::string(c.spent).substr(1)));
        const std::string html = open();
        const auto rows = chartRows(html);
        ASSERT_EQ(rows.size(), 12u);
        EXPECT_EQ(rows.front().month, c.first);
        EXPECT_EQ(rows.back().month, c.last);
        const auto current =
            std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.month == c.current; });
        ASSERT_NE(current, rows.end());
        EXPECT_EQ(current->expense, fnd::numberFromText(std::string(c.spent).substr(1)));
        EXPECT_EQ(current->budget, c.initialBudget);
        EXPECT_TRUE(
            contains(html, fnd::format("<td>Budget</td><td align=\"right\" style=\"color: #c17d11;\">$%d.00</td>"
                                       "<td align=\"right\">$10.00/day</td>",
                                       c.initialBudget)));
        EXPECT_TRUE(contains(html, fnd::format("<td>Expenses</td><td align=\"right\" style=\"color: #A40000;\">%@</td>"
                                               "<td align=\"right\">%@/day</td>",
                                               c.spent, c.spentPerDay)));
        reportpages::expectWellFilled(html);
    }
    EXPECT_TRUE(contains(page(), "As of Feb 10, 2027"));
}

TEST_P(FrontViewControllerTest, IncomeAndExpenseTableNewestFirst) {
    addExpense(subCat, "2026-12-02", 400);
    addIncome("2026-12-01", 1000);
    addExpense(subCat, "2026-11-02", 50);
    open();
    ASSERT_TRUE(d.tap("Table"));
    d.drain();
    const std::string html = page();
    EXPECT_TRUE(contains(html,
                         "<td>&nbsp;&nbsp;Dec 26</td><td align=\"right\">$1,000.00</td><td "
                         "align=\"right\">$400.00</td><td align=\"right\">$600.00</td></tr>"));
    EXPECT_TRUE(contains(html,
                         "<td>&nbsp;&nbsp;Nov 26</td><td align=\"right\"></td><td align=\"right\">$50.00</td>"
                         "<td></td></tr>"));
    EXPECT_TRUE(contains(html,
                         "<td>&nbsp;&nbsp;Oct 26</td><td align=\"right\"></td><td align=\"right\"></td>"
                         "<td></td></tr>"));
    EXPECT_LT(html.find("Dec 26"), html.find("Jan 26"));
    EXPECT_FALSE(contains(html, "Dec 25"));
    EXPECT_TRUE(contains(html, "Income &amp; Expense Trend"));
    reportpages::expectWellFilled(html);
    EXPECT_TRUE(d.exists("Line Chart"));
    ASSERT_TRUE(d.tap("Line Chart"));
    EXPECT_EQ(chartRows(page()).size(), 12u);
}

TEST_P(FrontViewControllerTest, LookbackSegmentAndExport) {
    open();
    EXPECT_EQ(front->segmentedControl()->selectedSegmentIndex(), 0);
    ASSERT_TRUE(d.selectSegment("segmentedControl", 1));
    EXPECT_EQ(topScreen(), "LookbackViewController");

    // Back from the look-back: "Trend" is selected over the page shown before, not rebuilt.
    const std::string before = page();
    addExpense(subCat, "2026-12-02", 400);
    ASSERT_TRUE(d.back());
    EXPECT_EQ(topScreen(), "FrontViewController");
    EXPECT_EQ(front->segmentedControl()->selectedSegmentIndex(), 0);
    EXPECT_EQ(page(), before);
    front->updateView();
    EXPECT_EQ(chartRows(page()).back().expense, 400);

    ASSERT_TRUE(d.tap("Export"));
    EXPECT_EQ(topScreen(), "ExportViewController2");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, FrontViewControllerTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
