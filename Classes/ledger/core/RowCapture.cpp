#include "Classes/ledger/core/RowCapture.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/ReplicatedTable.h"
#include "Classes/ledger/sync/WriteStatement.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

// The columns SyncOwnUndo holds a row's state in: c0, c1, ... in the order of the table's columns.
constexpr int kStateColumns = 48;

int& openScopes() {
    static int open = 0;
    return open;
}

// The change the writes of the open capture belong to, when it is known as they are made.
std::optional<std::string>& currentOwner() {
    static std::optional<std::string> owner;
    return owner;
}

// What the captures since the outermost one opened wrote: the tables and rows, and whether states
// may lie unclaimed (a ledger just opened may hold some that an earlier version left).
struct Written {
    std::set<std::string, std::less<>> tables;
    std::set<std::pair<std::string, long long>> rows;
    bool unclaimed = true;
};

Written& written() {
    static Written w;
    return w;
}

std::vector<std::string> capturedColumnsOf(sqlite3* handle, const std::string& table) {
    std::vector<std::string> columns;
    fnd::SqlStatement read(handle, "PRAGMA main.table_info(\"" + table + "\");");
    while (read.step()) columns.push_back(read.columnText(1));
    return columns;
}

// The columns of each table as the connection has them, read once an open.
std::map<std::string, std::vector<std::string>>& columnsByTable() {
    static std::map<std::string, std::vector<std::string>> columns;
    return columns;
}

bool run(sqlite3* handle, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    fnd::logf("Couldn't set up the row capture: %@ [%@]", sql, error ? error : "");
    sqlite3_free(error);
    return false;
}

std::string quotedName(const std::string& name) { return "\"" + name + "\""; }

std::string stateColumns(std::size_t count) {
    std::string names;
    for (std::size_t c = 0; c < count; ++c) names += ", c" + std::to_string(c);
    return names;
}

std::string quotedColumns(const std::vector<std::string>& columns) {
    std::string names;
    for (const std::string& column : columns) names += (names.empty() ? "" : ", ") + quotedName(column);
    return names;
}

void noteWritten(const std::string& table, long long rowid) {
    written().rows.emplace(table, rowid);
    written().tables.insert(table);
}

const std::vector<std::string>* knownColumns(const std::string& table) {
    const auto known = columnsByTable().find(table);
    return known == columnsByTable().end() ? nullptr : &known->second;
}

// The texts of the statements the capture runs on a table's rows, made once an open: every captured
// write runs them.
struct RowStatements {
    std::string read;     // a row's columns, in order
    std::string keep;     // keeps a row as it is under a change
    std::string changed;  // the columns of a row that differ from a kept state of it, one bit each
};

std::map<std::string, RowStatements, std::less<>>& statementsByTable() {
    static std::map<std::string, RowStatements, std::less<>> statements;
    return statements;
}

RowStatements statementsOf(const std::string& table, const std::vector<std::string>& columns) {
    const std::string from = " FROM main." + quotedName(table) + " WHERE rowid = ?;";
    std::string bits = "0";
    for (std::size_t c = 0; c < columns.size(); ++c)
        bits +=
            " | ((t." + quotedName(columns[c]) + " IS NOT u.c" + std::to_string(c) + ") << " + std::to_string(c) + ")";
    RowStatements statements;
    statements.read = "SELECT " + quotedColumns(columns) + from;
    statements.keep = "INSERT INTO SyncOwnUndo (uuid, tbl, rid, present" + stateColumns(columns.size()) +
                      ") SELECT ?, ?, rowid, 1, " + quotedColumns(columns) + from;
    statements.changed =
        "SELECT " + bits + " FROM main." + quotedName(table) + " t, main.SyncOwnUndo u WHERE t.rowid = ? AND u.id = ?;";
    return statements;
}

// Keeps the row as it is under the capture's change (its state before the write about to change it).
bool keepRow(const std::string& table, long long rowid) {
    return WriteStatement(statementsByTable().find(table)->second.keep, *currentOwner(), table, rowid).run();
}

struct ValueFree {
    void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};
using KeptValue = std::unique_ptr<sqlite3_value, ValueFree>;

// A row being updated: its values before the update, and the state kept of it (0: none).
struct Updating {
    std::vector<KeptValue> values;
    long long state = 0;
};

std::map<std::pair<std::string, long long>, Updating>& updating() {
    static std::map<std::pair<std::string, long long>, Updating> rows;
    return rows;
}

