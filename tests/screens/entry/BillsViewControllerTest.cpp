#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/screens/entry/BillAddViewController.h"
#include "Classes/screens/entry/BillFormRequest.h"
#include "Classes/screens/entry/BillsViewController.h"
#include "Classes/screens/entry/ZelGridView.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Format.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"
#include "support/ScreenName.h"

namespace {

// Stands in for the bill form and keeps the request it was handed.
class BillFormProbe : public ui::ViewController, public BillFormInput {
public:
    void takeRequest(const BillFormRequest& r) override { request = r; }
    std::optional<BillFormRequest> request;
};

// The ledger's clock reads 2026-12-13 12:00; the home currency is the dollar, a euro costs $1.20.
class BillsViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        BillsViewController::state() = {};
        ScreenCatalogue::add("BillAddViewController", [this] {
            lastForm = std::make_shared<BillFormProbe>();
            return lastForm;
        });
        exec("INSERT INTO Currency (code, locale, name, exchangeRate) VALUES ('EUR', 'fr_FR', 'Euro (EUR)', '1.2');");
        exec("INSERT INTO Payee(key, name) VALUES(1, 'Power'), (2, 'Hotel'), (3, 'Gym'), (4, 'Club');");
        exec("INSERT INTO Account(key, name) VALUES(7, 'Savings');");
    }
    void TearDown() override {
        // The real form again, for the tests that run after this one in the same program.
        ScreenCatalogue::add("BillAddViewController", [] { return std::make_shared<BillAddViewController>(); });
        ScreenFixture::TearDown();
    }

    static void bill(int payee, const std::string& dueDate, double amount, const char* paid,
                     const std::string& currency = "USD", const std::string& currencyAmount = "", int billType = 0) {
        exec(
            fnd::format("INSERT INTO Bill(payeeKey, dueDate, amount, paid, billType, currency, currencyAmount) "
                        "VALUES(%d, '%@', %f, '%@', %d, '%@', '%@');",
                        payee, dueDate, amount, paid, billType, currency,
                        currencyAmount.empty() ? fnd::format("%f", amount) : currencyAmount));
    }
    void open() {
        screen = ScreenCatalogue::open<BillsViewController>("BillsViewController");
        ASSERT_TRUE(screen);
        nav = ui::NavigationController::withRoot(screen);
        show(nav);
        d.advance(0.6);  // the first slide
    }
    void showList() { ASSERT_TRUE(d.selectSegment("sortOrder", 1)); }
    std::string month() const { return screen->titleView()->label()->text(); }
    std::string total() const { return screen->titleView()->label2()->text(); }
    std::vector<std::string> names(int section) {
        std::vector<std::string> out;
        for (const Bill& b : screen->items()[static_cast<std::size_t>(section)]) out.push_back(b.payeeName);
        return out;
    }

    std::shared_ptr<BillsViewController> screen;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<BillFormProbe> lastForm;
};

TEST_P(BillsViewControllerTest, TheMonthsBillsInUnpaidAndPaidSectionsWithTotalsAtTodaysRates) {
    bill(1, "2026-12-20", 40, "N");
    bill(2, "2026-12-18", 55, "N", "EUR", "50");   // stored at an older rate: counts as $60.00
    bill(7, "2026-12-22", 25, "N", "USD", "", 1);  // paid by a transfer to the account
    bill(3, "2026-12-05", 30, "Y");
    bill(4, "2026-12-01", 0, "Y", "USD", "12");  // no amount set, but its currency amount counts
    bill(1, "2027-01-03", 99, "N");              // next month
    open();
    showList();
    EXPECT_EQ(month(), "Dec 2026");
    ASSERT_EQ(screen->items().size(), 2u);
    EXPECT_EQ(names(0), (std::vector<std::string>{"Hotel", "Power", "Savings"}));
    EXPECT_EQ(names(1), (std::vector<std::string>{"Club", "Gym"}));
    EXPECT_DOUBLE_EQ(BillsViewController::state().billsUnpaidTotal.value(), 125);
    EXPECT_DOUBLE_EQ(BillsViewController::state().billsPaidTotal.value(), 42);
    EXPECT_EQ(total(), "$167.00");
    for (const char* shown : {"Unpaid", "$125.00", "Paid", "$42.00", "Not set", "$40.00", "Due on: 12/20/26"})
        EXPECT_TRUE(d.exists(shown)) << shown;
    EXPECT_TRUE(d.exists(BVAppSettings::getPrintStringForAmountInCurrency("50", "EUR")));

    ASSERT_TRUE(d.tap(*screen->titleView()->nextButton()));
    d.advance(0.6);
    EXPECT_EQ(month(), "Jan 2027");
    ASSERT_EQ(screen->items().size(), 1u);
    EXPECT_EQ(total(), "$99.00");
}

