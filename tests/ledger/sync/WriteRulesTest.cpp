#include <gtest/gtest.h>

#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "SyncTestSupport.h"

namespace {

using namespace synctest;

class WriteRulesTest : public SyncTest {
protected:
    void TearDown() override {
        LedgerHooks::reset();
        SyncTest::TearDown();
    }
};

TEST_F(WriteRulesTest, ReferencePairsMapToLocalKeys) {
    int remote = DbSync::getDeviceIdKey(kRemote);
    run(fnd::format("INSERT INTO Payee(key, name, deviceIdKey, deviceKey) VALUES(30, 'theirs', %d, 7);", remote));
    run("INSERT INTO Payee(key, name, deviceIdKey, deviceKey) VALUES(31, 'orphan', 999, 31);");

    struct Case {
        const char* name;
        std::string deviceId;
        int deviceKey;
        int want;
    };
    const Case cases[] = {
        {"no record", "", 0, 0},
        {"empty identifier keeps the key", "", 12, 12},
        {"zero identifier keeps the key", "0", 12, 12},
        {"known origin", kRemote, 7, 30},
        {"known device, unknown key", kRemote, 8, 0},
        {"unknown device", "STRANGER", 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteRules::localKeyWithDeviceId(ReplicatedTable::Payee, c.deviceId, c.deviceKey), c.want);
    }
    EXPECT_GT(number("SELECT key FROM DeviceInfo WHERE deviceId = 'STRANGER';"), 0) << "the stranger got a row";

    EXPECT_EQ(WriteRules::deviceIdForKey(ReplicatedTable::Payee, 30), kRemote);
    EXPECT_EQ(WriteRules::deviceKeyForKey(ReplicatedTable::Payee, 30), 7);
    EXPECT_EQ(WriteRules::deviceIdForKey(ReplicatedTable::Payee, 31), "") << "deviceIdKey names no device";
    EXPECT_EQ(WriteRules::deviceKeyForKey(ReplicatedTable::Payee, 31), 31);
    EXPECT_EQ(WriteRules::deviceIdForKey(ReplicatedTable::Payee, 0), "");
    EXPECT_EQ(WriteRules::deviceKeyForKey(ReplicatedTable::Payee, 0), 0);

    run(fnd::format("UPDATE DeviceInfo SET deviceName = 'Anna''s phone' WHERE key = %d;", remote));
    EXPECT_EQ(WriteRules::deviceNameForKey(ReplicatedTable::Payee, 30), "Anna's phone");
    EXPECT_EQ(WriteRules::deviceNameForKey(ReplicatedTable::Payee, 31), "");
}

TEST_F(WriteRulesTest, EveryTableAnswersItsLookUps) {
    for (auto table :
         {ReplicatedTable::Category, ReplicatedTable::SubCategory, ReplicatedTable::Expense, ReplicatedTable::Income,
          ReplicatedTable::Bill, ReplicatedTable::Payee, ReplicatedTable::Account, ReplicatedTable::Transfer,
          ReplicatedTable::RecurringExpense, ReplicatedTable::RecurringIncome, ReplicatedTable::RecurringTransfer,
          ReplicatedTable::RecurringBill, ReplicatedTable::BudgetSettings}) {
        const std::string name = WriteRules::tableName(table);
        SCOPED_TRACE(name);
        run(fnd::format("INSERT INTO %@(key, deviceIdKey, deviceKey) VALUES(500, %d, 77);", name,
                        DbSync::getDeviceIdKey(kRemote)));
        EXPECT_EQ(WriteRules::localKeyWithDeviceId(table, kRemote, 77), 500);
        EXPECT_EQ(WriteRules::deviceIdForKey(table, 500), kRemote);
        EXPECT_EQ(WriteRules::deviceKeyForKey(table, 500), 77);
    }
}

TEST_F(WriteRulesTest, QueueingHappensOnlyInAGroup) {
    SyncOperation op("AddPayee", "D", 1);
    EXPECT_TRUE(WriteRules::queue(op));
    EXPECT_TRUE(outbox().empty());
    joinGroup();
    EXPECT_TRUE(WriteRules::queue(op));
    ASSERT_EQ(outbox().size(), 1u);
    EXPECT_EQ(outbox()[0], op.dictionary());
}

TEST_F(WriteRulesTest, HomeRefreshGoesToTheInstalledRefresher) {
    WriteRules::refreshHome({1, 2});  // nothing installed: nothing happens
    std::vector<int> sections;
    LedgerHooks::Hooks hooks;
    hooks.refreshHomeSection = [&](int section) { sections.push_back(section); };
    LedgerHooks::install(std::move(hooks));
    WriteRules::refreshHome({1, 5});
    EXPECT_EQ(sections, (std::vector<int>{1, 5}));
}

}  // namespace