std::vector<KeptValue> rowValues(const std::string& table, long long rowid) {
    std::vector<KeptValue> values;
    WriteStatement read(statementsByTable().find(table)->second.read, rowid);
    if (!read.step()) return values;
    for (int c = 0; c < read->columnCount(); ++c)
        values.emplace_back(sqlite3_value_dup(sqlite3_column_value(read->get(), c)));
    return values;
}

// Whether two values stand for the same, as "IS" compares them: NULLs alike, numbers by their value,
// texts and blobs byte by byte.
bool sameValue(sqlite3_value* a, sqlite3_value* b) {
    const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    const auto numeric = [](int type) { return type == SQLITE_INTEGER || type == SQLITE_FLOAT; };
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) return ta == tb;
    if (numeric(ta) || numeric(tb)) {
        if (!numeric(ta) || !numeric(tb)) return false;
        if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) return sqlite3_value_int64(a) == sqlite3_value_int64(b);
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    }
    if (ta != tb) return false;
    const int bytes = sqlite3_value_bytes(a);
    if (bytes != sqlite3_value_bytes(b)) return false;
    const void* da = ta == SQLITE_BLOB ? sqlite3_value_blob(a) : static_cast<const void*>(sqlite3_value_text(a));
    const void* db = tb == SQLITE_BLOB ? sqlite3_value_blob(b) : static_cast<const void*>(sqlite3_value_text(b));
    return bytes == 0 || std::memcmp(da, db, static_cast<std::size_t>(bytes)) == 0;
}

// The columns whose values differ, one bit each in the order of the table's columns.
long long changedColumns(const std::vector<KeptValue>& before, const std::vector<KeptValue>& after) {
    long long changed = 0;
    for (std::size_t c = 0; c < before.size() && c < after.size(); ++c)
        if (!sameValue(before[c].get(), after[c].get())) changed |= 1LL << c;
    return changed;
}

// The table and rowid a capture function is called with; false outside a capture or for a table
// the capture does not know.
bool capturedRow(int count, sqlite3_value** values, std::string& table, long long& rowid) {
    if (openScopes() == 0 || count < 2) return false;
    const unsigned char* name = sqlite3_value_text(values[0]);
    if (!name) return false;
    table = reinterpret_cast<const char*>(name);
    rowid = sqlite3_value_int64(values[1]);
    return knownColumns(table) != nullptr;
}

void captureFailed(sqlite3_context* context, const char* what) {
    fnd::logf("Couldn't keep what a change wrote: %@", what);
    sqlite3_result_error(context, "the row capture failed", -1);
}

// row_capture_inserted(table, rowid), after a row was inserted: none was there before.
void rowInserted(sqlite3_context* context, int count, sqlite3_value** values) {
    std::string table;
    long long rowid = 0;
    if (!capturedRow(count, values, table, rowid)) return sqlite3_result_null(context);
    noteWritten(table, rowid);
    if (currentOwner() && !WriteStatement("INSERT INTO SyncOwnUndo (uuid, tbl, rid, present) VALUES (?, ?, ?, 0);",
                                          *currentOwner(), table, rowid)
                               .run())
        return captureFailed(context, "an inserted row");
    sqlite3_result_null(context);
}

// Whether a change of this device's in place wrote the row (a change taken back keeps no states).
bool writtenByAChange(const std::string& table, long long rowid) {
    bool written = false;
    RowCapture::forEachWriterLatestFirst({table, rowid}, [&](const std::string&) {
        written = true;
        return false;
    });
    return written;
}

// row_capture_updating(table, rowid), before a row is updated: its values, and its state kept.
void rowUpdating(sqlite3_context* context, int count, sqlite3_value** values) {
    std::string table;
    long long rowid = 0;
    if (!capturedRow(count, values, table, rowid)) return sqlite3_result_null(context);
    // Under a change, its kept state tells afterwards what the update changed; else its values do.
    // A write of no change of this device's matters only where one of those wrote the row: the
    // others are not compared, nor noted.
    Updating row;
    if (currentOwner()) {
        if (!keepRow(table, rowid)) return captureFailed(context, "an updated row");
        row.state = sqlite3_last_insert_rowid(Utilities::theDateBase());
    } else if (writtenByAChange(table, rowid)) {
        row.values = rowValues(table, rowid);
    } else {
        return sqlite3_result_null(context);
    }
    updating()[{table, rowid}] = std::move(row);
    sqlite3_result_null(context);
}

