#include "Classes/ledger/sync/WriteTransaction.h"

#include <sqlcipher/sqlite3.h>

#include <cstdlib>
#include <utility>

#include "Classes/ledger/core/KeyFloors.h"
#include "Classes/ledger/core/RowKeys.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/WriteBatch.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

bool passingFailure = false;
bool ownKeys = false;
bool nulInText = false;

// The ReceivedBatch that lives, if any.
struct Received {
    bool active = false;
    bool direct = false;       // its writes run without savepoints of their own
    bool writeUndone = false;  // a write of the current operation ended uncommitted
};
Received received;

long long changedRows() {
    sqlite3* handle = Utilities::theDateBase();
    return handle ? sqlite3_total_changes(handle) : 0;
}

bool passes(int errorCode) {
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

}  // namespace

// Savepoints nest strictly (each write's scope ends before its caller's), and SQLite's RELEASE and
// ROLLBACK TO name the most recent savepoint of a name, so every write's savepoint can share one
// name - and its statements can be kept.
WriteTransaction::WriteTransaction(bool needTrans) : owning_(needTrans) {
    inSavepoint_ = !owning_ || WriteBatch::isOpen();
    changesAtStart_ = changedRows();
    if (received.direct) {
        direct_ = true;
        return;
    }
    open_ = inSavepoint_ ? runKept("SAVEPOINT write;", "Couldn't begin savepoint")
                         : runKept("BEGIN TRANSACTION;", "Couldn't begin transaction");
    if (!open_) {
        notePassingFailure();
        failed_ = true;
    }
}

WriteTransaction::~WriteTransaction() {
    if (open_ && !committed_) rollBack();
    if (received.active && !committed_ && (failed_ || changedRows() != changesAtStart_)) received.writeUndone = true;
}

WriteTransaction::ReceivedBatch::ReceivedBatch(bool savepointPerWrite) { received = {true, !savepointPerWrite, false}; }

WriteTransaction::ReceivedBatch::~ReceivedBatch() { received = {}; }

void WriteTransaction::ReceivedBatch::beginOperation() {
    received.writeUndone = false;
    operationStart_ = changedRows();
}

bool WriteTransaction::ReceivedBatch::operationBroken() const {
    return received.writeUndone && changedRows() != operationStart_;
}

bool WriteTransaction::ReceivedBatch::operationFailed() const { return received.writeUndone; }

bool WriteTransaction::runKept(std::string_view sql, const std::string& message) {
    WriteStatement statement(sql);
    if (statement.run()) return true;
    fnd::logf("%@: %@ [%@].\n", message, statement.sql(), statement.errorText());
    return false;
}

