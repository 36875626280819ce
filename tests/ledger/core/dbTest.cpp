#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unicode/locid.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/PropertyList.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/SqlStatement.h"
#include "support/TestEnv.h"

namespace {

using testenv::DbTest;

fnd::Value versionPlist() {
    return fnd::PropertyList::read(fnd::Files::documentsPath("version.plist")).value_or(fnd::Value());
}

fnd::Value expectedPlist(const std::string& cur, const std::string& prev) {
    return fnd::Value(fnd::ValueDict{{"CurSoftwareVersion", cur},
                                     {"CurDBVersion", cur},
                                     {"PrevSoftwareVersion", prev},
                                     {"PrevDBVersion", prev},
                                     {"CurDBFile", "brivane.db"},
                                     {"PrevDBFile", ""}});
}

void writePlist(const std::string& software, const std::string& database) {
    fnd::ValueDict dict{{"CurSoftwareVersion", software}, {"CurDBVersion", database}};
    ASSERT_TRUE(fnd::PropertyList::write(fnd::Files::documentsPath("version.plist"), fnd::Value(dict)));
}

std::vector<std::string> column(const std::string& sql) { return Utilities::getMultiValuesFromSql(sql, "test"); }

// Every table, index, column, type and default of the open database, one line each.
std::string schemaOf(sqlite3* handle) {
    std::string out;
    std::vector<std::string> tables;
    {
        fnd::SqlStatement stmt(handle, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name;");
        while (stmt.step()) {
            out += stmt.columnText(0) + " " + stmt.columnText(1) + " on " + stmt.columnText(2) + ": " +
                   stmt.columnText(3) + "\n";
            if (stmt.columnText(0) == "table") tables.push_back(stmt.columnText(1));
        }
    }
    for (const auto& table : tables) {
        fnd::SqlStatement stmt(handle, "PRAGMA table_info('" + table + "');");
        while (stmt.step())
            out += "column " + table + "." + stmt.columnText(1) + " " + stmt.columnText(2) +
                   " notnull=" + stmt.columnText(3) + " default=" + (stmt.isNull(4) ? "NULL" : stmt.columnText(4)) +
                   " pk=" + stmt.columnText(5) + "\n";
    }
    return out;
}

// The one place where an upgraded ledger differs from a new one: a new ledger starts with the
// newer home screen style as the column default.
std::string asFreshInstall(std::string schema) {
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"homeScreenStyle INTEGER DEFAULT 0", "homeScreenStyle INTEGER DEFAULT 1"},
          {"Settings.homeScreenStyle INTEGER notnull=0 default=0",
           "Settings.homeScreenStyle INTEGER notnull=0 default=1"}}) {
        const auto at = schema.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) schema.replace(at, from.size(), to);
    }
    return schema;
}

class DbFileTest : public DbTest {
protected:
    void SetUp() override {
        LedgerHooks::Hooks hooks;
        hooks.showAlert = [this](const LedgerHooks::Alert& a) { alerts.push_back(a); };
        hooks.deviceKind = [this] { return tablet ? LedgerHooks::DeviceKind::Tablet : LedgerHooks::DeviceKind::Phone; };
        LedgerHooks::install(std::move(hooks));
        DbTest::SetUp();
    }
    void TearDown() override {
        LedgerHooks::reset();
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        DbTest::TearDown();
    }

    // A ledger made at `version` by an app of that version: the seed copy, the fixture's rows and
    // the steps up to that version, with version.plist saying so. The connection is closed after.
    void buildLedgerAt(int version) {
        clearDocuments();
        db::softwareAndDBVersionMatches();  // no version.plist: a fresh install at that time
        ASSERT_TRUE(db::createDBVersion1());
        const auto rows = fnd::Files::read(BRIVANE_FIXTURES "/ledger-v1.sql");
        ASSERT_TRUE(rows);
        db::runSql(*rows, "fixture");
        for (int step = 2; step <= version; ++step) ASSERT_TRUE(db::schemaStep(step)()) << step;
        ASSERT_TRUE(db::writeVersionPlist(version));
        db::closeDataBase();
        alerts.clear();
    }

    // Opens through the lazy open (the upgrade runs) and lets the data steps run.
    void openAndUpgrade() {
        ASSERT_NE(Utilities::theDateBase(), nullptr);
        fnd::RunLoop::main().advance(1.0);
    }

    std::vector<LedgerHooks::Alert> alerts;
    bool tablet = true;
    UErrorCode status = U_ZERO_ERROR;
};

