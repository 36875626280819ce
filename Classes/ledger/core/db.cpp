// db: the file, the connection, the check that the file can serve as the ledger, and the version
// check. The schema steps are in dbSchemaSteps.cpp, the data steps in dbDataSteps.cpp.
#include "Classes/ledger/core/db.h"

#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/dbShared.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/PropertyList.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/foundation/SqliteClock.h"

namespace {

constexpr const char* kDatabaseFile = "brivane.db";
constexpr const char* kVersionFile = "version.plist";
constexpr const char* kShortVersionString = BRIVANE_VERSION;

struct State {
    std::mutex mutex;
    sqlite3* handle = nullptr;
    std::string rememberedVersion = "0";
    // Why the file cannot serve as the ledger ("" when it can), and the last reason reported.
    std::string ledgerProblem;
    std::string reportedProblem;
};

State& state() {
    static State s;
    return s;
}

// The database the schema steps of this thread work on instead of the ledger (ApartDatabase).
thread_local sqlite3* apartHandle = nullptr;

// The connection keeps a write-ahead log and a page cache that holds a ledger of 100,000 expenses
// with its account movements and indexes (the benchmarks' ledger of 100,000 expenses, 20,000 income
// entries and 10,000 transfers takes 26 MB). An empty file (a ledger not yet copied from the seed) or
// one that is no database is left as it is: the log would write into it.
void useWriteAheadLog(sqlite3* handle) {
    sqlite3_exec(handle, "PRAGMA cache_size = -65536;", nullptr, nullptr, nullptr);
    const std::string pages = db::singleValue(handle, "PRAGMA page_count;");
    if (pages.empty() || pages == "0") return;
    char* error = nullptr;
    if (sqlite3_exec(handle, "PRAGMA journal_mode = WAL;", nullptr, nullptr, &error) != SQLITE_OK)
        fnd::logf("Couldn't switch the ledger to write-ahead logging [%s].", error ? error : "");
    sqlite3_free(error);
}

// ---- Whether the file can serve as the ledger ----

// The reason of the library's last failure on `handle`, with the system's own when there is one.
std::string sqliteReason(sqlite3* handle) {
    std::string reason = handle ? sqlite3_errmsg(handle) : "out of memory";
    if (const int error = handle ? sqlite3_system_errno(handle) : 0)
        reason += fnd::format(" (%@)", std::strerror(error));
    return reason;
}

// Reads the schema of an existing file without creating anything: a file that is no SQLite
// database, one without the Settings table every ledger has, one of a later version than this
// program knows, or one without the app's own tables of its version, is no ledger.
std::string problemOfDatabaseFile(const std::string& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> handle(raw, sqlite3_close_v2);
    {
        fnd::SqlStatement stmt(handle.get(),
                               "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'Settings' COLLATE "
                               "NOCASE;");
        const bool read = stmt.ok() && stmt.step();
        if (!read) return fnd::format("%@ cannot be read: %@", path, sqliteReason(handle.get()));
        if (stmt.columnInt(0) == 0) return fnd::format("%@ is not a Brivane ledger: it has no Settings table", path);
    }
    const std::int64_t version = std::max<std::int64_t>(db::versionNamedIn(fnd::Files::documentsPath(kVersionFile)),
                                                        db::versionRecordedIn(handle.get()));
    if (version > db::kSchemaVersion)
        return fnd::format(
            "%@ was made by a newer version of Brivane (database version %d); this version opens "
            "versions up to %d",
            path, version, db::kSchemaVersion);
    // A ledger with neither record is read from its tables at the open; it holds the seed's at least.
    const std::string problem = db::schemaProblem(handle.get(), static_cast<int>(std::max<std::int64_t>(version, 1)),
                                                  db::SchemaCheck::NotYetOpened);
    if (!problem.empty()) return fnd::format("%@ is not a Brivane ledger: %@", path, problem);
    return {};
}

// Why Documents/brivane.db cannot serve as the ledger; "" when it can, or when it is still to be
// made from the seed (missing or empty).
std::string diagnoseLedger() {
    const std::string folder = fnd::Files::documentsDir();
    if (!fnd::Files::isDirectory(folder)) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (!fnd::Files::isDirectory(folder))
            return fnd::format("The Documents folder %@ cannot be made: %@", folder,
                               error ? error.message() : std::string("Not a directory"));
    }
    if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0)
        return fnd::format("The Documents folder %@ cannot be written: %@", folder, std::strerror(errno));
    const std::string path = db::databasePath();
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0)
        return errno == ENOENT ? std::string() : fnd::format("%@ cannot be read: %@", path, std::strerror(errno));
    if (!S_ISREG(file.st_mode)) return fnd::format("%@ is not a file", path);
    if (file.st_size == 0) return {};
    if (::access(path.c_str(), R_OK | W_OK) != 0)
        return fnd::format("%@ cannot be opened: %@", path, std::strerror(errno));
    return problemOfDatabaseFile(path);
}

