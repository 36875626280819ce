/*
 * Runs the tablet home screen inside its real frame, with menu rows, trend chart and gauge in the
 * master pane and the opened screen as detail. Tests write to the ledger, trigger a refresh
 * through updateSection() or the ledger's own hooks, and compare what the panes then show. open()
 * has to come before the other fixture helpers, since they reach the screen through the frame it
 * builds. A derived fixture adds a local exchange-rate service to check that the home screen and
 * the Accounts screen agree on a total in mixed currencies.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeCurrency.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "Classes/screens/accounts/AccountViewController2.h"
#include "Classes/screens/entry/AccountNavBarView.h"
#include "Classes/screens/entry/BillsViewController.h"
#include "Classes/screens/entry/ExpenseViewController.h"
#include "Classes/screens/home/HomeViewCell.h"
#include "Classes/screens/home/HomeViewCellRPV2.h"
#include "Classes/screens/home/HomeViewController3.h"
#include "Classes/screens/home/RootViewHandler_iPad.h"
#include "Classes/screens/home/ScreenRefresh.h"
#include "Classes/screens/home/SummaryViewController.h"
#include "Classes/screens/look/PaletteColors.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "HomeLedger.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TextField.h"
#include "support/CatalogueStandIn.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScreenFixture.h"
#include "support/ScreenName.h"

namespace {

using namespace homeledger;

class HomeViewController3Test : public testenv::ScreenFixture {
protected:
    // The colours are set up here because the tests compare row colours with paletteColors
    // directly. The subcategory is added after the base set-up, which prepares the ledger it is
    // written to.
    void SetUp() override {
        ScreenFixture::SetUp();
        setUpPaletteColors();
        subCat = addSubCategory();
    }
    void TearDown() override {
        // The window lets go of the frame's controllers first, then the frame is destroyed, and
        // the base fixture is torn down last, while no screen is left that could still use it.
        show(nullptr);
        frame.reset();
        ScreenFixture::TearDown();
    }

    // Builds the tablet frame and shows it; the chart is drawn on the next turn of the run loop.
    HomeViewController3& open() {
        // view() is called for its effect alone, before the root controller is put in the window.
        // The drain lets the chart be drawn and the layout then brings the table's cells up to
        // date.
        frame = std::make_unique<RootViewHandler_iPad>();
        frame->view();
        show(frame->getRootViewController());
        d.drain();
        d.layout();
        return home();
    }
    HomeViewController3& home() { return *frame->hVC3(); }
    // Menu rows are section 0 of the table. The layout comes first so that a reload just asked for
    // has produced its cells. The table keeps the cell, not the caller, so tests fetch a row again
    // after a refresh instead of holding on to the reference.
    HomeViewCell& row(int index) {
        d.layout();
        auto cell = std::dynamic_pointer_cast<HomeViewCell>(home().myTableView()->cellForRow({0, index}));
        EXPECT_NE(cell, nullptr);
        return *cell;
    }
    // The gauge is the single row of section 2 that the tests use; section 1 holds the chart.
    HomeViewCellRPV2& gauge() {
        d.layout();
        return *std::dynamic_pointer_cast<HomeViewCellRPV2>(home().myTableView()->cellForRow({2, 0}));
    }
    std::vector<ChartRow> chart() { return chartRows(home().webView()->html()); }
    std::string detailName() { return testenv::screenName(frame->detailController().get()); }

    std::unique_ptr<RootViewHandler_iPad> frame;
    int subCat = 0;
};

TEST_P(HomeViewController3Test, TrendPeriodsAroundTheCycleStartDay) {
    struct Case {
        int startDay, today;
        int firstCaption, firstStart;  // of the oldest period; the others follow month by month
        int title;
    };
    // Offsets are in months from the current one. For start day 20 and today 19, captions run from
    // -4 to 1 and starts from -5 to 0, so the newest period begins this month but is named after
    // the next. For start day 10, caption and start are equal, and on the 9th the title is -1
    // because the cycle of last month is still running while the chart already includes this
    // month's.
    const Case cases[] = {
        {1, 1, -5, -5, 0},   {1, 28, -5, -5, 0},  {10, 9, -5, -5, -1}, {10, 10, -5, -5, 0}, {10, 11, -5, -5, 0},
        {16, 14, -5, -6, 0}, {16, 15, -4, -5, 0}, {16, 16, -4, -5, 1}, {16, 17, -4, -5, 1}, {20, 18, -5, -6, 0},
        {20, 19, -4, -5, 0}, {20, 20, -4, -5, 1}, {20, 21, -4, -5, 1},  // the chart moves on the eve of the start day,
                                                                        // the title on the day
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "start day " << c.startDay << ", today " << c.today);
        const auto periods = HomeViewController3::trendPeriods(c.startDay, c.today);
        ASSERT_EQ(periods.size(), 6u);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(periods[i], (HomeViewController3::TrendPeriod{c.firstCaption + i, c.firstStart + i}));
        EXPECT_EQ(HomeViewController3::titleMonthOffset(c.startDay, c.today), c.title);
    }
}

TEST_P(HomeViewController3Test, ChartAndTitleFollowTheMonthlyCycleStart) {
    // Each expense is 1, so a period's total is simply the number of these dates in it. The dates
    // sit on both sides of the borders at the 10th and the 20th, so a border that is off by a day
    // changes the count. For 20 December to 19 January, 20 December and 5 January count, which
    // gives 2.
    for (const char* date : {"2026-07-20", "2026-11-19", "2026-11-20", "2026-12-09", "2026-12-10", "2026-12-19",
                             "2026-12-20", "2027-01-05"})
        addExpense(subCat, date, 1);
    setSettings("initialBudget = 500");
    struct Case {
        int startDay, today;
        const char* title;
        const char* firstCaption;
        const char* lastCaption;
        double lastExpense;  // the expenses of the newest period
    };
    const Case cases[] = {
        {1, 13, "December 2026", "Jul 26", "Dec 26", 4},  // the calendar months
        {10, 5, "November 2026", "Jul 26", "Dec 26", 4},  // 10 December to 9 January
        {20, 25, "January 2027", "Aug 26", "Jan 27", 2},  // 20 December to 19 January
        {20, 20, "January 2027", "Aug 26", "Jan 27", 2},
        {20, 19, "December 2026", "Aug 26", "Jan 27", 2},  // the eve of the start day: the chart moves on
        {20, 18, "December 2026", "Jul 26", "Dec 26", 4},  // 20 November to 19 December
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "start day " << c.startDay << ", today " << c.today);
        // The screen stays open across the cases, so the setting and the date must both be in
        // place before updateSection(0) redraws title and chart from them.
        setSettings("monthlyCycleStart = " + std::to_string(c.startDay));
        setToday(2026, 12, c.today);
        home().updateSection(0);
        EXPECT_EQ(home().titleView()->label2()->text(), c.title);
        const auto rows = chart();
        ASSERT_EQ(rows.size(), 6u);
        EXPECT_EQ(rows.front().month, c.firstCaption);
        EXPECT_EQ(rows.back().month, c.lastCaption);
        EXPECT_EQ(rows.back().expense, c.lastExpense);
        for (const auto& r : rows) EXPECT_EQ(r.budget, 500);  // the whole initial budget for each period
    }
}

TEST_P(HomeViewController3Test, MenuRowsShowTheLedgersFigures) {
    // The figures are chosen so that they can be told apart: bills add up to 20 + 12.50 = 32.50
    // with 12.50 unpaid, and the budget of 300 less the 40 spent leaves 260 for the gauge.
    addExpense(subCat, "2026-12-02", 40);
    addIncome("2026-12-01", 1000);
    addBill("2026-12-05", 20, true);
    addBill("2026-12-20", 12.5, false);
    addAccount(250, "2026-12-01");
    setBudget(subCat, 0, "2026-12-01", "2026-12-31", "300");
    open();
    struct Case {
        const char* caption;
        const char* figure;
        const char* second;
        // Index into paletteColors, shared by the row's figure and its icon.
        int palette;
    };
    const Case cases[] = {
        {"Expenses", "$40.00", "", 3},  {"Bills", "$32.50", "Unpaid $12.50", 0},
        {"Income", "$1,000.00", "", 2}, {"Budget", "$300.00", "Current Cycle", 1},
        {"Accounts", "$250.00", "", 4}, {"Payees", "", "", 2},
        {"Reports", "", "", 1},         {"Search", "", "", 3},
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(cases[i].caption);
        EXPECT_EQ(row(i).label1->text(), cases[i].caption);
        EXPECT_EQ(row(i).label2->text(), cases[i].figure);
        EXPECT_EQ(row(i).label4->text(), cases[i].second);
        EXPECT_EQ(row(i).label2->textColor(), paletteColors[cases[i].palette]);
        EXPECT_EQ(row(i).imageView2->tintColor(), paletteColors[cases[i].palette]);
        EXPECT_EQ(row(i).accessoryType(), ui::AccessoryType::DisclosureIndicator);
    }
    EXPECT_TRUE(d.exists("Current Budget Cycle"));
    EXPECT_EQ(gauge().availableAmount->text(), "$260.00");
    // 40 of 300 is 13.33 percent, and the gauge drops the fraction.
    EXPECT_EQ(gauge().percentLabel->text(), "13%");

    // The setting moves the budget row and the gauge from the current cycle to the calendar month.
    // The captions are the part checked here, and they follow once the section is refreshed.
    setSettings("showMonthlyBudgetView = 'Y'");
    home().updateSection(0);
    EXPECT_EQ(row(3).label4->text(), "Monthly");
    EXPECT_TRUE(d.exists("Current Month"));
}

TEST_P(HomeViewController3Test, RefreshCodesReloadWhatChanged) {
    // A stand-in in place of the bills screen counts the refreshes it is sent.
    testenv::CatalogueStandIn bills("BillsViewController", [] { return std::make_shared<BillsViewController>(); });
    open();
    ASSERT_TRUE(d.tap("Bills"));
    auto* detail = dynamic_cast<testenv::StandInScreen*>(home().curViewController().get());
    ASSERT_NE(detail, nullptr);
    struct Case {
        int code;
        std::vector<int> rows;  // the menu rows that show the new figures
        bool chart;
    };
    // Codes 2 and 5 reload one row, 6 and 7 leave rows and chart as they are, and 1 and 0 reload
    // the five rows with figures and the chart.
    const Case cases[] = {
        {2, {1}, false},
        {5, {4}, false},
        {6, {}, false},
        {7, {}, false},
        {1, {0, 1, 2, 3, 4}, true},  // the gauge's section reloads the whole table
        {0, {0, 1, 2, 3, 4}, true},
    };
    // Gives each case its own date and budget. The first case uses 2026-12-01 and, with day
    // already raised to 2, a budget of 200; the sixth uses 2026-12-06 and 700. The date text has
    // room for one digit, so more than nine cases would need another way to build it.
    int day = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Taken from the screen, not from the ledger, because earlier cases with a narrow code
        // leave some rows out of date. Such a row still has to stay unchanged until a code that
        // covers it comes along.
        std::vector<std::string> before;
        for (int i = 0; i < 5; ++i) before.push_back(row(i).label2->text());
        const std::string chartBefore = home().webView()->html();
        const std::string date = "2026-12-0" + std::to_string(day++);
        // Each kind of entry is added in each case, so all five figures in the ledger differ from
        // those shown. A row that keeps its text was therefore not reloaded, rather than reloaded
        // with the same result.
        addExpense(subCat, date, 1);
        addIncome(date, 2);
        addBill(date, 3, false);
        addAccount(4, date);
        setBudget(subCat, 0, "2026-12-01", "2026-12-31", std::to_string(100 * day));
        home().updateSection(c.code);
        for (int i = 0; i < 5; ++i) {
            const bool reloaded = std::find(c.rows.begin(), c.rows.end(), i) != c.rows.end();
            // Compares both ways: a listed row must change, and a row that is not listed must keep
            // its old text.
            EXPECT_EQ(row(i).label2->text() != before[i], reloaded) << "row " << i;
        }
        EXPECT_EQ(home().webView()->html() != chartBefore, c.chart);
    }
}

// The expense list the frame shows from the start is redrawn with every change of the ledger (a
// change of a setting, such as the home currency, too).
TEST_P(HomeViewController3Test, TheStartDetailIsRefreshedWithTheHomeScreen) {
    // Registered before open(), because the frame creates its first detail screen while it is
    // being built.
    testenv::CatalogueStandIn expenses("ExpenseViewController",
                                       [] { return std::make_shared<ExpenseViewController>(); });
    open();
    auto* detail = dynamic_cast<testenv::StandInScreen*>(frame->detailController().get());
    ASSERT_NE(detail, nullptr);
    ScreenRefresh::ledgerChanged();
    d.advance(0);
    // Exactly one call: a second would mean that the detail is redrawn twice for a single change
    // of the ledger.
    EXPECT_EQ(detail->updateViewCalls(), 1);
}

TEST_P(HomeViewController3Test, ARowOpensItsScreenAsDetailAndStaysHighlighted) {
    open();
    // The expense row is highlighted from the start, without a tap, to match the detail the frame
    // opens with.
    EXPECT_EQ(row(0).backgroundColor(), UIColor_myadditions::iPadHomeViewSelectedColor());
    EXPECT_EQ(home().curViewController(), frame->detailController());
    const char* screens[] = {"ExpenseViewController",  "BillsViewController",        "OneTimeIncomeViewController",
                             "CategoryEditController", "AccountViewController2",     "PayeeViewController2",
                             "FrontViewController",    "SearchExpenceViewController"};
    // Goes from the last row to the first because row 0 is already selected at the start. Tapped
    // last, it really has to bring the expense list back and take the highlight from row 1.
    for (int i = 7; i >= 0; --i) {
        SCOPED_TRACE(screens[i]);
        ASSERT_TRUE(d.tap(row(i)));
        EXPECT_EQ(detailName(), screens[i]);
        EXPECT_EQ(home().curViewController(), frame->detailController());
        EXPECT_EQ(home().currentSelectedIndex(), i);
        // Looks at the eight rows after each tap, so a highlight left behind on the earlier row is
        // caught as well.
        for (int j = 0; j < 8; ++j) EXPECT_EQ(row(j).isSelected(), i == j) << "row " << j;
        EXPECT_EQ(row(i).backgroundColor(), UIColor_myadditions::iPadHomeViewSelectedColor());
    }
    // The chart and the gauge take no taps.
    EXPECT_FALSE(d.selectRow(ui::IndexPath{1, 0}));
    // Still the screen of the loop's last tap, on row 0, so the refused selection did not change
    // the detail.
    EXPECT_EQ(detailName(), "ExpenseViewController");
}

TEST_P(HomeViewController3Test, BarButtonsOpenOnePopoverAtATime) {
    open();
    ASSERT_TRUE(d.tap("Quick Summary"));
    auto summary = home().popoverController();
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->isPopoverVisible());
    // The popover holds a navigation controller, so the screen itself is one level further down.
    auto content = std::dynamic_pointer_cast<ui::NavigationController>(summary->contentViewController());
    ASSERT_NE(content, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<SummaryViewController>(content->topViewController()), nullptr);
    EXPECT_EQ(content->topViewController()->contentSizeForViewInPopover(), (ui::Size{320, 416}));

    struct Case {
        const char* button;
        const char* screen;
    };
    for (const Case& c :
         {Case{"Settings", "SettingsViewController2"}, Case{"Forecast", "ForecastVC"}, Case{"Help", "Help2VC"}}) {
        SCOPED_TRACE(c.button);
        // The old popover is kept so that its visibility can be asked for after the home screen
        // has moved on to the next one. In the first pass this is the Quick Summary opened above.
        auto before = home().popoverController();
        ASSERT_TRUE(d.tap(c.button));
        EXPECT_FALSE(before->isPopoverVisible());
        auto nav =
            std::dynamic_pointer_cast<ui::NavigationController>(home().popoverController()->contentViewController());
        EXPECT_EQ(testenv::screenName(nav->topViewController().get()), c.screen);
        EXPECT_TRUE(d.popoverVisible());
    }
    // The frame can close the popover too, without a button being pressed.
    frame->squishPopup();
    EXPECT_FALSE(d.popoverVisible());
}

TEST_P(HomeViewController3Test, FamilySyncAreaShowsWhileInAGroup) {
    open();
    EXPECT_TRUE(home().syncButton()->isHidden());
    EXPECT_FALSE(home().syncButton()->isEnabled());
    // The ledger enters the group behind the open screen's back, so the button still reflects the
    // state found when the screen appeared.
    exec("UPDATE SyncInfo SET inAGroup = 'Y', lastSync = '2026-12-13 21:05:30';");
    home().updateSection(7);
    EXPECT_TRUE(home().syncButton()->isHidden());  // decided when the screen is about to be shown
    // Called by hand in place of leaving the screen and coming back to it, which is when the
    // button's visibility is decided again.
    home().viewWillAppear(false);
    EXPECT_FALSE(home().syncButton()->isHidden());
    ASSERT_TRUE(d.tap("Sync now"));
    d.advance(2);
    // The stored 21:05:30 is shown on a twelve-hour clock as 09:05:30 PM.
    EXPECT_EQ(home().syncTime()->text(), "Last sync: Dec 13, 09:05:30 PM");
    // The toolbar stays along the bottom of the master pane.
    const ui::Rect bar = home().toolbar()->frame();
    // Bottom edge against the pane's height, so the check holds for whatever height the device
    // gives the pane.
    EXPECT_EQ(bar.maxY(), home().view()->bounds().height);
    EXPECT_EQ(bar.width, 320);
}

// The line moves on with every sync and says when the relay has stopped it.
TEST_P(HomeViewController3Test, TheLastSyncLineFollowsEverySyncAndAStop) {
    // Written before open() this time, so the screen finds the group when it first appears and
    // needs no second viewWillAppear.
    exec("UPDATE SyncInfo SET inAGroup = 'Y', lastSync = '2026-12-13 21:05:30';");
    open();
    d.advance(9);
    SyncStatus::noteSynced();
    // The stamp is read back because its seconds depend on how far the clock has run by then. The
    // first 17 characters reach through the minutes and are compared with a fixed text; the
    // seconds from position 17 on are carried over into the expected line.
    const std::string stamp = value("SELECT lastSync FROM SyncInfo;");
    ASSERT_EQ(stamp.substr(0, 17), "2026-12-13 12:00:") << "the clock's time";
    EXPECT_EQ(home().syncTime()->text(), "Last sync: Dec 13, 12:00:" + stamp.substr(17) + " PM");
    SyncStatus::noteStopped({"Update Brivane", "9.9"});
    // The reason for the stop takes the place of the time on the same line, with no call to
    // updateSection() in between.
    EXPECT_EQ(home().syncTime()->text(), "Sync stopped: update Brivane");
}

// The rows, the chart and the gauge stand taller than the pane on its side: the table fills the room
// above the toolbar, also after each turn of the device, and scrolls down to the gauge.
TEST_P(HomeViewController3Test, TheColumnFillsItsPaneAndScrollsToTheGauge) {
    // Set before open(), so the first pass checks the layout the screen was built with and the
    // next two check a turn each way.
    ui::Device::setOrientation(ui::InterfaceOrientation::LandscapeLeft);
    auto& screen = open();
    auto& table = *screen.myTableView();
    for (const auto orientation : {ui::InterfaceOrientation::LandscapeLeft, ui::InterfaceOrientation::Portrait,
                                   ui::InterfaceOrientation::LandscapeLeft}) {
        SCOPED_TRACE(ui::isLandscape(orientation) ? "landscape" : "portrait");
        ui::Device::setOrientation(orientation);
        d.layout();
        const ui::Rect pane = screen.view()->bounds();
        const ui::Rect t = table.frame();
        EXPECT_TRUE(table.isScrollEnabled());
        // The toolbar takes the lowest 44 points of the pane. Half a point of tolerance allows for
        // rounding in the layout.
        EXPECT_NEAR(t.maxY(), pane.height - 44, 0.5) << "the table does not fill the room above the toolbar";
        // Scrolls to the very end. When the content is shorter than the table the difference is
        // negative, and max() keeps the offset at 0.
        table.setContentOffset({0, std::max(0.0, table.contentSize().height - t.height)});
        d.layout();
        ASSERT_NE(table.cellForRow({2, 0}), nullptr) << "no gauge";
        const ui::Rect gaugeRow = table.rectForRow({2, 0});
        // Row positions are in content coordinates, so the offset is taken off to compare the
        // gauge's lower edge with the visible height.
        EXPECT_LE(gaugeRow.maxY() - table.contentOffset().y, t.height + 0.5) << "the gauge stays below the pane";
        // Back to the top, so that the next orientation does not start from this one's scroll
        // position.
        table.setContentOffset({0, 0});
    }
}

// A ledger in euros with 2,300 euros in cash; the exchange-rate service on loopback values a dollar
// at 0.92 euros. The person opens the Accounts screen beside the home screen and adds a dollar card
// of 120 there: the home screen's Accounts row then shows what the Accounts screen shows, 2,300 +
// 120 x 0.92 (and 2,300 + 220 x 0.92 with a dollar account of 100 already there), whatever rate was
// stored for the dollar before and however the ledger came to euros.
class HomeAccountsTotalTest : public HomeViewController3Test {
protected:
    void SetUp() override {
        HomeViewController3Test::SetUp();
        // No currency is named for this account, so its 2,300 counts in whatever the home currency
        // is.
        addAccount(2300, "2026-12-01");
        // The ledger's refreshes reach the frame, as the app delegate passes them on.
        LedgerHooks::Hooks hooks;
        // The hook can fire before open() has built the frame, hence the test for null. It
        // captures the fixture, so it must not outlive it.
        hooks.refreshHomeSection = [this](int section) {
            if (frame) frame->updateSection(section);
        };
        LedgerHooks::install(std::move(hooks));
    }
    void TearDown() override {
        // The hooks go first, so that no refresh can reach the frame while the base class is
        // taking it down.
        LedgerHooks::reset();
        HomeViewController3Test::TearDown();
    }
    // The rate is placed in the statement as SQL text, so a caller passes either NULL or a number
    // in its own quotes, such as '0.95'.
    static void euroLedger(const char* dollarRate) {
        exec("UPDATE Settings SET currency = 'EUR', locale = 'de_DE';");
        exec("UPDATE Currency SET exchangeRate = '1.0' WHERE code = 'EUR';");
        exec(std::string("UPDATE Currency SET exchangeRate = ") + dollarRate + " WHERE code = 'USD';");
        // The settings were changed by SQL directly, so the currency is initialised again from
        // them and figures cached under the old one are dropped.
        BVAppSettings::initCurrency();
        clearCaches();
    }
    static void dollarAccount(double balance) {
        exec(
            fnd::sql("INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, "
                     "currency) VALUES ('Checking', 'Bank', %.2f, '2026-12-01', 'Y', 'Y', 'USD');",
                     balance));
        clearCaches();
    }
    AccountViewController2& openAccounts() {
        // Row 4 is Accounts. It is tapped in the home screen, so the two screens stand side by
        // side in one frame and can be compared after each change.
        EXPECT_TRUE(d.tap(row(4)));
        auto* accounts = dynamic_cast<AccountViewController2*>(frame->detailController().get());
        EXPECT_NE(accounts, nullptr);
        return *accounts;
    }
    // The Accounts screen's "+", and the new account's form filled in and saved.
    void addDollarCard(AccountViewController2& accounts) {
        ASSERT_TRUE(accounts.navigationItem().rightBarButtonItem()->press());
        d.layout();
        ASSERT_EQ(d.title(), "Add Account");
        ASSERT_TRUE(d.type("name", "Visa"));
        ASSERT_TRUE(d.type("accountType", "Credit Card"));
        d.find<ui::TextField>("balance")->setText("120");  // as the amount pad leaves it
        // The currency is picked before saving, so that the account is stored in dollars and its
        // balance needs a rate to enter the total.
        ASSERT_TRUE(d.tap("Pick currency"));
        ASSERT_TRUE(d.selectRow("United States Dollar (USD)"));
        ASSERT_TRUE(d.tap("Save"));
        d.layout();
        // After saving, the form must be gone and the same Accounts screen be on top again, since
        // the caller goes on reading its title.
        ASSERT_EQ(frame->detailController()->navigationController()->topViewController().get(), &accounts);
    }
    void expectBothShow(AccountViewController2& accounts, double total) {
        // Formatted in the home currency of the moment, so the same check works for each of these
        // ledgers. Both screens are held against one text, which also shows that they agree with
        // each other.
        const std::string shown = BVAppSettings::getPrintStringForAmount(total);
        EXPECT_EQ(row(4).label2->text(), shown) << "the home screen's Accounts row";
        EXPECT_EQ(accounts.titleView()->label2()->text(), shown) << "the Accounts screen";
    }
    // Answers for dollars to euros and gives a 404 for other targets, so a request for the reverse
    // pair could not pass unnoticed with the same rate.
    testenv::LoopbackHttpServer rates_{[](const testenv::LoopbackHttpServer::Request& request) {
        if (request.target == "/api/v1/rate/USD/EUR")
            return testenv::LoopbackHttpServer::json(R"({"result":"success","rate":0.92})");
        return testenv::LoopbackHttpServer::json(R"({"result":"error"})", 404);
    }};
    // Declared after the server because it takes the server's address. Members are built before
    // SetUp() runs, so the address is in place before a screen is opened.
    testenv::ScopedEnv service_{"BRIVANE_EXCHANGE_RATE_URL", rates_.baseUrl()};
};

TEST_P(HomeAccountsTotalTest, AfterTheHomeCurrencyWasChangedToEurosInTheSettings) {
    open();
    ASSERT_TRUE(HomeCurrency::change("EUR", "de_DE", "Euro"));  // as the settings' currency list does
    auto& accounts = openAccounts();
    // The change of currency alone leaves the amount at 2,300; it is not converted. With the card
    // the total becomes 2,300 + 110.40 = 2,410.40.
    expectBothShow(accounts, 2300);
    addDollarCard(accounts);
    expectBothShow(accounts, 2300 + 120 * 0.92);
}

TEST_P(HomeAccountsTotalTest, InALedgerInEurosFromItsStart) {
    // With no dollar rate stored, the 0.92 in the expected total has to come from the service.
    euroLedger("NULL");
    open();
    auto& accounts = openAccounts();
    addDollarCard(accounts);
    expectBothShow(accounts, 2300 + 120 * 0.92);
}

// A bill of 50 dollars due this month counts with the dollar's rate too.
TEST_P(HomeAccountsTotalTest, WithADollarRateStoredBefore) {
    // The stored 0.95 differs from the service's 0.92, so the totals tell which rate was used:
    // 2,395.00 before the card is added and 2,300 + 202.40 = 2,502.40 after it.
    euroLedger("'0.95'");
    dollarAccount(100);
    // The bill carries both its value in euros at the old rate, 47.50, and the 50 dollars it was
    // entered with. The second lets its value follow a new rate.
    exec(
        "INSERT INTO Bill (payeeKey, dueDate, amount, paid, billType, currency, currencyAmount) "
        "VALUES (0, '2026-12-20', 47.5, 'N', 0, 'USD', '50');");
    open();
    auto& accounts = openAccounts();
    expectBothShow(accounts, 2300 + 100 * 0.95);
    EXPECT_EQ(row(1).label2->text(), BVAppSettings::getPrintStringForAmount(50 * 0.95));
    addDollarCard(accounts);
    expectBothShow(accounts, 2300 + 220 * 0.92);
    // The bill was not touched, yet it goes from 47.50 to 46.00, because adding the card brought
    // in the new rate for the dollar as a whole.
    EXPECT_EQ(row(1).label2->text(), BVAppSettings::getPrintStringForAmount(50 * 0.92)) << "the Bills row";
}

// A derived fixture is a test suite of its own and needs its own instantiation; the one for its
// base class does not run these tests.
INSTANTIATE_TEST_SUITE_P(Tablet, HomeAccountsTotalTest, ::testing::Values(ui::DeviceKind::Tablet),
                         testenv::deviceKindName);

INSTANTIATE_TEST_SUITE_P(Tablet, HomeViewController3Test, ::testing::Values(ui::DeviceKind::Tablet),
                         testenv::deviceKindName);

}  // namespace
