#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/exchange/IncomingFile.h"
#include "Classes/ledger/exchange/LedgerRestore.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/foundation/UserDefaults.h"
#include "ledger/exchange/ExchangeTestSupport.h"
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
    // The device's own defaults are no part of the ledger: they note that the relay handed a state out.
    files.erase(std::filesystem::path(fnd::UserDefaults::file()).filename().string());
    return files;
}

std::string versionPlist(const std::string& version) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CurDBVersion</key><string>" + version +
           "</string></dict></plist>";
}
std::string versionPlist(int version) { return versionPlist(std::to_string(version)); }

constexpr const char* kPeoplesTables[] = {"Account",          "Bill",        "Category", "Expense", "Payee",
                                          "RecurringExpense", "SubCategory", "Transfer"};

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
    static fnd::Data backupOfThisLedger(const std::function<void(sqlite3*)>& craft,
                                        const std::string& plistVersion = "26") {
        exec("INSERT INTO Payee (name) VALUES ('From the backup');");
        const fnd::Data container = containerOfThisLedger(craft, plistVersion);
        exec("UPDATE Payee SET name = 'Current';");
        return container;
    }

    // A backup of this device's ledger as it stands, changed by `craft` on a copy of its file.
    static fnd::Data containerOfThisLedger(const std::function<void(sqlite3*)>& craft,
                                           const std::string& plistVersion = "26") {
        Utilities::detachDataBase();  // the closed file is the whole ledger
        const std::string copy = fnd::Files::join(fnd::Files::tempDir(), "crafted.db");
        EXPECT_TRUE(fnd::Files::copy(db::databasePath(), copy));
        craft(openFile(copy).get());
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

    // The message of a refused restore of `container` (answered with `problem`), or of its refusal
    // as the group's initial data (one alert).
    std::string refusalOf(const fnd::Data& container, bool initialData, Problem problem) {
        alerts.clear();
        if (!initialData) {
            const LedgerRestore::Result result = LedgerRestore::restore(container);
            EXPECT_EQ(result.outcome.problem, problem) << result.message;
            return result.message;
        }
        testenv::receiveAsInitialData(container);
        EXPECT_EQ(alerts.size(), 1u);
        const std::string alert = alerts.empty() ? "" : alerts[0];
        EXPECT_EQ(alert.rfind("Import failed: ", 0), 0u) << alert;
        return alert;
    }

    static std::string payees() { return value("SELECT group_concat(name) FROM Payee;"); }

    // A ledger with a row in each table a version before the last lacks or changed: a payee, a bill
    // with its notes, category and account, a transfer, a recurring expense and a budget.
    static void fillEveryKindOfRow() {
        exec("INSERT INTO Account (key, name, accountType, balance) VALUES (7, 'Checking', 'Bank', 1250.5);");
        exec(
            "INSERT INTO Bill (payeeKey, amount, dueDate, notes, catKey, fromAccountKey) "
            "VALUES (1, 80.25, '2026-12-20', 'Water bill', 3, 7);");
        exec(
            "INSERT INTO Transfer (transferDate, fromAccount, toAccount, amount, notes) "
            "VALUES ('2026-12-01', 7, 7, 40, 'Savings');");
        exec(
            "INSERT INTO RecurringExpense (subCatKey, catKey, amount, timesAYear, nextGenDate) "
            "VALUES (1, 1, '19.99', 12, '2027-01-01');");
        exec(
            "INSERT INTO Expense (date, catKey, subCatKey, amount, notes) VALUES ('2026-12-10', 1, 1, 12.5, 'Bread');");
    }

    // Empties every table peoplesRows compares, so that a restore shows in each.
    static void changeThisLedger() {
        for (const char* table : kPeoplesTables) exec(std::string("DELETE FROM ") + table + ";");
    }

    // The tables whose rows the person made, as the ledger holds them.
    static std::map<std::string, std::vector<std::string>> peoplesRows() {
        auto rows = testenv::ledgerRows();
        std::map<std::string, std::vector<std::string>> kept;
        for (const char* table :
             {"Account", "Bill", "Category", "Expense", "Payee", "RecurringExpense", "SubCategory", "Transfer"})
            kept[table] = rows[table];
        return kept;
    }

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
            const std::string message = refusalOf(container, initialData, c.problem);
            EXPECT_NE(message.find("No changes made."), std::string::npos) << message;
            EXPECT_NE(message.find(c.found), std::string::npos) << message;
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

std::string valueOn(sqlite3* handle, const std::string& sql) {
    fnd::SqlStatement stmt(handle, sql);
    return stmt.step() ? stmt.columnText(0) : std::string();
}

// Gives the b-trees of two objects of the schema each other's pages; the statements stay as they were.
void swapPages(sqlite3* h, const std::string& a, const std::string& b) {
    const std::string rootA = valueOn(h, "SELECT rootpage FROM sqlite_master WHERE name = '" + a + "';");
    const std::string rootB = valueOn(h, "SELECT rootpage FROM sqlite_master WHERE name = '" + b + "';");
    execOn(h, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET rootpage = CASE name WHEN '" + a + "' THEN " +
                  rootB + " ELSE " + rootA + " END WHERE name IN ('" + a + "', '" + b +
                  "'); PRAGMA writable_schema = OFF;");
}

// Points the key index of `table` (one key column, its rows in it) at an empty one of a table made
// for it, which takes the index with the rows' keys: the file then passes every quick look.
void emptyKeyIndexOf(sqlite3* h, const std::string& table) {
    execOn(h, "CREATE TABLE Spare (subject TEXT PRIMARY KEY);");
    swapPages(h, "sqlite_autoindex_" + table + "_1", "sqlite_autoindex_Spare_1");
}

// Rewords `table`'s statement, `from` becoming `to`, as a file from outside may word it.
void restate(sqlite3* h, const std::string& table, const std::string& from, const std::string& to) {
    ASSERT_NE(
        valueOn(h, "SELECT instr(sql, " + fnd::sqlLiteral(from) + ") FROM sqlite_master WHERE name = '" + table + "';"),
        "0");
    execOn(h, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, " + fnd::sqlLiteral(from) +
                  ", " + fnd::sqlLiteral(to) + ") WHERE name = '" + table + "'; PRAGMA writable_schema = OFF;");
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
        // A ledger from before the device's place in a group was kept is given it, outside any.
        EXPECT_EQ(value("SELECT count(*) || inAGroup FROM SyncInfo;"), "1N");
        EXPECT_EQ(value("SELECT count(*) FROM Settings;"), "1");
        EXPECT_TRUE(db::schemaProblem(Utilities::theDateBase(), 26, db::SchemaCheck::Opened).empty());
    }
}

