/*
 * Checks that bills written on this device and bills received as sync operations end up as the
 * same rows, with their side effects. BillWrites adapts the bill calls to the shared
 * WriteClassContract suite, while the BillSyncTest cases cover what is particular to bills: payee
 * or account references, the paid state, reminder and home totals, and refused amounts. Local
 * writes go through BillSync and are read back with plain SQL; received ones are built by
 * remoteBill and fed to receive, whose second argument is the sequence number of the batch's first
 * operation, so later batches must continue from there.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/BillSync.h"
#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "SyncTestSupport.h"
#include "WriteClassContract.h"

namespace {

using namespace synctest;

std::string billHomeCurrency() { return BVAppSettings::getNativeCurrency(); }

Bill billWithKey(int key) {
    Bill bill;
    bill.key = key;
    return bill;
}

// Each pair in kTextFields joins a payload name to its column, such as notesText to notes, so the
// contract can follow one text through both forms.
struct BillWrites {
    static constexpr const char* kTable = "Bill";
    static constexpr const char *kAdd = "AddBill", *kUpdate = "UpdateBill", *kDelete = "DeleteBill";
    static inline const std::vector<TextField> kTextFields = {{"notesText", "notes"}, {"currency", "currency"}};
    static inline const std::vector<std::string> kReferenceIds = {"payeeDeviceId", "categoryDeviceId",
                                                                  "subcategoryDeviceId", "payAccountDeviceId"};
    // An add needs everything an update carries plus recurringKey, so the shared fields are set in
    // one place.
    static void completeAdd(SyncOperation& op) {
        completeUpdate(op);
        op.setInt("recurringKey", 0);
    }
    static void completeUpdate(SyncOperation& op) {
        op.setInt("billType", 0).setReal("amount", 10).setText("currencyAmount", "10.00");
        op.setText("dueDate", "2026-12-20").setText("timeStamp", "2026-12-13 12:00:00");
    }
    // The same text goes in as currency and as notes, matching the two entries of kTextFields; a
    // field added there must also be fed here and in update.
    static int add(const std::string& t) {
        return BillSync::addBill(0, 10, t, "10.00", 0, "2026-12-20", 0, 0, 0, 0, t, true);
    }
    static bool update(int key, const std::string& t) {
        return BillSync::updateBill(billWithKey(key), 0, 11, t, "11.00", "2026-12-21", 0, 0, 0, 0, t);
    }
    static bool remove(int key) { return BillSync::deleteBill(billWithKey(key)); }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Bill, WriteClassContract, BillWrites);

class BillSyncTest : public SyncTest {
protected:
    // The payload deliberately has no currency, currencyAmount or references, which lets the tests
    // see what a bill receives by default. Callers may still overwrite fields in the returned
    // dictionary.
    static fnd::Value remoteBill(const char* operation, int deviceKey, double amount) {
        SyncOperation op(operation, kRemote, deviceKey);
        op.setInt("billType", 0).setReal("amount", amount).setText("dueDate", "2026-12-20");
        op.setText("notesText", "from afar").setText("timeStamp", "2026-12-12 08:00:00");
        return op.dictionary();
    }
    // Callers join several columns with '|' in SQL, so one string comparison covers them all, for
    // example "N|0" for paid and expenseKey.
    static std::string row(int key, const char* columns) {
        return value(fnd::format("SELECT %@ FROM Bill WHERE key = %d;", columns, key));
    }
};

TEST_F(BillSyncTest, ReceivedOperationsRepeatTheSameRows) {
    int payee = 0, category = 0, subCategory = 0, account = 0, toPayee = 0, toAccount = 0;
    expectReceivedAlike(
        {[&] {
             payee = PayeeSync::addPayee("Bob's Power", "", "", "", "");
             category = CategorySync::addCategory("Home", "h.png");
             subCategory = SubCategorySync::addSubCategory(category, "Power", "p.png");
             account = AccountSync::addAccount("Checking", "Bank", "", billHomeCurrency(), 100, "2026-11-01", true);
         },
         [&] {
             toPayee = BillSync::addBill(payee, 40, "EUR", "36.50", 0, "2026-12-20", 0, category, subCategory, account,
                                         "monthly", true);
             // The first argument is an account here and a payee in the call above; the 1 after
             // the due date marks the difference.
             toAccount =
                 BillSync::addBill(account, 100, billHomeCurrency(), "100", 0, "2026-12-28", 1, 0, 0, 0, "", true);
             // addBill returns 0 when it fails, so the product is 0 if either bill was not added.
             ASSERT_GT(toPayee * toAccount, 0);
             const auto ops = outbox();
             ASSERT_GE(ops.size(), 2u);
             // The two bills were the last writes, so their operations sit at the end of the
             // outbox, after those of the payee, categories and account.
             const fnd::Value& expenseBill = ops[ops.size() - 2];
             const fnd::Value& transferBill = ops.back();
             EXPECT_EQ(expenseBill["payeeDeviceKey"], fnd::Value(payee));
             EXPECT_FALSE(expenseBill.contains("accountDeviceId")) << "an expense bill names its payee only";
             EXPECT_EQ(transferBill["accountDeviceKey"], fnd::Value(account));
             EXPECT_FALSE(transferBill.contains("payeeDeviceId")) << "a transfer bill names its account only";
             EXPECT_EQ(row(toPayee, "paid || '|' || expenseKey"), "N|0");
         },
         [&] {
             ASSERT_TRUE(BillSync::updateBill(billWithKey(toPayee), payee, 45, "EUR", "41.00", "2026-12-21", 0,
                                              category, subCategory, 0, "changed"));
         },
         [&] { ASSERT_TRUE(BillSync::deleteBill(billWithKey(toAccount))); }},
        [] {
            // The other device holds rows of its own, so keys need not match between the two and a
            // reference taken over as a bare number could name the wrong record.
            const int own = PayeeSync::addPayee("B's payee", "", "", "", "");
            CategorySync::addCategory("B's category", "b.png");
            BillSync::addBill(own, 1, billHomeCurrency(), "1", 0, "2026-12-20", 0, 0, 0, 0, "", true);
        });
}

TEST_F(BillSyncTest, PaidStaysWithTheBillAndWithItsPayer) {
    receive({remoteBill("AddBill", 7, 40)}, 1);
    const int received = BillSync::getBillKeyWithDeviceId(kRemote, 7);
    const int local = BillSync::addBill(0, 10, billHomeCurrency(), "10", 0, "2026-12-20", 0, 0, 0, 0, "", true);
    // The payload's real amount of 40 also fills the missing currencyAmount, as the text "40".
    EXPECT_EQ(row(received, "paid || '|' || expenseKey || '|' || currency || '|' || currencyAmount"),
              "N|0|" + billHomeCurrency() + "|40")
        << "a bill arrives unpaid, in the home currency and amount when the payload has none";
    // The paid state is written straight to the table for both bills, so whatever remains after
    // the updates was kept by the update code itself.
    run(fnd::format("UPDATE Bill SET paid = 'Y', expenseKey = 5 WHERE key IN (%d, %d);", received, local));
    run(fnd::format("INSERT INTO Expense(key, amount, billKey) VALUES(5, 40, %d);", local));

    ASSERT_TRUE(
        BillSync::updateBill(billWithKey(local), 0, 12, billHomeCurrency(), "12", "2026-12-22", 0, 0, 0, 0, "more"));
    // The local bill was updated through the API and this one by a peer; neither path may reset
    // paid or expenseKey.
    receive({remoteBill("UpdateBill", 7, 45)}, 2);
    for (int key : {local, received}) EXPECT_EQ(row(key, "paid || '|' || expenseKey"), "Y|5");
    // The timestamp is the payload's own, not the moment of receipt, and amount is a real column,
    // so 45 reads back as "45.0".
    EXPECT_EQ(row(received, "amount || '|' || timeStamp"), "45.0|2026-12-12 08:00:00");

    ASSERT_TRUE(BillSync::deleteBill(billWithKey(local)));
    EXPECT_EQ(value("SELECT billKey FROM Expense WHERE key = 5;"), "0")
        << "the paying expense names no bill that is gone";
}

TEST_F(BillSyncTest, EveryBillWriteRebuildsTheRemindersAndTheHomeTotals) {
    RecordedHooks hooks;
    // Cached totals must be dropped first, or figures from earlier work could hide a missed
    // recalculation.
    HomeViewCache::clearAll();
    auto unpaid = [] { return HomeViewCache::getUnpaidBillTotal(); };
    EXPECT_EQ(unpaid(), 0.0);

    // The total is read after every write: 40 after the add, 60 after the update and 0 after the
    // delete, so a stale cache shows at the step that caused it.
    const int key = BillSync::addBill(0, 40, billHomeCurrency(), "40", 0, "2026-12-20", 0, 0, 0, 0, "", true);
    EXPECT_EQ(unpaid(), 40.0);
    ASSERT_TRUE(BillSync::updateBill(billWithKey(key), 0, 60, billHomeCurrency(), "60", "2026-12-20", 0, 0, 0, 0, ""));
    EXPECT_EQ(unpaid(), 60.0);
    ASSERT_TRUE(BillSync::deleteBill(billWithKey(key)));
    EXPECT_EQ(unpaid(), 0.0);
    EXPECT_EQ(hooks.badges.size(), 3u) << "one rebuild per bill write";
    EXPECT_EQ(hooks.sections, (std::vector<int>{HomeSectionBills, HomeSectionBills, HomeSectionBills}));

    receive({remoteBill("AddBill", 7, 25)}, 1);
    EXPECT_EQ(unpaid(), 25.0);
    // Both operations travel in one batch as sequence 2 and 3, yet each counts as a write: three
    // badges so far, plus the received add, update and delete, make six.
    receive({remoteBill("UpdateBill", 7, 35), remoteBill("DeleteBill", 7, 0)}, 2);
    EXPECT_EQ(hooks.badges.size(), 6u) << "one rebuild per bill write";
    EXPECT_EQ(unpaid(), 0.0);

    // The daily generation adds bills inside its own transaction: the reminders follow at once,
    // and the generation refreshes the home screen itself.
    run("BEGIN TRANSACTION;");
    // The final false goes with a transaction the caller already holds; the bill still counts in
    // the total before the commit.
    EXPECT_GT(BillSync::addBill(0, 15, billHomeCurrency(), "15", 0, "2026-12-20", 0, 0, 0, 0, "", false), 0);
    EXPECT_EQ(hooks.badges.size(), 7u) << "one rebuild per bill write";
    EXPECT_EQ(unpaid(), 15.0);
    run("COMMIT TRANSACTION;");
    EXPECT_EQ(hooks.sections.size(), 3u) << "received bills and generated ones refresh no section";
}

TEST_F(BillSyncTest, AmountsThatAreNotFiniteNumbersAreRefused) {
    EXPECT_EQ(BillSync::addBill(0, std::numeric_limits<double>::quiet_NaN(), billHomeCurrency(), "1", 0, "2026-12-20",
                                0, 0, 0, 0, "", true),
              0);
    EXPECT_EQ(BillSync::addBill(0, 1, billHomeCurrency(), "one", 0, "2026-12-20", 0, 0, 0, 0, "", true), 0);
    fnd::Value nan = remoteBill("AddBill", 1, 0);
    // The amount is replaced with text that a lenient number parser would accept as a non-finite
    // value.
    nan["amount"] = "nan";
    fnd::Value words = remoteBill("AddBill", 2, 1);
    // The space inside the digits makes this no plain number, although its leading "1" could be
    // parsed.
    words["currencyAmount"] = "1 000";
    receive({nan, words}, 1);
    EXPECT_EQ(number("SELECT count(*) FROM Bill;"), 0);
    // Both refused operations still advance the sequence, so a bad payload is passed over and does
    // not hold up those behind it.
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 2);
}

}  // namespace