TEST_F(DbFileTest, FreshInstallReachesTheCurrentVersionFromTheSeed) {
    EXPECT_EQ(versionPlist(), expectedPlist("26", "25"));
    for (const auto& folder : {"Receipts", "Icons", "Import"})
        EXPECT_TRUE(fnd::Files::isDirectory(fnd::Files::documentsPath(folder))) << folder;

    EXPECT_EQ(column("SELECT seqNum FROM Category WHERE deleteOK = 'N' ORDER BY key;"),
              (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(value("SELECT count(*) FROM SubCategory WHERE deleteOK = 'Y' AND seqNum = key - 1;"), "32");
    EXPECT_EQ(value("SELECT count(*) FROM Category WHERE deviceKey = key AND deviceIdKey = 1;"), "8");
    EXPECT_EQ(value("SELECT count(*) FROM SubCategory WHERE deviceKey = key AND deviceIdKey = 1;"), "32");
    EXPECT_EQ(value("SELECT name || '/' || icon FROM SubCategory WHERE key = 15;"), "Restaurant/Fast food/Lunch.png");
    // Expense types of the fresh-install statements agree with the default table.
    EXPECT_EQ(value("SELECT group_concat(key) FROM SubCategory WHERE expenseType = 0;"), "1,2,3,4,5,24,26,27,28");
    EXPECT_EQ(value("SELECT group_concat(key) FROM SubCategory WHERE expenseType = 2;"), "19,20,21,22,30,31,32");

    EXPECT_EQ(value("SELECT inAGroup || lastUpdateSeq || enforceRestrictions FROM SyncInfo;"), "N0N");
    EXPECT_EQ(value("SELECT count(*) FROM DeviceInfo;"), "1");
    EXPECT_EQ(value("SELECT includeFutureTrans || homeScreenStyle || future7 FROM Settings;"), "N11");
    EXPECT_EQ(value("SELECT cycleStartDate FROM Settings;"), "");
    EXPECT_EQ(value("SELECT datetime(lastRun) FROM Settings;"), "2000-01-01 00:00:00");
    EXPECT_EQ(value("SELECT count(*) FROM Currency;"), "6");
    EXPECT_EQ(value("SELECT amount || '/' || forPeriod || '/' || autoGenExpEntry FROM SubCategory WHERE key = 1;"),
              "0.0/1/N");
    // A tablet is welcomed; no upgrade alert on a fresh install.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Welcome to Brivane!");
}

TEST_F(DbFileTest, ANewLedgerSaysItsVersionAsSoonAsItsSchemaIsThere) {
    tablet = false;
    alerts.clear();
    clearDocuments();
    Utilities::theDateBase();
    EXPECT_EQ(versionPlist(), expectedPlist("26", "25"));
    EXPECT_EQ(value("PRAGMA user_version;"), "26");
    EXPECT_EQ(value("SELECT count(*) FROM sqlite_master WHERE name = 'FIHintsNameIndex';"), "1");
    fnd::RunLoop::main().advance(1.0);
    EXPECT_EQ(versionPlist(), expectedPlist("26", "25"));
    EXPECT_TRUE(alerts.empty());  // phones get no welcome
}

// A ledger removed before its data steps came due (a Full Reset, its restart still to come) is
// neither welcomed nor said to be there.
TEST_F(DbFileTest, ALedgerRemovedBeforeItsDataStepsIsNeitherWelcomedNorStamped) {
    alerts.clear();
    clearDocuments();
    Utilities::theDateBase();
    Utilities::detachDataBase();
    ASSERT_TRUE(fnd::Files::remove(fnd::Files::documentsPath("version.plist")));
    ASSERT_TRUE(fnd::Files::remove(db::databasePath()));
    fnd::RunLoop::main().advance(1.0);
    EXPECT_TRUE(alerts.empty());
    EXPECT_FALSE(fnd::Files::exists(fnd::Files::documentsPath("version.plist")));
    EXPECT_FALSE(fnd::Files::exists(db::databasePath()));
}

TEST_F(DbFileTest, HomeCurrencyComesFromTheDevice) {
    struct Case {
        const char* locale;
        const char* currencies;  // code:rate of every Currency row
        const char* settings;
    };
    const Case cases[] = {
        {"en_GB", "USD:,GBP:1.0,EUR:,JPY:,CAD:,AUD:", "GBP en_GB"},
        {"de_CH", "USD:,GBP:,EUR:,JPY:,CAD:,AUD:,CHF:1.0", "CHF de_CH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        icu::Locale::setDefault(icu::Locale(c.locale), status);
        openFreshDatabase();
        EXPECT_EQ(value("SELECT group_concat(code || ':' || ifnull(exchangeRate, '')) FROM Currency;"), c.currencies);
        EXPECT_EQ(value("SELECT currency || ' ' || locale FROM Settings;"), c.settings);
    }
    EXPECT_EQ(value("SELECT name || ' ' || locale FROM Currency WHERE code = 'CHF';"), "Default Currency (CHF) de_CH");
}

TEST_F(DbFileTest, UpgradesEndWithTheSchemaOfAFreshInstall) {
    const std::string fresh = schemaOf(Utilities::theDateBase());
    for (int version : {1, 10, 14, 20}) {
        SCOPED_TRACE(version);
        buildLedgerAt(version);
        openAndUpgrade();
        EXPECT_EQ(asFreshInstall(schemaOf(Utilities::theDateBase())), fresh);
        EXPECT_EQ(versionPlist(), expectedPlist("26", "25"));
        // The upgrade alert is shown, then shown again with the completion text.
        ASSERT_EQ(alerts.size(), 2u);
        EXPECT_EQ(alerts[0].title, "Brivane 1.1 Upgrade");
        EXPECT_EQ(alerts[0].message, "Updating data for the new version of Brivane. Please wait..");
        EXPECT_EQ(alerts[1].message, "Data upgrade completed successfully.");
        // The ledger's own rows came through; an upgrade gets no default categories.
        EXPECT_EQ(value("SELECT count(*) FROM Category;"), version >= 14 ? "10" : "2");
        EXPECT_EQ(value("SELECT notes FROM Expense WHERE key = 2;"), "Rent");
        EXPECT_EQ(value("SELECT includeFutureTrans || homeScreenStyle FROM Settings;"), version >= 15 ? "N0" : "Y0");
    }
}

TEST_F(DbFileTest, UpgradeFromVersionOneMovesTheOldModels) {
    buildLedgerAt(1);
    openAndUpgrade();
    // The recurring subcategory became a monthly recurring expense; its budget is per month now.
    EXPECT_EQ(value("SELECT subCatKey || '/' || catKey || '/' || amount || '/' || timesAYear || '/' || nextGenDate "
                    "FROM RecurringExpense;"),
              "1/1/100.0/0/2027-01-05");  // day 5 had passed this month
    EXPECT_EQ(value("SELECT amount || '/' || forPeriod FROM SubCategory WHERE key = 1;"), "100.0/1");
    EXPECT_EQ(column("SELECT month || '-' || year || ':' || amount FROM Budget ORDER BY year, month;"),
              (std::vector<std::string>{"10-2026:100.0", "11-2026:100.0", "12-2026:100.0"}));
    // Only the master row without details is gone.
    EXPECT_EQ(column("SELECT key FROM Expense ORDER BY key;"), (std::vector<std::string>{"1", "2", "4", "5", "6"}));
    EXPECT_EQ(value("SELECT count(*) FROM Expense WHERE deviceKey = key AND deviceIdKey = 1;"), "5");
    EXPECT_EQ(value("SELECT timesAYear FROM RecurringIncome;"), "0");
    // Subcategories are numbered across all categories, not per category.
    EXPECT_EQ(column("SELECT seqNum FROM SubCategory ORDER BY key;"), (std::vector<std::string>{"0", "1"}));
}

// The account log of a version-9 ledger: an expense added and later deleted, its key used again
// by a new expense, a kept expense, an income and a balance set.
TEST_F(DbFileTest, StepTenDatesTheAccountLogAndUnlinksDeletedEntries) {
    buildLedgerAt(9);
    db::runSql(
        "INSERT INTO Expense (key, date, catKey, subCatKey, amount, isDetailEntry, masterKey) "
        "VALUES (7, '2026-12-02', 2, 2, 5, 'Y', -1);"
        "INSERT INTO AccountLog (key, accountKey, timeStamp, transType, transKey) VALUES "
        "(1, 1, '2026-11-06 10:00:00', 1, 2), (2, 1, '2026-11-07 09:00:00', 1, 7), "
        "(3, 1, '2026-11-08 12:00:00', 3, 7), (4, 1, '2026-12-01 08:00:00', 4, 1), "
        "(5, 1, '2026-10-01 07:00:00', 0, 0), (6, 1, '2026-12-02 18:00:00', 1, 7);",
        "fixture");
    ASSERT_TRUE(db::schemaStep(10)());
    std::vector<std::string> rows;
    fnd::SqlStatement stmt(
        db::getDateBase(),
        "SELECT key || ':' || transKey || ':' || ifnull(transDate, '') FROM AccountLog ORDER BY key;");
    while (stmt.step()) rows.push_back(stmt.columnText(0));
    EXPECT_EQ(rows, (std::vector<std::string>{"1:2:2026-11-05", "2:0:2026-11-07", "3:0:2026-11-08", "4:1:2026-11-30",
                                              "5:0:2026-10-01", "6:7:2026-12-02"}));
    EXPECT_EQ(db::getSingleValueFromSql("SELECT count(*) FROM RecurringTransfer;", "test"), "0");
}

TEST_F(DbFileTest, StepTwelveTurnsCountsPerYearIntoFrequencyCodes) {
    buildLedgerAt(11);
    for (const char* table : {"RecurringExpense", "RecurringIncome", "RecurringTransfer"}) {
        SCOPED_TRACE(table);
        for (int timesAYear : {12, 13, 24, 26, 52, 4, 1})
            db::runSql(fnd::format("INSERT INTO %@ (timesAYear) VALUES (%d);", table, timesAYear), "fixture");
    }
    ASSERT_TRUE(db::schemaStep(12)());
    for (const char* table : {"RecurringExpense", "RecurringIncome", "RecurringTransfer"}) {
        SCOPED_TRACE(table);
        // The rows the fixture and step 11 made come first: one monthly definition, or none.
        std::vector<std::string> codes;
        fnd::SqlStatement stmt(db::getDateBase(), fnd::format("SELECT timesAYear FROM %@ ORDER BY key;", table));
        while (stmt.step()) codes.push_back(stmt.columnText(0));
        std::vector<std::string> expected{"0", "8", "10", "7", "6", "2", "1"};
        if (std::string(table) != "RecurringTransfer") expected.insert(expected.begin(), "0");
        EXPECT_EQ(codes, expected);
    }
}

TEST_F(DbFileTest, AnInterruptedUpgradeRepeatsItsStepsHarmlessly) {
    buildLedgerAt(14);
    db::runSql("INSERT INTO Account (name, balance) VALUES ('Cheque', 10);", "fixture");
    db::closeDataBase();
    Utilities::theDateBase();      // schema steps 15 to 26 run...
    fnd::RunLoop::main().reset();  // ...and the app ends before the data steps
    EXPECT_EQ(versionPlist()["CurDBVersion"].asString(), "14");
    exec("UPDATE Account SET balanceDate = '2020-02-02';");
    exec("UPDATE Settings SET deleteExpenseAfter = 3;");
    const std::string currencies = value("SELECT group_concat(code) FROM Currency;");
    Utilities::detachDataBase();

    fnd::Clock::advance(86400);
    ASSERT_NE(Utilities::theDateBase(), nullptr);  // the schema steps again
    EXPECT_EQ(value("SELECT balanceDate FROM Account;"), "2020-02-02");
    fnd::RunLoop::main().advance(1.0);  // the data steps
    EXPECT_EQ(value("SELECT deleteExpenseAfter FROM Settings;"), "3");
    EXPECT_EQ(value("SELECT group_concat(code) FROM Currency;"), currencies);
    EXPECT_EQ(versionPlist(), expectedPlist("26", "25"));
}

TEST_F(DbFileTest, CurrentVersionRunsNoStep) {
    alerts.clear();
    fnd::RunLoop::main().reset();
    Utilities::detachDataBase();
    exec("SELECT 1;");
    fnd::RunLoop::main().advance(2.0);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(fnd::RunLoop::main().pendingTimers(), 1u);  // only the routine of the new open
}

TEST_F(DbFileTest, EveryOpenGivesRecurringSchedulesTheirStartDates) {
    const auto tablesWithStartDates = [](auto query) {
        return query(
            "SELECT group_concat(name) FROM sqlite_master WHERE name IN ('RecurringExpense', 'RecurringTransfer', "
            "'RecurringBill') AND sql LIKE '%startDate DATE%';",
            "test");
    };
    const std::string all = "RecurringTransfer,RecurringExpense,RecurringBill";
    EXPECT_EQ(tablesWithStartDates(Utilities::getSingleValueFromSql), all) << "a new ledger";
    buildLedgerAt(26);  // a current ledger written without them
    ASSERT_TRUE(db::getDateBase());
    EXPECT_EQ(tablesWithStartDates(db::getSingleValueFromSql), "");
    db::closeDataBase();
    openAndUpgrade();
    EXPECT_TRUE(alerts.empty()) << "no upgrade ran";
    EXPECT_EQ(tablesWithStartDates(Utilities::getSingleValueFromSql), all);
}

// How SQLite finds the record of an origin pair in each table that has origin pairs: the plan's
// lines, by table.
std::map<std::string, std::string> originLookUpPlans(sqlite3* handle) {
    std::map<std::string, std::string> plans;
    fnd::SqlStatement tables(handle, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;");
    while (tables.step()) {
        const std::string table = tables.columnText(0);
        int originColumns = 0;
        fnd::SqlStatement columns(handle, "PRAGMA table_info('" + table + "');");
        while (columns.step())
            originColumns += columns.columnText(1) == "deviceIdKey" || columns.columnText(1) == "deviceKey";
        if (originColumns != 2) continue;
        fnd::SqlStatement plan(
            handle, "EXPLAIN QUERY PLAN SELECT key FROM " + table + " WHERE deviceIdKey = 2 and deviceKey = 7;");
        while (plan.step()) plans[table] += plan.columnText(3) + "; ";
    }
    return plans;
}

// A received batch looks up the origin of every record it adds: a scan per look-up would make a
// batch cost the square of its size.
TEST_F(DbFileTest, EveryOpenLooksUpOriginsThroughAnIndex) {
    const auto expectIndexed = [](sqlite3* handle) {
        const auto plans = originLookUpPlans(handle);
        EXPECT_EQ(plans.size(), 13u);
        for (const auto& [table, plan] : plans)
            EXPECT_TRUE(plan.find("SEARCH") != std::string::npos && plan.find("SCAN") == std::string::npos)
                << table << ": " << plan;
    };
    {
        SCOPED_TRACE("a new ledger");
        expectIndexed(Utilities::theDateBase());
    }
    SCOPED_TRACE("a current ledger written without them");
    buildLedgerAt(26);
    ASSERT_TRUE(db::getDateBase());
    EXPECT_NE(originLookUpPlans(db::getDateBase())["RecurringExpense"].find("SCAN"), std::string::npos);
    db::closeDataBase();
    openAndUpgrade();
    expectIndexed(Utilities::theDateBase());
}

// The query plan of a statement, its detail lines joined.
std::string planOf(sqlite3* handle, const std::string& sql) {
    std::string plan;
    fnd::SqlStatement explain(handle, "EXPLAIN QUERY PLAN " + sql);
    while (explain.step()) plan += explain.columnText(3) + "; ";
    return plan;
}

// Every received change asks whether one of this device's waiting changes names its record, and
// every upload the relay takes leaves the outbox by its uuid: a scan of the outbox for each would
// make receiving and acknowledging cost more the more changes wait.
TEST_F(DbFileTest, EveryOpenFindsOutboxRowsByUuidThroughAnIndex) {
    const std::string removal = "DELETE FROM SyncUpdate WHERE uuid = 'U-1';";
    const std::string givesWay =
        "SELECT 1 FROM SyncOwnChange c JOIN SyncUpdate u ON u.uuid = c.uuid WHERE c.subject = 'Payee:A:1';";
    buildLedgerAt(26);
    ASSERT_TRUE(db::getDateBase());
    EXPECT_NE(planOf(db::getDateBase(), removal).find("SCAN"), std::string::npos);
    db::closeDataBase();
    openAndUpgrade();
    for (const std::string& sql : {removal, givesWay}) {
        const std::string plan = planOf(Utilities::theDateBase(), sql);
        EXPECT_TRUE(plan.find("SEARCH") != std::string::npos && plan.find("SCAN") == std::string::npos)
            << sql << ": " << plan;
    }
}

TEST_F(DbFileTest, VersionsOutOfRangeRunNoStepButFinishTheAlert) {
    struct Case {
        const char* software;
        const char* database;
        const char* logged;
        std::size_t alerts;
        const char* plistAfter;  // CurSoftwareVersion/CurDBVersion
    };
    // (A ledger of a later version is refused at the open: UnusableLedgerTest.FilesThatAreNoLedger.)
    const Case cases[] = {
        // The plist of another program over a current ledger is written afresh: no second alert,
        // and the next start is quiet.
        {"25", "26", "Invalid current DB Version: 26", 2, "26/26"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database);
        Utilities::detachDataBase();
        fnd::RunLoop::main().reset();
        writePlist(c.software, c.database);
        const std::string schema = schemaOf(db::getDateBase());
        db::closeDataBase();
        alerts.clear();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(db::softwareAndDBVersionMatches());
        EXPECT_FALSE(db::setupDatabase());
        fnd::RunLoop::main().advance(1.0);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.logged), std::string::npos);
        ASSERT_EQ(alerts.size(), c.alerts);
        EXPECT_EQ(alerts[0].message, "Updating data for the new version of Brivane. Please wait..");
        EXPECT_EQ(alerts.back().message, "Data upgrade completed successfully.");
        EXPECT_EQ(versionPlist()["CurSoftwareVersion"].asString() + "/" + versionPlist()["CurDBVersion"].asString(),
                  c.plistAfter);
        EXPECT_EQ(schemaOf(db::getDateBase()), schema) << "no step ran";
    }
    Utilities::detachDataBase();
    alerts.clear();
    EXPECT_TRUE(db::softwareAndDBVersionMatches()) << "the plist rewritten for 26 matches";
}

// A ledger removed to start over, or left empty, is made again from the seed whatever version.plist
// says, and stays a ledger at the next start.
TEST_F(DbFileTest, AMissingOrEmptyLedgerTakesTheSeedWhateverVersionPlistSays) {
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "an empty file" : "no file");
        Utilities::detachDataBase();
        fnd::RunLoop::main().reset();
        ASSERT_TRUE(fnd::Files::remove(db::databasePath()));
        if (empty) {
            ASSERT_TRUE(fnd::Files::writeAtomically(db::databasePath(), ""));
        }
        ASSERT_EQ(versionPlist(), expectedPlist("26", "25"));
        openAndUpgrade();
        EXPECT_EQ(value("SELECT count(*) FROM Category;"), "8");
        EXPECT_EQ(value("PRAGMA user_version;"), "26");
        EXPECT_EQ(versionPlist(), expectedPlist("26", "25"));
        Utilities::detachDataBase();
        EXPECT_EQ(value("SELECT count(*) FROM Settings;"), "1") << "the next start opens it";
    }
}

