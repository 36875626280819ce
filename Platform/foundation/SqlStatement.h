#pragma once
// One prepared SQLite statement, finalized when it goes out of scope.
//
//   fnd::SqlStatement stmt(handle, "SELECT key, name FROM Payee;");
//   while (stmt.step()) use(stmt.columnInt(0), stmt.columnText(1));
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace fnd {

class SqlStatement {
public:
    // Prepares the first statement of the text; ok() tells whether that worked (a null handle fails).
    SqlStatement(sqlite3* handle, std::string_view sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    bool ok() const noexcept { return stmt_ != nullptr; }
    // Advances to the next row: true while there is one; false at the end or on an error
    // (failed() then tells which).
    bool step();
    bool failed() const noexcept { return failed_; }

    int columnCount() const;
    bool isNull(int column) const;
    int columnInt(int column) const;
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    // The column as SQLite's text form ("" for NULL).
    std::string columnText(int column) const;

    sqlite3_stmt* get() const noexcept { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool failed_ = false;
};

}  // namespace fnd
