/*
 * Pins the HTML text that ChartPage builds for the doughnut and the bar chart: sizes, data rows,
 * legends and the message when there are no rows. The tests search the page for exact fragments.
 * Two settings shape that text: the device kind gives the frame, and the home currency gives the
 * symbol and the decimals. The fixture therefore sets the currency before each test, and a test
 * that depends on the frame sets its device first.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/screens/home/ChartPage.h"
#include "Classes/screens/home/HomeFigures.h"
#include "Platform/ui/Device.h"
#include "ReportPages.h"
#include "support/TestEnv.h"

namespace {

using reportpages::contains;

class ChartPageTest : public testenv::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        exec("UPDATE Settings SET currency = 'USD', locale = 'en_US';");
        // Has to follow the UPDATE: the expected texts carry a dollar sign and two decimals, which
        // come from the row just written.
        BVAppSettings::initCurrency();
    }
    void TearDown() override {
        // The device kind is static, so a kind set by one test would otherwise reach the next.
        ui::Device::reset();
        DbTest::TearDown();
    }
};

TEST_F(ChartPageTest, FrameAndChartHeightByDevice) {
    struct Case {
        ui::DeviceKind device;
        ChartPage::Frame frame;
    };
    for (const Case& c : {Case{ui::DeviceKind::Phone, {320, 504}}, Case{ui::DeviceKind::LargePhone, {414, 672}},
                          Case{ui::DeviceKind::Tablet, {446, 960}}}) {
        SCOPED_TRACE(ui::Device::kindName(c.device));
        ui::Device::setKind(c.device);
        EXPECT_EQ(ChartPage::frame().width, c.frame.width);
        EXPECT_EQ(ChartPage::frame().height, c.frame.height);
    }
    struct Height {
        int mode, width, height, rows, expected;
    };
    // The chart is 20 narrower than the frame, which gives the 355, 300 and 394 used here. A
    // doughnut starts from that full width, a bar chart from three quarters of it, and each
    // counted row adds 20. The two cases with 26 rows at width 320 differ only in frame height:
    // 745 fits into 960 but is cut to 504.
    const Height heights[] = {
        {ChartPage::kDoughnut, 375, 603, 0, 355},  // no rows: the chart is as high as it is wide
        {ChartPage::kBar, 320, 960, 26, 745},      // 0.75 × 300 + 20 × 26
        {ChartPage::kBar, 320, 504, 26, 504},      // never above the frame
        {ChartPage::kBar, 414, 672, 1, 315},       // 0.75 × 394 + 20, truncated
    };
    for (const Height& h : heights) {
        SCOPED_TRACE(h.expected);
        EXPECT_EQ(ChartPage::chartHeight(h.mode, {h.width, h.height}, h.rows), h.expected);
    }
}

TEST_F(ChartPageTest, RowsOfBothModes) {
    ui::Device::setKind(ui::DeviceKind::Phone);
    const std::vector<ChartPage::Row> rows{{"Food", 25}, {"Rent", 75}, {"Other", 20}};
    // The total of 120 is passed in beside the rows and divides each value: 25 / 120 = 0.208333,
    // 75 / 120 = 0.625, 20 / 120 = 0.166667. The 2 is the number of rows that add height.
    const std::string doughnut = ChartPage::page(ChartPage::kDoughnut, rows, 2, 120, "No Expense Data");
    EXPECT_TRUE(contains(doughnut,
                         "{category: \"Food\", val: 0.208333, legendLabel: \"Food: \\x2425.00\"},"
                         "{category: \"Rent\", val: 0.625000, legendLabel: \"Rent: \\x2475.00\"},"
                         "{category: \"Other\", val: 0.166667, legendLabel: \"Other: \\x2420.00\"},"));
    // Two counted rows: 300 + 40 high, the "Other" row adds nothing.
    EXPECT_TRUE(contains(doughnut, "width: 320px; height: 504px;"));
    EXPECT_TRUE(contains(doughnut, "width: 300px; height: 340px;"));
    reportpages::expectWellFilled(doughnut);

    const std::string bar = ChartPage::page(ChartPage::kBar, rows, 2, 120, "No Expense Data");
    // The bar chart carries amounts, not shares, in the fields c0, c1 and c2. The series refer to
    // these fields by name, so both lists must number the rows in the same order.
    EXPECT_TRUE(contains(bar, "c0: 25.00, c1: 75.00, c2: 20.00, "));
    EXPECT_TRUE(contains(bar,
                         "{ valueField: \"c0\", name: \"Food: \\x2425.00\" },{ valueField: \"c1\", name: \"Rent: "
                         "\\x2475.00\" },{ valueField: \"c2\", name: \"Other: \\x2420.00\" },"));
    EXPECT_TRUE(contains(bar, "width: 300px; height: 265px;"));  // 0.75 × 300 + 40
    reportpages::expectWellFilled(bar);
}

// A chart's data carries each home amount in the home currency's decimals, rounded as amounts are:
// dinars at three, yen at none; the home screen's trend rows alike.
TEST_F(ChartPageTest, DataCarriesTheHomeCurrencysDecimals) {
    ui::Device::setKind(ui::DeviceKind::Phone);
    struct Case {
        const char* home;
        const char* locale;
        double amount;
        const char* carried;
    };
    // 750.5 is exact in binary, so 751 shows that a half rounds up; rounding to even would give
    // 750.
    const Case cases[] = {
        {"USD", "en_US", 1031.535, "1031.54"},
        {"KWD", "ar_KW", 370.135, "370.135"},
        {"JPY", "ja_JP", 8333.25, "8333"},
        {"JPY", "ja_JP", 750.5, "751"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        exec(std::string("UPDATE Settings SET currency = '") + c.home + "', locale = '" + c.locale + "';");
        BVAppSettings::initCurrency();
        EXPECT_TRUE(contains(ChartPage::page(ChartPage::kBar, {{"Rent", c.amount}}, 1, c.amount, ""),
                             std::string("c0: ") + c.carried + ", "));
        EXPECT_EQ(HomeFigures::trendRow("May", c.amount, c.amount, 0),
                  std::string("{ month: \"May\", budget: ") + c.carried + ", expense: " + c.carried + ", income: " +
                      (std::string(c.home) == "USD"   ? "0.00"
                       : std::string(c.home) == "KWD" ? "0.000"
                                                      : "0") +
                      " },");
    }
}

TEST_F(ChartPageTest, ZeroTotalAndNoRows) {
    // Amounts that cancel out: every share is 0, never a division by 0.
    const std::string cancelled =
        ChartPage::page(ChartPage::kDoughnut, {{"Food", 30}, {"Refund", -30}}, 2, 0, "No Expense Data");
    // Without a case for the zero total, 30 / 0 would print as inf, which is no number in a
    // script.
    EXPECT_TRUE(contains(cancelled, "val: 0.000000"));
    reportpages::expectWellFilled(cancelled);

    for (int mode : {ChartPage::kDoughnut, ChartPage::kBar}) {
        const std::string empty = ChartPage::page(mode, {}, 0, 0, "No Income Data");
        EXPECT_TRUE(contains(empty, ">No Income Data<"));
        reportpages::expectWellFilled(empty);
    }
}

TEST_F(ChartPageTest, NamesStayTextInTheScript) {
    // An HTML parser ends a script at the first closing script tag, even inside a quoted string,
    // so escaping the quotes alone would not keep this name in its place.
    const std::string hostile = "Tom's \"Diner\" </script><script>alert(1)</script>";
    for (int mode : {ChartPage::kDoughnut, ChartPage::kBar}) {
        SCOPED_TRACE(mode);
        const std::string page = ChartPage::page(
            mode, {{hostile, 10}, {"NO_EXPENSE_DATA_STRING", 5}, {"ANI_FRAME_WIDTH", 5}}, 3, 20, "None");
        EXPECT_FALSE(contains(page, "<script>alert(1)"));
        EXPECT_TRUE(contains(page, "Tom\\'s \\\"Diner\\\" \\x3C/script\\x3E"));
        // A name that spells a placeholder stays the name.
        EXPECT_TRUE(contains(page, "NO_EXPENSE_DATA_STRING: \\x245.00"));
        EXPECT_TRUE(contains(page, "ANI_FRAME_WIDTH: \\x245.00"));
        EXPECT_TRUE(contains(page, ">None<"));
    }
}

}  // namespace