TEST_F(DbFileTest, AMissingSeedLeavesNoLedgerBehind) {
    const std::string resources = fnd::Files::resourcesDir();
    clearDocuments();
    fnd::Files::setResourcesDir(fnd::Files::tempDir());
    testing::internal::CaptureStderr();
    Utilities::theDateBase();
    fnd::RunLoop::main().advance(1.0);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fnd::Files::exists(fnd::Files::documentsPath("version.plist")));
    EXPECT_FALSE(fnd::Files::exists(db::databasePath()));
    ASSERT_FALSE(alerts.empty());
    EXPECT_NE(alerts.back().message.find("Couldn't copy the seed database"), std::string::npos);
    EXPECT_NE(alerts.back().message.find("No such file or directory"), std::string::npos);

    // The next start, with the seed back, installs the ledger.
    fnd::Files::setResourcesDir(resources);
    Utilities::detachDataBase();
    openAndUpgrade();
    EXPECT_EQ(value("SELECT count(*) FROM Category;"), "8");
    EXPECT_EQ(versionPlist(), expectedPlist("26", "25"));
}

TEST_F(DbFileTest, ASeedCopyThatBreaksOffLeavesNoFileBehind) {
    clearDocuments();
    db::softwareAndDBVersionMatches();
    // Files may grow to 8 KiB only, so the copy of the seed stops part way.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 8192;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool created = db::createDBVersion1();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(created);
    EXPECT_FALSE(fnd::Files::exists(db::databasePath()));

    openAndUpgrade();
    EXPECT_EQ(value("SELECT count(*) FROM Category;"), "8");
}

