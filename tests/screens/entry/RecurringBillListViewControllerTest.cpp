/*
 * Writes rows straight into the RecurringBill table, opens the recurring bill list and checks what
 * its rows say and which request it sends to the bill form. The list finds the form by name in the
 * screen catalogue, so the fixture registers a recording form under that name before each test and
 * puts the real one back afterwards. Rows must be added before open(), which creates and shows the
 * list.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/screens/entry/BillAddViewController.h"
#include "Classes/screens/entry/BillFormRequest.h"
#include "Classes/screens/entry/RecurringBillListViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/NavigationController.h"

namespace {

using namespace entrytest;

// Stands in for the bill form and keeps the request it got.
class BillForm : public ui::ViewController, public BillFormInput {
public:
    void takeRequest(const BillFormRequest& r) override { request = r; }
    // Stays empty until a request arrives, so a test can tell a form that got none.
    std::optional<BillFormRequest> request;
};

class RecurringBillListViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        useHome("USD", "en_US");
        // Must be registered before a test opens the form. The catalogue outlives the test, which
        // is why TearDown has to undo this.
        ScreenCatalogue::add("BillAddViewController", [] { return std::make_shared<BillForm>(); });
    }
    void TearDown() override {
        // The real form again, for the tests that run after this one in the same program.
        ScreenCatalogue::add("BillAddViewController", [] { return std::make_shared<BillAddViewController>(); });
        ScreenFixture::TearDown();
    }
    void open() {
        list = ScreenCatalogue::open<RecurringBillListViewController>("RecurringBillListViewController");
        nav = ui::NavigationController::withRoot(list);
        show(nav);
        d.layout();
    }
    // Gives null when the table has no cell for the row or the cell is of another type.
    std::shared_ptr<IncomeCell> row(int i) {
        return std::dynamic_pointer_cast<IncomeCell>(list->tableView()->cellForRow({0, i}));
    }
    // Adds a recurring bill; to is a payee's key for type 0 and an account's key for type 1 in
    // these tests. A null end, currency or currencyAmount is stored as SQL NULL. Those three go in
    // as fragments because NULL must stand without quotes, so real text has to be quoted first.
    // The fixed recurringIndex of 6 is what the rows show as "Every week."
    static void add(int type, int to, const char* amount, const char* next, const char* end, const char* now,
                    const char* currency, const char* currencyAmount) {
        exec(fnd::sql(
            "INSERT INTO RecurringBill (billType, payeeOrAccountKey, amount, nextGenDate, recurringIndex, modulus, "
            "currency, currencyAmount, endDate, generateNow, catKey, subCatKey, fromAccountKey, notes) VALUES (%d, "
            "%d, %@, %@, 6, 0, %@, %@, %@, %@, 0, 0, 0, NULL);",
            type, to, amount, next, currency ? fnd::SqlFragment(fnd::sqlQuote(currency)) : fnd::SqlFragment("NULL"),
            currencyAmount ? fnd::SqlFragment(fnd::sqlQuote(currencyAmount)) : fnd::SqlFragment("NULL"),
            end ? fnd::SqlFragment(fnd::sqlQuote(end)) : fnd::SqlFragment("NULL"), now));
    }
    std::shared_ptr<RecurringBillListViewController> list;
    std::shared_ptr<ui::NavigationController> nav;
};

TEST_P(RecurringBillListViewControllerTest, RowsNameThePayeeOrAccountAndTheAmountOrVaries) {
    exec("INSERT INTO Payee (key, name) VALUES (7, 'Water Co');");
    const int account = addAccount("Visa", "Credit Card", 0, 0, "EUR");
    // A zero amount with no currency amount: this is the row that reads "Varies".
    add(0, 7, "0", "2027-01-05", nullptr, "N", nullptr, nullptr);
    // $80 into the euro card, its amount kept in the card's euros: the row shows the bill.
    add(1, account, "72", "2026-12-20", "2027-06-20", "Y", "USD", "80");
    // No payee has key 99, so the row's name stays empty.
    add(0, 99, "30", "2027-02-01", nullptr, "N", "EUR", "27.50");
    // 12 € whose amount in dollars nobody stored: the bill is its 12 €, as its form shows it.
    add(0, 7, "0", "2027-03-01", nullptr, "N", "EUR", "12.00");
    open();
    EXPECT_EQ(d.title(), "Recurring Bills");
    // The rows come in order of their next date, not of insertion: the account's bill of December
    // 20 was added second and is row 0.
    ASSERT_EQ(list->items().size(), 4u);
    EXPECT_EQ(row(0)->label1()->text(), "Visa");
    EXPECT_EQ(row(0)->label2()->text(), "$80.00");
    // With an end date the text gives the range from next date to end; without one, as in the next
    // row, it names the next bill.
    EXPECT_EQ(row(0)->label3()->text(), "12/20/26-6/20/27. Every week.");
    EXPECT_EQ(row(1)->label1()->text(), "Water Co");
    EXPECT_EQ(row(1)->label2()->text(), "Varies");
    EXPECT_EQ(row(1)->label3()->text(), "Every week. Next bill: 1/5/27");
    EXPECT_EQ(list->items()[1].currency, "USD") << "a NULL currency is the home currency";
    EXPECT_EQ(row(2)->label1()->text(), "") << "a payee that is gone";
    // The expected text comes from the app's own formatter, so this checks which amount and
    // currency the row picks, 27.50 EUR and not the stored 30, whatever the format of euros.
    EXPECT_EQ(row(2)->label2()->text(), BVAppSettings::getPrintStringForAmount(std::string("27.50"), "EUR"));
    EXPECT_EQ(row(3)->label2()->text(), BVAppSettings::getPrintStringForAmount(std::string("12.00"), "EUR"));
}

// Selecting a row must pass on that recurring bill, while the add button must ask for a new one;
// the two request fields are checked against each other both times.
TEST_P(RecurringBillListViewControllerTest, RowsAndAddOpenTheBillFormInItsRecurringModes) {
    add(0, 7, "10", "2027-01-05", nullptr, "N", nullptr, nullptr);
    open();
    ASSERT_TRUE(d.selectRow(ui::IndexPath{0, 0}));
    auto form = std::dynamic_pointer_cast<BillForm>(nav->topViewController());
    // The cast gives null if another screen is on top, so both the form and its request are
    // checked before use.
    ASSERT_TRUE(form && form->request);
    ASSERT_TRUE(form->request->recurringBill);
    EXPECT_EQ(form->request->recurringBill->key, list->items()[0].key);
    EXPECT_FALSE(form->request->bill);
    EXPECT_FALSE(form->request->createRecurringBill);
    EXPECT_EQ(list->navigationItem().title(), "");

    // Back to the list first, since the add button belongs to the list's navigation item.
    ASSERT_TRUE(d.back());
    ASSERT_TRUE(list->navigationItem().rightBarButtonItem()->press());
    // Read again from the navigation controller, because form still points to the one opened from
    // the row.
    form = std::dynamic_pointer_cast<BillForm>(nav->topViewController());
    ASSERT_TRUE(form && form->request);
    EXPECT_TRUE(form->request->createRecurringBill);
    EXPECT_FALSE(form->request->recurringBill);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, RecurringBillListViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