// Bills as earlier versions and other devices store them: without a currency, with an empty one or the
// device's own code ("000"), without a currency amount. Each is its amount at home: the list, the
// month's total and the home screen's bill total count every one and leave none out.
TEST_P(BillsViewControllerTest, ABillWithoutACurrencyOfItsOwnIsAHomeAmountEverywhere) {
    exec(
        "INSERT INTO Bill(payeeKey, dueDate, amount, paid, billType, currency, currencyAmount) VALUES (1, "
        "'2026-12-20', 40, 'N', 0, NULL, NULL), (2, '2026-12-18', 99, 'N', 0, '', '15.00'), (3, '2026-12-05', "
        "12.5, 'Y', 0, '000', NULL);");
    open();
    showList();
    EXPECT_EQ(total(), "$67.50");
    for (const char* shown : {"$40.00", "$15.00", "$12.50"}) EXPECT_TRUE(d.exists(shown)) << shown;
    EXPECT_FALSE(d.exists("missingRate"));
    HomeViewCache::clearAll();
    const HomeTotal home = HomeViewCache::getBillHomeTotal();
    EXPECT_EQ(home.shown(), "$67.50");
}

TEST_P(BillsViewControllerTest, AMonthWithoutBillsShowsOneEmptyHeaderAndOpensNothing) {
    open();
    showList();
    EXPECT_TRUE(screen->items().empty());
    EXPECT_TRUE(d.exists("No bills"));
    EXPECT_EQ(total(), "$0.00");
    EXPECT_EQ(screen->myTableView()->numberOfSections(), 1);
    EXPECT_EQ(screen->myTableView()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(BillsViewController::state().billsExpandedSections.sections().empty());
}

TEST_P(BillsViewControllerTest, TheFirstLoadOpensTheSectionsThatFitAndTheChoicesOutliveTheScreen) {
    for (int i = 1; i <= 3; ++i) bill(1, fnd::format("2026-12-1%d", i), 10, "N");
    for (int i = 1; i <= 4; ++i) bill(3, fnd::format("2026-12-0%d", i), 10, "Y");
    open();
    showList();
    // 350 - 2 × 40 = 270 points: the three unpaid rows fit (120), the four paid ones no longer (160).
    EXPECT_EQ(BillsViewController::state().billsExpandedSections.sections(), std::vector<int>{0});
    EXPECT_EQ(screen->myTableView()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(screen->myTableView()->numberOfRowsInSection(1), 0);
    ASSERT_TRUE(d.tap(*d.find<ui::Button>("Paid")));  // the section header's button
    EXPECT_EQ(screen->myTableView()->numberOfRowsInSection(1), 4);

    // A new screen in the same run: the list, with both sections open.
    open();
    EXPECT_EQ(BillsViewController::state().billsViewChoice, 1);
    EXPECT_EQ(screen->myTableView()->superview(), screen->view().get());
    EXPECT_EQ(screen->zelView()->superview(), nullptr);
    EXPECT_EQ(screen->myTableView()->numberOfRowsInSection(1), 4);
}

TEST_P(BillsViewControllerTest, MonthsStepFromSixtyBackToTwentyFourAheadOneSlideAtATime) {
    open();
    ASSERT_TRUE(d.tap(*screen->titleView()->nextButton()));
    (void)d.tap(*screen->titleView()->nextButton());  // within the slide: ignored
    EXPECT_EQ(screen->displayMonth, 1);
    EXPECT_EQ(screen->logic()->baseDate().month(), 1u);
    d.advance(0.6);
    for (int i = 0; i < 30; ++i) {
        screen->rightButtonPressed();
        d.advance(0.6);
    }
    EXPECT_EQ(screen->displayMonth, 24);
    EXPECT_EQ(month(), "Dec 2028");
    for (int i = 0; i < 90; ++i) {
        screen->leftButtonPressed();
        d.advance(0.6);
    }
    EXPECT_EQ(screen->displayMonth, -60);
    EXPECT_EQ(month(), "Dec 2021");
    EXPECT_EQ(screen->logic()->baseDate().ledgerDate().text(), "2021-12-01");
}

// The tablet's home screen refreshes the screen it shows as that one appears: the calendar's
// slide goes on to its end, and no second slide of the same month starts over it.
TEST_P(BillsViewControllerTest, ARefreshWhileTheCalendarSlidesStartsNoSecondSlide) {
    screen = ScreenCatalogue::open<BillsViewController>("BillsViewController");
    ASSERT_TRUE(screen);
    nav = ui::NavigationController::withRoot(screen);
    show(nav);
    ASSERT_TRUE(screen->zelView()->isSliding());
    d.advance(ZelGridView::kSlideSeconds / 2);
    screen->updateView();
    d.advance(ZelGridView::kSlideSeconds / 2 + 0.1);  // the first slide has ended, a second would not
    EXPECT_FALSE(screen->zelView()->isSliding());
    EXPECT_EQ(month(), "Dec 2026");
}

// The tablet's home screen refreshes the screen it shows when its figures change (its daily tasks
// a few seconds after the start, for one): the day the person chose stays chosen, its list and marks
// as the ledger holds them now.
TEST_P(BillsViewControllerTest, ARefreshFromTheHomeScreenKeepsTheChosenDay) {
    bill(1, "2026-12-20", 40, "N");
    open();
    ASSERT_TRUE(d.tap(*d.find<ZelTileView>("12/20/2026")));
    ASSERT_EQ(screen->billCalendarViewDataSource().items().size(), 1u);

    bill(2, "2026-12-20", 25, "Y");
    exec("UPDATE Bill SET paid = 'Y' WHERE payeeKey = 1;");
    screen->updateView();
    EXPECT_FALSE(screen->zelView()->isSliding());
    d.advance(0.6);
    ASSERT_TRUE(screen->zelView()->selectedDate());
    EXPECT_EQ(screen->zelView()->selectedDate()->day(), 20u);
    ASSERT_EQ(screen->billCalendarViewDataSource().items().size(), 2u);
    EXPECT_TRUE(d.exists("Hotel"));
    EXPECT_FALSE(d.exists("Unpaid"));
    EXPECT_EQ(d.find<ZelTileView>("12/20/2026")->tileRingColor(), TileInfo::Green);
    EXPECT_EQ(total(), "$65.00");
}

// The home screen loads the bills screen before it pushes it: a bill under the calendar still
// opens on the stack the screen is shown on.
TEST_P(BillsViewControllerTest, ACalendarBillOpensWhenTheScreenLoadedBeforeItsPush) {
    bill(1, "2026-12-20", 40, "N");
    screen = ScreenCatalogue::open<BillsViewController>("BillsViewController");
    ASSERT_TRUE(screen && screen->view());
    nav = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
    show(nav);
    nav->pushViewController(screen, false);
    d.advance(0.6);
    ASSERT_TRUE(d.tap(*d.find<ZelTileView>("12/20/2026")));
    ASSERT_TRUE(d.selectRow("Power"));
    ASSERT_TRUE(lastForm);
    EXPECT_EQ(nav->topViewController(), lastForm);
}

TEST_P(BillsViewControllerTest, ACalendarDayListsItsBillsAndEveryBillOpensTheBillForm) {
    bill(1, "2026-12-20", 40, "N");
    bill(3, "2026-12-20", 30, "Y");
    open();
    EXPECT_EQ(BillsViewController::state().billsViewChoice, 0);
    EXPECT_EQ(screen->zelView()->selectedDate()->day(), 1u);  // each refresh ends on day 1
    EXPECT_EQ(screen->zelView()->tableView()->numberOfRowsInSection(0), 0);

    auto day = d.find<ZelTileView>("12/20/2026");
    ASSERT_TRUE(day);
    EXPECT_EQ(day->tileRingColor(), TileInfo::Blue);
    ASSERT_TRUE(d.tap(*day));
    ASSERT_EQ(screen->billCalendarViewDataSource().items().size(), 2u);
    EXPECT_EQ(screen->billCalendarViewDataSource().items()[0].payeeName, "Power");  // unpaid first
    EXPECT_TRUE(d.exists("Unpaid"));
    EXPECT_TRUE(d.exists("Paid"));

    ASSERT_TRUE(d.selectRow("Gym"));
    ASSERT_TRUE(lastForm);
    EXPECT_EQ(nav->topViewController(), lastForm);
    ASSERT_TRUE(lastForm->request && lastForm->request->bill);
    EXPECT_EQ(lastForm->request->bill->payeeName, "Gym");
    EXPECT_TRUE(lastForm->request->bill->paid);

    // Paying the bill elsewhere: back on the screen the day turns green and day 1 is selected again.
    exec("UPDATE Bill SET paid = 'Y';");
    ASSERT_TRUE(d.back());
    d.advance(0.6);
    EXPECT_EQ(d.find<ZelTileView>("12/20/2026")->tileRingColor(), TileInfo::Green);
    EXPECT_EQ(screen->zelView()->selectedDate()->day(), 1u);

    showList();
    ASSERT_TRUE(d.selectRow("Power"));
    EXPECT_EQ(lastForm->request->bill->payeeName, "Power");
    ASSERT_TRUE(d.back());
    ASSERT_TRUE(screen->navigationItem().rightBarButtonItem()->press());  // the "+" of the bar
    ASSERT_TRUE(lastForm->request);
    EXPECT_FALSE(lastForm->request->bill);
    EXPECT_FALSE(lastForm->request->createRecurringBill);
}

TEST_P(BillsViewControllerTest, TheToolbarOpensTheRecurringBillsAndTheReminderOptions) {
    open();
    ASSERT_TRUE(d.tap("Bill Reminders"));
    if (ui::Device::isTablet()) {
        EXPECT_TRUE(d.popoverVisible());
        ASSERT_TRUE(screen->popoverController());
        EXPECT_EQ(nav->topViewController(), screen);
    } else {
        EXPECT_EQ(d.title(), "Bill Reminders");
    }
    EXPECT_TRUE(d.exists("Show Alerts"));
    ASSERT_TRUE(ui::Device::isTablet() ? d.tapOutside() : d.back());
    ASSERT_TRUE(d.tap("Recurring"));
    EXPECT_EQ(testenv::screenName(nav->topViewController().get()), "RecurringBillListViewController");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, BillsViewControllerTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