void WriteTransaction::rollBack() {
    if (!inSavepoint_) {
        runKept("ROLLBACK TRANSACTION;", "Couldn't roll back transaction");
        return;
    }
    runKept("ROLLBACK TO write;", "Couldn't roll back savepoint");
    runKept("RELEASE write;", "Couldn't roll back savepoint");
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

bool WriteTransaction::fail(const WriteStatement& statement, const std::string& message) {
    fnd::logf("%@: %@ [%@].\n", message, statement.sql(), statement.errorText());
    return fail();
}

bool WriteTransaction::exec(const std::string& sql, const std::string& message) {
    if (!usable()) return false;
    // SQLite would read the statement only up to the NUL: it is refused whole instead.
    if (sql.find('\0') != std::string::npos) {
        fnd::logf("%@: a text of the statement holds a NUL character [refused].\n", message);
        nulInText = true;
        return fail();
    }
    return Utilities::runSql(sql, message) || fail();
}

bool WriteTransaction::takeNulInText() { return std::exchange(nulInText, false); }

int WriteTransaction::insertedKey(std::string_view sql, const std::string& message) {
    sqlite3* handle = Utilities::theDateBase();
    if (!handle || sqlite3_changes(handle) != 1) {
        fnd::logf("%@: %@ [no row inserted].\n", message, sql);
        fail();
        return 0;
    }
    const sqlite3_int64 key = sqlite3_last_insert_rowid(handle);
    if (RowKeys::isKey(key)) return static_cast<int>(key);
    fnd::logf("%@: %@ [the new row's key %d is no key].\n", message, sql, key);
    fail();
    return 0;
}

int WriteTransaction::insert(const std::string& sql, const std::string& message) {
    return exec(sql, message) ? insertedKey(sql, message) : 0;
}

fnd::SqlFragment WriteTransaction::NewRow::keySql() const { return fnd::SqlFragment(std::to_string(key)); }

int WriteTransaction::newKey(std::string_view table, int floor) {
    if (!usable()) return 0;
    long long ordinaryKey = 0;
    {
        WriteStatement ordinary(RowKeys::ordinaryKeyQuery(table), floor);
        if (!ordinary.step()) {
            fail(ordinary, "Couldn't add " + std::string(table));
            return 0;
        }
        ordinaryKey = ordinary->columnInt64(0);
    }
    const auto key = RowKeys::keyAfter(table, ordinaryKey, floor);
    if (!key) fail();
    return key.value_or(0);
}

WriteTransaction::OwnKeys::OwnKeys() { ownKeys = true; }

WriteTransaction::OwnKeys::~OwnKeys() { ownKeys = false; }

bool WriteTransaction::keyIsHeld(std::string_view table, int key) {
    if (!usable()) return false;
    WriteStatement held(fnd::sql("SELECT 1 FROM %@ WHERE key = ?;", fnd::SqlFragment(std::string(table))), key);
    const bool found = held.step();
    if (held.failed()) fail(held, "Couldn't read the keys of " + std::string(table));
    return found;
}

WriteTransaction::NewRow WriteTransaction::newRow(ReplicatedTable table, int deviceKey) {
    const char* name = replicatedTableName(table);
    // A change of this device's own keeps the key it gave its row where that key is free; where a
    // ledger put in place of the one it was made in holds the key (another member's backup, the
    // family's initial data), the row takes a new key as a received one does, under the same origin,
    // and every later change that names the origin finds it there.
    if (ownKeys && deviceKey > 0 && !keyIsHeld(name, deviceKey)) return {usable() ? deviceKey : 0, deviceKey};
    // Only the keys of rows made here are origin keys that other devices know, and the floor keeps
    // them from repeating. A received row stays above it too: a row of this device's that a restored
    // ledger lacks comes back under its own key when the relay's log brings its change again.
    const int key = newKey(name, KeyFloors::floorOf(name));
    return {key, deviceKey == -1 ? key : deviceKey};
}

std::optional<std::string> WriteTransaction::firstValue(WriteStatement& statement, const std::string& message) {
    std::string value;
    while (statement.step()) {
        if (statement->isNull(0)) continue;
        value = statement->columnText(0);
        break;
    }
    if (statement.failed()) {
        fail(statement, message);
        return std::nullopt;
    }
    return value;
}

std::vector<std::vector<std::string>> WriteTransaction::allRows(WriteStatement& statement, const std::string& message) {
    std::vector<std::vector<std::string>> rows;
    while (statement.step()) {
        std::vector<std::string> row;
        for (int column = 0; column < statement->columnCount(); ++column) row.push_back(statement->columnText(column));
        rows.push_back(std::move(row));
    }
    if (!statement.failed()) return rows;
    fail(statement, message);
    return {};
}

std::optional<std::string> WriteTransaction::queryText(const std::string& sql, const std::string& message) {
    if (!usable()) return std::nullopt;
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

long long WriteTransaction::integerOf(const std::optional<std::string>& text) {
    return text ? std::strtoll(text->c_str(), nullptr, 10) : 0;
}

long long WriteTransaction::queryInt(const std::string& sql, const std::string& message) {
    return integerOf(queryText(sql, message));
}

bool WriteTransaction::storeSequence(int lastUpdateSeq) {
    if (lastUpdateSeq == -1 || received.active) return !failed_;
    return execWith("UPDATE SyncInfo SET lastUpdateSeq = ?;", "Couldn't update lastUpdateSeq", lastUpdateSeq);
}

bool WriteTransaction::commit(const std::string& message) {
    if (!usable()) return false;
    const bool done =
        direct_ || (inSavepoint_ ? runKept("RELEASE write;", message) : runKept("COMMIT TRANSACTION;", message));
    if (!done) return fail();
    committed_ = true;
    open_ = false;
    return true;
}
