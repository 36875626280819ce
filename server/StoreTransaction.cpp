#include "server/StoreTransaction.h"

#include <sqlcipher/sqlite3.h>

#include "server/StoreQuery.h"

namespace relay {

StoreTransaction::StoreTransaction(sqlite3* db) : db_(db) { StoreQuery(db_, "BEGIN IMMEDIATE;").run(); }

StoreTransaction::~StoreTransaction() {
    if (open_) sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
}

void StoreTransaction::commit() {
    StoreQuery(db_, "COMMIT;").run();
    open_ = false;
}

}  // namespace relay
