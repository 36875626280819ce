/*
 * Carries SQL text through prepare, bind, step and column reads on one SQLite statement. Errors
 * from these stages meet in fail(), which records the first one; from then on step() answers false
 * until reset(). A constructor that could not prepare leaves stmt_ null, and step(), reset(), the
 * binds and the column reads test for that before calling SQLite.
 */
#include "Platform/foundation/SqlStatement.h"

#include <sqlcipher/sqlite3.h>

#include <limits>

namespace fnd {

SqlStatement::SqlStatement(sqlite3* handle, std::string_view sql) : handle_(handle) {
    if (!handle) {
        fail("no database connection");
        return;
    }
    if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        fail("statement too long");
        return;
    }
    if (sqlite3_prepare_v2(handle, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
        fail("prepare failed");
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

SqlStatement::~SqlStatement() { sqlite3_finalize(stmt_); }

void SqlStatement::fail(const char* fallback) {
    // The connection's message belongs to its latest call, so it is copied now; the fallback
    // serves when there is no handle or no error code.
    if (!failed_) error_ = handle_ && sqlite3_errcode(handle_) != SQLITE_OK ? sqlite3_errmsg(handle_) : fallback;
    failed_ = true;
}

bool SqlStatement::step() {
    if (!stmt_ || failed_) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail("step failed");
    return false;
}

bool SqlStatement::execute() {
    while (step()) {
    }
    // Text with no statement in it, such as a lone comment, prepares without an error, hence the
    // check of ok() too.
    return ok() && !failed_;
}

void SqlStatement::reset() {
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    failed_ = false;
    error_.clear();
}

bool SqlStatement::checkBind(int rc) {
    if (rc == SQLITE_OK) return true;
    fail(rc == SQLITE_RANGE ? "no such parameter" : "bind failed");
    return false;
}

bool SqlStatement::bindInt64(int index, std::int64_t value) {
    if (!stmt_) return false;
    return checkBind(sqlite3_bind_int64(stmt_, index, value));
}

bool SqlStatement::bind(int index, double value) {
    if (!stmt_) return false;
    return checkBind(sqlite3_bind_double(stmt_, index, value));
}

bool SqlStatement::bind(int index, std::string_view text) {
    if (!stmt_) return false;
    // A null pointer would bind NULL, so an empty view without data binds "" instead.
    return checkBind(
        sqlite3_bind_text64(stmt_, index, text.data() ? text.data() : "", text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

bool SqlStatement::bindNull(int index) {
    if (!stmt_) return false;
    return checkBind(sqlite3_bind_null(stmt_, index));
}

int SqlStatement::columnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

bool SqlStatement::isNull(int column) const { return !stmt_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

int SqlStatement::columnInt(int column) const { return stmt_ ? sqlite3_column_int(stmt_, column) : 0; }

std::int64_t SqlStatement::columnInt64(int column) const { return stmt_ ? sqlite3_column_int64(stmt_, column) : 0; }

double SqlStatement::columnDouble(int column) const { return stmt_ ? sqlite3_column_double(stmt_, column) : 0; }

std::string SqlStatement::columnText(int column) const {
    if (!stmt_) return {};
    // The text call comes first because it may convert the value, and the byte count is then that
    // of the converted text, embedded NULs included.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

}  // namespace fnd
