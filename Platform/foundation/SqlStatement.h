#pragma once
// One prepared SQLite statement, finalized when it goes out of scope.
//
//   fnd::SqlStatement stmt(handle, "SELECT key, name FROM Payee WHERE deviceKey = ?;");
//   stmt.bind(1, 12);
//   while (stmt.step()) use(stmt.columnInt(0), stmt.columnText(1));
//
// A statement that failed (to prepare, bind or step) keeps the database's error text.
#include <concepts>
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
    // Runs a statement that answers no rows to its end: true when it got there.
    bool execute();
    bool failed() const noexcept { return failed_; }
    // The database's words for the first failure; "" while nothing failed.
    const std::string& errorText() const noexcept { return error_; }

    // Binds the 1-based parameter ("?" or "?NNN"); false, and failed(), when the index has no
    // parameter. Text is copied.
    template <std::integral T>
    requires(!std::same_as<T, bool>) bool bind(int index, T value) {
        return bindInt64(index, static_cast<std::int64_t>(value));
    }
    bool bind(int index, double value);
    bool bind(int index, std::string_view text);
    bool bindNull(int index);
    // Back to before the first row with the bindings kept, ready to run again; clears a failure
    // of the last run.
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    int columnInt(int column) const;
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    // The column as SQLite's text form ("" for NULL).
    std::string columnText(int column) const;

    sqlite3_stmt* get() const noexcept { return stmt_; }

private:
    bool bindInt64(int index, std::int64_t value);
    bool checkBind(int rc);
    void fail(const char* fallback);

    sqlite3* handle_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool failed_ = false;
    std::string error_;
};

}  // namespace fnd
