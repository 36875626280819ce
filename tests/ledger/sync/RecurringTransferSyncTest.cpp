/*
 * Runs the shared write-class contract for recurring transfers and adds tests of the modulus and
 * of the two account references. The first test updates one definition twice and reads the row
 * after each step. The second takes the operation queued by a local add, changes its origin and
 * account pairs, and feeds it back as if kRemote had sent it, so sending and receiving are checked
 * with the same payload.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/sync/RecurringTransferSync.h"
#include "RecurringTraits.h"

namespace {

using namespace synctest;

INSTANTIATE_TYPED_TEST_SUITE_P(RecurringTransfer, WriteClassContract, RecurringTransferWrites);

class RecurringTransferSyncTest : public SyncTest {
protected:
    static std::string row(int key, const std::string& columns) {
        return stored<RecurringTransferWrites>(key, columns);
    }
};

TEST_F(RecurringTransferSyncTest, TheModulusPassedIsWrittenOnlyWithANewNextDateOrFrequency) {
    const int key = RecurringTransferWrites::add(Schedule{});
    Schedule s;
    s.modulus = 1;
    ASSERT_TRUE(RecurringTransferWrites::update(key, s));
    EXPECT_EQ(row(key, "modulus"), "0") << "next date and frequency kept: the stored modulus stays";
    // The frequency is still 0, so the new date alone is what lets the modulus of 1 through.
    s.nextGenDate = "2024-02-29";
    ASSERT_TRUE(RecurringTransferWrites::update(key, s));
    EXPECT_EQ(row(key, "nextGenDate || '|' || modulus"), "2024-02-29|1");
}

TEST_F(RecurringTransferSyncTest, BothAccountsTravelByTheirOriginPairs) {
    joinGroup();
    const int from = anAccount();
    const int key =
        RecurringTransferSync::addRecurringTransfer("Savings", from, 0, "100", "EUR", "90", 6, "2024-03-01", "", false);
    ASSERT_GT(key, 0);
    // The amount was passed as "100" and reads back as 100.0, because it is stored as a number and
    // not as the text given.
    EXPECT_EQ(row(key, "fromAccount || '|' || toAccount || '|' || amount"), std::to_string(from) + "|0|100.0");
    const auto ops = outbox();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0]["fromAccountDeviceKey"], fnd::Value(from));
    EXPECT_EQ(ops[0]["toAccountDeviceId"], fnd::Value(""));
    EXPECT_EQ(ops[0]["toAccountDeviceKey"], fnd::Value(0));

    fnd::Value received = ops[0];
    received["deviceId"] = kRemote;
    // One unknown account is enough to refuse the whole operation, although the fromAccount pair
    // still names a row that exists here.
    received["toAccountDeviceId"] = kRemote;
    received["toAccountDeviceKey"] = 5;
    receive({received}, 1);
    EXPECT_EQ(RecurringTransferSync::getRecurringTransferKeyWithDeviceId(kRemote, key), 0)
        << "an account this device does not have: not applied";
    // Only the toAccount pair is changed back, so the success that follows shows that this pair
    // caused the refusal.
    received["toAccountDeviceId"] = "";
    received["toAccountDeviceKey"] = 0;
    receive({received}, 2);
    const int remote = RecurringTransferSync::getRecurringTransferKeyWithDeviceId(kRemote, key);
    ASSERT_GT(remote, 0);
    EXPECT_EQ(row(remote, "fromAccount || '|' || toAccount"), std::to_string(from) + "|0");
    // Rows store a number for their device, so getDeviceIdKey first turns the text id of kRemote
    // into that number.
    const auto record =
        RecurringTransferSync::getRecurringTransferWithDeviceIdKey(DbSync::getDeviceIdKey(kRemote), key);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, "Savings");
    EXPECT_EQ(record->amount, 100);
    EXPECT_EQ(record->timesAYear, 6);
    EXPECT_EQ(record->nextGenDate, "2024-03-01");
}

}  // namespace
