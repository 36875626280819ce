#pragma once
// One statement of the service's store with its parameters bound (never spliced into the SQL).
// Any failure raises StoreError: the store is ours, so a failing statement is exceptional.
//
//   StoreQuery q(statements, "SELECT id FROM GroupInfo WHERE name = ?1;");
//   q.bind(1, name);
//   if (q.step()) use(q.int64(0));
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Platform/foundation/SqlStatement.h"

namespace relay {

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The store's statements, each prepared on its first use and kept for the next. Not thread-safe.
class StoreStatements {
public:
    explicit StoreStatements(sqlite3* db) : db_(db) {}
    StoreStatements(const StoreStatements&) = delete;
    StoreStatements& operator=(const StoreStatements&) = delete;

    sqlite3* db() const noexcept { return db_; }

private:
    friend class StoreQuery;
    struct Kept {
        std::unique_ptr<fnd::SqlStatement> statement;
        bool inUse = false;
    };

    sqlite3* db_;
    std::unordered_map<std::string, Kept> kept_;
};

class StoreQuery {
public:
    // The kept statement of this text; a statement of its own while the kept one is in use.
    StoreQuery(StoreStatements& statements, std::string_view sql);
    // Ends the use: a kept statement is reset and lets go of its parameters.
    ~StoreQuery();
    StoreQuery(const StoreQuery&) = delete;
    StoreQuery& operator=(const StoreQuery&) = delete;

    StoreQuery& bind(int index, std::string_view text);
    StoreQuery& bind(int index, std::int64_t number);
    StoreQuery& bindReal(int index, double number);
    StoreQuery& bindBlob(int index, std::string_view bytes);

    // True while there is a row; false when done.
    bool step();
    // Runs a statement that answers no rows.
    void run();

    std::int64_t int64(int column) const { return stmt_->columnInt64(column); }
    bool isNull(int column) const { return stmt_->isNull(column); }
    std::string text(int column) const { return stmt_->columnText(column); }
    // The column's text without a copy; valid until the next step.
    std::string_view textView(int column) const;
    std::string blob(int column) const;

private:
    void check(int rc, const char* what) const;

    sqlite3* db_;
    std::unique_ptr<fnd::SqlStatement> own_;
    StoreStatements::Kept* kept_ = nullptr;
    fnd::SqlStatement* stmt_ = nullptr;
};

}  // namespace relay
