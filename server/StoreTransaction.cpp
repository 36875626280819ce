/*
 * Writes are grouped in a transaction, or in a savepoint when the connection has already left
 * autocommit mode; commit() or the destructor ends whichever was begun.
 */
#include "server/StoreTransaction.h"

#include <sqlcipher/sqlite3.h>

namespace relay {

StoreTransaction::StoreTransaction(StoreStatements& statements)
    : statements_(statements), nested_(sqlite3_get_autocommit(statements.db()) == 0) {
    StoreQuery(statements_, nested_ ? "SAVEPOINT part;" : "BEGIN IMMEDIATE;").run();
}

StoreTransaction::~StoreTransaction() {
    if (!open_) return;
    sqlite3* db = statements_.db();
    // ROLLBACK TO leaves the savepoint itself open, so RELEASE must follow.
    if (nested_)
        sqlite3_exec(db, "ROLLBACK TO part; RELEASE part;", nullptr, nullptr, nullptr);
    else
        sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
}

void StoreTransaction::commit() {
    StoreQuery(statements_, nested_ ? "RELEASE part;" : "COMMIT;").run();
    open_ = false;
}

}  // namespace relay