// A file that cannot serve as the ledger is neither upgraded nor marked with a version; the app
// says why once, and every SQL call answers nothing meanwhile.
class UnusableLedgerTest : public DbFileTest {
protected:
    void TearDown() override {
        fnd::Files::setDocumentsDir(documents);
        DbFileTest::TearDown();
    }

    void expectLeftAsItIs(const std::string& reason) {
        const auto ledgerBefore = fnd::Files::read(db::databasePath());
        const auto plistBefore = fnd::Files::read(fnd::Files::documentsPath("version.plist"));
        alerts.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Utilities::theDateBase(), nullptr);
        EXPECT_EQ(value("SELECT count(*) FROM Settings;"), "");
        EXPECT_FALSE(Utilities::runSql("UPDATE Settings SET debugFlag = 1;", "test"));
        fnd::RunLoop::main().advance(30.0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("Couldn't open the ledger: "), std::string::npos) << log;
        EXPECT_NE(log.find(reason), std::string::npos) << log;
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, "Couldn't open the ledger");
        EXPECT_NE(alerts[0].message.find(reason), std::string::npos) << alerts[0].message;
        EXPECT_EQ(db::ledgerProblem().empty(), false);
        EXPECT_EQ(fnd::Files::read(db::databasePath()), ledgerBefore);
        EXPECT_EQ(fnd::Files::read(fnd::Files::documentsPath("version.plist")), plistBefore);
    }

    const std::string documents = fnd::Files::documentsDir();
};

