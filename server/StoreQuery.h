#pragma once
// One statement of the service's store with its parameters bound (never spliced into the SQL).
// Any failure raises StoreError: the store is ours, so a failing statement is exceptional.
//
//   StoreQuery q(db, "SELECT id FROM GroupInfo WHERE name = ?1;");
//   q.bind(1, name);
//   if (q.step()) use(q.int64(0));
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Platform/foundation/SqlStatement.h"

namespace relay {

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class StoreQuery {
public:
    StoreQuery(sqlite3* db, std::string_view sql);

    StoreQuery& bind(int index, std::string_view text);
    StoreQuery& bind(int index, std::int64_t number);
    StoreQuery& bindReal(int index, double number);
    StoreQuery& bindBlob(int index, std::string_view bytes);

    // True while there is a row; false when done.
    bool step();
    // Runs a statement that answers no rows.
    void run();

    std::int64_t int64(int column) const { return stmt_.columnInt64(column); }
    std::string text(int column) const { return stmt_.columnText(column); }
    std::string blob(int column) const;

private:
    void check(int rc, const char* what) const;

    sqlite3* db_;
    fnd::SqlStatement stmt_;
};

}  // namespace relay
