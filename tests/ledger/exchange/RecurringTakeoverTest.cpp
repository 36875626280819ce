// A person moves to a new device by restoring a backup: outside a group the new device makes the
// recurring entries the old one made, once; in a group each row stays with its own device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Classes/ledger/core/DailyTasks.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/ledger/exchange/LedgerRestore.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/RecurringExpenseSync.h"
#include "Classes/ledger/sync/RecurringIncomeSync.h"
#include "Platform/foundation/Clock.h"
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
        DbSync::forgetDeviceIDForTests();
        testenv::DbTest::TearDown();
    }
    static void becomeDevice(const std::string& deviceId) {
        DbSync::forgetDeviceIDForTests();
        ASSERT_TRUE(DbSync::setDeviceID(deviceId));
        ASSERT_EQ(DbSync::getDeviceID(), deviceId);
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
        newDevice.enter();
        openFreshDatabase();
        becomeDevice("DEVICE-B");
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

}  // namespace