void writeFile(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(fnd::Files::writeAtomically(path, bytes));
}

std::string randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    unsigned state = 12345;
    for (auto& b : bytes) b = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
    return bytes;
}

// The app's own ledger of `version` in Documents, as the app makes it, with `sql` run on it after,
// under a version.plist naming `plistVersion`.
void ownLedger(int version, const char* sql, const char* plistVersion) {
    sqlite3* ledger = nullptr;
    ASSERT_EQ(sqlite3_open(db::databasePath().c_str(), &ledger), SQLITE_OK);
    EXPECT_TRUE(db::buildOwnSchema(ledger, version));
    EXPECT_EQ(sqlite3_exec(ledger, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(ledger);
    writePlist(plistVersion, plistVersion);
}

TEST_F(UnusableLedgerTest, FilesThatAreNoLedger) {
    const struct {
        const char* name;
        void (*make)();
        const char* reason;
    } cases[] = {
        {"a Settings table alone",
         [] {
             sqlite3* other = nullptr;
             ASSERT_EQ(sqlite3_open(db::databasePath().c_str(), &other), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(other, "CREATE TABLE Settings (currency TEXT);", nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(other);
             writePlist("26", "26");
         },
         "is not a Brivane ledger: it has no table Account"},
        {"Expense a view of another table",
         [] { ownLedger(26, "ALTER TABLE Expense RENAME TO Rows; CREATE VIEW Expense AS SELECT * FROM Rows;", "26"); },
         "is not a Brivane ledger: its Expense is a view, not a table"},
        {"a ledger recorded as newer", [] { ownLedger(26, "PRAGMA user_version = 99;", "26"); },
         "was made by a newer version of Brivane (database version 99); this version opens versions up to 26"},
        {"a version.plist naming a newer version", [] { ownLedger(26, "", "27"); },
         "was made by a newer version of Brivane (database version 27)"},
        {"random bytes beside a version.plist",
         [] {
             writeFile(db::databasePath(), randomBytes(8192));
             writePlist("26", "26");
         },
         "is not a database"},
        {"random bytes alone", [] { writeFile(db::databasePath(), randomBytes(8192)); }, "is not a database"},
        {"another program's database",
         [] {
             sqlite3* other = nullptr;
             ASSERT_EQ(sqlite3_open(db::databasePath().c_str(), &other), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(other, "CREATE TABLE Notes (text TEXT);", nullptr, nullptr, nullptr), SQLITE_OK);
             sqlite3_close(other);
         },
         "is not a Brivane ledger"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearDocuments();
        c.make();
        expectLeftAsItIs(c.reason);
    }
}

// A ledger whose steps cannot make the app's own schema (a view where a step makes a table) is
// refused after them: no further step runs and no upgrade is said to be complete.
TEST_F(UnusableLedgerTest, ALedgerTheStepsCannotCompleteIsRefusedAfterThem) {
    clearDocuments();
    ownLedger(1, "CREATE VIEW Account AS SELECT 1 AS key;", "1");
    alerts.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Utilities::theDateBase(), nullptr);
    EXPECT_EQ(value("SELECT count(*) FROM Settings;"), "");
    fnd::RunLoop::main().advance(30.0);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].message, "Updating data for the new version of Brivane. Please wait..");
    EXPECT_EQ(alerts[1].title, "Couldn't open the ledger");
    EXPECT_NE(alerts[1].message.find("is not a Brivane ledger: its Account is a view, not a table"), std::string::npos)
        << alerts[1].message;
    EXPECT_EQ(versionPlist()["CurDBVersion"].asString(), "14") << "no data step ran";
}

TEST_F(UnusableLedgerTest, DocumentsUnderARegularFile) {
    clearDocuments();
    const std::string file = fnd::Files::join(fnd::Files::tempDir(), "plain");
    writeFile(file, "x");
    fnd::Files::setDocumentsDir(fnd::Files::join(file, "Documents"));
    expectLeftAsItIs("Not a directory");
    EXPECT_FALSE(fnd::Files::exists(db::databasePath()));
}

TEST_F(UnusableLedgerTest, ReadOnlyDocuments) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root; the program test runs this case as another user";
    clearDocuments();
    ASSERT_EQ(chmod(documents.c_str(), 0555), 0);
    expectLeftAsItIs("Permission denied");
    chmod(documents.c_str(), 0755);
    EXPECT_FALSE(fnd::Files::exists(db::databasePath()));
}

TEST_F(DbFileTest, AnExistingFileIsUpgradedNotReplaced) {
    exec("INSERT INTO Payee (name) VALUES ('Kept');");
    Utilities::detachDataBase();
    fnd::Files::remove(fnd::Files::documentsPath("version.plist"));
    openAndUpgrade();
    EXPECT_EQ(value("SELECT name FROM Payee;"), "Kept");
}

TEST_F(DbFileTest, CurrentDateAsDayOfMonth) {
    fnd::Clock::setManual(testenv::localTime(2026, 3, 7, 23, 59));
    EXPECT_EQ(db::getCurDateAsDD(), "07");
}

TEST_F(DbFileTest, TheLedgerKeepsAWriteAheadLogThatACheckpointEmptiesIntoTheFile) {
    EXPECT_EQ(value("PRAGMA journal_mode;"), "wal");
    exec("INSERT INTO Payee (name) VALUES ('In the log');");
    const std::string log = db::databasePath() + "-wal";
    EXPECT_GT(fnd::Files::size(log).value_or(0), 0u);

    ASSERT_TRUE(db::checkpoint());
    EXPECT_EQ(fnd::Files::size(log).value_or(0), 0u);
    // The file alone is the whole ledger now: a copy of it reads the row.
    const std::string copy = fnd::Files::join(fnd::Files::tempDir(), "copy.db");
    ASSERT_TRUE(fnd::Files::copy(db::databasePath(), copy));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(db::singleValue(other, "SELECT name FROM Payee;"), "In the log");
    sqlite3_close(other);

    Utilities::detachDataBase();
    EXPECT_TRUE(db::checkpoint()) << "a closed ledger is whole in its file";
}

// ---- The version a ledger stands at ----

TEST_F(DbFileTest, ALedgerThatLostItsVersionPlistOpensUnchanged) {
    exec("INSERT INTO Payee (name) VALUES ('Kept');");
    const std::string counts =
        "SELECT (SELECT count(*) FROM Category) || '/' || (SELECT count(*) FROM DeviceInfo) || '/' || "
        "(SELECT group_concat(deviceKey) FROM Category);";
    const std::string before = value(counts);
    struct Case {
        const char* name;
        const char* plist;  // nullptr: no version.plist at all
        bool recorded;      // whether the database records its version (older builds did not)
    };
    // A plist of another software version over a current ledger shows the upgrade: see
    // VersionsOutOfRangeRunNoStepButFinishTheAlert.
    const Case cases[] = {{"no plist", nullptr, true},
                          {"unreadable plist", "not a property list", true},
                          {"no plist, no recorded version", nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.recorded) exec("PRAGMA user_version = 0;");
        Utilities::detachDataBase();
        const std::string plist = fnd::Files::documentsPath("version.plist");
        fnd::Files::remove(plist);
        if (c.plist) {
            ASSERT_TRUE(fnd::Files::writeAtomically(plist, c.plist));
        }
        alerts.clear();
        openAndUpgrade();
        EXPECT_EQ(value(counts), before);
        EXPECT_EQ(value("SELECT name FROM Payee;"), "Kept");
        EXPECT_TRUE(alerts.empty()) << "no upgrade ran";
        EXPECT_EQ(versionPlist(), expectedPlist("26", "25"));
    }
}

TEST_F(DbFileTest, ADataStepThatCommittedIsNotRunAgainWhenItsPlistWasNotWritten) {
    buildLedgerAt(14);
    db::runSql(*fnd::Files::read(BRIVANE_FIXTURES "/ledger-v14-accounts.sql"), "fixture");
    for (int step = 15; step <= 26; ++step) ASSERT_TRUE(db::schemaStep(step)());
    ASSERT_TRUE(db::evolveDataToVersion15());
    ASSERT_TRUE(db::writeVersionPlist(14));  // the app ended before the plist said 15
    // A movement written after step 15: a second replay of the log would delete it.
    db::runSql(
        "INSERT INTO AccountTrans (accountKey, transType, transKey, transDate, transAmount) VALUES (1, 2, 0, "
        "'2026-06-01', 5);",
        "fixture");
    db::closeDataBase();

    openAndUpgrade();
    EXPECT_EQ(value("SELECT count(*) FROM AccountTrans WHERE transAmount = 5;"), "1");
    EXPECT_EQ(value("PRAGMA user_version;"), "26");
    EXPECT_EQ(versionPlist(), expectedPlist("26", "25"));
}

// ---- Data steps ----

// The accounts fixture upgraded from a ledger at version 14, or from one at 16 whose first two data
// steps an older app ran (it recorded no version in the database).
class DataStepTest : public DbFileTest {
protected:
    void buildAccountsLedgerAt(int version) {
        buildLedgerAt(14);
        db::runSql(*fnd::Files::read(BRIVANE_FIXTURES "/ledger-v14-accounts.sql"), "fixture");
        for (int step = 15; step <= version; ++step) {
            ASSERT_TRUE(db::schemaStep(step)());
            ASSERT_TRUE(db::dataStep(step)());
        }
        db::runSql("PRAGMA user_version = 0;", "fixture");
        ASSERT_TRUE(db::writeVersionPlist(version));
        db::closeDataBase();
    }

    static std::string movements(int accountKey) {
        return value(
            fnd::format("SELECT group_concat(transType || ':' || transKey || ':' || transAmount || ':' || "
                        "ifnull(transDate, '-') || ':' || checked, ' ') FROM (SELECT * FROM AccountTrans "
                        "WHERE accountKey = %d ORDER BY transType, transKey, transDate);",
                        accountKey));
    }
};

TEST_F(DataStepTest, OldAccountLogsKeepTheirBalances) {
    for (int version : {14, 16}) {
        SCOPED_TRACE(version);
        buildAccountsLedgerAt(version);
        testing::internal::CaptureStderr();
        openAndUpgrade();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(versionPlist(), expectedPlist("26", "25"));
        EXPECT_EQ(value("PRAGMA user_version;"), "26");
        AccountBalanceCache::invalidateAllAccounts();
        EXPECT_DOUBLE_EQ(AccountBalanceCache::getCurrentBalance(1), 500);
        EXPECT_DOUBLE_EQ(AccountBalanceCache::getCurrentBalance(2), 1000);

        // Cheque: the balance set on 10 March taken back before the income and the expense.
        EXPECT_EQ(movements(1), "0:1:350.0:2026-03-09:N 1:7:50.0:2026-03-12:N 2:2:200.0:2026-03-10:Y");
        EXPECT_EQ(value("SELECT balance || ' ' || balanceDate FROM Account WHERE key = 1;"), "350.0 2026-03-09");
        // Savings: the deleted expense leaves nothing, the changed income its current amount and
        // date, the transfer to the vanished account nothing.
        EXPECT_EQ(movements(2), "0:2:830.0:2026-03-31:N 2:3:150.0:2026-04-06:N 8:1:20.0:2026-04-08:N");
        if (version == 14) {
            EXPECT_NE(log.find("Skipped accountKey:2 transType:7, transKey = 99"), std::string::npos);
        }
        // Cash had no log: its balance stays with no date, and the expense the log missed is linked.
        EXPECT_EQ(movements(3), "0:3:40.0:-:N 1:9:25.0:2026-05-01:N");
        // Every existing row becomes an entry in the home currency.
        EXPECT_EQ(value("SELECT count(*) FROM Expense WHERE currency IS NULL OR currencyAmount != amount;"), "0");
        EXPECT_EQ(value("SELECT count(DISTINCT currency) FROM Account;"), "1");
    }
}

// The monthly budgets of a ledger at version 14 as budget settings and history, on 20 May 2026.
struct BudgetCase {
    const char* name;
    int cycleStart;
    const char* rolloverStart;
    const char* history;  // start..end:rollover flag:rollover balance, oldest first
    const char* setting;  // start..end:rollover flag:rollover balance
};

void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }

