/*
 * Keeps one keyed SQLite store behind a single handle, held in a function-local static and guarded
 * by one process-wide mutex. openDB closes whatever was open, applies the key, proves it with a
 * read, then creates or upgrades the tables; the query helpers borrow the handle through
 * getDataBase, which keeps the mutex locked while they work. Calls nest on one thread, as when
 * openDB calls runSql, so the mutex has to stay recursive. Before a successful openDB the helpers
 * get a null handle.
 */
#include "Classes/ledger/exchange/SecureDB.h"

#include <sqlcipher/sqlite3.h>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

std::recursive_mutex& storeMutex() {
    static std::recursive_mutex m;
    return m;
}

sqlite3*& handle() {
    static sqlite3* h = nullptr;
    return h;
}

std::string storePath() { return fnd::Files::documentsPath(SecureDB::kStoreFile); }

bool removeFile(const char* name) { return fnd::Files::remove(fnd::Files::documentsPath(name)); }

// The key is the password's UTF-8 bytes, whole; it is handed over in binary and never enters SQL text.
bool applyKey(sqlite3* h, const std::string& password) {
    return sqlite3_key(h, password.data(), static_cast<int>(password.size())) == SQLITE_OK;
}

// Setting a key succeeds even when the password is wrong, because the cipher is put to work only
// when a page is read. This count forces that read; it yields one row even for an empty store, so
// a new file passes too.
bool keyReadsStore(sqlite3* h) {
    fnd::SqlStatement proof(h, "SELECT count(*) FROM sqlite_master;");
    return proof.step();
}

}  // namespace

bool SecureDB::secureDbExists() { return fnd::Files::exists(storePath()); }

bool SecureDB::openDB(const std::string& password) {
    std::lock_guard lock(storeMutex());
    closeDataBase();
    // Asked before the open, which creates a missing file; afterwards a new store would look like
    // an old one and never get its VersionInfo table.
    const bool existed = secureDbExists();
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(storePath().c_str(), &opened,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // Stored before the checks because SQLite usually hands back a handle even when the open
    // fails, and closeDataBase can release only what is stored here.
    handle() = opened;
    if (rc != SQLITE_OK || !applyKey(opened, password) || !keyReadsStore(opened)) {
        closeDataBase();
        return false;
    }
    if (!existed) {
        runSql("CREATE TABLE VersionInfo (key INTEGER PRIMARY KEY, currentVersion INTEGER);",
               "Couldn't initialize version");
        runSql("INSERT INTO VersionInfo (currentVersion) VALUES (0);", "Couldn't insert version");
    }
    // A new store reads "0" here and is upgraded; one that reads "1" is left as it is.
    if (getSingleValueFromSql("SELECT currentVersion FROM VersionInfo;", "Couldn't get last version") != "1")
        evolveSchema();
    return true;
}

SecureDB::Access SecureDB::getDataBase() { return Access(storeMutex(), handle()); }

std::string SecureDB::getSingleValueFromSql(const std::string& sql, const std::string&) {
    Access db = getDataBase();
    // Declared after db, so it is destroyed first, while the lock is still held.
    fnd::SqlStatement stmt(db.get(), sql);
    while (stmt.step())
        if (!stmt.isNull(0)) return stmt.columnText(0);
    return {};
}

void SecureDB::runSql(const std::string& sql, const std::string& errorMsg) {
    Access db = getDataBase();
    char* error = nullptr;
    if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // With a null handle sqlite3_exec fails without setting a message, so the text is taken
        // from the call, then from the handle, then from the fixed wording.
        const std::string why = error ? error : db.get() ? sqlite3_errmsg(db.get()) : "no store is open";
        fnd::Log::write(fnd::format("%@: [%s].\n", errorMsg, why.c_str()));
    }
    sqlite3_free(error);
}

bool SecureDB::runBoundSql(const std::string& sql, const std::vector<Argument>& arguments,
                           const std::string& errorMsg) {
    Access db = getDataBase();
    fnd::SqlStatement stmt(db.get(), sql);
    bool ok = stmt.ok();
    for (std::size_t i = 0; ok && i < arguments.size(); ++i) {
        // SQLite counts parameters from 1, so arguments[0] goes to the first "?". The first bind
        // that fails ends the loop, and the statement is then not run.
        const int index = static_cast<int>(i + 1);
        ok = std::visit([&](const auto& value) { return stmt.bind(index, value); }, arguments[i]);
    }
    if (ok) ok = stmt.execute();
    if (!ok) {
        const std::string why = !db.get() ? "no store is open" : stmt.errorText();
        fnd::Log::write(fnd::format("%@: [%s].\n", errorMsg, why.c_str()));
    }
    return ok;
}

bool SecureDB::evolveSchema() {
    if (getSingleValueFromSql("SELECT currentVersion FROM VersionInfo;", "Couldn't get last version") == "0")
        evolveSchemaToVersion1();
    return true;
}

bool SecureDB::evolveSchemaToVersion1() {
    // Held across all the statements below, so no other thread can slip one into the open
    // transaction.
    Access db = getDataBase();
    runSql("BEGIN TRANSACTION;", "Couldn't begin transaction");
    runSql(
        "CREATE TABLE SecureAccount (key INTEGER PRIMARY KEY, accountKey INTEGER, accountType INTEGER, fiName TEXT, "
        "guid TEXT, fiUser TEXT, fiPassword TEXT, fiAccount TEXT, fiRoutingNumber TEXT, fiBankAccountType TEXT, "
        "fiBrokerId TEXT, lastFetchDate DATETIME, seqNum INTEGER, downloadCount INTEGER DEFAULT 0, minPayment TEXT, "
        "dueDate DATE, availCredit TEXT, creditLimit TEXT);",
        "Couldn't upgrade schema");
    // Written in the same transaction as the table: a process stopped before the commit leaves
    // version 0, and the next open upgrades again.
    runSql("UPDATE VersionInfo SET currentVersion = 1;", "Couldn't update version");
    runSql("COMMIT TRANSACTION;", "Couldn't commit transaction");
    return true;
}

bool SecureDB::deleteSecureDb() {
    std::lock_guard lock(storeMutex());
    return removeStore() && removeFile(kAttemptsFile) && removeFile(kDirectoryCacheFile);
}

bool SecureDB::removeStore() {
    std::lock_guard lock(storeMutex());
    closeDataBase();
    return removeFile(kStoreFile);
}

void SecureDB::removeOptionFiles() {
    removeFile(kAttemptsFile);
    removeFile(kDirectoryCacheFile);
}

void SecureDB::closeDataBase() {
    std::lock_guard lock(storeMutex());
    if (handle()) sqlite3_close_v2(handle());
    // Cleared so that a second close does nothing.
    handle() = nullptr;
}