// row_capture_updated(table, rowid before, rowid after), after it was: written when a column
// changed, and its kept state then tells which; an update that changes nothing wrote nothing.
void rowUpdated(sqlite3_context* context, int count, sqlite3_value** values) {
    std::string table;
    long long rowid = 0;
    if (count != 3 || !capturedRow(count, values, table, rowid)) return sqlite3_result_null(context);
    const auto before = updating().find({table, rowid});
    if (before == updating().end()) return sqlite3_result_null(context);
    const Updating row = std::move(before->second);
    updating().erase(before);
    const long long after = sqlite3_value_int64(values[2]);
    long long changed = 0;
    if (row.state == 0) {
        changed = changedColumns(row.values, rowValues(table, after));
    } else {
        WriteStatement read(statementsByTable().find(table)->second.changed, after, row.state);
        if (!read.step()) return captureFailed(context, "an updated row");
        changed = read->columnInt64(0);
    }
    if (changed != 0) noteWritten(table, rowid);
    if (row.state != 0) {
        const bool kept =
            changed != 0 ? WriteStatement("UPDATE SyncOwnUndo SET changed = ? WHERE id = ?;", changed, row.state).run()
                         : WriteStatement("DELETE FROM SyncOwnUndo WHERE id = ?;", row.state).run();
        if (!kept) return captureFailed(context, "an updated row");
    }
    sqlite3_result_null(context);
}

// row_capture_deleting(table, rowid), before a row is deleted: its state kept.
void rowDeleting(sqlite3_context* context, int count, sqlite3_value** values) {
    std::string table;
    long long rowid = 0;
    if (!capturedRow(count, values, table, rowid)) return sqlite3_result_null(context);
    noteWritten(table, rowid);
    if (currentOwner() && !keepRow(table, rowid)) return captureFailed(context, "a deleted row");
    sqlite3_result_null(context);
}

// The triggers that hand each row a captured write inserts, updates or deletes to the capture's
// functions. They name no column: a statement that writes the table is prepared as fast as without
// them, and the functions read what they keep through statements prepared once.
std::vector<std::string> captureTriggers(const std::string& table) {
    const std::string t = "main." + quotedName(table);
    const std::string literal = fnd::sql("%@", table);
    const auto trigger = [&](const char* kind, const char* when, const std::string& call) {
        return "CREATE TEMP TRIGGER IF NOT EXISTS " + quotedName(kind + table) + " " + when + " ON " + t +
               " BEGIN SELECT " + call + "; END;";
    };
    return {trigger("capture_insert_", "AFTER INSERT", "row_capture_inserted(" + literal + ", new.rowid)"),
            trigger("capture_update_", "BEFORE UPDATE", "row_capture_updating(" + literal + ", old.rowid)"),
            trigger("capture_updated_", "AFTER UPDATE", "row_capture_updated(" + literal + ", old.rowid, new.rowid)"),
            trigger("capture_delete_", "BEFORE DELETE", "row_capture_deleting(" + literal + ", old.rowid)")};
}

// Reads a shared table's columns and makes its trigger that keeps its largest key; false when the
// table cannot be captured (logged) or the trigger could not be made.
bool prepareTable(sqlite3* handle, const std::string& table) {
    const std::vector<std::string> columns = capturedColumnsOf(handle, table);
    if (columns.empty()) return true;
    if (columns.size() > kStateColumns) {
        fnd::logf(
            "The row capture cannot keep the %d columns of %@ (at most %d): this device's changes to it "
            "cannot be taken back",
            columns.size(), table, kStateColumns);
        return false;
    }
    columnsByTable()[table] = columns;
    statementsByTable()[table] = statementsOf(table, columns);
    if (std::find(columns.begin(), columns.end(), "key") == columns.end()) return true;
    // A new key is above both the largest the table holds and the mark: a deleted key needs marking
    // only when it was the largest, since a larger one still held keeps it below, and that one's
    // own delete marks in turn.
    const std::string literal = fnd::sql("%@", table);
    const std::string t = "main." + quotedName(table);
    return run(handle, "CREATE TEMP TRIGGER IF NOT EXISTS " + quotedName("key_mark_" + table) + " AFTER DELETE ON " +
                           t + " WHEN old.key > ifnull((SELECT max(key) FROM " + t +
                           "), 0) BEGIN INSERT OR REPLACE INTO KeyHighWater (tbl, key) VALUES (" + literal +
                           ", max(old.key, ifnull((SELECT key FROM KeyHighWater WHERE tbl = " + literal +
                           "), 0))); END;");
}

// Made after the capture's triggers, in the same transaction, and dropped before them: while it
// stands, they all do.
constexpr const char* kArmedMark = "capture_armed";

// Whether the capture's triggers stand on the ledger's connection. Asked at every outermost capture
// rather than remembered: a transaction rolled back undoes their making with the rest.
bool armed() {
    sqlite3* handle = Utilities::theDateBase();
    return handle && sqlite3_table_column_metadata(handle, "temp", kArmedMark, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr, nullptr) == SQLITE_OK;
}

