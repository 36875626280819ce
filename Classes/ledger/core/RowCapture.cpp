#include "Classes/ledger/core/RowCapture.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <map>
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

// row_capture_on(table, rowid): whether the state of the row a write is about to change is kept
// (a capture with an owner is open); any open capture notes the row as written.
void captureFlag(sqlite3_context* context, int count, sqlite3_value** values) {
    if (openScopes() == 0 || count != 2) {
        sqlite3_result_int(context, 0);
        return;
    }
    if (const unsigned char* table = sqlite3_value_text(values[0])) {
        const std::string name(reinterpret_cast<const char*>(table));
        written().rows.emplace(name, sqlite3_value_int64(values[1]));
        written().tables.insert(name);
    }
    sqlite3_result_int(context, currentOwner().has_value());
}

// row_capture_owner(): the uuid of the change the open capture keeps the states for.
void captureOwner(sqlite3_context* context, int, sqlite3_value**) {
    if (const auto& owner = currentOwner())
        sqlite3_result_text(context, owner->c_str(), static_cast<int>(owner->size()), SQLITE_TRANSIENT);
    else
        sqlite3_result_null(context);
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

std::string oldValues(const std::vector<std::string>& columns) {
    std::string values;
    for (const std::string& column : columns) values += ", old." + quotedName(column);
    return values;
}

// The columns an update changes, one bit each in the order of the table's columns.
std::string changedColumns(const std::vector<std::string>& columns) {
    std::string bits = "0";
    for (std::size_t c = 0; c < columns.size(); ++c)
        bits += " | ((old." + quotedName(columns[c]) + " IS NOT new." + quotedName(columns[c]) + ") << " +
                std::to_string(c) + ")";
    return bits;
}

// Whether an update changes any column: one that changes nothing wrote nothing.
std::string changesAnything(const std::vector<std::string>& columns) {
    std::string any;
    for (const std::string& column : columns)
        any += (any.empty() ? "" : " OR ") + ("old." + quotedName(column) + " IS NOT new." + quotedName(column));
    return "(" + any + ")";
}

// The triggers that note the rows a captured write changes and, for a capture with an owner, keep
// each row as it was before. An update that changes nothing wrote nothing.
std::vector<std::string> captureTriggers(const std::string& table, const std::vector<std::string>& columns) {
    const std::string t = quotedName(table);
    const std::string literal = fnd::sql("%@", table);
    const auto when = [&](const char* row) { return " WHEN row_capture_on(" + literal + ", " + row + ".rowid)"; };
    const std::string into = " BEGIN INSERT INTO SyncOwnUndo (uuid, tbl, rid, present";
    const std::string owner = "row_capture_owner(), " + literal;
    return {"CREATE TEMP TRIGGER IF NOT EXISTS " + quotedName("capture_insert_" + table) + " AFTER INSERT ON main." +
                t + when("new") + into + ") VALUES (" + owner + ", new.rowid, 0); END;",
            "CREATE TEMP TRIGGER IF NOT EXISTS " + quotedName("capture_update_" + table) + " BEFORE UPDATE ON main." +
                t + " WHEN " + changesAnything(columns) + " AND" + when("old").substr(5) + into + ", changed" +
                stateColumns(columns.size()) + ") VALUES (" + owner + ", old.rowid, 1, " + changedColumns(columns) +
                oldValues(columns) + "); END;",
            "CREATE TEMP TRIGGER IF NOT EXISTS " + quotedName("capture_delete_" + table) + " BEFORE DELETE ON main." +
                t + when("old") + into + stateColumns(columns.size()) + ") VALUES (" + owner + ", old.rowid, 1" +
                oldValues(columns) + "); END;"};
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
    if (std::find(columns.begin(), columns.end(), "key") == columns.end()) return true;
    const std::string literal = fnd::sql("%@", table);
    return run(handle,
               "CREATE TEMP TRIGGER IF NOT EXISTS " + quotedName("key_mark_" + table) + " AFTER DELETE ON main." +
                   quotedName(table) + " BEGIN INSERT OR REPLACE INTO KeyHighWater (tbl, key) VALUES (" + literal +
                   ", max(old.key, ifnull((SELECT key FROM KeyHighWater WHERE tbl = " + literal + "), 0))); END;");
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
        for (const std::string& trigger : captureTriggers(table, columns)) made = made && run(handle, trigger);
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
    if (sqlite3_create_function(handle, "row_capture_on", 2, SQLITE_UTF8, nullptr, &captureFlag, nullptr, nullptr) !=
            SQLITE_OK ||
        sqlite3_create_function(handle, "row_capture_owner", 0, SQLITE_UTF8, nullptr, &captureOwner, nullptr,
                                nullptr) != SQLITE_OK)
        return false;
    written().unclaimed = true;
    columnsByTable().clear();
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
        for (const char* kind : {"capture_insert_", "capture_update_", "capture_delete_"})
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
