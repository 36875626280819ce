/*
 * Runs the home screen inside the real phone frame, over a test ledger, and checks its tiles,
 * gauge, chart, menu, start page and Family Sync line. A test mostly writes ledger rows and
 * settings first and then calls open(), which builds the frame, shows it and lays it out. From
 * then on it reads tile labels through tiles(), the chart page through chart() and the screen on
 * top through topScreen(). Rows written later reach the screen through updateSection(), a table
 * reload or a return to home. The expected months and stamps rest on a fixture clock standing at
 * noon on 13 December 2026.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/HomeCurrency.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/WatchDataProvider.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "Classes/screens/exchange/ExportViewController2.h"
#include "Classes/screens/home/FrontViewController.h"
#include "Classes/screens/home/HomeViewCell9.h"
#include "Classes/screens/home/HomeViewCellRPV9.h"
#include "Classes/screens/home/HomeViewController9.h"
#include "Classes/screens/home/MenuViewController.h"
#include "Classes/screens/home/RootViewHandler_iPhone.h"
#include "Classes/screens/home/ScreenRefresh.h"
#include "Classes/screens/home/SummaryViewController.h"
#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/PaletteColors.h"
#include "HomeLedger.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/RevealViewController.h"
#include "support/ScreenFixture.h"
#include "support/ScreenName.h"

namespace {

using namespace homeledger;

// The value a placeholder was replaced with: the number after `before` in the page.
int filledNumber(const std::string& html, const std::string& before) {
    // Takes the first match only, and atoi stops at the first character that is no digit, so
    // "width: 300px" gives 300. A page without the text gives -1, which no expected size equals.
    const auto at = html.find(before);
    return at == std::string::npos ? -1 : std::atoi(html.c_str() + at + before.size());
}

using testenv::screenName;

class MenuRecorder : public MenuViewControllerDelegate {
public:
    void userDidSwitchToControllerAtIndexPath(const std::string& title) override { titles.push_back(title); }
    std::vector<std::string> titles;
};

// The test parameter is the kind of device. home(), nav() and reveal() go through `frame`, which
// is null until open() has run, so no test may call them earlier.
class HomeViewController9Test : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        setUpPaletteColors();
        // The provider is shared by the whole process, so a budget figure left by one test would
        // still be there in the next.
        WatchDataProvider::defaultProvider().resetToInitialContext();
        // One fresh subcategory per test, so that expenses and budgets can be booked on the same
        // key and compared.
        subCat = addSubCategory();
    }
    void TearDown() override {
        // Undoes open() in reverse: the root controller leaves the display before the frame that
        // supplied it is destroyed, and the base fixture goes last.
        show(nullptr);
        frame.reset();
        ScreenFixture::TearDown();
    }

    // Builds the phone frame and shows it: the home screen appears.
    HomeViewController9& open() {
        // A second call replaces the frame, which gives a test a new first appearance of the home
        // screen; the start page test depends on that for each of its cases.
        frame = std::make_unique<RootViewHandler_iPhone>();
        frame->view();
        show(frame->getRootViewController());
        d.layout();
        return *frame->hVC();
    }
    HomeViewController9& home() { return *frame->hVC(); }
    ui::NavigationController& nav() { return *frame->navigationController(); }
    ui::RevealViewController& reveal() { return *frame->revealController(); }
    std::string topScreen() { return screenName(nav().topViewController().get()); }
    // Whether the screen on top was told that the side menu opened it (no for one never told so).
    bool toldItReturnsToMenu() {
        const auto top = nav().topViewController();
        if (auto* trend = dynamic_cast<FrontViewController*>(top.get())) return trend->returnToMenu();
        if (auto* reports = dynamic_cast<ExportViewController2*>(top.get())) return reports->returnToMenu();
        return false;
    }
    // Each row holds two tiles: label1, label2 and label4 belong to the left one, label11, label22
    // and label44 to the right one. Rows 0 to 2 are Expenses and Bills, Income and Budget,
    // Accounts and Payees. Fetch the cell again after a refresh instead of keeping the reference,
    // since the table may have rebuilt it.
    HomeViewCell9& tiles(int row) {
        d.layout();
        auto cell = std::dynamic_pointer_cast<HomeViewCell9>(home().myTableView()->cellForRow({0, row}));
        EXPECT_NE(cell, nullptr);
        return *cell;
    }
    std::string chart() { return home().webView()->html(); }

    std::unique_ptr<RootViewHandler_iPhone> frame;
    int subCat = 0;
};

TEST_P(HomeViewController9Test, TilesShowTheMonthsFigures) {
    addExpense(subCat, "2026-12-02", 40);
    addExpense(subCat, "2026-12-12", 2.5);
    addExpense(subCat, "2026-12-12", 100, false);  // the master row of a split counts through its parts
    // Outside December, like the bill of 5 January below; neither may show up in the month's
    // figures.
    addExpense(subCat, "2026-11-30", 7);
    addIncome("2026-12-01", 1000);
    addBill("2026-12-05", 20, true);
    addBill("2026-12-20", 12.5, false);
    addBill("2027-01-05", 99, false);
    addAccount(250, "2026-12-01");
    setBudget(subCat, 0, "2026-12-01", "2026-12-31", "300");
    open();

    auto& first = tiles(0);
    EXPECT_EQ(first.label1->text(), "Expenses");
    // 40 + 2.50; the split's master row of 100 and the November 7 stay out.
    EXPECT_EQ(first.label2->text(), "$42.50");
    EXPECT_EQ(first.label4->text(), "");
    EXPECT_EQ(first.label11->text(), "Bills");
    // 20 paid + 12.50 unpaid; label44 then names the unpaid part alone.
    EXPECT_EQ(first.label22->text(), "$32.50");
    EXPECT_EQ(first.label44->text(), "Unpaid $12.50");
    EXPECT_EQ(first.imageView2->tintColor(), paletteColors[3]);
    EXPECT_EQ(first.imageView22->image().name, "DBCal.png");
    EXPECT_FALSE(first.pushDownLabel11());
    auto& second = tiles(1);
    EXPECT_EQ(second.label2->text(), "$1,000.00");
    EXPECT_EQ(second.label11->text(), "Budget");
    EXPECT_EQ(second.label22->text(), "$300.00");
    EXPECT_EQ(second.label44->text(), "Current Cycle");
    // The Budget tile also passes its figure to the watch data, as text already formatted.
    EXPECT_EQ(WatchDataProvider::defaultProvider().applicationDict().at("budget").asString(), "$300.00");
    auto& third = tiles(2);
    EXPECT_EQ(third.label2->text(), "$250.00");
    EXPECT_EQ(third.label11->text(), "Payees");
    EXPECT_EQ(third.label22->text(), "");
    // Payees has a title but no figure under it, and here the flag is set; the Bills tile, which
    // has a figure, leaves it off.
    EXPECT_TRUE(third.pushDownLabel11());

    // The gauge: 42.50 of 300 spent.
    auto& gauge = *home().homeViewCellRPV();
    // 300 - 42.50 = 257.50, and 42.50 / 300 is 14.2 %, shown as 14%. The bills of 32.50 do not
    // reduce what is available.
    EXPECT_EQ(gauge.availableAmount->text(), "$257.50");
    EXPECT_EQ(gauge.percentLabel->text(), "14%");
    EXPECT_EQ(gauge.availableCaption->text(), "Available");
    EXPECT_EQ(gauge.title->text(), "Expense as % of Budget");
}

// Yen at home and dinars whose currency has no rate: the Bills and Accounts tiles count them at no
// rate and say what they leave out, until the rate is known.
TEST_P(HomeViewController9Test, TilesSayWhatTheyLeaveOutForWantOfARate) {
    // The home currency has to be yen before any amount is entered, as the amounts below are meant
    // in yen. ASSERT stops the test here, because no later figure would make sense without it.
    ASSERT_TRUE(HomeCurrency::change("JPY", "ja_JP", "Japanese Yen (JPY)"));
    exec("INSERT INTO Currency (code, locale, name) VALUES ('KWD', 'en_KW', 'Kuwaiti Dinar (KWD)');");
    addAccount(1000, "2026-12-01");
    exec(
        "INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, currency) VALUES "
        "('Dinars', 'Bank', 1.234, '2026-12-01', 'Y', 'Y', 'KWD');");
    addBill("2026-12-20", 500, false);
    exec(
        "INSERT INTO Bill (payeeKey, amount, dueDate, paid, billType, currency, currencyAmount) VALUES "
        "(0, 2, '2026-12-21', 'N', 0, 'KWD', '2.000');");
    // The SQL above writes straight to the tables, so cached results are dropped before the screen
    // adds up its totals.
    clearCaches();
    open();
    EXPECT_EQ(tiles(0).label22->text(), "￥500");
    // The dinar bill is missing from both the total and the unpaid part, and the note names it
    // instead, with the dinar's three decimals. A no-break space keeps code and amount together.
    EXPECT_EQ(tiles(0).label44->text(),
              "Unpaid ￥500 · Without KWD\u00a0"
              "2.000: no exchange rate");
    EXPECT_EQ(tiles(2).label2->text(), "￥1,000");
    EXPECT_EQ(tiles(2).label4->text(),
              "Without KWD\u00a0"
              "1.234: no exchange rate");

    // Three steps: store the rate, announce it, then rebuild the rows, because the labels below
    // are read from the rebuilt cells.
    ASSERT_TRUE(HomeCurrency::storeRate("KWD", "485.12"));
    HomeCurrency::ratesChanged();
    home().myTableView()->reloadData();
    // The sum is 1,470.24; yen are shown without decimals.
    EXPECT_EQ(tiles(0).label22->text(), "￥1,470");  // 500 + 2 × 485.12
    EXPECT_EQ(tiles(0).label44->text(), "Unpaid ￥1,470");
    // The sum is 1,598.64, so 1,599 also shows that the amount is rounded and not cut off.
    EXPECT_EQ(tiles(2).label2->text(), "￥1,599");  // 1000 + 1.234 × 485.12
    EXPECT_EQ(tiles(2).label4->text(), "");
}

TEST_P(HomeViewController9Test, BudgetTileFallsBackOnTheInitialBudgetAndFollowsTheMonthlyView) {
    // No budget row exists yet, so the figure can come from this setting alone.
    setSettings("initialBudget = 500");
    open();
    EXPECT_EQ(tiles(1).label22->text(), "$500.00");
    setSettings("initialBudget = 0");
    home().updateSection(0);
    EXPECT_EQ(tiles(1).label22->text(), "$0.00");

    // Monthly view, cycles starting on the 20th: November's budget was 300, December's is 620.
    exec(
        "INSERT INTO BudgetHistory (budgetType, catKey, subCatKey, startDate, endDate, amount, rolloverBalance, "
        "rolloverOnOff) VALUES ('E', 0, " +
        std::to_string(subCat) + ", '2026-11-01', '2026-11-30', '300', '0', 'N');");
    setBudget(subCat, 0, "2026-12-01", "2026-12-31", "620");
    setSettings("showMonthlyBudgetView = 'Y', monthlyCycleStart = 20");
    // `start` and `end` bound the cycle that contains `day` when cycles begin on the 20th.
    struct Case {
        int day;
        const char* start;
        const char* end;
    };
    std::vector<std::string> figures;
    // On 25 December the cycle that began on the 20th is running, up to 19 January. On the 10th
    // the one from 20 November still runs, up to 19 December, and so touches both budgets.
    for (const Case& c : {Case{25, "2026-12-20", "2027-01-19"}, Case{10, "2026-11-20", "2026-12-19"}}) {
        SCOPED_TRACE(c.day);
        setToday(2026, 12, c.day);
        // Computed with BudgetCalc instead of written out: the test fixes which cycle the tile
        // asks for and that the rollover is added, not how a budget is spread over a cycle.
        const double expected =
            BudgetCalc::getTotalBudgetFrom(c.start, c.end) + BudgetCalc::getTotalRolloverFrom(c.start);
        // The day has moved and the lines above have already run the calculation, so the tile must
        // work out its figure afresh.
        clearCaches();
        home().updateSection(0);
        EXPECT_EQ(tiles(1).label22->text(), BVAppSettings::getPrintStringForAmount(expected));
        EXPECT_EQ(tiles(1).label44->text(), "Monthly");
        figures.push_back(tiles(1).label22->text());
    }
    // Guards the loop: were both cycles to give the same amount, a tile that ignored the date
    // would pass too.
    EXPECT_NE(figures[0], figures[1]);
}

TEST_P(HomeViewController9Test, StartPageOpensOnTheFirstAppearanceOnly) {
    struct Case {
        int page;
        const char* screen;
        bool current;  // kept as the screen a full refresh updates
        bool animated;
    };
    const Case cases[] = {
        {0, "HomeViewController9", false, false},     {1, "ExpenseViewController", true, true},
        {2, "SummaryViewController", false, true},    {3, "BillsViewController", true, true},
        {4, "AccountViewController2", true, true},    {5, "FrontViewController", true, true},
        {6, "CategoryEditController", true, true},    {7, "OneTimeIncomeViewController", true, true},
        {8, "ExpenseAddViewController", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // Must come before open(), since the start page opens during the first appearance.
        setSettings("startPage = " + std::to_string(c.page));
        open();
        EXPECT_EQ(topScreen(), c.screen);
        EXPECT_EQ(home().curViewController() != nullptr, c.current);
        // Page 0 stays on home: nothing was pushed, so there is no transition to check and nothing
        // to pop.
        if (c.page != 0) {
            EXPECT_EQ(nav().lastTransitionAnimated(), c.animated);
            // The home title is blank while another screen covers it, and comes back on return, as
            // checked after the pop.
            EXPECT_EQ(home().title(), "");
            home().updateSection(0);  // a full refresh reaches the start page too
            ASSERT_TRUE(nav().popViewController(true));
            d.layout();
        }
        // Back home: the screen refreshes, and the start page does not open again.
        EXPECT_EQ(topScreen(), "HomeViewController9");
        EXPECT_EQ(home().title(), "Brivane");
        EXPECT_EQ(home().curViewController(), nullptr);
        EXPECT_TRUE(home().chartsFresh());
        // One more trip away and back, so that a later reappearance is covered as well as the
        // first.
        ASSERT_TRUE(d.tap("Payees"));
        ASSERT_TRUE(d.back());
        EXPECT_EQ(topScreen(), "HomeViewController9");
    }
    // With the monthly view on, page 6 leads to the monthly variant of the editor, just as the
    // Budget tile does.
    setSettings("startPage = 6, showMonthlyBudgetView = 'Y'");
    open();
    EXPECT_EQ(topScreen(), "CategoryEditControllerMonthly");
}

TEST_P(HomeViewController9Test, RefreshCodesMarkWhatChanged) {
    addExpense(subCat, "2026-12-02", 10);
    open();
    const std::string first = chart();
    // The last point is the current cycle, here December.
    EXPECT_EQ(chartRows(first).back().expense, 10);

    // Away from home: a change of bills (2) keeps the chart; the table is rebuilt on return.
    ASSERT_TRUE(d.tap("Income"));
    addExpense(subCat, "2026-12-03", 5);
    home().updateSection(2);
    // The flag decides whether the next appearance redraws the chart. Code 2 leaves it set, so the
    // tile moves to 10 + 5 = 15 while the page keeps its old text.
    EXPECT_TRUE(home().chartsFresh());
    ASSERT_TRUE(d.back());
    EXPECT_EQ(tiles(0).label2->text(), "$15.00");
    EXPECT_EQ(chart(), first);

    // Any other code redraws the chart at the next appearance, not before.
    for (int code : {1, 3, 4, 5, 7}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(d.tap("Income"));
        // Each pass needs a new expense; without one the redrawn page would equal the old one and
        // the last check of the loop would fail.
        addExpense(subCat, "2026-12-04", 1);
        const std::string before = chart();
        home().updateSection(code);
        // The code only marks the chart as stale; the page itself stays as it was until home
        // appears again.
        EXPECT_FALSE(home().chartsFresh());
        EXPECT_EQ(chart(), before);
        ASSERT_TRUE(d.back());
        EXPECT_NE(chart(), before);
    }

    // A full refresh redraws at once; the screen opened from "Trend & Lookback", on show, follows
    // the change after the turn.
    home().userDidSwitchToControllerAtIndexPath("Trend & Lookback");
    auto* trend = dynamic_cast<FrontViewController*>(home().curViewController().get());
    ASSERT_NE(trend, nullptr);
    addIncome("2026-12-05", 70);
    home().updateSection(0);
    EXPECT_EQ(chartRows(chart()).back().income, 70);
    ScreenRefresh::ledgerChanged();
    // Advances no time, but lets the work run that ledgerChanged() put off until after the current
    // turn.
    d.advance(0);
    EXPECT_EQ(chartRows(trend->webView()->html()).back().income, 70);
}

TEST_P(HomeViewController9Test, MenuRowsOpenTheirScreensAndCloseTheMenu) {
    open();
    struct Case {
        const char* title;
        const char* screen;
        bool returnToMenu;  // told so: it is opened elsewhere too
    };
    const Case cases[] = {
        {"Quick Summary", "SummaryViewController", false},
        {"Trend & Lookback", "FrontViewController", true},
        {"Forecast", "ForecastVC", false},
        {"PDF/CSV Reports", "ExportViewController2", true},
        {"Settings", "SettingsViewController2", false},
        {"Dashboard", "HomeViewController9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // From the second pass on, this button belongs to the screen the previous pass opened, so
        // the size limit below really tests that a choice replaces that screen.
        ASSERT_TRUE(d.tap("Menu"));
        EXPECT_EQ(reveal().frontViewPosition(), ui::FrontViewPosition::Right);
        ASSERT_TRUE(d.selectRow(c.title));
        EXPECT_EQ(reveal().frontViewPosition(), ui::FrontViewPosition::Left);
        EXPECT_EQ(topScreen(), c.screen);
        EXPECT_EQ(toldItReturnsToMenu(), c.returnToMenu);
        // Straight from the home screen: a choice always replaces the screen shown before.
        EXPECT_LE(nav().viewControllers().size(), 2u);
        // The screen carries the menu button, and a pan on the front screen slides the menu open.
        EXPECT_TRUE(d.exists("Menu"));
        ASSERT_TRUE(d.pan("Menu", 200, 0));
        EXPECT_EQ(reveal().frontViewPosition(), ui::FrontViewPosition::Right);
        // A tap on the front screen closes it.
        ASSERT_TRUE(d.tap(*nav().topViewController()->view()));
        EXPECT_EQ(reveal().frontViewPosition(), ui::FrontViewPosition::Left);
    }
    // Holds because "Dashboard" is the last case and leads back to home; keep it last when adding
    // rows.
    EXPECT_EQ(nav().viewControllers().size(), 1u);
}

TEST_P(HomeViewController9Test, TilesOpenTheListsBehindThem) {
    open();
    struct Case {
        const char* tile;
        const char* monthlyView;
        const char* screen;
    };
    const Case cases[] = {
        {"Expenses", "N", "ExpenseViewController"},       {"Bills", "N", "BillsViewController"},
        {"Income", "N", "OneTimeIncomeViewController"},   {"Budget", "N", "CategoryEditController"},
        {"Budget", "Y", "CategoryEditControllerMonthly"}, {"Accounts", "N", "AccountViewController2"},
        {"Payees", "N", "PayeeViewController2"},          {"Search", "N", "SearchExpenceViewController"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tile);
        // Written after the screen has loaded and without a refresh: the Budget tile has to read
        // the setting at the tap.
        setSettings(std::string("showMonthlyBudgetView = '") + c.monthlyView + "'");
        ASSERT_TRUE(d.tap(c.tile));
        EXPECT_EQ(topScreen(), c.screen);
        EXPECT_EQ(home().title(), "");
        ASSERT_TRUE(d.back());
    }
    // The buttons lie exactly over the tiles, below the 24-point header.
    const auto sizes = HomeViewController9::sizesForHeight(ui::Device::screenSize().height);
    // The width is cut to whole points before halving: 160 on the smaller phone and 207 on the
    // larger, as the last check states.
    const double half = static_cast<int>(sizes.width) / 2;
    // Tags run left to right, then down. Tag 3 gives 3 % 2 = 1 and 3 / 2 = 1, so it is the right
    // tile of the second row. The division must stay in integers, or the rows would shift by half
    // a tile.
    for (int tag = 0; tag < 6; ++tag)
        EXPECT_EQ(home().buttons()[tag]->frame(),
                  (ui::Rect{tag % 2 * half, 24 + tag / 2 * sizes.tileRowHeight, half, sizes.tileRowHeight}));
    EXPECT_EQ(kind() == ui::DeviceKind::Phone ? 160.0 : 207.0, half);
}

TEST_P(HomeViewController9Test, FamilySyncBarShowsWhileInAGroup) {
    open();
    EXPECT_TRUE(home().syncButton()->isHidden());
    EXPECT_FALSE(home().syncButton()->isEnabled());
    EXPECT_TRUE(home().syncTime()->isHidden());
    EXPECT_FALSE(home().toolbar()->isHidden());

    // Joining the group does not change the bar by itself; the trip to Income and back below makes
    // home appear again and show it.
    exec("UPDATE SyncInfo SET inAGroup = 'Y', lastSync = '2026-12-13 09:05:30';");
    ASSERT_TRUE(d.tap("Income"));
    ASSERT_TRUE(d.back());
    EXPECT_FALSE(home().syncButton()->isHidden());
    EXPECT_TRUE(home().syncButton()->isEnabled());
    EXPECT_EQ(home().syncTime()->text(), "Last sync: Never");  // the line is written when the view loads

    // The sync button starts a poll; the line is read again 2 seconds later.
    ASSERT_TRUE(d.tap("Sync now"));
    // 1.9 and then 2.1 seconds after the tap, one reading on each side of the 2-second delay.
    d.advance(1.9);
    EXPECT_EQ(home().syncTime()->text(), "Last sync: Never");
    d.advance(0.2);
    EXPECT_EQ(home().syncTime()->text(), "Last sync: Dec 13, 09:05:30 AM");
    // A stamp that cannot be read as a date is shown as it is stored.
    exec("UPDATE SyncInfo SET lastSync = 'soon';");
    home().updateSection(0);
    EXPECT_EQ(home().syncTime()->text(), "Last sync: soon");
}

// The icon stands between "Family" and "Sync" above the time of the last sync, inside the bar's
// area, where it was drawn over "Sync" and the time.
TEST_P(HomeViewController9Test, TheSyncIconCoversNoWordOfTheFamilySyncArea) {
    exec("UPDATE SyncInfo SET inAGroup = 'Y', lastSync = '2026-12-13 09:05:30';");
    open();
    const auto& icon = home().syncButton();
    // Frames are in the coordinates of the superview, so the icon can be compared with the area's
    // size and with its siblings directly.
    const ui::Rect i = icon->frame();
    const ui::View& area = *icon->superview();
    EXPECT_GE(i.x, 0);
    EXPECT_GE(i.y, 0);
    EXPECT_LE(i.maxX(), area.bounds().width);
    EXPECT_LE(i.maxY(), area.bounds().height);
    int words = 0;
    for (const auto& view : area.subviews()) {
        if (view == icon) continue;
        const ui::Rect w = view->frame();
        const auto* label = dynamic_cast<const ui::Label*>(view.get());
        ++words;
        // Two rectangles are apart when one ends before the other begins, sideways or downwards;
        // edges that just touch count as apart.
        EXPECT_TRUE(w.maxX() <= i.x || i.maxX() <= w.x || w.maxY() <= i.y || i.maxY() <= w.y)
            << (label ? label->text() : "?") << " lies under the icon";
    }
    // Makes sure the loop compared something: with no siblings found, the overlap check would pass
    // unnoticed.
    EXPECT_EQ(words, 3);
}

TEST_P(HomeViewController9Test, TheLastSyncLineSaysWhySyncHasBeenFailingForAMinute) {
    exec("UPDATE SyncInfo SET inAGroup = 'Y', lastSync = '2026-12-13 09:05:30';");
    open();
    const std::string lastSync = "Last sync: Dec 13, 09:05:30 AM";
    ASSERT_EQ(home().syncTime()->text(), lastSync);
    SyncStatus::noteFailure(SyncStatus::Trouble::NoNetwork);
    d.advance(59);
    EXPECT_EQ(home().syncTime()->text(), lastSync) << "a short failure is no news";
    // Completes the 60 seconds counted from the first failure.
    d.advance(1);
    EXPECT_EQ(home().syncTime()->text(), "Sync failing: no network");
    // Trouble has already lasted a minute, so a new kind of failure changes the line at once and
    // does not start another wait.
    SyncStatus::noteFailure(SyncStatus::Trouble::Later, "503");
    EXPECT_EQ(home().syncTime()->text(), "Sync waiting: the service asks to try later");
    // Brings back the old stamp: unlike noteSynced() in the next test, noteSuccess() leaves the
    // time of the last sync alone.
    SyncStatus::noteSuccess();
    EXPECT_EQ(home().syncTime()->text(), lastSync);
}

// The line moves on with every sync, as the Family Sync screen does; a stop of sync by the relay is
// said instead, whatever else fails meanwhile, until it is over.
TEST_P(HomeViewController9Test, TheLastSyncLineFollowsEverySyncAndSaysThatSyncHasStopped) {
    exec("UPDATE SyncInfo SET inAGroup = 'Y', lastSync = '2026-12-13 09:05:30';");
    open();
    ASSERT_EQ(home().syncTime()->text(), "Last sync: Dec 13, 09:05:30 AM");
    d.advance(7);
    SyncStatus::noteSynced();
    // The stored seconds are read back, not assumed. The first 17 characters run up to and
    // including the colon before the seconds, and substr(17) puts those seconds into the expected
    // text.
    const std::string stamp = value("SELECT lastSync FROM SyncInfo;");
    ASSERT_EQ(stamp.substr(0, 17), "2026-12-13 12:00:") << "the clock's time";
    const std::string synced = "Last sync: Dec 13, 12:00:" + stamp.substr(17) + " PM";
    EXPECT_EQ(home().syncTime()->text(), synced);

    const std::string update =
        "This version of Brivane can no longer sync with your family. Update Brivane to version 1.2 or later to "
        "sync again.";
    ASSERT_TRUE(SyncStatus::noteStopped({update, "1.2"}));
    // The line has its own short wording; the full message passed in does not appear in it.
    EXPECT_EQ(home().syncTime()->text(), "Sync stopped: update Brivane");
    SyncStatus::noteFailure(SyncStatus::Trouble::NoNetwork);
    // Long enough for the failure to be shown if sync were not stopped.
    d.advance(60);
    EXPECT_EQ(home().syncTime()->text(), "Sync stopped: update Brivane");
    // A second stop takes the place of the first without a resume in between.
    ASSERT_TRUE(SyncStatus::noteStopped({"Incorrect group password", ""}));
    EXPECT_EQ(home().syncTime()->text(), "Sync stopped: the service refused it");
    SyncStatus::noteResumed();
    // The failure noted during the stop kept its age, so it shows as soon as the stop ends, with
    // no further wait.
    EXPECT_EQ(home().syncTime()->text(), "Sync failing: no network");
    SyncStatus::noteSuccess();
    EXPECT_EQ(home().syncTime()->text(), synced);
}

TEST_P(HomeViewController9Test, ChartShowsTheLastSixCyclesOldestFirst) {
    addExpense(subCat, "2026-07-31", 11);  // before the six cycles
    addExpense(subCat, "2026-08-01", 20);
    addExpense(subCat, "2026-12-13", 30);
    addIncome("2026-10-15", 400);
    setBudget(subCat, 0, "2026-12-01", "2026-12-31", "310");
    open();
    const auto rows = chartRows(chart());
    ASSERT_EQ(rows.size(), 6u);
    // The six cycles include the current one, so they run from July to December, and the expense
    // of 31 July counts in the first point.
    const char* months[] = {"Jul 26", "Aug 26", "Sep 26", "Oct 26", "Nov 26", "Dec 26"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rows[i].month, months[i]);
    EXPECT_EQ(rows[1].expense, 20);
    EXPECT_EQ(rows[0].expense, 11);
    EXPECT_EQ(rows[3].income, 400);
    EXPECT_EQ(rows[5].expense, 30);
    EXPECT_EQ(rows[5].budget, 310);

    const bool small = kind() == ui::DeviceKind::Phone;
    EXPECT_EQ(filledNumber(chart(), "width: "), small ? 300 : 384);
    EXPECT_EQ(filledNumber(chart(), "margin-left: "), small ? 10 : 15);
    EXPECT_EQ(filledNumber(chart(), "height: "), small ? 165 : 195);
    // Relative paths in the page are resolved against this address, so it must point at the
    // resources folder and end with a slash.
    EXPECT_EQ(home().webView()->baseURL(), "file://" + fnd::Files::resourcesDir() + "/");

    // Weekly dashboard cycles: the bills tile says so, and the points are named by their first day.
    setSettings("appCycle = 1, cycleStartDate = '2026-11-02'");
    home().updateSection(0);
    EXPECT_EQ(tiles(0).label11->text(), "Monthly Bills");
    const auto weekly = chartRows(chart());
    ASSERT_EQ(weekly.size(), 6u);
    // Weeks counted from 2 November begin on 2, 9, 16, 23 and 30 November and 7 December. The
    // expense of the 13th falls on the last day of the final week.
    EXPECT_EQ(weekly.front().month, "02 Nov");
    EXPECT_EQ(weekly.back().month, "07 Dec");
    EXPECT_EQ(weekly.back().expense, 30);

    // The "Cash Flow" button redraws the chart even while it is fresh.
    addIncome("2026-12-08", 5);
    // Shows that no redraw is pending, so the new income can only reach the chart through the
    // button.
    ASSERT_TRUE(home().chartsFresh());
    ASSERT_TRUE(d.tap("Cash Flow"));
    EXPECT_EQ(chartRows(chart()).back().income, 5);
}

// A cycle's point is its budget as the Budget tile shows it: with the rollover carried into it.
TEST_P(HomeViewController9Test, ChartPlotsTheBudgetWithItsRollover) {
    setBudget(subCat, 0, "2026-12-01", "2026-12-31", "400", "249.26");
    open();
    // 400 budget + 249.26 rollover.
    EXPECT_EQ(tiles(1).label22->text(), "$649.26");
    EXPECT_DOUBLE_EQ(chartRows(chart()).back().budget, 649.26);
}

// Every test runs once for each kind. Expected sizes are chosen by asking whether the kind is
// Phone, so a third kind would be held to the LargePhone numbers until those checks are extended.
INSTANTIATE_TEST_SUITE_P(Phones, HomeViewController9Test,
                         ::testing::Values(ui::DeviceKind::Phone, ui::DeviceKind::LargePhone), testenv::deviceKindName);

}  // namespace
