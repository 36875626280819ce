/*
 * Drives the month register of an account as a user would and checks its rows, its check marks and
 * the screens its rows open. The tests put their accounts and entries in the ledger first, then
 * open the register inside a navigation controller and tap its cells, segment or buttons. Results
 * are read from the cells, from the top of the navigation stack and from the AccountTrans table.
 * In the sort order the fixture sets, the closing balance is row 0 and the newest entry row 1, and
 * the row numbers in the tests rely on that.
 */
#include <gtest/gtest.h>

#include "AccountsTestSupport.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/screens/accounts/TransCell.h"
#include "Classes/screens/accounts/TransactionViewController.h"
#include "Classes/screens/entry/AddOneTimeIncomeViewController.h"
#include "Classes/screens/entry/ExpenseAddViewController.h"
#include "Classes/screens/entry/ExpenseListViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"

namespace {

using namespace accountstest;

class TransactionViewControllerTest : public testenv::ScreenFixture {
protected:
    // The sort order is static and outlives a register, so a test that picks the other segment
    // would turn the rows round for the tests after it. Setting it to 0 here makes the fixed row
    // numbers hold in any test order.
    void SetUp() override {
        ScreenFixture::SetUp();
        TransactionViewController::setRegisterSortOrder(0);
    }
    // The account has to be set before the register is shown, because showing and laying it out
    // builds the rows. A second call replaces nav, so the register opened last is the one the taps
    // reach.
    std::shared_ptr<TransactionViewController> open(std::shared_ptr<BVAccount> a) {
        auto reg = ScreenCatalogue::open<TransactionViewController>("TransactionViewController");
        reg->account = std::move(a);
        nav = ui::NavigationController::withRoot(reg);
        show(nav);
        d.layout();
        return reg;
    }
    // Gives null when the row is not drawn by a TransCell, so a wrong cell class ends a test at
    // its first use of the cell.
    std::shared_ptr<TransCell> cell(TransactionViewController& reg, int row) {
        return std::dynamic_pointer_cast<TransCell>(reg.tableView()->cellForRow({0, row}));
    }
    // Caption, amount and balance of each displayed row.
    std::vector<std::vector<std::string>> shown(TransactionViewController& reg) {
        std::vector<std::vector<std::string>> out;
        for (int r = 0; r < reg.tableView()->numberOfRowsInSection(0); ++r) {
            auto c = cell(reg, r);
            out.push_back({c->label1()->text(), c->label2()->text(), c->label4()->text()});
        }
        return out;
    }
    std::shared_ptr<ui::NavigationController> nav;
};

using TransactionViewControllerOnPhoneTest = testenv::OnPhone<TransactionViewControllerTest>;

TEST_F(TransactionViewControllerOnPhoneTest, AMonthBetweenItsClosingAndOpeningBalanceInEitherOrder) {
    auto a = account("Checking", 100, "2026-11-01");
    // A negative expense is money coming back. From the opening 100 the balance goes to 110 with
    // the refund, to 100 with the transfer out of 10 and to 110 with the salary, which is also the
    // closing balance.
    expense(a->key, -10, "2026-12-02", "Refunds");
    row(a->key, 3, 0, 10, "2026-12-03");
    income(a->key, "Salary", 10, "2026-12-04");
    auto reg = open(a);
    EXPECT_EQ(reg->titleView()->label()->text(), "Dec 2026");
    EXPECT_EQ(shown(*reg), (std::vector<std::vector<std::string>>{
                               {"Closing balance", "$110.00", "$110.00"},
                               {"Salary", "$10.00", "$110.00"},
                               {"Transfer out", "-$10.00", "$100.00"},
                               {"Refunds", "$10.00", "$110.00"},
                               {"Opening balance", "$100.00", "$100.00"},
                           }));
    // The colour follows the effect on the balance and not the kind of entry: the refund is stored
    // as an expense and is green, the transfer out is red, and a balance row stays black.
    EXPECT_EQ(cell(*reg, 3)->label2()->textColor(), UIColor_myadditions::textGreen2());
    EXPECT_EQ(cell(*reg, 2)->label2()->textColor(), UIColor_myadditions::tangoScarletRedMedium());
    EXPECT_EQ(cell(*reg, 0)->label2()->textColor(), ui::Color::black());
    EXPECT_TRUE(cell(*reg, 0)->checkedButton()->isHidden());

    ASSERT_TRUE(d.selectSegment("sortOrder", 1));
    EXPECT_EQ(cell(*reg, 0)->label1()->text(), "Opening balance");
    // The segment is not touched again for this register. Its five rows come oldest first, so the
    // closing balance has moved from row 0 to row 4.
    auto later = open(a);
    EXPECT_EQ(cell(*later, 4)->label1()->text(), "Closing balance") << "the order holds for registers opened later";

    // November has no entries, only the account's start with 100, so the two balance rows stand
    // alone with the same amount.
    ASSERT_TRUE(d.tap(*later->titleView()->prevButton()));
    EXPECT_EQ(later->titleView()->label()->text(), "Nov 2026");
    EXPECT_EQ(shown(*later), (std::vector<std::vector<std::string>>{{"Opening balance", "$100.00", "$100.00"},
                                                                    {"Closing balance", "$100.00", "$100.00"}}));
}

TEST_P(TransactionViewControllerTest, ReconcilingChangesExactlyTheTappedRowOfEachType) {
    struct Case {
        const char* name;
        int type;
    };
    const Case cases[] = {{"expense", 1},     {"income", 2},           {"transfer out", 3},
                          {"transfer in", 4}, {"carried-over out", 7}, {"carried-over in", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM AccountTrans; DELETE FROM Account;");
        auto a = account("Checking", 0, "2026-12-01");
        auto other = account("Savings", 0, "2026-12-01");
        // Types 7 and 8 carry the key of the other account, so tapped and twin share account,
        // type, key and amount and differ in their dates. An update that looked the row up by type
        // and key would change both; it has to go by the row's own key.
        const int key = c.type >= 7 ? other->key : 41;
        const int tapped = row(a->key, c.type, key, 5, "2026-12-05", "2026-01-01 00:00:02");
        const int twin = row(a->key, c.type, c.type >= 7 ? other->key : 42, 5, "2026-12-04");
        auto reg = open(a);
        // The tapped row is dated a day after its twin, so it comes first below the closing
        // balance.
        auto shownRow = cell(*reg, 1);
        ASSERT_EQ(shownRow->rowKey, tapped);
        ASSERT_FALSE(shownRow->checkedButton()->isHidden());
        ASSERT_TRUE(d.tap(*shownRow->checkedButton()));
        EXPECT_TRUE(shownRow->checked);
        EXPECT_EQ(text(fnd::sql("SELECT checked FROM AccountTrans WHERE key = %d;", tapped)), "Y");
        EXPECT_EQ(text(fnd::sql("SELECT checked FROM AccountTrans WHERE key = %d;", twin)), "N");
        // A second tap on the same cell takes the mark back, so the cell has to keep its state in
        // step with the table.
        ASSERT_TRUE(d.tap(*shownRow->checkedButton()));
        EXPECT_EQ(text(fnd::sql("SELECT checked FROM AccountTrans WHERE key = %d;", tapped)), "N");
    }
}

TEST_F(TransactionViewControllerOnPhoneTest, OnlyARowWhoseEntryIsGoneIsOfferedForDeletion) {
    auto a = account("Checking", 0, "2026-12-01");
    const int kept = expense(a->key, 7, "2026-12-06", "Bakery");
    exec("DELETE FROM SubCategory;");  // the expense stays, its subcategory is gone
    // An income movement whose key, 999, belongs to no income made here: this is the row without
    // an entry.
    const int orphan = row(a->key, 2, 999, 4, "2026-12-05");
    auto reg = open(a);
    ASSERT_EQ(cell(*reg, 1)->label1()->text(), "");
    ASSERT_TRUE(d.selectRow(ui::IndexPath{0, 1}));
    EXPECT_FALSE(d.pressAlertButton("Yes")) << "an expense without its subcategory is no orphan";
    // Two entries and two balance rows: nothing was deleted by selecting the expense.
    EXPECT_EQ(reg->items().size(), 4u);
    auto form = std::dynamic_pointer_cast<ExpenseAddViewController>(nav->topViewController());
    ASSERT_TRUE(form && form->expense) << "its form opens on it";
    EXPECT_EQ(form->expense->key, kept);
    ASSERT_TRUE(d.tap("Cancel"));

    ASSERT_TRUE(d.selectRow(ui::IndexPath{0, 2}));
    // The index of the row is held while the question is open and goes back to -1 once it is
    // answered.
    EXPECT_EQ(reg->deleteRecordIndex(), 2);
    ASSERT_TRUE(d.pressAlertButton("Yes"));
    EXPECT_EQ(reg->deleteRecordIndex(), -1);
    EXPECT_EQ(text(fnd::sql("SELECT count(*) FROM AccountTrans WHERE key = %d;", orphan)), "0");
    EXPECT_EQ(reg->items().size(), 3u);
}

TEST_F(TransactionViewControllerOnPhoneTest, ASplitExpenseOpensTheListOfItsParts) {
    auto a = account("Checking", 0, "2026-12-01");
    const int master = expense(a->key, 30, "2026-12-06", "Bakery");
    exec(fnd::sql("UPDATE Expense SET isDetailEntry = 'N' WHERE key = %d;", master));
    const int part = expense(0, 30, "2026-12-06", "");
    // The part names its master through masterKey. Selecting the part's own movement must lead
    // through that key to the master's list, so rows 1 and 2 both end at the same expenseKey.
    exec(fnd::sql("UPDATE Expense SET masterKey = %d, isCategorySplit = 'Y' WHERE key = %d;", master, part));
    row(a->key, 1, part, 30, "2026-12-05");  // a part's own movement, as an older ledger may hold
    auto reg = open(a);
    for (int shown : {1, 2}) {
        ASSERT_TRUE(d.selectRow(ui::IndexPath{0, shown}));
        auto parts = std::dynamic_pointer_cast<ExpenseListViewController>(nav->topViewController());
        ASSERT_TRUE(parts) << shown;
        EXPECT_EQ(parts->expenseKey, master) << shown;
        // The list has to be left before the next round, which selects a row of the register below
        // it.
        ASSERT_TRUE(d.back());
    }
}

TEST_F(TransactionViewControllerOnPhoneTest, AnIncomeRowOpensTheIncomeFormOnIt) {
    auto a = account("Checking", 0, "2026-12-01");
    const int key = income(a->key, "Salary", 500, "2026-12-05");
    auto reg = open(a);
    ASSERT_TRUE(d.selectRow("Salary"));
    auto form = std::dynamic_pointer_cast<AddOneTimeIncomeViewController>(nav->topViewController());
    ASSERT_TRUE(form && form->oneTimeIncome);
    EXPECT_EQ(form->oneTimeIncome->key, key);
    ASSERT_TRUE(d.tap("Cancel"));
    EXPECT_EQ(nav->topViewController(), reg);
}

// Repeats the TEST_P case on each kind of device; the cases on the phone fixture are not part of
// it.
INSTANTIATE_TEST_SUITE_P(EveryDevice, TransactionViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
