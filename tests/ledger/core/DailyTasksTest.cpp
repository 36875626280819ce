#include <gtest/gtest.h>

#include <cstdlib>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/DailyTasks.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnv.h"

namespace {

using testenv::localTime;

class DailyTasksTest : public testenv::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        ASSERT_TRUE(DbSync::setDeviceID(DbSync::getDeviceID()));  // the device identifier file
    }
};

TEST_F(DailyTasksTest, TheFirstRunOfTheDayComparesDaysOfLastRunAndNow) {
    struct Case {
        const char* name;
        const char* lastRun;  // SQL value
        double now;
        bool firstRun;
    };
    const Case cases[] = {
        {"yesterday 23:59, now 00:05", "'2026-12-12 23:59:00'", localTime(2026, 12, 13, 0, 5), true},
        {"today 00:01", "'2026-12-13 00:01:00'", localTime(2026, 12, 13, 23, 59), false},
        {"later today (clock put back)", "'2026-12-13 18:00:00'", localTime(2026, 12, 13, 9), false},
        {"a year ago", "'2025-12-13 12:00:00'", localTime(2026, 12, 13, 12), true},
        {"empty", "''", localTime(2026, 12, 13, 12), false},
        {"NULL", "NULL", localTime(2026, 12, 13, 12), false},
        {"not a date", "'soon'", localTime(2026, 12, 13, 12), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(fnd::format("UPDATE Settings SET lastRun = %@;", c.lastRun));
        fnd::Clock::setManual(c.now);
        EXPECT_EQ(DailyTasks::isFirstRunOfDay(), c.firstRun);
    }
}

TEST_F(DailyTasksTest, TheCleanUpRemovesOrphansAndLeavesAccountMovements) {
    exec(
        "INSERT INTO Expense (key, date, catKey, subCatKey, amount) VALUES (100, '2026-12-01', 1, 1, 5), "
        "(101, '2026-12-01', 999, 1, 5), (102, '2026-12-01', 1, 999, 5), (103, '2026-12-01', 1, 0, 5);");
    exec("INSERT INTO AccountTrans (accountKey, transType, transKey, transAmount) VALUES (1, 1, 101, 5);");
    exec("INSERT INTO DeviceInfo (deviceId) VALUES (''), ('0');");
    exec("INSERT INTO BudgetHistory (catKey, subCatKey, startDate) VALUES (1, 1, ''), (1, 1, '2026-11-01');");
    DailyTasks::runConsistencyChecks();
    EXPECT_EQ(value("SELECT group_concat(key) FROM Expense;"), "100");
    EXPECT_EQ(value("SELECT count(*) FROM AccountTrans;"), "1");
    EXPECT_EQ(value("SELECT count(*) FROM DeviceInfo;"), "1");
    EXPECT_EQ(value("SELECT group_concat(startDate) FROM BudgetHistory;"), "2026-11-01");
}

TEST_F(DailyTasksTest, TheGenerationWritesLastRunOnlyOnAnIdentifiedDevice) {
    exec("UPDATE Settings SET lastRun = '2026-12-01 08:00:00';");
    fnd::Clock::setManual(localTime(2026, 12, 13, 7, 30));
    ASSERT_TRUE(fnd::Files::remove(fnd::Files::documentsPath("Device.uuid")));
    EXPECT_EQ(DailyTasks::autoGenerateEntries(), DailyTasks::Generation::NotRun);
    EXPECT_EQ(value("SELECT lastRun FROM Settings;"), "2026-12-01 08:00:00");

    ASSERT_TRUE(DbSync::setDeviceID(DbSync::getDeviceID()));
    EXPECT_EQ(DailyTasks::autoGenerateEntries(), DailyTasks::Generation::Nothing);
    EXPECT_EQ(value("SELECT lastRun FROM Settings;"), "2026-12-13 07:30:00");
    EXPECT_EQ(value("SELECT 1;"), "1") << "no transaction is left open";
    EXPECT_FALSE(DailyTasks::isFirstRunOfDay());
}

TEST_F(DailyTasksTest, TheRateRefreshAsksForTheActiveAccountsForeignCurrencies) {
    exec("UPDATE Settings SET currency = 'USD', locale = 'en_US';");
    BVAppSettings::initCurrency();
    exec(
        "INSERT INTO Account (name, currency, deleteOK) VALUES ('a', 'EUR', 'Y'), ('b', 'USD', 'Y'), ('c', NULL, "
        "'Y'), ('d', 'GBP', 'Y'), ('e', 'EUR', 'Y'), ('closed', 'JPY', 'N');");
    EXPECT_EQ(DailyTasks::accountCurrenciesToRefresh(), "EUR,GBP");

    testenv::LoopbackHttpServer server([](const testenv::LoopbackHttpServer::Request&) {
        return testenv::LoopbackHttpServer::Reply{200, R"([{"from":"EUR","rate":0.5},{"from":"GBP","rate":1.25}])"};
    });
    ::setenv("BRIVANE_EXCHANGE_RATE_URL", (server.baseUrl() + "/").c_str(), 1);
    DailyTasks::fetchExchangeRates();
    ::unsetenv("BRIVANE_EXCHANGE_RATE_URL");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/api/v1/rates/EUR,GBP/USD");
    EXPECT_EQ(value("SELECT exchangeRate FROM Currency WHERE code = 'GBP';"), "1.250000");
}

}  // namespace
