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

void captureFlag(sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_int(context, openScopes() > 0); }

// What the captures since the outermost one opened wrote: the tables, and whether states were left
// unclaimed (since they were last forgotten or claimed; a ledger just opened may hold some).
struct Written {
    std::set<std::string, std::less<>> tables;
    bool unclaimed = true;
};

Written& written() {
    static Written w;
    return w;
}

// row_capture_owner(table): the uuid of the change a write to the table belongs to (NULL: none
// yet), noting the table written.
void captureOwner(sqlite3_context* context, int count, sqlite3_value** values) {
    if (count == 1)
        if (const unsigned char* table = sqlite3_value_text(values[0]))
            written().tables.emplace(reinterpret_cast<const char*>(table));
    if (const auto& owner = currentOwner()) {
        sqlite3_result_text(context, owner->c_str(), static_cast<int>(owner->size()), SQLITE_TRANSIENT);
    } else {
        written().unclaimed = true;
        sqlite3_result_null(context);
    }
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

bool installOn(sqlite3* handle, const std::string& table) {
    const std::vector<std::string> columns = capturedColumnsOf(handle, table);
    if (columns.empty() || columns.size() > kStateColumns) return columns.empty();
    columnsByTable()[table] = columns;
    const std::string t = quotedName(table);
    const std::string literal = fnd::sql("%@", table);
    const std::string when = " WHEN row_capture_on()";
    const std::string into = " BEGIN INSERT INTO SyncOwnUndo (uuid, tbl, rid, present";
    const std::string owner = "row_capture_owner(" + literal + "), " + literal;
    bool made =
        run(handle, "CREATE TEMP TRIGGER IF NOT EXISTS " + quotedName("capture_insert_" + table) +
                        " AFTER INSERT ON main." + t + when + into + ") VALUES (" + owner + ", new.rowid, 0); END;") &&
        run(handle, "CREATE TEMP TRIGGER IF NOT EXISTS " + quotedName("capture_update_" + table) +
                        " BEFORE UPDATE ON main." + t + when + " AND " + changesAnything(columns) + into + ", changed" +
                        stateColumns(columns.size()) + ") VALUES (" + owner + ", old.rowid, 1, " +
                        changedColumns(columns) + oldValues(columns) + "); END;") &&
        run(handle, "CREATE TEMP TRIGGER IF NOT EXISTS " + quotedName("capture_delete_" + table) +
                        " BEFORE DELETE ON main." + t + when + into + stateColumns(columns.size()) + ") VALUES (" +
                        owner + ", old.rowid, 1" + oldValues(columns) + "); END;");
    const bool keyed = std::find(columns.begin(), columns.end(), "key") != columns.end();
    if (made && keyed)
        made = run(handle,
                   "CREATE TEMP TRIGGER IF NOT EXISTS " + quotedName("key_mark_" + table) + " AFTER DELETE ON main." +
                       t + " BEGIN INSERT OR REPLACE INTO KeyHighWater (tbl, key) VALUES (" + literal +
                       ", max(old.key, ifnull((SELECT key FROM KeyHighWater WHERE tbl = " + literal + "), 0))); END;");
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
    fnd::SqlStatement statement(Utilities::theDateBase(), sql);
    statement.bind(1, present ? id : rowid);
    if (statement.execute()) return true;
    fnd::logf("Couldn't take a change back: %@ [%@]", sql, statement.errorText());
    return false;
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
    if (sqlite3_create_function(handle, "row_capture_on", 0, SQLITE_UTF8, nullptr, &captureFlag, nullptr, nullptr) !=
            SQLITE_OK ||
        sqlite3_create_function(handle, "row_capture_owner", 1, SQLITE_UTF8, nullptr, &captureOwner, nullptr,
                                nullptr) != SQLITE_OK)
        return false;
    written().unclaimed = true;
    columnsByTable().clear();
    bool made = true;
    for (const std::string& table : sharedTables()) made = installOn(handle, table) && made;
    return made;
}

void RowCapture::installOnLedger() {
    if (sqlite3* handle = Utilities::theDateBase(); handle && !install(handle))
        fnd::Log::write("The ledger's own changes cannot be taken back: the row capture could not be set up");
}

RowCapture::Scope::Scope(std::optional<std::string> owner) : outerOwner_(std::move(owner)) {
    if (openScopes()++ == 0) {
        forgetUnclaimed();
        written().tables.clear();
    }
    std::swap(outerOwner_, currentOwner());
}

RowCapture::Scope::~Scope() {
    std::swap(outerOwner_, currentOwner());
    --openScopes();
}

bool RowCapture::capturing() { return openScopes() > 0; }

bool RowCapture::claim(const std::string& uuid) {
    if (!written().unclaimed) return true;
    written().unclaimed = !runOnCapture("UPDATE SyncOwnUndo SET uuid = ? WHERE uuid IS NULL;", uuid);
    return !written().unclaimed;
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

std::vector<std::string> RowCapture::writersOfTheSameRows(const std::optional<std::string>& uuid) {
    static constexpr const char* kSameRows =
        "SELECT DISTINCT o.uuid FROM SyncOwnUndo w JOIN SyncOwnUndo o ON o.rid = w.rid AND o.tbl = w.tbl WHERE ";
    std::vector<std::string> writers;
    const auto collect = [&](WriteStatement&& read) {
        while (read.step()) writers.push_back(read->columnText(0));
    };
    if (uuid)
        collect(
            WriteStatement(std::string(kSameRows) + "w.uuid = ?1 AND o.uuid IS NOT ?1 AND o.uuid IS NOT NULL;", *uuid));
    else
        collect(WriteStatement(std::string(kSameRows) + "w.uuid IS NULL AND o.uuid IS NOT NULL;"));
    return writers;
}

bool RowCapture::forget(const std::string& uuid) {
    return runOnCapture("DELETE FROM SyncOwnUndo WHERE uuid = ?;", uuid);
}

bool RowCapture::forgetUnclaimed() {
    if (!written().unclaimed) return true;
    written().unclaimed = !runOnCapture("DELETE FROM SyncOwnUndo WHERE uuid IS NULL;");
    return !written().unclaimed;
}
