#include "server/StoreQuery.h"

#include <sqlcipher/sqlite3.h>

namespace relay {

StoreQuery::StoreQuery(sqlite3* db, std::string_view sql) : db_(db), stmt_(db, sql) {
    if (!stmt_.ok()) throw StoreError(std::string("cannot prepare a statement: ") + sqlite3_errmsg(db_));
}

void StoreQuery::check(int rc, const char* what) const {
    if (rc != SQLITE_OK) throw StoreError(std::string(what) + ": " + sqlite3_errmsg(db_));
}

StoreQuery& StoreQuery::bind(int index, std::string_view text) {
    check(sqlite3_bind_text64(stmt_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
          "cannot bind a text");
    return *this;
}

StoreQuery& StoreQuery::bind(int index, std::int64_t number) {
    check(sqlite3_bind_int64(stmt_.get(), index, number), "cannot bind a number");
    return *this;
}

StoreQuery& StoreQuery::bindReal(int index, double number) {
    check(sqlite3_bind_double(stmt_.get(), index, number), "cannot bind a number");
    return *this;
}

StoreQuery& StoreQuery::bindBlob(int index, std::string_view bytes) {
    check(sqlite3_bind_blob64(stmt_.get(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT), "cannot bind bytes");
    return *this;
}

bool StoreQuery::step() {
    const bool row = stmt_.step();
    if (stmt_.failed()) throw StoreError(std::string("statement failed: ") + sqlite3_errmsg(db_));
    return row;
}

void StoreQuery::run() {
    while (step()) {
    }
}

std::string StoreQuery::blob(int column) const {
    const void* bytes = sqlite3_column_blob(stmt_.get(), column);
    const int size = sqlite3_column_bytes(stmt_.get(), column);
    return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size)) : std::string();
}

}  // namespace relay
