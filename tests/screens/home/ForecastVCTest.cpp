#include <gtest/gtest.h>

#include <regex>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/AccountNavBarView.h"
#include "Classes/screens/home/FCCell.h"
#include "Classes/screens/home/ForecastCell.h"
#include "Classes/screens/home/ForecastPeriodVC.h"
#include "Classes/screens/home/ForecastVC.h"
#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/PaletteColors.h"
#include "HomeLedger.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"

namespace {

using namespace homeledger;

// Today is 3 May 2027; cycles are calendar months; three cycles end on 31 July.
class ForecastVCTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        setUpPaletteColors();
        setToday(2027, 5, 3);
        setSettings("monthlyCycleStart = 1, future2 = '1', future4 = 'N'");
        food = addSubCategory("Food");
        exec("INSERT INTO Payee (name) VALUES ('Power Co');");
    }
    void TearDown() override {
        show(nullptr);
        ScreenFixture::TearDown();
    }

    void open() {
        forecast = std::make_shared<ForecastVC>();
        nav = ui::NavigationController::withRoot(forecast);
        show(nav);
        d.drain();
        d.layout();
    }
    // Month, income, expenses and balance as the cycle rows show them.
    std::vector<std::vector<std::string>> rows() {
        std::vector<std::vector<std::string>> shown;
        for (int row = 0; row < static_cast<int>(forecast->items().size()); ++row) {
            auto cell = std::dynamic_pointer_cast<ForecastCell>(forecast->tableView()->cellForRow({1, row}));
            if (!cell) break;
            shown.push_back(
                {cell->label1()->text(), cell->label2()->text(), cell->label3()->text(), cell->label6()->text()});
        }
        return shown;
    }
    void addRecurringExpense(const char* next, const char* end, double amount, const char* generateNow = "N") {
        exec(
            fnd::sql("INSERT INTO RecurringExpense (subCatKey, catKey, amount, timesAYear, nextGenDate, modulus, "
                     "endDate, generateNow, startDate) VALUES (%d, 1, %.2f, 0, %@, 0, %@, %@, %@);",
                     food, amount, next, end, generateNow, next));
    }

    // The ledger of the tests below: recorded entries around the cycles, a monthly bill whose next
    // bill already stands unpaid, a twice-a-month salary and a monthly expense with an end.
    void addLedger() {
        addExpense(food, "2027-04-30", 11);  // before the first cycle
        exec(
            fnd::sql("INSERT INTO Expense (date, catKey, subCatKey, amount, notes, isDetailEntry, masterKey) VALUES "
                     "('2027-05-01', 1, %d, 20, 'Weekly market, organic vegetables', 'Y', -1);",
                     food));
        addExpense(food, "2027-07-31", 7);  // on the horizon: recorded entries count there
        addExpense(food, "2027-08-01", 5);  // after it
        addIncome("2027-05-01", 1000);
        for (const auto& [due, paid] : std::vector<std::pair<const char*, const char*>>{
                 {"2027-04-28", "N"}, {"2027-05-05", "N"}, {"2027-05-10", "Y"}})
            exec(
                fnd::sql("INSERT INTO Bill (payeeKey, amount, dueDate, paid, billType) VALUES ((SELECT max(key) FROM "
                         "Payee), 50, %@, %@, 0);",
                         due, paid));
        exec(
            "INSERT INTO RecurringBill (billType, payeeOrAccountKey, amount, nextGenDate, recurringIndex, modulus, "
            "generateNow, startDate) VALUES (0, (SELECT max(key) FROM Payee), '50', '2027-05-05', 0, 0, 'N', "
            "'2027-04-05');");
        exec(
            "INSERT INTO RecurringIncome (name, amount, timesAYear, nextGenDate, modulus, generateNow, startDate) "
            "VALUES "
            "('Salary', 500, 10, '2027-05-15', 0, 'N', '2027-05-15');");
    }

    std::shared_ptr<ForecastVC> forecast;
    std::shared_ptr<ui::NavigationController> nav;
    int food = 0;
};

