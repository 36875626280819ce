// What a delete does to the rows that name the record it removes: a category or subcategory that
// anything names stays; every other row keeps no link to a record that is gone, and stays itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/BillSync.h"
#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/IncomeSync.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/RecurringBillSync.h"
#include "Classes/ledger/sync/RecurringExpenseSync.h"
#include "Classes/ledger/sync/RecurringIncomeSync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Family.h"
#include "SyncTestSupport.h"

namespace {

using namespace synctest;

class RecordLinksTest : public SyncTest {
protected:
    // These records outlive the cases within a test, which clear only the entries and schedules
    // made from them. The subcategory comes after its category because it needs that key.
    void SetUp() override {
        SyncTest::SetUp();
        category = CategorySync::addCategory("Dwelling", "home.png");
        sub = SubCategorySync::addSubCategory(category, "Mending", "tools.png");
        payee = PayeeSync::addPayee("Shop", "", "", "", "");
        account = AccountSync::addAccount("X", "Checking", "bank.png", "USD", 100, "2026-12-01", true);
        other = AccountSync::addAccount("Y", "Checking", "bank.png", "USD", 100, "2026-12-01", true);
    }
    int category = 0, sub = 0, payee = 0, account = 0, other = 0;

    // A recurring key marks the expense as made from that schedule, and a bill makes it the
    // payment of that bill; the defaults give a plain expense.
    int expense(int recurringKey = 0, const Bill* bill = nullptr) {
        return ExpenseSync::addUpdateExpense(nullptr, bill, false, "2026-12-10", category, sub, 10, 1, "e", account,
                                             payee, "USD", "10.00", recurringKey, true);
    }
    // Zero means no paying account and no schedule. The two come in the reverse of addBill's
    // order, so bill(0, b) makes a bill from schedule b.
    int bill(int fromAccount = 0, int recurringKey = 0) {
        return BillSync::addBill(payee, 20, "USD", "20", recurringKey, "2026-12-20", 0, category, sub, fromAccount, "b",
                                 true);
    }
};

// The rows of the ledger that name a record no row holds.
std::vector<std::string> rowsNamingWhatIsGone() {
    // A row's text has "=gone" where it names a record that does not exist. Returning the rows
    // rather than a count makes a failing comparison print the ones at fault.
    std::vector<std::string> gone;
    for (const std::string& row : Family::sharedRows())
        if (row.find("=gone") != std::string::npos) gone.push_back(row);
    return gone;
}

// Each case makes its own records, links them and deletes the one they name. Two checks follow: no
// row names a missing record, and the rows that named it are still there. The second is needed
// because deleting those rows would satisfy the first.
TEST_F(RecordLinksTest, ADeleteLeavesNoRowNamingWhatItRemoved) {
    struct Case {
        const char* name;
        // An ASSERT that fails in here returns from the lambda only, so the checks after the call
        // still run and may fail as well.
        std::function<void()> remove;
        std::string stays;  // a query counting the rows that named it, which stay
        int count;
    };
    // The account goes last: the others pay from it.
    const Case cases[] = {
        {"a bill an expense paid",
         [&] {
             const int b = bill();
             const auto paid = BillSync::getBillWithDeviceIdKey(WriteRules::thisDeviceIdKey(), b);
             ASSERT_TRUE(paid);
             ASSERT_NE(expense(0, &*paid), 0);
             // Read again after the payment, so the delete gets the bill as it is stored now and
             // not the copy from before it was paid.
             const auto again = BillSync::getBillWithDeviceIdKey(WriteRules::thisDeviceIdKey(), b);
             ASSERT_TRUE(BillSync::deleteBill(*again));
         },
         "SELECT count(*) FROM Expense;", 1},
        {"a transfer that paid a bill into an account",
         [&] {
             // With bill type 1 the first argument is an account, here the one the transfer pays
             // into.
             const int b = BillSync::addBill(other, 20, "USD", "20", 0, "2026-12-20", 1, 0, 0, 0, "to Y", true);
             const auto due = BillSync::getBillWithDeviceIdKey(WriteRules::thisDeviceIdKey(), b);
             ASSERT_TRUE(due);
             // Passing the bill makes this transfer its payment. Deleting the transfer must open
             // the bill again, so the query counts bills with paid = 'N' and expects 1.
             const int t =
                 TransferSync::addTransfer("2026-12-11", account, other, "20", "USD", "20", 0, "pay", &*due, true);
             const auto paying = TransferSync::getTransferWithDeviceIdKey(WriteRules::thisDeviceIdKey(), t);
             ASSERT_TRUE(paying);
             ASSERT_TRUE(TransferSync::deleteTransfer(*paying));
         },
         "SELECT count(*) FROM Bill WHERE paid = 'N';", 1},
        {"the schedules an expense, an income and a bill were made from",
         [&] {
             const int e = RecurringExpenseSync::addRecurringExpense(sub, "10", "USD", "10", 12, "2027-01-05", "",
                                                                     false, account, 0);
             const int i = RecurringIncomeSync::addRecurringIncome("Pay", "70", "USD", "70", "2027-01-05", "", false,
                                                                   12, "", account);
             const int b = RecurringBillSync::addRecurringBill(payee, "20", "USD", "20", "2027-01-20", "", false, 0, 3,
                                                               category, sub, 0, "r");
             // Each entry is given the key of its schedule, so each has a link to lose. One
             // expense, one income and one bill remain, hence the count of 3.
             ASSERT_NE(expense(e), 0);
             ASSERT_NE(IncomeSync::addIncome("Pay", "2026-12-12", "70", "USD", "70", i, "", account, true), 0);
             ASSERT_NE(bill(0, b), 0);
             // The deletes get records with nothing but the key set.
             RecurringExpense re;
             re.key = e;
             RecurringIncome ri;
             ri.key = i;
             RecurringBill rb;
             rb.key = b;
             ASSERT_TRUE(RecurringExpenseSync::deleteRecurringExpense(re));
             ASSERT_TRUE(RecurringIncomeSync::deleteRecurringIncome(ri));
             ASSERT_TRUE(RecurringBillSync::deleteRecurringBill(rb));
         },
         "SELECT (SELECT count(*) FROM Expense) + (SELECT count(*) FROM Income) + (SELECT count(*) FROM Bill);", 3},
        {"an account that a subcategory, a bill and a schedule pay from",
         [&] {
             // Written directly, since the subcategory was added without a paying account.
             run(fnd::format("UPDATE SubCategory SET payFrom = %d WHERE key = %d;", account, sub));
             ASSERT_NE(bill(account), 0);
             ASSERT_NE(RecurringBillSync::addRecurringBill(payee, "20", "USD", "20", "2027-01-20", "", false, 0, 3,
                                                           category, sub, account, "r"),
                       0);
             // This removes the account from SetUp itself, and nothing puts it back for a later
             // case.
             BVAccount x;
             x.key = account;
             ASSERT_TRUE(AccountSync::deleteAccount(x));
         },
         "SELECT (SELECT count(*) FROM SubCategory WHERE name = 'Mending') + (SELECT count(*) FROM Bill) + "
         "(SELECT count(*) FROM RecurringBill);",
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with no entries or schedules, so its count covers only the rows it
        // made.
        run("DELETE FROM Bill; DELETE FROM RecurringBill; DELETE FROM Expense; DELETE FROM Income; DELETE FROM "
            "Transfer; DELETE FROM RecurringExpense; DELETE FROM RecurringIncome;");
        c.remove();
        EXPECT_EQ(rowsNamingWhatIsGone(), std::vector<std::string>{});
        EXPECT_EQ(number(c.stays), c.count) << "what named it stays";
    }
}

// Tries to delete a subcategory and then its category while a single row uses them, once for each
// kind of row.
TEST_F(RecordLinksTest, ASubcategoryAndItsCategoryStayWhileAnythingNamesThem) {
    const std::vector<std::pair<const char*, std::function<void()>>> users = {
        {"an expense", [&] { ASSERT_NE(expense(), 0); }},
        {"a bill", [&] { ASSERT_NE(bill(), 0); }},
        {"a recurring expense",
         [&] {
             // Names only the subcategory. The category must stay all the same, as the subcategory
             // that remains belongs to it.
             ASSERT_NE(
                 RecurringExpenseSync::addRecurringExpense(sub, "10", "USD", "10", 12, "2027-01-05", "", false, 0, 0),
                 0);
         }},
        {"a recurring bill",
         [&] {
             ASSERT_NE(RecurringBillSync::addRecurringBill(payee, "20", "USD", "20", "2027-01-20", "", false, 0, 3,
                                                           category, sub, 0, "r"),
                       0);
         }},
    };
    for (const auto& [name, use] : users) {
        SCOPED_TRACE(name);
        // Without this the first round's expense would keep both records in use, and the later
        // rounds would pass whatever their own row did.
        run("DELETE FROM Bill; DELETE FROM RecurringBill; DELETE FROM Expense; DELETE FROM RecurringExpense;");
        use();
        SubCategory s;
        s.key = sub;
        s.catKey = category;
        // True does not mean the row went: both deletes report success here although they remove
        // nothing, so the counts below decide.
        ASSERT_TRUE(SubCategorySync::deleteSubCategory(s));
        Category c;
        c.key = category;
        ASSERT_TRUE(CategorySync::deleteCategory(c));
        EXPECT_EQ(number(fnd::format("SELECT count(*) FROM SubCategory WHERE key = %d;", sub)), 1);
        EXPECT_EQ(number(fnd::format("SELECT count(*) FROM Category WHERE key = %d;", category)), 1);
        // Guards against a half-done delete, in which the row stays but something it names, or
        // that names it, has been broken.
        EXPECT_EQ(rowsNamingWhatIsGone(), std::vector<std::string>{});
    }
}

}  // namespace