// Whether Documents/brivane.db is missing or empty: such a ledger takes the seed.
bool holdsNoFile() {
    const std::string path = db::databasePath();
    return !fnd::Files::exists(path) || fnd::Files::size(path).value_or(0) == 0;
}

// Whether Documents/brivane.db is there with something in it that can serve as the ledger.
bool holdsLedger() { return !holdsNoFile() && db::ledgerProblem().empty(); }

}  // namespace

namespace dbshared {

int integerValue(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

void beginTransaction() { db::runSql("BEGIN TRANSACTION;", "Couldn't begin transaction"); }
void commitTransaction() { db::runSql("COMMIT TRANSACTION;", "Couldn't commit transaction"); }

void recordVersion(int version) {
    db::runSql(fnd::sql("PRAGMA user_version = %d;", version), "Couldn't record the ledger's version");
}

bool tableExists(const std::string& table) {
    return !db::getSingleValueFromSql(
                fnd::sql("SELECT name FROM sqlite_master WHERE type = 'table' AND name = %@;", table),
                "Couldn't look for table")
                .empty();
}

bool columnExists(const std::string& table, const std::string& column) {
    fnd::SqlStatement stmt(db::getDateBase(), fnd::sql("PRAGMA table_info(%@);", table));
    while (stmt.step())
        if (stmt.columnText(1) == column) return true;
    return false;
}

void refuseLedger(const std::string& problem) {
    {
        std::lock_guard lock(state().mutex);
        state().ledgerProblem = problem;
        if (problem.empty() || problem == state().reportedProblem) return;
        state().reportedProblem = problem;
    }
    fnd::logf("Couldn't open the ledger: %@", problem);
    present({L("Couldn't open the ledger"), fnd::format("%@\n\n%@", problem, L("The file has been left as it is.")),
             L("OK")});
}

void present(const Alert& alert) { LedgerHooks::showAlert({alert.title, alert.message, alert.button, {}, {}}); }

ApartDatabase::ApartDatabase(sqlite3* handle) : previous_(apartHandle) { apartHandle = handle; }
ApartDatabase::~ApartDatabase() { apartHandle = previous_; }
bool buildingApart() { return apartHandle != nullptr; }

}  // namespace dbshared

using namespace dbshared;

// ---------------------------------------------------------------------------------------------
// The file, the connection and the version check

std::string db::shortVersionString() { return kShortVersionString; }

std::string db::databasePath() { return fnd::Files::documentsPath(kDatabaseFile); }

bool db::softwareAndDBVersionMatches() {
    const std::string plistPath = fnd::Files::documentsPath(kVersionFile);
    const std::optional<fnd::Value> plist =
        fnd::Files::exists(plistPath) ? fnd::PropertyList::read(plistPath) : std::nullopt;
    const bool readable = plist && plist->isDict();
    const int named = readable ? integerValue((*plist)["CurDBVersion"].asString()) : 0;
    const std::string software = readable ? (*plist)["CurSoftwareVersion"].asString() : "";
    const int recorded = recordedVersion();
    // The plist is written after a step commits and the database records the version inside it, so
    // the later of the two is where the ledger stands. A ledger that lost its plist and predates the
    // recorded version is read from its tables. A missing or empty file is a first install whatever
    // the plist says: it takes the seed.
    int version = std::max(named, recorded);
    if (holdsNoFile()) version = 0;
    if (version == 0 && holdsLedger()) version = versionFromSchema();
    {
        std::lock_guard lock(state().mutex);
        state().rememberedVersion = std::to_string(version);
    }
    if (version != kSchemaVersion) return false;
    // A plist of another program version over a current ledger: the upgrade's alert says so, no
    // step runs, and the data-step run writes the plist afresh.
    if (named == kSchemaVersion && !software.empty() && software != std::to_string(kSchemaVersion)) return false;
    if (recorded != kSchemaVersion) recordVersion(kSchemaVersion);
    if (named != kSchemaVersion || software.empty()) writeVersionPlist(kSchemaVersion);
    return true;
}

int db::recordedVersion() {
    if (!holdsLedger()) return 0;
    return versionRecordedIn(getDateBase());
}

std::int64_t db::versionNamedIn(const std::string& plistPath) {
    const std::optional<fnd::Value> plist =
        fnd::Files::exists(plistPath) ? fnd::PropertyList::read(plistPath) : std::nullopt;
    if (!plist || !plist->isDict()) return 0;
    // strtoll keeps the sign and stops at the largest value instead of wrapping.
    return std::strtoll((*plist)["CurDBVersion"].asString().c_str(), nullptr, 10);
}

int db::versionRecordedIn(sqlite3* handle) { return integerValue(singleValue(handle, "PRAGMA user_version;")); }

int db::versionFromSchema() {
    // Each of these steps leaves a table or column that no earlier version has. A ledger is taken to
    // stand at the latest step it shows: its data steps, which ran right after, are not run again,
    // because the first of them would replay the old account log over the account movements.
    struct Mark {
        int version;
        const char* table;
        const char* column;  // nullptr: the table itself
    };
    static constexpr Mark kMarks[] = {
        {26, "Bill", "catKey"},
        {25, "Settings", "homeScreenStyle"},
        {23, "FITrans", nullptr},
        {21, "BudgetFuture", nullptr},
        {20, "Currency", nullptr},
        {19, "Settings", "showMonthlyBudgetView"},
        {17, "BudgetSettings", nullptr},
        {15, "Account", "balanceDate"},
        {12, "RecurringBill", nullptr},
        {11, "SyncInfo", nullptr},
        {10, "AccountLog", "transDate"},
        {9, "Settings", "rolloverStart"},
        {8, "Payee", nullptr},
        {6, "Category", "seqNum"},
        {5, "SubCategory", "expenseType"},
        {4, "Settings", "colorScheme"},
        {3, "Account", nullptr},
        {2, "SubCategory", "recurExpAmount"},
    };
    for (const Mark& mark : kMarks)
        if (mark.column ? columnExists(mark.table, mark.column) : tableExists(mark.table)) return mark.version;
    return 1;
}

bool db::checkLedger() {
    refuseLedger(diagnoseLedger());
    return ledgerProblem().empty();
}

bool db::checkOpenedSchema() {
    const std::string problem = schemaProblem(heldDataBase(), kSchemaVersion, SchemaCheck::Opened);
    if (problem.empty()) return true;
    {
        std::lock_guard lock(state().mutex);
        if (state().handle) sqlite3_close_v2(state().handle);
        state().handle = nullptr;
    }
    refuseLedger(fnd::format("%@ is not a Brivane ledger: %@", databasePath(), problem));
    return false;
}

std::string db::ledgerProblem() {
    std::lock_guard lock(state().mutex);
    return state().ledgerProblem;
}

sqlite3* db::getDateBase() {
    if (apartHandle) return apartHandle;
    std::lock_guard lock(state().mutex);
    if (state().handle) return state().handle;
    if (!state().ledgerProblem.empty()) return nullptr;
    const std::string path = databasePath();
    fnd::logf("DB: %@", path);
    fnd::SqliteClock::install();
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(handle);
        fnd::Log::write("\nCould not open brivane database.");
        return nullptr;
    }
    useWriteAheadLog(handle);
    state().handle = handle;
    return handle;
}

