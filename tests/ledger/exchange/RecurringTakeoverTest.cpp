// A person moves to a new device by restoring a backup: outside a group the new device makes the
// recurring entries the old one made, once; in a group each row stays with its own device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Classes/ledger/core/DailyTasks.h"
#include "Classes/ledger/core/DeviceIdentity.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/ledger/exchange/LedgerReplacement.h"
#include "Classes/ledger/exchange/LedgerRestore.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/RecurringExpenseSync.h"
#include "Classes/ledger/sync/RecurringIncomeSync.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "ledger/exchange/ExchangeTestSupport.h"
#include "support/TestEnv.h"

namespace {

struct TakeoverCase {
    const char* name;
    bool inAGroup;        // the backed-up ledger's group flag
    bool anotherDevice;   // the ledger holds rows of a third device too
    const char* entries;  // the new device's expenses by amount after a month, then after a second run
};

const TakeoverCase kTakeovers[] = {
    {"a device in no group", false, false, "700:2"},
    // A device that left a group: its own rows go on, a row the group's other device left behind
    // (due long before the last run) stays as it was, one that device kept going moves along.
    {"a device that left a group", false, true, "50:2 700:2"},
    {"a device in a group", true, false, ""},
};

class RecurringTakeoverTest : public testenv::DbTest {
protected:
    void TearDown() override {
        DeviceIdentity::forgetDeviceIDForTests();
        testenv::DbTest::TearDown();
    }
    static void becomeDevice(const std::string& deviceId) {
        DeviceIdentity::forgetDeviceIDForTests();
        ASSERT_TRUE(DbSync::setDeviceID(deviceId));
        ASSERT_EQ(DbSync::getDeviceID(), deviceId);
    }
    // A fresh ledger in the second device's Documents, as DEVICE-B.
    void becomeTheNewDevice(testenv::SecondDevice& device) {
        device.enter();
        openFreshDatabase();
        becomeDevice("DEVICE-B");
    }
    static void setToday(int year, int month, int day) {
        fnd::Clock::setManual(testenv::localTime(year, month, day, 9));
    }
    static std::string expenses() {
        return value(
            "SELECT ifnull(group_concat(amount || ':' || n, ' '), '') FROM (SELECT CAST(amount AS INTEGER) AS amount, "
            "count(*) AS n FROM Expense GROUP BY 1 ORDER BY 1);");
    }
};

TEST_F(RecurringTakeoverTest, ARestoredLedgerOutsideAGroupGeneratesOnTheNewDeviceOnce) {
    for (const auto& c : kTakeovers) {
        SCOPED_TRACE(c.name);
        openFreshDatabase();
        becomeDevice("DEVICE-A");
        setToday(2026, 3, 10);
        const int sub = std::atoi(value("SELECT min(key) FROM SubCategory;").c_str());
        ASSERT_GT(RecurringExpenseSync::addRecurringExpense(sub, "700", "USD", "700", 0, "2026-03-15", "", false, 0, 0),
                  0);
        if (c.anotherDevice) {
            // Rows that came from device C while both were in a group.
            exec("INSERT INTO DeviceInfo (deviceId) VALUES ('DEVICE-C');");
            for (const char* row : {"20, '2025-06-01', 1", "50, '2026-03-12', 2"})
                exec(
                    fnd::format("INSERT INTO RecurringExpense (subCatKey, catKey, timesAYear, modulus, payFrom, "
                                "payee, generateNow, deviceIdKey, amount, nextGenDate, deviceKey) VALUES (%d, (SELECT "
                                "catKey FROM SubCategory WHERE key = %d), 0, 0, 0, 0, 'N', (SELECT key FROM "
                                "DeviceInfo WHERE deviceId = 'DEVICE-C'), %@);",
                                sub, sub, std::string(row)));
        }
        DailyTasks::autoGenerateEntries();  // the old device's last run
        if (c.inAGroup) exec("UPDATE SyncInfo SET inAGroup = 'Y';");
        const auto container = BackupContainer::make(BackupContainer::Receipts::Excluded);
        ASSERT_TRUE(container);

        testenv::SecondDevice newDevice;
        becomeTheNewDevice(newDevice);
        const LedgerRestore::Result restored = LedgerRestore::restore(*container);
        ASSERT_TRUE(restored.ok()) << restored.message;

        setToday(2026, 4, 16);
        DailyTasks::autoGenerateEntries();
        const std::string afterAMonth = expenses();
        EXPECT_EQ(afterAMonth, c.entries);
        setToday(2026, 4, 17);
        DailyTasks::autoGenerateEntries();
        EXPECT_EQ(expenses(), afterAMonth) << "each entry once";
        if (!c.inAGroup) {
            EXPECT_EQ(value("SELECT group_concat(DISTINCT d.deviceId) FROM RecurringExpense r JOIN DeviceInfo d ON "
                            "d.key = r.deviceIdKey WHERE r.amount != 20;"),
                      "DEVICE-B");
        }
    }
}

// The new device killed at any step of the restore and started again on its disk as the kill left
// it: before the swap its own ledger stays; after it, the restored rows are its own to generate.
TEST_F(RecurringTakeoverTest, ARestoreKilledAtAnyStepLeavesTheRowsToTheDeviceThatHasTheLedger) {
    becomeDevice("DEVICE-A");
    setToday(2026, 3, 10);
    const int sub = std::atoi(value("SELECT min(key) FROM SubCategory;").c_str());
    ASSERT_GT(RecurringExpenseSync::addRecurringExpense(sub, "700", "USD", "700", 0, "2026-03-15", "", false, 0, 0), 0);
    const auto container = BackupContainer::make(BackupContainer::Receipts::Excluded);
    ASSERT_TRUE(container);
    testenv::SecondDevice newDevice;
    becomeTheNewDevice(newDevice);

    const std::string documents = fnd::Files::documentsDir();
    const std::string kept = fnd::Files::join(fnd::Files::tempDir(), "disks");
    ASSERT_TRUE(fnd::Files::createDirectory(kept));
    std::vector<std::pair<std::string, std::string>> disks;
    LedgerReplacement::watchSteps([&](const std::string& step) {
        const std::string disk = fnd::Files::join(kept, std::to_string(disks.size()));
        std::error_code failed;
        std::filesystem::copy(documents, disk, std::filesystem::copy_options::recursive, failed);
        EXPECT_FALSE(failed) << failed.message();
        disks.emplace_back(step, disk);
    });
    const LedgerRestore::Result restored = LedgerRestore::restore(*container);
    LedgerReplacement::watchSteps({});
    ASSERT_TRUE(restored.ok()) << restored.message;

    const std::set<std::string> beforeTheSwap = {"incoming ledger written", "key floors raised and photos staged",
                                                 "database moved in", "receipt photos moved in"};
    // The swap's last two, then the three follow-ups done and forgotten, the bank logins' removal
    // cut once more between the store and its option files.
    ASSERT_EQ(disks.size(), beforeTheSwap.size() + 2 + 3 * 2 + 1);
    for (const auto& [step, disk] : disks) {
        SCOPED_TRACE("killed after: " + step);
        Utilities::detachDataBase();
        std::error_code failed;
        std::filesystem::remove_all(documents, failed);
        std::filesystem::copy(disk, documents, std::filesystem::copy_options::recursive, failed);
        ASSERT_FALSE(failed) << failed.message();
        LedgerReplacement::clearInterruptedReplacement();
        DeviceIdentity::forgetDeviceIDForTests();
        EXPECT_EQ(value("SELECT ifnull(group_concat(DISTINCT d.deviceId), '') FROM RecurringExpense r JOIN "
                        "DeviceInfo d ON d.key = r.deviceIdKey;"),
                  beforeTheSwap.count(step) ? "" : "DEVICE-B");
    }
}

}  // namespace