class BudgetConversionTest : public DataStepTest, public testing::WithParamInterface<BudgetCase> {};

TEST_P(BudgetConversionTest, MonthlyBudgetsBecomeSettingsAndHistory) {
    const BudgetCase& c = GetParam();
    fnd::Clock::setManual(testenv::localTime(2026, 5, 20));
    buildLedgerAt(14);
    db::runSql(fnd::format("DELETE FROM Budget; UPDATE Settings SET monthlyCycleStart = %d, rolloverStart = '%@';",
                           c.cycleStart, c.rolloverStart),
               "fixture");
    for (int month = 1; month <= 6; ++month)
        db::runSql(fnd::format("INSERT INTO Budget (catKey, subCatKey, month, year, amount) VALUES (2, 2, %d, 2026, "
                               "'100');",
                               month),
                   "fixture");
    db::runSql(
        "INSERT INTO Budget (catKey, subCatKey, month, year, amount) VALUES (2, 2, 12, 2025, '0');"
        "INSERT INTO Expense (date, catKey, subCatKey, amount, isDetailEntry, masterKey) VALUES ('2026-03-15', 2, 2, "
        "30, 'Y', -1), ('2026-04-15', 2, 2, 60, 'Y', -1);",
        "fixture");
    db::closeDataBase();

    openAndUpgrade();
    EXPECT_EQ(value("SELECT group_concat(startDate || '..' || endDate || ':' || rolloverOnOff || ':' || "
                    "rolloverBalance, ' ') FROM (SELECT * FROM BudgetHistory WHERE subCatKey = 2 ORDER BY startDate);"),
              c.history);
    EXPECT_EQ(value("SELECT group_concat(startDate || '..' || endDate || ':' || rolloverOnOff || ':' || "
                    "rolloverBalance || ':' || amount || ':' || cycle, ' ') FROM BudgetSettings WHERE subCatKey = 2;"),
              c.setting);
    // The subcategory that had a budget amount but no monthly rows gets this month's setting.
    EXPECT_EQ(value("SELECT startDate || ':' || amount FROM BudgetSettings WHERE subCatKey = 1;"), "2026-05-01:100.0");
}