// Stamps that name an older version than the tables, or none, change nothing of what comes in:
// the ledger is carried at the version its tables show, every row with it. A stamp of a newer
// version is refused, and named as written.
TEST_F(IncomingLedgerTest, ALedgerComesInAtTheVersionItsTablesShowWhateverItsStamps) {
    for (const char* stamp : {"3", "25", "text", ""}) {
        for (const bool initialData : {false, true}) {
            SCOPED_TRACE(std::string("version.plist ") + stamp + (initialData ? ", as initial data" : ", restored"));
            openFreshDatabase();
            fillEveryKindOfRow();
            const auto source = peoplesRows();
            const fnd::Data container =
                containerOfThisLedger([](sqlite3* h) { execOn(h, "PRAGMA user_version = 0;"); }, stamp);
            changeThisLedger();
            alerts.clear();
            if (initialData) {
                exec("UPDATE SyncInfo SET inAGroup = 'Y', groupName = 'Family', password = 'secret';");
                testenv::receiveAsInitialData(container);
                EXPECT_EQ(alerts, std::vector<std::string>{
                                      "restart: Brivane has been successfully updated with initial data from the "
                                      "primary device"});
            } else {
                const LedgerRestore::Result result = LedgerRestore::restore(container);
                ASSERT_TRUE(result.ok()) << result.message;
            }
            fnd::RunLoop::main().advance(1.0);  // the data steps
            EXPECT_EQ(peoplesRows(), source);
            EXPECT_EQ(value("PRAGMA user_version;"), "26");
            EXPECT_EQ(db::versionNamedIn(fnd::Files::documentsPath("version.plist")), 26);
        }
    }

    const fnd::Data newerContainer = backupOfThisLedger([](sqlite3*) {}, "99999999999");
    const auto rows = testenv::ledgerRows();
    const LedgerRestore::Result newer = LedgerRestore::restore(newerContainer);
    EXPECT_EQ(newer.outcome.problem, Problem::NewerVersion);
    EXPECT_NE(newer.message.find("Its database version is 99999999999;"), std::string::npos) << newer.message;
    EXPECT_EQ(testenv::ledgerRows(), rows);
}

// Rows the app never keeps are refused with their table and column named, whichever way they come;
// the ledger stays as it was.
TEST_F(IncomingLedgerTest, RowsTheAppNeverKeepsAreRefusedWithTheirTableAndColumn) {
    struct Case {
        const char* sql;
        const char* found;
    };
    const Case cases[] = {
        {"UPDATE Expense SET amount = 1e15;",
         "its table Expense holds the amount 1.0e+15, beyond what the app keeps, in amount"},
        {"UPDATE Expense SET amount = -1e12;", "in amount"},
        {"UPDATE Expense SET amount = 'NaN';", "its table Expense holds 'NaN' where an amount belongs in amount"},
        {"UPDATE Account SET balance = 'lots';", "its table Account holds 'lots' where an amount belongs in balance"},
        {"UPDATE Account SET balance = CAST(x'6cf67473' AS TEXT);",
         "its table Account holds 'l\\xF6ts' where an amount belongs in balance"},
        {"UPDATE RecurringExpense SET amount = 'lots';", "its table RecurringExpense holds 'lots' where an amount"},
        {"UPDATE RecurringExpense SET amount = '5e13';", "holds the amount '5e13', beyond what the app keeps"},
        {"UPDATE Expense SET date = 'yesterday';", "its table Expense holds 'yesterday' where a day belongs in date"},
        {"UPDATE Expense SET date = '2026-02-30';", "holds '2026-02-30' where a day belongs"},
        {"UPDATE Expense SET date = '2023-02-29';", "holds '2023-02-29' where a day belongs"},
        {"UPDATE Expense SET date = '2026-04-31 10:00';", "holds '2026-04-31 10:00' where a day belongs"},
        {"UPDATE Expense SET date = '2026-13-01';", "holds '2026-13-01' where a day belongs"},
        {"UPDATE Expense SET date = '2026-03-01x';", "holds '2026-03-01x' where a day belongs"},
        {"UPDATE Expense SET date = x'323032362d30332d3031';", "where a day belongs in date"},
        {"UPDATE Expense SET currencyAmount = '12,5';", "holds '12,5' where an amount belongs in currencyAmount"},
        {"UPDATE Expense SET currencyAmount = '1e400';", "holds the amount '1e400', beyond what the app keeps"},
        {"UPDATE Expense SET catKey = 'groceries';", "its table Expense holds 'groceries' where a number belongs"},
        {"UPDATE Payee SET key = 0;", "its table Payee holds the key 0, outside 1 to 2147483647"},
        {"UPDATE Payee SET key = -4;", "holds the key -4"},
        {"UPDATE Expense SET catKey = 4294967297;", "holds the key 4294967297, beyond 32 bits, in catKey"},
        // An empty text is no number, and no amount where the app keeps numbers.
        {"UPDATE Expense SET catKey = '';", "its table Expense holds '' where a number belongs in catKey"},
        {"UPDATE Expense SET amount = '';", "its table Expense holds '' where an amount belongs in amount"},
        {"UPDATE SyncInfo SET lastUpdateSeq = '';",
         "its table SyncInfo holds '' where a number belongs in lastUpdateSeq"},
        // A text that would have to change to come in.
        {"UPDATE Payee SET notes = 'Zettel' || char(0) || 'kasten';",
         "its table Payee holds a text with a NUL character after 'Zettel' in notes"},
        {"UPDATE Expense SET notes = char(0);",
         "its table Expense holds a text with a NUL character after '' in notes"},
    };
    for (const auto& c : cases) {
        for (const bool initialData : {false, true}) {
            SCOPED_TRACE(std::string(c.sql) + (initialData ? ", as initial data" : ", restored"));
            openFreshDatabase();
            fillEveryKindOfRow();
            const fnd::Data container = backupOfThisLedger([&](sqlite3* h) { execOn(h, c.sql); });
            exec("UPDATE SyncInfo SET inAGroup = 'Y', groupName = 'Family', password = 'secret';");
            const auto rows = testenv::ledgerRows();
            const std::string message = refusalOf(container, initialData, Problem::UnkeptRows);
            EXPECT_NE(message.find("No changes made."), std::string::npos) << message;
            EXPECT_NE(message.find(c.found), std::string::npos) << message;
            EXPECT_EQ(testenv::ledgerRows(), rows);
            EXPECT_EQ(fnd::Files::list(fnd::Files::tempDir()), std::vector<std::string>{});
        }
    }
}