bool db::checkpoint() {
    sqlite3* handle = heldDataBase();
    if (!handle) return true;  // a closed ledger is whole in its file
    return execute(handle, "PRAGMA wal_checkpoint(TRUNCATE);", "Couldn't write the ledger's log into its file");
}

bool db::snapshotTo(const std::string& path) {
    sqlite3* source = getDateBase();
    if (!source) return false;
    fnd::Files::remove(path);
    sqlite3* target = nullptr;
    bool copied =
        sqlite3_open_v2(path.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (copied) {
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
        copied = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        if (sqlite3_backup_finish(backup) != SQLITE_OK) copied = false;
    }
    if (!copied) fnd::logf("Couldn't copy the ledger to %@ [%s].", path, sqlite3_errmsg(target));
    sqlite3_close_v2(target);
    if (!copied) fnd::Files::remove(path);
    return copied;
}

void db::closeDataBase() {
    std::lock_guard lock(state().mutex);
    state().ledgerProblem.clear();
    state().reportedProblem.clear();
    if (!state().handle) return;
    sqlite3_close_v2(state().handle);
    state().handle = nullptr;
}

sqlite3* db::heldDataBase() {
    std::lock_guard lock(state().mutex);
    return state().handle;
}

std::string db::rememberedVersion() {
    std::lock_guard lock(state().mutex);
    return state().rememberedVersion;
}

int db::oldVersion() { return integerValue(rememberedVersion()); }

bool db::writeVersionPlist(int version) {
    if (apartHandle) return true;  // a schema built apart has no version.plist
    return writeVersionPlist(version, fnd::Files::documentsPath(kVersionFile));
}

bool db::writeVersionPlist(int version, const std::string& path) {
    fnd::ValueDict dict;
    dict["CurSoftwareVersion"] = std::to_string(version);
    dict["CurDBVersion"] = std::to_string(version);
    dict["PrevSoftwareVersion"] = std::to_string(version - 1);
    dict["PrevDBVersion"] = std::to_string(version - 1);
    dict["CurDBFile"] = kDatabaseFile;
    dict["PrevDBFile"] = "";
    return fnd::PropertyList::write(path, fnd::Value(std::move(dict)));
}

// ---------------------------------------------------------------------------------------------
// Statements

std::string db::singleValue(sqlite3* handle, const std::string& sql) {
    fnd::SqlStatement stmt(handle, sql);
    while (stmt.step())
        if (!stmt.isNull(0)) return stmt.columnText(0);
    return {};
}

std::vector<std::string> db::columnValues(sqlite3* handle, const std::string& sql) {
    std::vector<std::string> values;
    fnd::SqlStatement stmt(handle, sql);
    while (stmt.step())
        if (!stmt.isNull(0)) values.push_back(stmt.columnText(0));
    if (stmt.failed()) values.clear();
    return values;
}

std::vector<std::string> db::tableNames(sqlite3* handle, const std::string& schema) {
    return columnValues(handle, "SELECT name FROM " + fnd::sqlIdentifier(schema) +
                                    ".sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                    "ORDER BY name;");
}

std::vector<std::string> db::columnNames(sqlite3* handle, const std::string& table, const std::string& schema) {
    // The ledger's SQLite has no table-valued pragma functions: the pragma itself names the table.
    std::vector<std::string> names;
    fnd::SqlStatement columns(
        handle, "PRAGMA " + fnd::sqlIdentifier(schema) + ".table_info(" + fnd::sqlIdentifier(table) + ");");
    while (columns.step()) names.push_back(columns.columnText(1));
    if (!columns.ok() || columns.failed()) names.clear();
    return names;
}

std::optional<std::vector<db::DeclaredColumn>> db::declaredColumns(sqlite3* handle, const std::string& table) {
    std::vector<DeclaredColumn> columns;
    fnd::SqlStatement info(handle, "PRAGMA main.table_info(" + fnd::sqlIdentifier(table) + ");");
    while (info.step())
        columns.push_back({info.columnText(1), info.columnText(2), info.columnText(4), !info.isNull(4),
                           info.columnInt(5) != 0, info.columnInt(3) != 0});
    if (!info.ok() || info.failed()) return std::nullopt;
    return columns;
}

bool db::execute(sqlite3* handle, const std::string& sql, const std::string& message) {
    if (!handle) {
        fnd::logf("%@: %@ [%s].\n", message, sql, "no database connection");
        return false;
    }
    char* error = nullptr;
    if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    fnd::logf("%@: %@ [%s].\n", message, sql, error ? error : sqlite3_errmsg(handle));
    sqlite3_free(error);
    return false;
}

std::string db::getSingleValueFromSql(const std::string& sql, const std::string&) {
    return singleValue(getDateBase(), sql);
}

void db::runSql(const std::string& sql, const std::string& error) { execute(getDateBase(), sql, error); }

std::string db::getCurDateAsDD() {
    const std::string today = getSingleValueFromSql("select date('now', 'localtime');", "Can' get current date");
    if (today.size() != 10 || today[4] != '-' || today[7] != '-') return {};
    return today.substr(8, 2);
}