TEST_P(ForecastVCTest, CyclesTotalRecordedAndProjectedEntries) {
    addLedger();
    addRecurringExpense("2027-05-20", "2027-06-30", 100);
    addRecurringExpense("2027-07-31", "", 9);          // on the last day of the last cycle
    addRecurringExpense("2027-05-21", "", 1000, "Y");  // generated at once by its form: not projected
    open();
    EXPECT_EQ(d.title(), "Forecast");
    const std::vector<std::vector<std::string>> expected{{"May 2027", "$2,000.00", "$170.00", "$1,830.00"},
                                                         {"Jun 2027", "$1,000.00", "$150.00", "$850.00"},
                                                         {"Jul 2027", "$1,000.00", "$66.00", "$934.00"}};
    EXPECT_EQ(rows(), expected);

    // The chart: one point per cycle, expenses and income.
    static const std::regex point(R"re(\{ month: "([^"]*)", expense: +([0-9.]+), income: +([0-9.]+) \},)re");
    const std::string html = forecast->webView()->html();
    std::vector<std::string> points;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), point); it != std::sregex_iterator(); ++it)
        points.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
    EXPECT_EQ(points,
              (std::vector<std::string>{"May 27 170.00 2000.00", "Jun 27 150.00 1000.00", "Jul 27 66.00 1000.00"}));
    // The larger phone gives the chart its whole width and a wider margin.
    const bool large = kind() == ui::DeviceKind::LargePhone;
    EXPECT_NE(html.find(std::string("left: ") + (large ? "47" : "10") + "px"), std::string::npos);
    EXPECT_EQ(forecast->webView()->frame().width, large ? 414 : 320);
    EXPECT_EQ(forecast->webView()->frame().x, -3);
    EXPECT_FALSE(forecast->webView()->isHidden());  // shown once loaded

    // With the rolling balance, each cycle carries the balance of the one before.
    setSettings("future4 = 'Y'");
    forecast->updateView();
    d.layout();
    EXPECT_EQ(rows()[1][3], "$2,680.00");
    EXPECT_EQ(rows()[2][3], "$3,614.00");
}

// A bill in francs, whose rate nobody gave, stored by another version with a home amount: the forecast
// counts it nowhere and says so, and the line leads to the rate; given, the bill counts at it.
TEST_P(ForecastVCTest, ABillInACurrencyWithoutARateIsLeftOutAndItsLineLeadsToTheRate) {
    exec("INSERT INTO Currency (code, locale, name) VALUES ('CHF', 'fr_CH', 'Swiss Franc (CHF)');");
    exec(
        "INSERT INTO Bill (payeeKey, amount, currency, currencyAmount, dueDate, paid, billType) VALUES ((SELECT "
        "max(key) FROM Payee), 99, 'CHF', '20.00', '2027-05-20', 'N', 0);");
    exec(
        "INSERT INTO RecurringBill (billType, payeeOrAccountKey, amount, currency, currencyAmount, nextGenDate, "
        "recurringIndex, modulus, generateNow, startDate) VALUES (0, (SELECT max(key) FROM Payee), '99', 'CHF', "
        "'20.00', '2027-05-20', 0, 0, 'N', '2027-05-20');");
    open();
    EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"May 2027", "$0.00", "$0.00", "$0.00"},
                                                             {"Jun 2027", "$0.00", "$0.00", "$0.00"},
                                                             {"Jul 2027", "$0.00", "$0.00", "$0.00"}}));
    // The bill due on 20 May and the recurring bill's next two, on 20 June and 20 July.
    EXPECT_TRUE(d.exists("Without 60.00\u00a0CHF: no exchange rate"));

    ASSERT_TRUE(d.tap("missingRate"));
    d.layout();
    ASSERT_TRUE(d.type("exchangeRateField", "1.1"));
    ASSERT_TRUE(d.tap("Save"));
    d.layout();
    EXPECT_EQ(value("SELECT exchangeRate FROM Currency WHERE code = 'CHF';"), "1.1");
    EXPECT_FALSE(d.exists("missingRate"));
    EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{"May 2027", "$0.00", "$22.00", "-$22.00"},
                                                             {"Jun 2027", "$0.00", "$22.00", "-$22.00"},
                                                             {"Jul 2027", "$0.00", "$22.00", "-$22.00"}}));
}

