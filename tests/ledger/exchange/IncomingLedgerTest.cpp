#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/exchange/LedgerRestore.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/SqlStatement.h"
#include "ledger/exchange/ExchangeTestSupport.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnv.h"

namespace {

using Problem = RestoreOutcome::Problem;
using Database = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

Database openFile(const std::string& path) {
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    return Database(raw, sqlite3_close);
}

void execOn(sqlite3* handle, const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << error;
    sqlite3_free(error);
}

// The ledger's files but the log's index, which every read of the open ledger writes.
std::map<std::string, std::string> ledgerFiles() {
    auto files = testenv::ledgerFiles();
    files.erase("brivane.db-shm");
    return files;
}

std::string versionPlist(int version) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CurDBVersion</key><string>" +
           std::to_string(version) + "</string></dict></plist>";
}

class IncomingLedgerTest : public testenv::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        LedgerHooks::Hooks hooks;
        hooks.showAlert = [this](const LedgerHooks::Alert& alert) {
            alerts.push_back(alert.title + ": " + alert.message);
        };
        hooks.showRestartPrompt = [this](const std::string& title) { alerts.push_back("restart: " + title); };
        LedgerHooks::install(std::move(hooks));
    }
    void TearDown() override {
        LedgerHooks::reset();
        DbTest::TearDown();
    }

    // A backup of this device's ledger with the payee "From the backup", changed by `craft` on a
    // copy of its database file; the device's ledger then holds the payee "Current" instead.
    static fnd::Data backupOfThisLedger(const std::function<void(sqlite3*)>& craft, int plistVersion = 26) {
        exec("INSERT INTO Payee (name) VALUES ('From the backup');");
        Utilities::detachDataBase();  // the closed file is the whole ledger
        const std::string copy = fnd::Files::join(fnd::Files::tempDir(), "crafted.db");
        EXPECT_TRUE(fnd::Files::copy(db::databasePath(), copy));
        craft(openFile(copy).get());
        exec("UPDATE Payee SET name = 'Current';");
        const fnd::Data container = testenv::containerOf(
            {{"version.plist", versionPlist(plistVersion)}, {"brivane.db", testenv::fileText(copy)}});
        fnd::Files::remove(copy);
        return container;
    }

    // A backup of a ledger the app made at `version`, holding the category "From the backup".
    static fnd::Data backupOfALedgerAt(int version) {
        const std::string file = fnd::Files::join(fnd::Files::tempDir(), "older.db");
        {
            const Database older = openFile(file);
            EXPECT_TRUE(db::buildOwnSchema(older.get(), version));
            execOn(older.get(), "INSERT INTO Category (name) VALUES ('From the backup');");
        }
        const fnd::Data container =
            testenv::containerOf({{"version.plist", versionPlist(version)}, {"brivane.db", testenv::fileText(file)}});
        fnd::Files::remove(file);
        return container;
    }

    // The group's relay holding `container` as the initial data sent by its primary; this device is
    // in the group.
    void receiveAsInitialData(const fnd::Data& container) {
        const std::string state = fnd::Base64::encode(container, fnd::Base64::Alphabet::UrlSafe);
        testenv::LoopbackHttpServer relay([&](const testenv::LoopbackHttpServer::Request& request) {
            if (request.target.find("/state?") == std::string::npos)
                return testenv::LoopbackHttpServer::json(R"({"result": "failure"})");
            return testenv::LoopbackHttpServer::json(R"({"result": "success", "state": ")" + state + "\"}");
        });
        const testenv::ScopedEnv address("BRIVANE_SYNC_URL", relay.baseUrl() + "/");
        SyncServer::receiveState();
    }

    static std::string payees() { return value("SELECT group_concat(name) FROM Payee;"); }

    std::vector<std::string> alerts;
};

