#include "Classes/ledger/exchange/IncomingLedger.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Classes/ledger/core/db.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/foundation/TextWithoutNul.h"

using Problem = RestoreOutcome::Problem;

namespace {

struct IncomingClose {
    void operator()(sqlite3* handle) const { sqlite3_close_v2(handle); }
};
using IncomingHandle = std::unique_ptr<sqlite3, IncomingClose>;

IncomingHandle openIncoming(const std::string& path, int flags = SQLITE_OPEN_READWRITE) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    IncomingHandle handle(raw);
    if (rc != SQLITE_OK) handle.reset();
    return handle;
}

bool runOnIncoming(sqlite3* handle, const std::string& sql) {
    return sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A ledger never leaves a log beside the file it copies; one found beside a database from outside
// would be read into it.
void removeCompanions(const std::string& database) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) fnd::Files::remove(database + suffix);
}

bool quicklyChecked(sqlite3* handle) {
    fnd::SqlStatement check(handle, "PRAGMA quick_check;");
    return check.step() && check.columnText(0) == "ok";
}

// Removes the NUL characters of one column's texts; false when a statement failed.
bool removeNulsOf(sqlite3* handle, const std::string& table, const std::string& column) {
    const std::string t = fnd::sqlIdentifier(table), c = fnd::sqlIdentifier(column);
    fnd::SqlStatement rows(handle, "SELECT rowid, " + c + " FROM " + t + " WHERE typeof(" + c +
                                       ") = 'text' AND instr(CAST(" + c + " AS BLOB), x'00') > 0;");
    std::vector<std::pair<std::int64_t, std::string>> found;
    while (rows.step()) found.emplace_back(rows.columnInt64(0), fnd::textWithoutNul(rows.columnText(1)));
    if (!rows.ok() || rows.failed()) return false;
    fnd::SqlStatement update(handle, "UPDATE " + t + " SET " + c + " = ? WHERE rowid = ?;");
    for (const auto& [rowid, text] : found) {
        update.reset();
        if (!update.bind(1, std::string_view(text)) || !update.bind(2, rowid) || !update.execute()) return false;
    }
    return true;
}

// The texts of a ledger from outside lose their NUL characters: no text of the ledger holds one, as
// no device takes one.
bool removeNulCharacters(sqlite3* handle) {
    const auto cleaned = [&](const std::string& table) {
        const auto columns = db::columnNames(handle, table);
        return !columns.empty() && std::all_of(columns.begin(), columns.end(), [&](const std::string& column) {
            return removeNulsOf(handle, table, column);
        });
    };
    const auto tables = db::tableNames(handle);
    return std::all_of(tables.begin(), tables.end(), cleaned);
}

// Moves every row of the attached "incoming" database into the same table of the main one, in the
// columns both have; the main database's own rows go.
bool carryRows(sqlite3* own) {
    for (const auto& table : db::tableNames(own)) {
        const std::string name = fnd::sqlIdentifier(table);
        if (!runOnIncoming(own, "DELETE FROM main." + name + ";")) return false;
        const auto theirs = db::columnNames(own, table, "incoming");
        std::string columns;
        for (const auto& column : db::columnNames(own, table)) {
            const bool shared = std::any_of(theirs.begin(), theirs.end(), [&](const std::string& c) {
                return sqlite3_stricmp(c.c_str(), column.c_str()) == 0;
            });
            if (shared) columns += (columns.empty() ? "" : ", ") + fnd::sqlIdentifier(column);
        }
        if (columns.empty()) continue;  // a table the file does not have (one every open makes)
        if (!runOnIncoming(own, "INSERT INTO main." + name + " (" + columns + ") SELECT " + columns +
                                    " FROM incoming." + name + ";"))
            return false;
    }
    return true;
}

// Makes the app's own ledger of `version` at `ownPath` and carries the rows of the database at
// `from` into it, texts without NUL characters, with the version recorded in it.
bool makeOwnCopy(const std::string& from, const std::string& ownPath, int version) {
    fnd::Files::remove(ownPath);
    const IncomingHandle own = openIncoming(ownPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // A working file: it is written to the disk whole when it is copied beside the ledger.
    if (!own || !runOnIncoming(own.get(), "PRAGMA synchronous = OFF;") || !db::buildOwnSchema(own.get(), version))
        return false;
    {
        fnd::SqlStatement attach(own.get(), "ATTACH DATABASE ? AS incoming;");
        if (!attach.bind(1, std::string_view(from)) || !attach.execute()) return false;
    }
    const std::string recorded = db::singleValue(own.get(), "PRAGMA incoming.user_version;");
    const bool carried =
        !recorded.empty() && runOnIncoming(own.get(), "BEGIN;") && carryRows(own.get()) &&
        removeNulCharacters(own.get()) &&
        runOnIncoming(own.get(), fnd::format("PRAGMA main.user_version = %d;", std::atoi(recorded.c_str()))) &&
        runOnIncoming(own.get(), "COMMIT;");
    if (!carried) runOnIncoming(own.get(), "ROLLBACK;");
    return carried && runOnIncoming(own.get(), "DETACH DATABASE incoming;");
}

}  // namespace

RestoreOutcome IncomingLedger::check(const std::string& database, const std::string& versionPlist) {
    const int named = db::versionNamedIn(versionPlist);
    if (named < 1) return RestoreOutcome::failure(Problem::BadVersion);
    if (named > db::kSchemaVersion) return RestoreOutcome::failure(Problem::NewerVersion, named);
    removeCompanions(database);
    const IncomingHandle handle = openIncoming(database);
    if (!handle || !quicklyChecked(handle.get())) return RestoreOutcome::failure(Problem::BadDatabase);
    const int recorded = db::versionRecordedIn(handle.get());
    if (recorded > db::kSchemaVersion) return RestoreOutcome::failure(Problem::NewerVersion, recorded);
    const int version = std::max(named, recorded);
    const std::string problem = db::schemaProblem(handle.get(), version, db::SchemaCheck::FromOutside);
    if (!problem.empty()) return RestoreOutcome::failure(Problem::ForeignLedger, problem);
    return RestoreOutcome::success(version);
}

RestoreOutcome IncomingLedger::makeOwn(const std::string& database, int version) {
    const std::string own = database + ".own";
    const bool made = makeOwnCopy(database, own, version) && fnd::Files::move(own, database);
    fnd::Files::remove(own);
    removeCompanions(own);
    if (made) return RestoreOutcome::success(version);
    fnd::Log::write("The incoming ledger could not be carried into one of the app's own");
    return RestoreOutcome::failure(Problem::BadDatabase);
}
