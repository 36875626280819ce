#include "Classes/sync/WriteTransaction.h"

#include <sqlcipher/sqlite3.h>

#include <cstdlib>

#include "Classes/core/Utilities.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

WriteTransaction::WriteTransaction(bool needTrans) : owning_(needTrans) {
    if (!owning_) return;
    open_ = Utilities::runSql("BEGIN TRANSACTION;", "Couldn't begin transaction");
    if (!open_) failed_ = true;
}

WriteTransaction::~WriteTransaction() {
    if (open_ && !committed_) Utilities::runSql("ROLLBACK TRANSACTION;", "Couldn't roll back transaction");
}

bool WriteTransaction::fail() {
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
    if (!handle || sqlite3_changes(handle) != 1) {
        fnd::logf("%@: %@ [no row inserted].\n", message, sql);
        fail();
        return 0;
    }
    return static_cast<int>(sqlite3_last_insert_rowid(handle));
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
    if (!owning_) return committed_ = true;
    if (!Utilities::runSql("COMMIT TRANSACTION;", message)) return fail();
    committed_ = true;
    open_ = false;
    return true;
}