// Ledgers that are not the app's own, whichever way they come: a backup restored (by a link, a
// ".bv" document or from the backup list, which share one restore) or a group's initial data.
TEST_F(IncomingLedgerTest, ALedgerThatIsNotTheAppsOwnIsRefusedAndTheLedgerStaysAsItWas) {
    struct Case {
        const char* name;
        std::function<fnd::Data()> backup;
        Problem problem;
        const char* found;
    };
    const Case cases[] = {
        {"a trigger that empties the accounts",
         [] {
             return backupOfThisLedger([](sqlite3* h) {
                 execOn(h, "CREATE TRIGGER Gone AFTER INSERT ON Income BEGIN DELETE FROM Account; END;");
             });
         },
         Problem::ForeignLedger, "it holds the trigger \"Gone\""},
        {"a view beside the tables",
         [] { return backupOfThisLedger([](sqlite3* h) { execOn(h, "CREATE VIEW Totals AS SELECT 1;"); }); },
         Problem::ForeignLedger, "it holds the view \"Totals\""},
        {"Expense a view of a renamed table",
         [] {
             return backupOfThisLedger([](sqlite3* h) {
                 execOn(h,
                        "ALTER TABLE Expense RENAME TO ExpenseRows; CREATE VIEW Expense AS SELECT * FROM ExpenseRows;");
             });
         },
         Problem::ForeignLedger, "its Expense is a view, not a table"},
        {"a Settings table alone",
         [] {
             return backupOfThisLedger([](sqlite3* h) {
                 std::vector<std::string> others;
                 {
                     fnd::SqlStatement list(h,
                                            "SELECT name FROM sqlite_master WHERE type = 'table' AND name != "
                                            "'Settings';");
                     while (list.step()) others.push_back(list.columnText(0));
                 }
                 for (const auto& table : others) execOn(h, "DROP TABLE " + table + ";");
             });
         },
         Problem::ForeignLedger, "it has no table Account"},
        {"a column gone",
         [] {
             return backupOfThisLedger([](sqlite3* h) {
                 execOn(h, "DROP TABLE Income; CREATE TABLE Income (key INTEGER PRIMARY KEY, notes TEXT);");
             });
         },
         Problem::ForeignLedger, "its table Income has no column"},
        {"a newer schema",
         [] { return backupOfThisLedger([](sqlite3* h) { execOn(h, "PRAGMA user_version = 99;"); }); },
         Problem::NewerVersion, "Its database version is 99"},
    };
    for (const auto& c : cases) {
        for (const bool initialData : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (initialData ? ", as initial data" : ", restored"));
            exec("DELETE FROM Payee;");
            const fnd::Data container = c.backup();
            exec("UPDATE SyncInfo SET inAGroup = 'Y', groupName = 'Family', password = 'secret';");
            const auto files = ledgerFiles();
            const auto rows = testenv::ledgerRows();
            alerts.clear();
            if (initialData) {
                receiveAsInitialData(container);
                EXPECT_EQ(alerts, std::vector<std::string>{
                                      "Import failed: Restore failed at copying version.plist. No changes made."});
            } else {
                const LedgerRestore::Result result = LedgerRestore::restore(container);
                EXPECT_EQ(result.outcome.problem, c.problem) << result.message;
                EXPECT_NE(result.message.find("No changes made."), std::string::npos) << result.message;
                EXPECT_NE(result.message.find(c.found), std::string::npos) << result.message;
            }
            EXPECT_EQ(ledgerFiles(), files);
            EXPECT_EQ(testenv::ledgerRows(), rows);
            EXPECT_EQ(payees(), "Current");
        }
    }
}

// What the file made of the app's tables beyond their rows stays behind: an index that would refuse
// the person's entries, and a table of its own.
TEST_F(IncomingLedgerTest, OnlyTheRowsOfTheAppsOwnTablesComeIn) {
    const fnd::Data container = backupOfThisLedger([](sqlite3* h) {
        execOn(
            h,
            "CREATE UNIQUE INDEX OnePayeeNotes ON Payee(notes); CREATE TABLE Extra (x); INSERT INTO Extra VALUES (1);");
    });
    const LedgerRestore::Result result = LedgerRestore::restore(container);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(payees(), "From the backup");
    EXPECT_EQ(value("SELECT count(*) FROM sqlite_master WHERE name IN ('OnePayeeNotes', 'Extra');"), "0");
    EXPECT_GT(PayeeSync::addPayee("Second", "", "", "", ""), 0);
    EXPECT_GT(PayeeSync::addPayee("Third", "", "", "", ""), 0);
}

// A backup of an older version comes in and is brought up to this one at the next open.
TEST_F(IncomingLedgerTest, AnOlderLedgerIsUpgradedAfterItsRestore) {
    for (const int version : {1, 14, 25}) {
        SCOPED_TRACE(version);
        openFreshDatabase();
        const LedgerRestore::Result result = LedgerRestore::restore(backupOfALedgerAt(version));
        ASSERT_TRUE(result.ok()) << result.message;
        EXPECT_EQ(value("SELECT count(*) FROM Category WHERE name = 'From the backup';"), "1");
        fnd::RunLoop::main().advance(1.0);  // the data steps
        EXPECT_EQ(value("PRAGMA user_version;"), "26");
        EXPECT_TRUE(db::schemaProblem(Utilities::theDateBase(), 26, db::SchemaCheck::Opened).empty());
    }
}

}  // namespace
