/*
 * Adds to the shared write contract what is special to recurring bills: one stored key that names
 * a payee or an account, and currency fields that may be absent. The first test sends queued
 * operations back in as if from another device, which covers both the writing and the reading of
 * that key. The second compares the stored columns with the record read from them.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/sync/RecurringBillSync.h"
#include "RecurringTraits.h"

namespace {

using namespace synctest;

INSTANTIATE_TYPED_TEST_SUITE_P(RecurringBill, WriteClassContract, RecurringBillWrites);

class RecurringBillSyncTest : public SyncTest {
protected:
    static std::string row(int key, const std::string& columns) { return stored<RecurringBillWrites>(key, columns); }
};

TEST_F(RecurringBillSyncTest, APayeeOrAnAccountTravelsByTheBillType) {
    joinGroup();
    const int payee = PayeeSync::addPayee("Landlord", "", "", "", "");
    const int account = anAccount();
    const int toPayee = RecurringBillSync::addRecurringBill(payee, "700", "EUR", "700", "2024-02-01", "", false, 0, 0,
                                                            0, firstSubCategory(), account, "Flat's rent");
    const int toAccount = RecurringBillSync::addRecurringBill(account, "50", "EUR", "50", "2024-02-01", "", false, 1, 0,
                                                              0, firstSubCategory(), 0, "Card");
    auto ops = outbox();
    // The payee's own add is the first of the three, so the bills are at 1 and 2; the account from
    // anAccount() queued nothing.
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[1]["payeeDeviceKey"], fnd::Value(payee));
    EXPECT_FALSE(ops[1].contains("accountDeviceKey"));
    EXPECT_EQ(ops[1]["notesText"], fnd::Value("Flat''s rent"));
    EXPECT_EQ(ops[2]["accountDeviceKey"], fnd::Value(account));
    EXPECT_FALSE(ops[2].contains("payeeDeviceKey"));

    // The receiver reads the pair the bill type names.
    for (auto& op : ops) op["deviceId"] = kRemote;
    receive({ops[1], ops[2]}, 1);
    const int remoteKey = DbSync::getDeviceIdKey(kRemote);
    const auto first = RecurringBillSync::getRecurringBillWithDeviceIdKey(remoteKey, toPayee);
    const auto second = RecurringBillSync::getRecurringBillWithDeviceIdKey(remoteKey, toAccount);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->payeeOrAccountKey, payee);
    EXPECT_EQ(second->payeeOrAccountKey, account);
    EXPECT_EQ(second->billType, 1);
    // The doubled apostrophe of the payload is single again in the row, and quote() shows that the
    // amount is stored as text.
    EXPECT_EQ(row(first->key, "notes || '|' || fromAccountKey || '|' || quote(amount)"),
              fnd::format("Flat's rent|%d|'700'", account));
}

TEST_F(RecurringBillSyncTest, AnUpdateStoresTheModulusPassedAndTheRecordReadsMissingCurrencies) {
    const int key = RecurringBillWrites::add(Schedule{});
    Schedule s;
    s.modulus = 1;
    ASSERT_TRUE(RecurringBillWrites::update(key, s));
    EXPECT_EQ(row(key, "modulus"), "1");

    // With both columns null, the record falls back to the native currency and to the bill's own
    // amount, 12.50.
    run(fnd::format("UPDATE RecurringBill SET currency = NULL, currencyAmount = NULL WHERE key = %d;", key));
    const auto bill =
        RecurringBillSync::getRecurringBillWithDeviceIdKey(DbSync::getDeviceIdKey(DbSync::getDeviceID()), key);
    ASSERT_TRUE(bill);
    EXPECT_EQ(bill->currency, BVAppSettings::getNativeCurrency());
    EXPECT_EQ(bill->currencyAmount, "12.50");
    EXPECT_EQ(bill->modulus, 1);
    EXPECT_EQ(bill->recurringIndex, 0);
    EXPECT_EQ(bill->nextGenDate, "2024-01-31");
}

}  // namespace