// The device's own tables of one row never lose theirs in a ledger the app makes: a backup without
// one is damaged, and refused with the table, whether its file would be taken as it is or carried
// row by row; the device keeps its settings and its place in its family. One that holds them comes
// in with them, amounts at the edge of what the app keeps and number texts as they were.
TEST_F(IncomingLedgerTest, ALedgerWithoutItsOwnRowsIsRefusedAndOneWithThemComesInWhole) {
    fillEveryKindOfRow();
    exec("UPDATE Expense SET amount = -999999999999.99, date = '2024-02-29', currencyAmount = '-1.5e3';");
    exec("UPDATE Income SET date = '2026-12-31T23:59', currencyAmount = '';");
    exec("UPDATE Settings SET currency = 'EUR', lastRun = '2026-12-12 08:00:00';");
    exec("UPDATE SyncInfo SET inAGroup = 'Y', groupName = 'Family', lastUpdateSeq = 12;");
    const auto ownRows = [] {
        return value(
            "SELECT (SELECT lastRun || '|' || currency FROM Settings) || '|' || (SELECT quote(inAGroup) || "
            "quote(groupName) || quote(lastUpdateSeq) FROM SyncInfo) || '|' || (SELECT count(*) FROM Settings) || "
            "(SELECT count(*) FROM SyncInfo);");
    };
    const auto source = peoplesRows();
    const std::string sourceOwnRows = ownRows();
    ASSERT_EQ(sourceOwnRows, "2026-12-12 08:00:00|EUR|'Y''Family'12|11");
    for (const std::string without : {"Settings", "SyncInfo"})
        for (const bool asTheAppWordsIt : {true, false}) {
            SCOPED_TRACE("without its " + without + " row" + (asTheAppWordsIt ? "" : ", worded otherwise"));
            const fnd::Data container = containerOfThisLedger([&](sqlite3* h) {
                if (!asTheAppWordsIt)
                    restate(h, "AccountTrans", "checked CHAR(1) DEFAULT 'N'", "checked CHAR(1) DEFAULT 'Y'");
                execOn(h, "DELETE FROM " + without);
            });
            for (const bool initialData : {false, true}) {
                SCOPED_TRACE(initialData ? "as initial data" : "restored");
                const auto rows = testenv::ledgerRows();
                const std::string message = refusalOf(container, initialData, Problem::DamagedDatabase);
                EXPECT_NE(message.find("its table " + without + " holds no row"), std::string::npos) << message;
                EXPECT_EQ(testenv::ledgerRows(), rows);
            }
        }
    const fnd::Data whole = containerOfThisLedger([](sqlite3*) {});
    changeThisLedger();
    exec("UPDATE Settings SET currency = 'USD'; UPDATE SyncInfo SET inAGroup = 'N', groupName = NULL;");
    const LedgerRestore::Result result = LedgerRestore::restore(whole);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(peoplesRows(), source);
    EXPECT_EQ(ownRows(), sourceOwnRows);
}

// Two small tables of a backup that swapped their pages, which SQLite's own checks of this app's
// version cannot see: the device's place in its family is gone and a change it could not apply, or
// one set aside, stands in its stead, the group's password among its texts; or the settings are gone
// and the row the device keeps while it fetches its own changes again holds them. The restore
// refuses each with the reason, the ledger unchanged.
TEST_F(IncomingLedgerTest, ABackupWhoseOwnRowsMovedIntoAnotherTableIsRefused) {
    exec("UPDATE SyncInfo SET inAGroup = 'Y', groupName = 'Family', password = 'secret', passwordEmail = 'a@b.c';");
    const struct {
        const char *own, *with, *found;
    } cases[] = {
        {"SyncInfo", "SyncUnapplied", "its table SyncInfo holds no row"},
        {"SyncInfo", "SyncSetAside", "NUMERIC value in SyncSetAside.operation"},
        {"Settings", "SyncOwnRefetch", "its table Settings holds no row"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.own) + "'s page swapped with " + c.with + "'s");
        const fnd::Data container = backupOfThisLedger([&](sqlite3* h) { swapPages(h, c.own, c.with); });
        for (const bool initialData : {false, true}) {
            SCOPED_TRACE(initialData ? "as initial data" : "restored");
            const auto rows = testenv::ledgerRows();
            const std::string message = refusalOf(container, initialData, Problem::DamagedDatabase);
            EXPECT_NE(message.find(c.found), std::string::npos) << message;
            EXPECT_EQ(testenv::ledgerRows(), rows);
        }
    }
}

// A device whose disk cannot hold the incoming ledger says so, changes nothing and leaves no file
// of the restore behind. The file size limit stands in for a full disk: writes past it fail as
// writes to a full disk do.
TEST_F(IncomingLedgerTest, AFullDiskIsSaidAsSuchAndLeavesNoFileBehind) {
    fillEveryKindOfRow();
    // 12 MB of notes that the archive packs into little.
    const fnd::Data container =
        backupOfThisLedger([](sqlite3* h) { execOn(h, "UPDATE Payee SET notes = printf('%.*c', 12000000, 'x');"); });
    exec("UPDATE SyncInfo SET inAGroup = 'Y', groupName = 'Family', password = 'secret';");
    const auto rows = testenv::ledgerRows();
    const auto files = ledgerFiles();
    for (const bool initialData : {false, true}) {
        SCOPED_TRACE(initialData ? "as initial data" : "restored");
        std::string message;
        {
            const testenv::FileSizeLimit full(8 << 20);
            message = refusalOf(container, initialData, Problem::DiskFull);
        }
        EXPECT_NE(message.find("There is not enough free space on this device for the restore."), std::string::npos)
            << message;
        EXPECT_EQ(testenv::ledgerRows(), rows);
        EXPECT_EQ(ledgerFiles(), files);
        EXPECT_EQ(fnd::Files::list(fnd::Files::tempDir()), std::vector<std::string>{});
    }
}