TEST_P(ForecastVCTest, ACycleListsItsEntriesWithARunningBalance) {
    addLedger();
    setSettings("future4 = 'Y'");
    open();
    ASSERT_TRUE(d.selectRow(ui::IndexPath{1, 0}));
    d.layout();
    auto period = std::dynamic_pointer_cast<ForecastPeriodVC>(nav->topViewController());
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(period->titleView()->label()->text(), "May 2027");
    EXPECT_EQ(period->titleView()->label2()->text(), "Forecast");
    EXPECT_EQ(forecast->title(), "");  // the back button reads as the platform's

    struct Row {
        std::string name, amount, detail, balance;
        bool expense;
    };
    const auto date = [](const char* day) { return Utilities::getLocaleDateFromDate(day) + " "; };
    const std::vector<Row> expected{
        {"Food", "$20.00", date("2027-05-01") + "Weekly market, organic ve", "-$20.00", true},
        {"Pay", "$1,000.00", date("2027-05-01"), "$980.00", false},
        {"Power Co", "$50.00", date("2027-05-05") + "Unpaid Bill", "$930.00", true},
        {"Salary", "$500.00", date("2027-05-15") + "Recurring Income", "$1,430.00", false},
        {"Salary", "$500.00", date("2027-05-30") + "Recurring Income", "$1,930.00", false},
    };
    ASSERT_EQ(period->items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        auto cell = std::dynamic_pointer_cast<FCCell>(period->tableView()->cellForRow({0, static_cast<int>(i)}));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->label1()->text(), expected[i].name);
        EXPECT_EQ(cell->label2()->text(), expected[i].amount);
        EXPECT_EQ(cell->label3()->text(), expected[i].detail);
        EXPECT_EQ(cell->label4()->text(), expected[i].balance);
        EXPECT_EQ(cell->label2()->textColor(),
                  expected[i].expense ? AppPalette::themeColor2() : AppPalette::themeColor());
        EXPECT_EQ(cell->label2()->frame().x, cell->contentView()->bounds().width - 225);
    }
    EXPECT_FALSE(d.selectRow(ui::IndexPath{0, 0}));

    // The next cycle's list starts from the balance carried in.
    ASSERT_TRUE(d.back());
    ASSERT_TRUE(d.selectRow(ui::IndexPath{1, 1}));
    period = std::dynamic_pointer_cast<ForecastPeriodVC>(nav->topViewController());
    ASSERT_NE(period, nullptr);
    ASSERT_FALSE(period->items.empty());
    EXPECT_EQ(period->items.front().type, "RB");
    EXPECT_EQ(period->items.front().date, "2027-06-05");
    EXPECT_DOUBLE_EQ(period->items.front().balance, 1930 - 50);
    if (kind() == ui::DeviceKind::Tablet) {
        EXPECT_EQ(period->contentSizeForViewInPopover().width, 320);
        EXPECT_EQ(period->contentSizeForViewInPopover().height, 416);
    }
}

// Today 31 January, three calendar months: a monthly salary from 31 January counts on 28 February
// and on 31 March, the last day of the last cycle, as the income and the expense recorded that day.
TEST_P(ForecastVCTest, AnOccurrenceOnTheLastDayCountsInTheLastCycle) {
    setToday(2027, 1, 31);
    exec(
        "INSERT INTO RecurringIncome (name, amount, timesAYear, nextGenDate, modulus, generateNow, startDate) VALUES "
        "('Salary', 1000.50, 0, '2027-02-28', 0, 'N', '2027-01-31');");
    addIncome("2027-03-31", 20);
    addExpense(food, "2027-03-31", 35.25);
    open();
    const std::vector<std::vector<std::string>> expected{{"Jan 2027", "$0.00", "$0.00", "$0.00"},
                                                         {"Feb 2027", "$1,000.50", "$0.00", "$1,000.50"},
                                                         {"Mar 2027", "$1,020.50", "$35.25", "$985.25"}};
    EXPECT_EQ(rows(), expected);
}

TEST_P(ForecastVCTest, TheLengthSettingAndAnEmptyLedger) {
    struct Case {
        const char* future2;
        std::size_t cycles;
    };
    for (const Case& c : {Case{"''", 6}, Case{"NULL", 6}, Case{"'1'", 3}, Case{"'2'", 12}, Case{"'7'", 6}}) {
        SCOPED_TRACE(c.future2);
        setSettings(std::string("future2 = ") + c.future2);
        open();
        ASSERT_EQ(forecast->items().size(), c.cycles);
        EXPECT_TRUE(forecast->forecastRecords().empty());
        EXPECT_EQ(rows().front(), (std::vector<std::string>{"May 2027", "$0.00", "$0.00", "$0.00"}));
        EXPECT_EQ(forecast->items().back().month, Utilities::getMonthAsMMMYYYY(static_cast<int>(c.cycles) - 1));
    }
    ASSERT_TRUE(d.selectRow(ui::IndexPath{1, 2}));
    auto period = std::dynamic_pointer_cast<ForecastPeriodVC>(nav->topViewController());
    ASSERT_NE(period, nullptr);
    EXPECT_TRUE(period->items.empty());
    // Phones carry the side menu's button.
    ASSERT_TRUE(d.back());
    EXPECT_EQ(d.exists("Menu"), kind() != ui::DeviceKind::Tablet);
}

TEST_P(ForecastVCTest, ALateCycleStartNamesCyclesAfterTheFollowingMonth) {
    setSettings("monthlyCycleStart = 20");
    setToday(2027, 3, 25);
    addExpense(food, "2027-03-20", 4);  // the first day of the cycle from 20 March
    addExpense(food, "2027-03-19", 8);  // the last day of the cycle before it
    open();
    ASSERT_EQ(forecast->items().size(), 3u);
    EXPECT_EQ(rows().front(), (std::vector<std::string>{"Apr 2027", "$0.00", "$4.00", "-$4.00"}));
    setToday(2027, 3, 10);
    open();
    EXPECT_EQ(rows().front(), (std::vector<std::string>{"Mar 2027", "$0.00", "$8.00", "-$8.00"}));
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, ForecastVCTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