INSTANTIATE_TEST_SUITE_P(
    DataSteps, BudgetConversionTest,
    testing::Values(BudgetCase{"StartDayOne", 1, "",
                               "2026-01-01..2026-01-31:N:0.0 2026-02-01..2026-02-28:N:0.0 2026-03-01..2026-03-31:N:0.0 "
                               "2026-04-01..2026-04-30:N:0.0",
                               "2026-05-01..2026-05-31:N:0.0:100:0"},
                    BudgetCase{"StartDayTwenty", 20, "",
                               "2025-12-20..2026-01-19:N:0.0 2026-01-20..2026-02-19:N:0.0 2026-02-20..2026-03-19:N:0.0 "
                               "2026-03-20..2026-04-19:N:0.0 2026-04-20..2026-05-19:N:0.0",
                               // On the 20th the cycle named June is running: its budget is the setting.
                               "2026-05-20..2026-06-19:N:0.0:100:0"},
                    BudgetCase{"RolloverFromMarch", 1, "2026-03",
                               "2026-01-01..2026-01-31:N:0.0 2026-02-01..2026-02-28:N:0.0 2026-03-01..2026-03-31:Y:0.0 "
                               "2026-04-01..2026-04-30:Y:70.00",
                               "2026-05-01..2026-05-31:Y:110.00:100:0"}),
    [](const testing::TestParamInfo<BudgetCase>& param) { return std::string(param.param.name); });