// Gives `index` of Expense the entries of a spare copy of the rows as `change` leaves them, made on
// `columns` (their order said with each): the file keeps every statement word for word and passes
// SQLite's quick look, as only the index's pages differ.
void craftExpenseIndex(sqlite3* h, const std::string& index, const std::string& columns, const std::string& change) {
    std::string table = valueOn(h, "SELECT sql FROM sqlite_master WHERE name = 'Expense';");
    table.replace(table.find("Expense"), 7, "Spare");
    execOn(h, table);
    execOn(h, "INSERT INTO Spare SELECT * FROM Expense;");
    if (!change.empty()) execOn(h, change);
    execOn(h, "CREATE INDEX SpareIndex ON Spare(" + columns + ");");
    swapPages(h, index, "SpareIndex");
    const Database again = openFile(sqlite3_db_filename(h, "main"));  // reads the schema as changed
    execOn(again.get(), "DROP TABLE Spare;");
}

// The same of the index on (subCatKey, date), its entries made in the order `order` says.
void craftSubCategoryIndex(sqlite3* h, const std::string& change, const std::string& order = "") {
    craftExpenseIndex(h, "ExpenseSubCatKeyDateIndex", "subCatKey " + order + ", date " + order, change);
}

// Sets a value of one expense as it is, where its column would have changed its type on the way in
// (`column` as the statement declares it): the file keeps its statement word for word.
void storeUntyped(sqlite3* h, const std::string& column, const std::string& setting) {
    const std::string untyped = column.substr(0, column.find(' ')) + " BLOB";
    const auto declare = [&](sqlite3* on, const std::string& from, const std::string& to) {
        execOn(on, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, '" + from + "', '" + to +
                       "') WHERE name = 'Expense'; PRAGMA writable_schema = OFF;");
    };
    declare(h, column, untyped);
    const Database again = openFile(sqlite3_db_filename(h, "main"));
    execOn(again.get(), "UPDATE Expense SET " + setting + " WHERE notes = 'Gas';");
    declare(again.get(), untyped, column);
}

// Words Settings as a fresh install does where the ledger has an upgrade's form, and the other way.
void otherHomeScreenStyleForm(sqlite3* h) {
    const bool fresh = valueOn(h, std::string("SELECT instr(sql, '") + db::kHomeScreenStyleFresh +
                                      "') > 0 FROM sqlite_master WHERE name = 'Settings';") == "1";
    restate(h, "Settings", fresh ? db::kHomeScreenStyleFresh : db::kHomeScreenStyleUpgraded,
            fresh ? db::kHomeScreenStyleUpgraded : db::kHomeScreenStyleFresh);
}

// Gives `index` the entries of a spare copy of its table's rows, those `where` picks changed by
// `set`, each under its own row id: statements and rows stay as they were and only the index's
// stored values differ, as a flipped bit in its pages leaves them.
void craftIndexKeepingRowIds(sqlite3* h, const std::string& index, const std::string& set, const std::string& where) {
    const std::string table = valueOn(h, "SELECT tbl_name FROM sqlite_master WHERE name = '" + index + "';");
    std::string columns;
    {
        fnd::SqlStatement info(h, "PRAGMA index_info(" + index + ");");
        while (info.step()) columns += (columns.empty() ? "" : ", ") + info.columnText(2);
    }
    // The spare's key is a plain column: changing it keeps the row id, which moves to the key's.
    execOn(h, "CREATE TABLE Spare AS SELECT * FROM " + table + "; UPDATE Spare SET rowid = -key; UPDATE Spare SET " +
                  "rowid = -rowid; UPDATE Spare SET " + set + " WHERE " + where + ";");
    ASSERT_EQ(sqlite3_changes(h), 1);
    execOn(h, "CREATE INDEX SpareIndex ON Spare(" + columns + ");");
    swapPages(h, index, "SpareIndex");
    const Database again = openFile(sqlite3_db_filename(h, "main"));  // reads the schema as changed
    execOn(again.get(), "DROP TABLE Spare;");
}

// Sets one byte of the file, as a flipped bit does.
void pokeByte(sqlite3* h, std::streamoff at, unsigned char byte) {
    std::fstream file(sqlite3_db_filename(h, "main"), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(at);
    file.put(static_cast<char>(byte));
    ASSERT_TRUE(file.good());
}

// Gives the record of payee 1 a header that claims one byte more for its notes, its last column,
// than the record holds, as a flipped bit in a length leaves it. SQLite's whole check reads the
// columns its indexes need, which come before, and passes; the row read whole is malformed.
void lengthenTheNotesOfPayee1(sqlite3* h) {
    execOn(h,
           "UPDATE Payee SET name = 'Zettelkasten', accountNum = NULL, phoneNum = NULL, webURL = NULL, "
           "deviceIdKey = NULL, deviceKey = NULL, notes = 'Zettel' WHERE key = 1; PRAGMA wal_checkpoint(TRUNCATE);");
    // The record: its header (the key is the row id, kept as NULL), then the name and the notes.
    const std::string bytes = testenv::fileText(sqlite3_db_filename(h, "main"));
    const std::size_t body = bytes.find("ZettelkastenZettel");
    ASSERT_NE(body, std::string::npos);
    ASSERT_EQ(bytes.find("ZettelkastenZettel", body + 1), std::string::npos);
    ASSERT_EQ(static_cast<unsigned char>(bytes[body - 1]), 13 + 2 * 6) << "a text of 6 bytes, the notes";
    pokeByte(h, static_cast<std::streamoff>(body - 1), 13 + 2 * 7);
}

// The header fields SQLite keeps for the whole file: reserved bytes and payload fractions, schema
// format, auto-vacuum, encoding, incremental vacuum.
std::string headerFieldsOf(const std::string& path) {
    const std::string bytes = testenv::fileText(path).substr(0, 100);
    if (bytes.size() < 100) return {};
    return bytes.substr(20, 4) + bytes.substr(44, 4) + bytes.substr(52, 8) + bytes.substr(64, 4);
}

// The movement of the expense "Gas" on its account.
constexpr const char* kGasMovement = "transType = 1 AND transKey = (SELECT key FROM Expense WHERE notes = 'Gas')";

class IncomingFileTest : public testenv::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Rows of the ledger as a person made them: amounts typed, days picked, one line of text.
        exec("INSERT INTO Payee (name) VALUES ('Bäckerei Müller'), ('八百屋');");
        account = AccountSync::addAccount("Checking", "Bank", "", BVAppSettings::getNativeCurrency(), 1000,
                                          "2026-01-01", true);
        const struct {
            const char* day;
            int catKey, subCatKey;
            double amount;
            const char* notes;
        } expenses[] = {{"2026-12-01", 1, 2, 12.5, "Brot"},
                        {"2026-12-02", 1, 2, 3.99, "كعك"},
                        {"2026-12-02", 1, 3, 40, "Gas"},
                        {"2026-11-30", 2, 5, 120.75, "🎄"}};
        for (const auto& e : expenses)
            ASSERT_GT(ExpenseSync::addUpdateExpense(nullptr, nullptr, false, e.day, e.catKey, e.subCatKey, e.amount, 1,
                                                    e.notes, account, 0, BVAppSettings::getNativeCurrency(),
                                                    fnd::format("%.2f", e.amount), 0, true),
                      0);
        exec("INSERT INTO SyncRefusedOrigin (subject) VALUES ('Expense/A'), ('Expense/B');");
    }

    // The tables of what the person entered, as the ledger holds them.
    static std::map<std::string, std::vector<std::string>> enteredRows() {
        auto rows = testenv::ledgerRows();
        std::map<std::string, std::vector<std::string>> kept;
        for (const char* table : {"Account", "AccountTrans", "Expense", "Payee", "SyncRefusedOrigin"})
            kept[table] = rows[table];
        return kept;
    }

    int account = 0;

    // This device's ledger file (or the file at `from`), changed by `craft` on a copy named `name`;
    // answers the copy's path.
    static std::string craftedCopy(const std::function<void(sqlite3*)>& craft, const std::string& name = "incoming.db",
                                   const std::string& from = "") {
        Utilities::detachDataBase();  // the closed file is the whole ledger
        const std::string copy = fnd::Files::join(fnd::Files::tempDir(), name);
        EXPECT_TRUE(fnd::Files::copy(from.empty() ? db::databasePath() : from, copy));
        craft(openFile(copy).get());
        return copy;
    }

    static std::string ownPath() { return fnd::Files::join(fnd::Files::tempDir(), "own.db"); }

    // A backup of this device's ledger (or of the file at `from`), changed by `craft` on a copy.
    static fnd::Data backupCrafted(const std::function<void(sqlite3*)>& craft, const std::string& from = "") {
        const std::string crafted = craftedCopy(craft, "incoming.db", from);
        const fnd::Data container = testenv::containerOf(
            {{"version.plist", versionPlist(db::kSchemaVersion)}, {"brivane.db", testenv::fileText(crafted)}});
        fnd::Files::remove(crafted);
        return container;
    }
};

