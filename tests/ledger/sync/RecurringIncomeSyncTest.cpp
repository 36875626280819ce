/*
 * Runs the shared write-class contract for recurring income and adds tests of its schedule, its
 * account reference and its look-up by origin pair. The tests add and update through
 * RecurringIncomeWrites, whose record() reads the stored next date and frequency before each
 * update, so an edit is compared with the row as it stands. Where a test needs a state that an add
 * does not produce, it writes the row with SQL.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/sync/RecurringIncomeSync.h"
#include "RecurringTraits.h"

namespace {

using namespace synctest;

INSTANTIATE_TYPED_TEST_SUITE_P(RecurringIncome, WriteClassContract, RecurringIncomeWrites);

class RecurringIncomeSyncTest : public SyncTest {
protected:
    static std::string row(int key, const std::string& columns) { return stored<RecurringIncomeWrites>(key, columns); }
};

TEST_F(RecurringIncomeSyncTest, AnEditThatKeepsNextDateAndFrequencyLeavesTheScheduleAlone) {
    const int key = RecurringIncomeWrites::add(Schedule{});
    // After an add the start equals the next date and the modulus is 0, which is also what a
    // restart would write. With 2023-10-31 and 1 in the row, an unwanted restart shows.
    run(fnd::format("UPDATE RecurringIncome SET startDate = '2023-10-31', modulus = 1 WHERE key = %d;", key));
    Schedule edit;
    edit.amount = "99";
    edit.endDate = "2024-06-30";
    ASSERT_TRUE(RecurringIncomeWrites::update(key, edit, true, "Pay rise"));
    EXPECT_EQ(row(key, "startDate || '|' || nextGenDate || '|' || timesAYear || '|' || modulus"),
              "2023-10-31|2024-01-31|0|1");
    EXPECT_EQ(row(key, "name || '|' || amount || '|' || endDate"), "Pay rise|99.0|2024-06-30");

    edit.frequency = 1;  // only the frequency: the schedule starts again at its next date
    ASSERT_TRUE(RecurringIncomeWrites::update(key, edit));
    EXPECT_EQ(row(key, "startDate || '|' || nextGenDate || '|' || timesAYear || '|' || modulus"),
              "2024-01-31|2024-01-31|1|0");
}

TEST_F(RecurringIncomeSyncTest, TheReceivingAccountTravelsByItsOriginPair) {
    joinGroup();
    const int key = RecurringIncomeWrites::add(Schedule{});
    const auto ops = outbox();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0]["accountDeviceId"], fnd::Value(""));
    EXPECT_EQ(ops[0]["accountDeviceKey"], fnd::Value(anAccount())) << "an account of no device travels by its key";
    EXPECT_EQ(ops[0]["name"], fnd::Value("Salary"));
    EXPECT_EQ(ops[0]["notes"], fnd::Value("Salary"));

    // The account pair now names key 77 of kRemote, which matches no account here. The operation
    // gets kRemote as its origin too, so the look-up below asks for the received copy and not for
    // the local row.
    fnd::Value unknown = ops[0];
    unknown["deviceId"] = kRemote;
    unknown["accountDeviceId"] = kRemote;
    unknown["accountDeviceKey"] = 77;
    receive({unknown}, 1);
    // A key of 0 means that no row was found.
    EXPECT_EQ(RecurringIncomeSync::getRecurringIncomeKeyWithDeviceId(kRemote, key), 0)
        << "an account this device does not have: not applied";
    EXPECT_EQ(row(key, "addIncomeTo"), std::to_string(anAccount()));
}

TEST_F(RecurringIncomeSyncTest, TheRecordByOriginPairReadsMissingCurrenciesAsTheHomeCurrencyAndAmount) {
    // The currency columns are left out of the INSERT, so the record has to fill them in: the home
    // currency, and the amount 250.5 as the text "250.5".
    run("INSERT INTO RecurringIncome (name, amount, startDate, nextGenDate, timesAYear, notes, addIncomeTo, "
        "deviceIdKey, deviceKey) VALUES ('Old', 250.5, '2020-01-01', '2020-02-01', 6, 'n', 3, 0, 12);");
    const auto income = RecurringIncomeSync::getRecurringIncomeWithDeviceIdKey(0, 12);
    ASSERT_TRUE(income);
    EXPECT_EQ(income->name, "Old");
    EXPECT_EQ(income->amount, 250.5);
    EXPECT_EQ(income->startDate, "2020-01-01");
    EXPECT_EQ(income->nextGenDate, "2020-02-01");
    EXPECT_EQ(income->timesAYear, 6);
    EXPECT_EQ(income->addIncomeTo, 3);
    EXPECT_EQ(income->currency, BVAppSettings::getNativeCurrency());
    EXPECT_EQ(income->currencyAmount, "250.5");
    // No row has device key 13, so the result is empty and tests as false.
    EXPECT_FALSE(RecurringIncomeSync::getRecurringIncomeWithDeviceIdKey(0, 13));
}

}  // namespace