TEST_F(DataStepTest, NoBudgetIsCreatedOnADeviceOfAGroupThatIsNotItsPrimary) {
    buildLedgerAt(17);
    db::runSql("UPDATE SyncInfo SET inAGroup = 'Y'; UPDATE DeviceInfo SET isPrimary = 'N';", "fixture");
    db::closeDataBase();
    openAndUpgrade();
    EXPECT_EQ(value("SELECT count(*) FROM BudgetSettings;"), "0");
}

TEST_F(DataStepTest, TheBudgetsThePrimaryDeviceCreatesReachItsGroup) {
    buildLedgerAt(17);
    db::runSql(fnd::format("UPDATE SyncInfo SET inAGroup = 'Y'; INSERT INTO DeviceInfo (deviceId, isPrimary) VALUES "
                           "('%@', 'Y');",
                           DbSync::getDeviceID()),
               "fixture");
    db::closeDataBase();
    openAndUpgrade();
    const int settings = std::stoi(value("SELECT count(*) FROM BudgetSettings;"));
    EXPECT_GT(settings, 0);
    std::vector<std::string> queued;
    for (const auto& payload : Utilities::getMultiValuesFromSql("SELECT payload FROM SyncUpdate ORDER BY key;", ""))
        if (const auto op = SyncOperation::decode(payload)) queued.push_back((*op)["Operation"].asString());
    EXPECT_EQ(queued, std::vector<std::string>(static_cast<std::size_t>(settings), "SetBudget2"));
}

}  // namespace