// A file the app made is taken as it is, at the version it is carried at, every row as the person
// made it; a file that differs from what the own copy would make in any way is left to the own
// copy, and nothing of it stays behind.
TEST_F(IncomingFileTest, OnlyAFileThatIsTheAppsOwnAsItStandsIsTakenAsItIs) {
    const struct {
        const char* what;
        std::function<void(sqlite3*)> craft;
        bool taken;
    } cases[] = {
        {"as the app made it, its stamp of the version stale",
         [](sqlite3* h) { execOn(h, "PRAGMA user_version = 0;"); }, true},
        {"an index missing a row",
         [](sqlite3* h) { craftSubCategoryIndex(h, "DELETE FROM Spare WHERE notes = 'Gas';"); }, false},
        {"an index with a value the row lacks",
         [](sqlite3* h) { craftSubCategoryIndex(h, "UPDATE Spare SET subCatKey = 9 WHERE notes = 'Gas';"); }, false},
        {"an index out of its order", [](sqlite3* h) { craftSubCategoryIndex(h, "", "DESC"); }, false},
        {"a unique key twice",
         [](sqlite3* h) {
             execOn(h, "CREATE TABLE Spare (subject TEXT); INSERT INTO Spare VALUES ('Expense/A'), ('Expense/A');");
             execOn(h, "CREATE INDEX SpareIndex ON Spare(subject);");
             swapPages(h, "SyncRefusedOrigin", "Spare");
             swapPages(h, "sqlite_autoindex_SyncRefusedOrigin_1", "SpareIndex");
             const Database again = openFile(sqlite3_db_filename(h, "main"));
             execOn(again.get(), "DROP TABLE Spare;");
         },
         false},
        {"an index of its own", [](sqlite3* h) { execOn(h, "CREATE INDEX ExpenseNotes ON Expense(notes);"); }, false},
        {"a number where a text belongs", [](sqlite3* h) { storeUntyped(h, "notes TEXT", "notes = 5"); }, false},
        {"a whole key kept as a real", [](sqlite3* h) { storeUntyped(h, "periods INTEGER", "periods = 2.0"); }, false},
        {"a number kept as a text in a time stamp",
         [](sqlite3* h) { storeUntyped(h, "timeStamp DATETIME", "timeStamp = '1765432100'"); }, false},
        {"a text holding a NUL character",
         [](sqlite3* h) { execOn(h, "UPDATE Payee SET name = 'Bäckerei' || char(0) || 'Müller' WHERE key = 1;"); },
         false},
        {"an amount beyond what the app keeps",
         [](sqlite3* h) { execOn(h, "UPDATE Expense SET amount = 1e15 WHERE notes = 'Gas';"); }, false},
        {"no Settings row", [](sqlite3* h) { execOn(h, "DELETE FROM Settings;"); }, false},
        {"no SyncInfo row", [](sqlite3* h) { execOn(h, "DELETE FROM SyncInfo;"); }, false},
        {"Settings as the other of a fresh install and an upgrade words it",
         [](sqlite3* h) { otherHomeScreenStyleForm(h); }, true},
        {"a literal default the app never gives",
         [](sqlite3* h) { restate(h, "AccountTrans", "checked CHAR(1) DEFAULT 'N'", "checked CHAR(1) DEFAULT 'Y'"); },
         false},
        {"an index's stored key changed, its row id kept",
         [](sqlite3* h) { craftIndexKeepingRowIds(h, "AccountTransRegisterIndex", "key = key + 128", kGasMovement); },
         false},
        {"as an earlier version made it, without auto-vacuum",
         [](sqlite3* h) { execOn(h, "PRAGMA auto_vacuum = NONE; VACUUM;"); }, true},
        {"auto-vacuum in full", [](sqlite3* h) { pokeByte(h, 67, 0); }, false},
        {"a largest root page past the schema's",
         [](sqlite3* h) {
             const int largest = std::stoi(valueOn(h, "SELECT max(rootpage) FROM sqlite_master;"));
             ASSERT_LT(largest, 255);
             pokeByte(h, 55, static_cast<unsigned char>(largest + 1));
         },
         false},
        {"row ids as far apart as they go",
         [](sqlite3* h) {
             execOn(h,
                    "UPDATE AccountTrans SET key = -9223372036854775807 WHERE key = (SELECT min(key) FROM "
                    "AccountTrans); UPDATE AccountTrans SET key = 9223372036854775807 WHERE key = (SELECT max(key) "
                    "FROM AccountTrans WHERE key > 0);");
         },
         false},
        {"a default the app never gives",
         [](sqlite3* h) {
             execOn(h,
                    "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
                    "'homeScreenStyle INTEGER DEFAULT 1', 'homeScreenStyle INTEGER DEFAULT CURRENT_TIME') "
                    "WHERE name = 'Settings'; PRAGMA writable_schema = OFF;");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string incoming = craftedCopy(c.craft);
        ASSERT_EQ(valueOn(openFile(incoming).get(), "PRAGMA quick_check;"), "ok");
        EXPECT_EQ(IncomingFile::take(incoming, ownPath(), db::kSchemaVersion).taken, c.taken);
        if (!c.taken) {
            EXPECT_FALSE(fnd::Files::exists(ownPath()));
            continue;
        }
        for (const char* companion : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(fnd::Files::exists(ownPath() + companion)) << companion;
        const Database own = openFile(ownPath());
        EXPECT_EQ(valueOn(own.get(), "PRAGMA integrity_check;"), "ok");
        EXPECT_EQ(valueOn(own.get(), "PRAGMA journal_mode;"), "delete");
        EXPECT_EQ(valueOn(own.get(), "PRAGMA user_version;"), std::to_string(db::kSchemaVersion));
        EXPECT_EQ(valueOn(own.get(),
                          "SELECT group_concat(amount || ' ' || notes, '; ') FROM Expense "
                          "WHERE subCatKey = 2 ORDER BY date;"),
                  "12.5 Brot; 3.99 كعك");
        EXPECT_EQ(valueOn(own.get(), "SELECT group_concat(name, '; ') FROM Payee;"), "Bäckerei Müller; 八百屋");
    }
    fnd::Files::remove(ownPath());
    fnd::Files::remove(fnd::Files::join(fnd::Files::tempDir(), "incoming.db"));
}

// Files that a flipped bit, another device or a hand made differ from what the app makes, where
// SQLite's quick look and the app's older engine see nothing: each is refused, the ledger unchanged,
// or comes in whole, as SQLite's whole check and the app's own form say, with every row the person
// entered, and behaves as a ledger the app made.
TEST_F(IncomingFileTest, ADamagedOrForeignFileIsRefusedOrComesInAsTheAppMakesIt) {
    const struct {
        const char* what;
        std::function<void(sqlite3*)> craft;
    } cases[] = {
        {"an index's stored key changed, its row id kept",
         [](sqlite3* h) { craftIndexKeepingRowIds(h, "AccountTransRegisterIndex", "key = key + 128", kGasMovement); }},
        {"an index's stored amount changed",
         [](sqlite3* h) {
             craftIndexKeepingRowIds(h, "AccountTransRegisterIndex", "transAmount = 218.43", kGasMovement);
         }},
        {"movements born reconciled, expenses born split",
         [](sqlite3* h) {
             restate(h, "AccountTrans", "checked CHAR(1) DEFAULT 'N'", "checked CHAR(1) DEFAULT 'Y'");
             restate(h, "Expense", "isCategorySplit CHAR(1) DEFAULT 'N'", "isCategorySplit CHAR(1) DEFAULT 'Y'");
         }},
        {"a third default of the home screen's style",
         [](sqlite3* h) {
             otherHomeScreenStyleForm(h);
             restate(h, "Settings", "homeScreenStyle INTEGER DEFAULT ", "homeScreenStyle INTEGER DEFAULT 7");
         }},
        {"incremental vacuum without auto-vacuum",
         [](sqlite3* h) {
             for (std::streamoff at = 52; at < 56; ++at) pokeByte(h, at, 0);
         }},
        {"a largest root page short of the schema's", [](sqlite3* h) { pokeByte(h, 55, 3); }},
        {"bytes reserved at the end of each page", [](sqlite3* h) { pokeByte(h, 20, 32); }},
        {"the first schema format", [](sqlite3* h) { pokeByte(h, 47, 1); }},
        {"texts in UTF-16", [](sqlite3* h) { pokeByte(h, 59, 2); }},
    };
    const auto entered = enteredRows();
    const std::string intact = craftedCopy([](sqlite3*) {}, "intact.db");
    const std::string ownHeader = headerFieldsOf(intact);
    ASSERT_FALSE(ownHeader.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fnd::Data container = backupCrafted(c.craft, intact);
        const auto before = testenv::ledgerRows();
        const LedgerRestore::Result result = LedgerRestore::restore(container);
        if (!result.ok()) {
            EXPECT_NE(result.message.find("No changes made."), std::string::npos) << result.message;
            EXPECT_EQ(testenv::ledgerRows(), before);
            continue;
        }
        EXPECT_EQ(value("PRAGMA integrity_check;"), "ok");
        EXPECT_EQ(enteredRows(), entered);
        Utilities::detachDataBase();
        EXPECT_EQ(headerFieldsOf(db::databasePath()), ownHeader);
        // What the person enters next is born unreconciled and in one category.
        ASSERT_GT(ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-12-05", 1, 2, 7.25, 1, "Milch", account,
                                                0, BVAppSettings::getNativeCurrency(), "7.25", 0, true),
                  0);
        EXPECT_EQ(value("SELECT checked FROM AccountTrans WHERE transAmount = 7.25;"), "N");
        EXPECT_EQ(value("SELECT isCategorySplit FROM Expense WHERE notes = 'Milch';"), "N");
    }
}

// A backup in which SQLite finds damage is refused with what it found and the ledger stays as it
// was: an index unlike its rows cannot tell which of the two holds what the person entered, nor can
// a row whose header disagrees with its bytes, nor a value its column's type cannot hold. So it is whether the file
// would be taken as it is or carried row by row (a statement worded otherwise than the app words it).
TEST_F(IncomingFileTest, ABackupInWhichSQLiteFindsDamageIsRefusedWithWhatItFound) {
    const struct {
        const char* what;
        std::function<void(sqlite3*)> craft;
        const char* found;
    } cases[] = {
        {"an index missing a row",
         [](sqlite3* h) { craftSubCategoryIndex(h, "DELETE FROM Spare WHERE notes = 'Brot';"); },
         "index ExpenseSubCatKeyDateIndex"},
        {"an index's stored amount changed, its row id kept",
         [](sqlite3* h) {
             craftIndexKeepingRowIds(h, "AccountTransRegisterIndex", "transAmount = 218.43", kGasMovement);
         },
         "index AccountTransRegisterIndex"},
        {"an index's copy of a row's key changed, its row id kept",
         [](sqlite3* h) { craftIndexKeepingRowIds(h, "AccountTransRegisterIndex", "key = key + 128", kGasMovement); },
         "index AccountTransRegisterIndex holds a key unlike its row's"},
        {"a key index left empty", [](sqlite3* h) { emptyKeyIndexOf(h, "SyncRefusedOrigin"); },
         "index sqlite_autoindex_"},
        {"a key the rows give twice",
         [](sqlite3* h) {
             emptyKeyIndexOf(h, "SyncRefusedOrigin");
             const Database again = openFile(sqlite3_db_filename(h, "main"));  // reads the schema as changed
             execOn(again.get(), "INSERT INTO SyncRefusedOrigin (subject) VALUES ('Expense/A');");
         },
         "index sqlite_autoindex_"},
        {"a row's header longer than its bytes", lengthenTheNotesOfPayee1, "its table Payee cannot be read"},
        // An index no reading can judge (one in descending order) is left to SQLite's whole check.
        {"a descending index missing a row",
         [](sqlite3* h) {
             execOn(h, "CREATE INDEX ExpenseNotesDown ON Expense(notes DESC);");
             craftExpenseIndex(h, "ExpenseNotesDown", "notes DESC", "DELETE FROM Spare WHERE notes = 'Brot';");
         },
         "missing from index ExpenseNotesDown"},
        // Values stored where their column's type cannot hold them, which SQLite's whole check of
        // its later versions names as they stand: what a page of one table in another's place
        // leaves, and a row of one of the device's own tables of one row gone with it.
        {"a number in a text column", [](sqlite3* h) { storeUntyped(h, "notes TEXT", "notes = 5"); },
         "NUMERIC value in Expense.notes"},
        {"a number's text in a numeric column", [](sqlite3* h) { storeUntyped(h, "periods INTEGER", "periods = '3'"); },
         "TEXT value in Expense.periods"},
        {"NULL where a column takes none",
         [](sqlite3* h) {
             restate(h, "SyncOwnRefetch", "since INTEGER NOT NULL", "since INTEGER");
             const Database again = openFile(sqlite3_db_filename(h, "main"));  // reads the schema as changed
             execOn(again.get(), "INSERT INTO SyncOwnRefetch VALUES (NULL);");
             restate(again.get(), "SyncOwnRefetch", "since INTEGER", "since INTEGER NOT NULL");
         },
         "NULL value in SyncOwnRefetch.since"},
        {"SyncInfo's page swapped with SyncSetAside's", [](sqlite3* h) { swapPages(h, "SyncInfo", "SyncSetAside"); },
         "NUMERIC value in SyncSetAside.operation"},
        {"Settings' page swapped with SyncOwnRefetch's", [](sqlite3* h) { swapPages(h, "Settings", "SyncOwnRefetch"); },
         "its table Settings holds no row"},
    };
    const auto entered = enteredRows();
    for (const auto& c : cases)
        for (const bool asTheAppWordsIt : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (asTheAppWordsIt ? "" : ", worded otherwise"));
            const fnd::Data container = backupCrafted([&](sqlite3* h) {
                if (!asTheAppWordsIt)
                    restate(h, "AccountTrans", "checked CHAR(1) DEFAULT 'N'", "checked CHAR(1) DEFAULT 'Y'");
                c.craft(h);
            });
            const LedgerRestore::Result result = LedgerRestore::restore(container);
            EXPECT_EQ(result.outcome.problem, Problem::DamagedDatabase) << result.message;
            for (const std::string said : {"No changes made.", "brivane.db is damaged", c.found})
                EXPECT_NE(result.message.find(said), std::string::npos) << result.message;
            EXPECT_EQ(enteredRows(), entered);
            EXPECT_EQ(fnd::Files::list(fnd::Files::tempDir()), std::vector<std::string>{});
        }
}

// Rows of `tables` of the database file at `path` as its tables hold them, read without its
// indexes, in the form testenv::ledgerRows gives; nullopt when a table cannot be read whole.
std::optional<std::map<std::string, std::vector<std::string>>> tableRowsOf(const std::string& path,
                                                                           const std::vector<std::string>& tables) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const Database file(raw, sqlite3_close);
    std::map<std::string, std::vector<std::string>> rows;
    for (const auto& table : tables) {
        fnd::SqlStatement stmt(file.get(), "SELECT * FROM \"" + table + "\" NOT INDEXED ORDER BY rowid;");
        auto& out = rows[table];
        while (stmt.step()) {
            std::string row;
            for (int i = 0; i < stmt.columnCount(); ++i) row += (stmt.isNull(i) ? "NULL" : stmt.columnText(i)) + "|";
            out.push_back(row);
        }
        if (!stmt.ok() || stmt.failed()) return std::nullopt;
    }
    return rows;
}

