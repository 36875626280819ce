/*
 * Lends out prepared statements keyed by their SQL text and turns SQLite's error codes into
 * exceptions. A query borrows the kept statement on construction, is bound, stepped and read, and
 * gives the statement back on destruction, so the StoreStatements must outlive the queries made
 * from it.
 */
#include "server/StoreQuery.h"

#include <sqlcipher/sqlite3.h>

namespace relay {
namespace {

std::unique_ptr<fnd::SqlStatement> prepared(sqlite3* db, std::string_view sql) {
    auto statement = std::make_unique<fnd::SqlStatement>(db, sql);
    if (!statement->ok()) throw StoreError(std::string("cannot prepare a statement: ") + sqlite3_errmsg(db));
    return statement;
}

}  // namespace

StoreQuery::StoreQuery(StoreStatements& statements, std::string_view sql) : db_(statements.db()) {
    auto [it, added] = statements.kept_.try_emplace(std::string(sql));
    StoreStatements::Kept& kept = it->second;
    // Empty on first use, and also after an earlier preparation that threw, which is then tried
    // again.
    if (!kept.statement) kept.statement = prepared(db_, sql);
    // The same SQL may run inside a loop over its own rows; sharing the statement would rebind and
    // reset the outer query.
    if (kept.inUse) {
        own_ = prepared(db_, sql);
        stmt_ = own_.get();
        return;
    }
    kept.inUse = true;
    // The pointer stays good while other texts are added, since an unordered_map does not move its
    // elements when it rehashes.
    kept_ = &kept;
    stmt_ = kept.statement.get();
}

StoreQuery::~StoreQuery() {
    if (!kept_) return;
    // SQLite keeps the bindings through a reset, so they are cleared separately.
    stmt_->reset();
    sqlite3_clear_bindings(stmt_->get());
    kept_->inUse = false;
}

void StoreQuery::check(int rc, const char* what) const {
    if (rc != SQLITE_OK) throw StoreError(std::string(what) + ": " + sqlite3_errmsg(db_));
}

StoreQuery& StoreQuery::bind(int index, std::string_view text) {
    check(sqlite3_bind_text64(stmt_->get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
          "cannot bind a text");
    return *this;
}

StoreQuery& StoreQuery::bind(int index, std::int64_t number) {
    check(sqlite3_bind_int64(stmt_->get(), index, number), "cannot bind a number");
    return *this;
}

StoreQuery& StoreQuery::bindReal(int index, double number) {
    check(sqlite3_bind_double(stmt_->get(), index, number), "cannot bind a number");
    return *this;
}

StoreQuery& StoreQuery::bindBlob(int index, std::string_view bytes) {
    check(sqlite3_bind_blob64(stmt_->get(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT), "cannot bind bytes");
    return *this;
}

bool StoreQuery::step() {
    const bool row = stmt_->step();
    if (stmt_->failed()) throw StoreError(std::string("statement failed: ") + sqlite3_errmsg(db_));
    return row;
}

void StoreQuery::run() {
    while (step()) {
    }
}

std::string_view StoreQuery::textView(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_->get(), column));
    // Asked after the text, because sqlite3_column_text may convert the value to UTF-8 and so
    // change its length.
    const int size = sqlite3_column_bytes(stmt_->get(), column);
    return bytes ? std::string_view(bytes, static_cast<std::size_t>(size)) : std::string_view();
}

std::string StoreQuery::blob(int column) const {
    const void* bytes = sqlite3_column_blob(stmt_->get(), column);
    const int size = sqlite3_column_bytes(stmt_->get(), column);
    // SQLite gives a null pointer for an empty blob as well as for NULL, so both come out empty;
    // isNull() tells them apart.
    return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size)) : std::string();
}

}  // namespace relay
