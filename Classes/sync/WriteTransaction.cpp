/*
 * Carries one write operation from its opening statement to a commit or a rollback. An owning
 * write outside a WriteBatch begins a real transaction; otherwise it opens a named savepoint, so
 * that its part can be undone alone. Statements pass through exec or queryText, and the first
 * failure sets a flag that turns the later ones and the commit into refusals. The destructor then
 * undoes whatever was opened and not committed. Failures that may clear by themselves also set a
 * flag shared by every write, which stays up until takePassingFailure reads it.
 */
#include "Classes/sync/WriteTransaction.h"

#include <sqlcipher/sqlite3.h>

#include <cstdlib>
#include <utility>

#include "Classes/core/Utilities.h"
#include "Classes/sync/WriteBatch.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

bool passingFailure = false;

bool passes(int errorCode) {
    // Extended codes keep the primary code in their low byte: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xff gives 10, SQLITE_IOERR.
    switch (errorCode & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_NOMEM:
        case SQLITE_CANTOPEN:
            return true;
        default:
            return false;
    }
}

// Nested savepoints each need a name of their own.
std::string nextSavepointName() {
    static unsigned long long count = 0;
    return fnd::format("write_%llu", ++count);
}

}  // namespace

WriteTransaction::WriteTransaction(bool needTrans) : owning_(needTrans) {
    // SQLite refuses BEGIN while a transaction is open, so an owning write within an open batch
    // falls back to a savepoint.
    if (owning_ && !WriteBatch::isOpen()) {
        open_ = Utilities::runSql("BEGIN TRANSACTION;", "Couldn't begin transaction");
    } else {
        savepoint_ = nextSavepointName();
        open_ = Utilities::runSql(fnd::sql("SAVEPOINT %@;", fnd::SqlFragment(savepoint_)), "Couldn't begin savepoint");
    }
    if (!open_) {
        notePassingFailure();
        failed_ = true;
    }
}

WriteTransaction::~WriteTransaction() {
    if (open_ && !committed_) rollBack();
}

void WriteTransaction::rollBack() {
    if (savepoint_.empty()) {
        Utilities::runSql("ROLLBACK TRANSACTION;", "Couldn't roll back transaction");
        return;
    }
    const fnd::SqlFragment name(savepoint_);
    // ROLLBACK TO undoes the changes but leaves the savepoint on the stack; RELEASE takes it off,
    // and the surrounding transaction stays open.
    Utilities::runSql(fnd::sql("ROLLBACK TO %@; RELEASE %@;", name, name), "Couldn't roll back savepoint");
}

void WriteTransaction::notePassingFailure() {
    sqlite3* handle = Utilities::theDateBase();
    if (!handle || passes(sqlite3_extended_errcode(handle))) passingFailure = true;
}

bool WriteTransaction::takePassingFailure() { return std::exchange(passingFailure, false); }

bool WriteTransaction::fail() {
    notePassingFailure();
    failed_ = true;
    return false;
}

bool WriteTransaction::exec(const std::string& sql, const std::string& message) {
    if (failed_ || committed_) return false;
    return Utilities::runSql(sql, message) || fail();
}

int WriteTransaction::insert(const std::string& sql, const std::string& message) {
    if (!exec(sql, message)) return 0;
    sqlite3* handle = Utilities::theDateBase();
    // An INSERT can succeed without adding a row, as with OR IGNORE, and the last rowid would then
    // belong to an earlier insert.
    if (!handle || sqlite3_changes(handle) != 1) {
        fnd::logf("%@: %@ [no row inserted].\n", message, sql);
        fail();
        return 0;
    }
    return static_cast<int>(sqlite3_last_insert_rowid(handle));
}

// A local row passes -1 and gets its own key as deviceKey, so key 42 stores 42; a received one
// with deviceKey 7 stores 7 beside local key 42.
int WriteTransaction::insertRow(ReplicatedTable table, const std::string& sql, const std::string& message,
                                int deviceKey) {
    const int key = insert(sql, message);
    if (key == 0) return 0;
    const std::string name = WriteRules::tableName(table);
    const bool stored = exec(fnd::sql("UPDATE %@ SET deviceKey = %d WHERE key = %d;", fnd::SqlFragment(name),
                                      deviceKey == -1 ? key : deviceKey, key),
                             "Couldn't add deviceKey in " + name);
    return stored ? key : 0;
}

std::optional<std::string> WriteTransaction::queryText(const std::string& sql, const std::string& message) {
    if (failed_ || committed_) return std::nullopt;
    sqlite3* handle = Utilities::theDateBase();
    fnd::SqlStatement statement(handle, sql);
    std::string value;
    while (statement.step()) {
        if (statement.isNull(0)) continue;
        value = statement.columnText(0);
        break;
    }
    if (statement.failed()) {
        fnd::logf("%@: %@ [%s].\n", message, sql, handle ? sqlite3_errmsg(handle) : "no database");
        fail();
        return std::nullopt;
    }
    return value;
}

long long WriteTransaction::queryInt(const std::string& sql, const std::string& message) {
    auto text = queryText(sql, message);
    return text ? std::strtoll(text->c_str(), nullptr, 10) : 0;
}

bool WriteTransaction::storeSequence(int lastUpdateSeq) {
    if (lastUpdateSeq == -1) return !failed_;
    return exec(fnd::sql("UPDATE SyncInfo SET lastUpdateSeq = %d;", lastUpdateSeq), "Couldn't update lastUpdateSeq");
}

bool WriteTransaction::commit(const std::string& message) {
    if (failed_ || committed_) return false;
    const bool done = savepoint_.empty()
                          ? Utilities::runSql("COMMIT TRANSACTION;", message)
                          : Utilities::runSql(fnd::sql("RELEASE %@;", fnd::SqlFragment(savepoint_)), message);
    // open_ stays true here, so the destructor rolls back what a refused COMMIT left open.
    if (!done) return fail();
    committed_ = true;
    open_ = false;
    return true;
}