// Whether SQLite finds nothing wrong in the database file at `path`: its whole check passes and every
// row of every table reads whole through the table itself.
bool sqliteFindsNothingIn(const std::string& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const Database file(raw, sqlite3_close);
    if (valueOn(file.get(), "PRAGMA integrity_check;") != "ok") return false;
    std::vector<std::string> tables;
    {
        fnd::SqlStatement list(file.get(), "SELECT name FROM sqlite_master WHERE type = 'table';");
        while (list.step()) tables.push_back(list.columnText(0));
    }
    for (const auto& table : tables) {
        fnd::SqlStatement rows(file.get(), "SELECT * FROM \"" + table + "\" NOT INDEXED;");
        while (rows.step()) {
        }
        if (!rows.ok() || rows.failed()) return false;
    }
    return true;
}

// What a restore of a damaged backup came to.
struct DamageCounts {
    int refused = 0;
    int sameRows = 0;        // the rows of the intact ledger
    int asTheFileHolds = 0;  // the bits landed in a value SQLite cannot check: the rows the file's tables hold
    int damaged = 0;         // anything else: rows lost, changed or made up where SQLite finds damage
};

// Backups damaged at random, as a disk, a transfer or a hand damages them, and packed again as the
// app packs them: flipped bits (1, 8 or 64), a file cut short, two pages swapped, a page zeroed. Each is refused, the
// ledger unchanged, or comes in whole: SQLite's whole check finds nothing and the rows are those of
// the intact ledger, or those the damaged file's tables hold where a flip landed in a value and
// SQLite finds nothing wrong in the damaged file. None comes in damaged. BRIVANE_DAMAGED_BACKUPS sets how many (a
// longer run by hand), BRIVANE_DAMAGED_SEED the seed, and BRIVANE_DAMAGED_FROM the first one restored.
TEST_F(IncomingFileTest, RandomlyDamagedBackupsAreRefusedOrComeInWhole) {
    const auto setting = [](const char* name, unsigned long fallback) {
        const char* set = std::getenv(name);
        return set ? std::strtoul(set, nullptr, 10) : fallback;
    };
    const unsigned long backups = setting("BRIVANE_DAMAGED_BACKUPS", 60);
    const unsigned long seed = setting("BRIVANE_DAMAGED_SEED", 20261217);
    const unsigned long from = setting("BRIVANE_DAMAGED_FROM", 0);  // one backup of a run again, by its number
    // A ledger of a few dozen pages: expenses with their movements and payees, each table indexed.
    exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO Payee (name, notes) SELECT 'Payee ' || i, printf('%.*c', i % 40, 'n') FROM n;");
    exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
        "INSERT INTO Expense (date, catKey, subCatKey, amount, notes, payeeKey, payFrom) "
        "SELECT date('2026-01-01', '+' || (i % 300) || ' days'), 1 + i % 2, 2 + i % 4, i * 1.25, 'Entry ' || i, "
        "i % 300 + 1, " +
        std::to_string(account) + " FROM n;");
    exec(
        "INSERT INTO AccountTrans (accountKey, transType, transKey, transDate, transAmount) "
        "SELECT payFrom, 1, key, date, amount FROM Expense WHERE notes LIKE 'Entry %';");
    // Long notes run on over pages of their own, and the columns after them with them.
    exec(
        "UPDATE Expense SET notes = printf('%.*c', 15000, 'n') || key, currency = 'EUR', currencyAmount = '740' "
        "WHERE notes LIKE 'Entry %' AND key % 50 = 0;");
    // What the person entered, and the device's settings and place outside any group.
    const std::vector<std::string> tables = {"Account",  "AccountTrans", "Expense",          "Payee",
                                             "Settings", "SyncInfo",     "SyncRefusedOrigin"};
    const auto keptRows = [&] {
        auto rows = testenv::ledgerRows();
        std::map<std::string, std::vector<std::string>> kept;
        for (const auto& table : tables) kept[table] = rows[table];
        return kept;
    };
    const auto intactRows = keptRows();
    const std::string intactPath = craftedCopy([](sqlite3*) {}, "intact.db");
    const std::string intact = testenv::fileText(intactPath);
    const std::size_t pageSize = 4096;
    ASSERT_GT(intact.size(), 20 * pageSize);
    const std::string damagedPath = fnd::Files::join(fnd::Files::tempDir(), "damaged.db");

    std::mt19937_64 random(seed);
    const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    DamageCounts counts;
    for (unsigned long b = 0; b <= backups; ++b) {
        std::string bytes = intact;
        std::string how = "intact";
        if (b > 0) {
            switch (below(4)) {
                case 0: {
                    const std::size_t flips = std::size_t{1} << (3 * below(3));
                    for (std::size_t f = 0; f < flips; ++f) {
                        const std::size_t bit = below(bytes.size() * 8);
                        bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
                    }
                    how = std::to_string(flips) + " bits flipped";
                    break;
                }
                case 1:
                    bytes.resize(below(bytes.size()));
                    how = "cut at " + std::to_string(bytes.size());
                    break;
                case 2: {
                    // A page in another's place, as a disk or a transfer misplaces them.
                    const std::size_t one = below(bytes.size() / pageSize), other = below(bytes.size() / pageSize);
                    std::swap_ranges(bytes.begin() + static_cast<std::ptrdiff_t>(one * pageSize),
                                     bytes.begin() + static_cast<std::ptrdiff_t>((one + 1) * pageSize),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(other * pageSize));
                    how = "pages " + std::to_string(one + 1) + " and " + std::to_string(other + 1) + " swapped";
                    break;
                }
                default: {
                    const std::size_t page = below(bytes.size() / pageSize);
                    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(page * pageSize), pageSize, '\0');
                    how = "page " + std::to_string(page + 1) + " zeroed";
                }
            }
        }
        if (b < from) continue;
        SCOPED_TRACE("backup " + std::to_string(b) + " of seed " + std::to_string(seed) + ": " + how);
        ASSERT_TRUE(fnd::Files::writeAtomically(damagedPath, bytes));
        const fnd::Data container =
            testenv::containerOf({{"version.plist", versionPlist(db::kSchemaVersion)}, {"brivane.db", bytes}});
        const auto before = keptRows();
        const LedgerRestore::Result result = LedgerRestore::restore(container);
        if (!result.ok()) {
            ++counts.refused;
            EXPECT_EQ(keptRows(), before);
            continue;
        }
        const auto rows = keptRows();
        const bool whole = value("PRAGMA integrity_check;") == "ok";
        if (whole && rows == intactRows) {
            ++counts.sameRows;
        } else if (whole && sqliteFindsNothingIn(damagedPath) && tableRowsOf(damagedPath, tables) == rows) {
            ++counts.asTheFileHolds;
        } else {
            ++counts.damaged;
            ADD_FAILURE() << "came in damaged: " << value("PRAGMA integrity_check;") << ", "
                          << testing::PrintToString(rows);
        }
        if (b == 0) {
            EXPECT_EQ(counts.sameRows, 1) << "the intact backup comes in as it is";
        }
    }
    std::printf(
        "Damaged backups (seed %lu): %lu; refused %d, same rows %d, rows as the file holds them %d, "
        "damaged %d\n",
        seed, backups - (from == 0 ? 0 : from - 1), counts.refused, counts.sameRows - (from == 0 ? 1 : 0),
        counts.asTheFileHolds, counts.damaged);
    EXPECT_EQ(counts.damaged, 0);
    fnd::Files::remove(damagedPath);
    fnd::Files::remove(intactPath);
}

}  // namespace
