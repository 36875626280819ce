#include "Platform/foundation/SqlStatement.h"

#include <sqlcipher/sqlite3.h>

#include <limits>

namespace fnd {

SqlStatement::SqlStatement(sqlite3* handle, std::string_view sql) {
    if (!handle || sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        failed_ = true;
        return;
    }
    if (sqlite3_prepare_v2(handle, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        failed_ = true;
    }
}

SqlStatement::~SqlStatement() { sqlite3_finalize(stmt_); }

bool SqlStatement::step() {
    if (!stmt_ || failed_) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) failed_ = true;
    return false;
}

int SqlStatement::columnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

bool SqlStatement::isNull(int column) const {
    return !stmt_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

int SqlStatement::columnInt(int column) const { return stmt_ ? sqlite3_column_int(stmt_, column) : 0; }

std::int64_t SqlStatement::columnInt64(int column) const {
    return stmt_ ? sqlite3_column_int64(stmt_, column) : 0;
}

double SqlStatement::columnDouble(int column) const { return stmt_ ? sqlite3_column_double(stmt_, column) : 0; }

std::string SqlStatement::columnText(int column) const {
    if (!stmt_) return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

}  // namespace fnd