bool arm() {
    sqlite3* handle = Utilities::theDateBase();
    bool made = handle != nullptr;
    for (const auto& [table, columns] : columnsByTable())
        for (const std::string& trigger : captureTriggers(table)) made = made && run(handle, trigger);
    made = made && run(handle, "CREATE TEMP TABLE IF NOT EXISTS " + std::string(kArmedMark) + " (armed);");
    if (!made) fnd::Log::write("The ledger's own changes cannot be taken back: the row capture could not be set up");
    return made;
}

template <class... Values>
bool runOnCapture(std::string_view sql, const Values&... values) {
    WriteStatement statement(sql, values...);
    if (statement.run()) return true;
    fnd::logf("Couldn't keep what a change wrote: %@ [%@]", statement.sql(), statement.errorText());
    return false;
}

// Puts one row back: deleted when it did not exist before; the columns an update changed as they
// were, leaving those that changes met by nothing of this device's wrote since; else as it was.
bool putCapturedRowBack(const std::string& table, long long id, long long rowid, bool present,
                        std::optional<long long> changed) {
    const auto known = columnsByTable().find(table);
    if (known == columnsByTable().end()) return false;
    const std::string t = quotedName(table);
    std::string sql;
    if (!present) {
        sql = "DELETE FROM main." + t + " WHERE rowid = ?;";
    } else if (changed) {
        if (*changed == 0) return true;
        std::string set;
        for (std::size_t c = 0; c < known->second.size(); ++c)
            if ((*changed >> c) & 1)
                set += (set.empty() ? "" : ", ") + quotedName(known->second[c]) + " = (SELECT c" + std::to_string(c) +
                       " FROM main.SyncOwnUndo WHERE id = ?1)";
        sql = "UPDATE main." + t + " SET " + set + " WHERE rowid = (SELECT rid FROM main.SyncOwnUndo WHERE id = ?1);";
    } else {
        std::string names = "rowid";
        for (const std::string& column : known->second) names += ", " + quotedName(column);
        sql = "INSERT OR REPLACE INTO main." + t + " (" + names + ") SELECT rid" + stateColumns(known->second.size()) +
              " FROM main.SyncOwnUndo WHERE id = ?;";
    }
    WriteStatement statement(sql, present ? id : rowid);
    if (statement.run()) return true;
    fnd::logf("Couldn't take a change back: %@ [%@]", sql, statement.errorText());
    return false;
}

// The uuids a query of writers answers, without the rows that found none.
std::vector<std::string> uuidsRead(WriteStatement& read) {
    std::vector<std::string> uuids;
    while (read.step())
        if (!read->isNull(0)) uuids.push_back(read->columnText(0));
    return uuids;
}

}  // namespace

const std::vector<std::string>& RowCapture::sharedTables() {
    static const std::vector<std::string> tables = [] {
        std::vector<std::string> names;
        for (std::size_t t = 0; t <= static_cast<std::size_t>(ReplicatedTable::BudgetSettings); ++t)
            names.emplace_back(replicatedTableName(static_cast<ReplicatedTable>(t)));
        // The rows that go with them: movements, the old account log, budgets and their periods,
        // and the removed records' copies.
        for (const char* table :
             {"AccountTrans", "AccountLog", "Budget", "BudgetHistory", "BudgetFuture", "RemovedRecord"})
            names.emplace_back(table);
        return names;
    }();
    return tables;
}

bool RowCapture::install(sqlite3* handle) {
    struct Function {
        const char* name;
        int arguments;
        void (*call)(sqlite3_context*, int, sqlite3_value**);
    };
    for (const Function& function :
         {Function{"row_capture_inserted", 2, &rowInserted}, Function{"row_capture_updating", 2, &rowUpdating},
          Function{"row_capture_updated", 3, &rowUpdated}, Function{"row_capture_deleting", 2, &rowDeleting}})
        if (sqlite3_create_function(handle, function.name, function.arguments, SQLITE_UTF8, nullptr, function.call,
                                    nullptr, nullptr) != SQLITE_OK)
            return false;
    written().unclaimed = true;
    columnsByTable().clear();
    statementsByTable().clear();
    bool made = true;
    for (const std::string& table : sharedTables()) made = prepareTable(handle, table) && made;
    return made;
}

void RowCapture::installOnLedger() {
    if (sqlite3* handle = Utilities::theDateBase(); handle && !install(handle))
        fnd::Log::write("The ledger's own changes cannot be taken back: the row capture could not be set up");
}

bool RowCapture::isArmed() { return armed(); }

void RowCapture::disarm() {
    sqlite3* handle = Utilities::theDateBase();
    if (!handle || capturing() || !sqlite3_get_autocommit(handle) || !armed()) return;
    run(handle, "DROP TABLE IF EXISTS temp." + std::string(kArmedMark) + ";");
    for (const auto& [table, columns] : columnsByTable())
        for (const char* kind : {"capture_insert_", "capture_update_", "capture_updated_", "capture_delete_"})
            run(handle, "DROP TRIGGER IF EXISTS temp." + quotedName(kind + table) + ";");
}

RowCapture::Scope::Scope(std::optional<std::string> owner) : outerOwner_(std::move(owner)) {
    if (openScopes()++ == 0) {
        if (!armed()) arm();
        forgetUnclaimed();
        written().tables.clear();
        written().rows.clear();
    }
    std::swap(outerOwner_, currentOwner());
}

RowCapture::Scope::~Scope() {
    std::swap(outerOwner_, currentOwner());
    --openScopes();
}

bool RowCapture::capturing() { return openScopes() > 0; }

std::vector<RowCapture::Row> RowCapture::rowsWritten() {
    std::vector<Row> rows;
    rows.reserve(written().rows.size());
    for (const auto& [table, rowid] : written().rows) rows.push_back({table, rowid});
    return rows;
}

bool RowCapture::wrote(std::string_view table) { return written().tables.contains(table); }

bool RowCapture::undo(const std::string& uuid) {
    struct State {
        long long id;
        std::string table;
        long long rowid;
        bool present;
        std::optional<long long> changed;
    };
    std::vector<State> states;
    {
        WriteStatement read("SELECT id, tbl, rid, present, changed FROM SyncOwnUndo WHERE uuid = ? ORDER BY id DESC;",
                            uuid);
        while (read.step())
            states.push_back({read->columnInt64(0), read->columnText(1), read->columnInt64(2), read->columnInt(3) != 0,
                              read->isNull(4) ? std::nullopt : std::optional<long long>(read->columnInt64(4))});
    }
    const int open = std::exchange(openScopes(), 0);
    bool done = true;
    for (const State& state : states)
        done = putCapturedRowBack(state.table, state.id, state.rowid, state.present, state.changed) && done;
    openScopes() = open;
    return forget(uuid) && done;
}

std::vector<std::string> RowCapture::deletedValues(const std::string& uuid, const std::string& table,
                                                   const std::string& column) {
    std::vector<std::string> values;
    const auto known = columnsByTable().find(table);
    if (known == columnsByTable().end()) return values;
    const auto at = std::find(known->second.begin(), known->second.end(), column);
    if (at == known->second.end()) return values;
    WriteStatement read("SELECT c" + std::to_string(at - known->second.begin()) +
                            " FROM SyncOwnUndo WHERE uuid = ? AND tbl = ? AND present = 1 AND changed IS NULL "
                            "ORDER BY id;",
                        uuid, table);
    while (read.step())
        if (!read->isNull(0)) values.push_back(read->columnText(0));
    return values;
}

void RowCapture::forEachWriterLatestFirst(const Row& row, const std::function<bool(const std::string& uuid)>& visit) {
    // A row's states lie in the order of the writes.
    WriteStatement read("SELECT uuid FROM SyncOwnUndo WHERE rid = ? AND tbl = ? AND uuid IS NOT NULL ORDER BY id DESC;",
                        row.rowid, row.table);
    std::string last;
    while (read.step()) {
        std::string writer = read->columnText(0);
        if (writer == last) continue;
        if (!visit(writer)) return;
        last = std::move(writer);
    }
}

std::vector<std::string> RowCapture::nextWritersAfter(const std::string& uuid) {
    WriteStatement read(
        "SELECT DISTINCT (SELECT o.uuid FROM SyncOwnUndo o WHERE o.rid = w.rid AND o.tbl = w.tbl AND o.id > w.id AND "
        "o.uuid IS NOT NULL AND o.uuid <> w.uuid ORDER BY o.id LIMIT 1) FROM SyncOwnUndo w WHERE w.uuid = ?;",
        uuid);
    return uuidsRead(read);
}

bool RowCapture::forget(const std::string& uuid) {
    return runOnCapture("DELETE FROM SyncOwnUndo WHERE uuid = ?;", uuid);
}

bool RowCapture::forgetUnclaimed() {
    if (!written().unclaimed) return true;
    written().unclaimed = !runOnCapture("DELETE FROM SyncOwnUndo WHERE uuid IS NULL;");
    return !written().unclaimed;
}
