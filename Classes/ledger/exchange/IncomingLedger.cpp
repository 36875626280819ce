#include "Classes/ledger/exchange/IncomingLedger.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Classes/ledger/core/db.h"
#include "Classes/ledger/exchange/IncomingFile.h"
#include "Classes/ledger/exchange/IncomingRows.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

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

bool sameNames(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) {
    return std::equal(
        ours.begin(), ours.end(), theirs.begin(), theirs.end(),
        [](const std::string& a, const std::string& b) { return sqlite3_stricmp(a.c_str(), b.c_str()) == 0; });
}

// Moves every row of the attached "incoming" database into the same table of the main one, in the
// columns both have; the main database's own rows go. The device's own tables of one row hold theirs
// in the file (IncomingFile refuses it otherwise).
bool carryRows(sqlite3* own) {
    for (const auto& table : db::tableNames(own)) {
        const std::string name = fnd::sqlIdentifier(table);
        if (!runOnIncoming(own, "DELETE FROM main." + name + ";")) return false;
        const auto theirs = db::columnNames(own, table, "incoming");
        const auto ours = db::columnNames(own, table);
        // The same columns in the same order: SQLite copies the rows as they are stored, without
        // taking each apart, when the columns' types match too; the file's checks have found each
        // value of the type its column keeps, and the rules see every value after.
        if (sameNames(ours, theirs)) {
            if (!runOnIncoming(own, "INSERT INTO main." + name + " SELECT * FROM incoming." + name + ";")) return false;
            continue;
        }
        std::string columns;
        for (const auto& column : ours) {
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

// The indexes the app made (SQLite's own for keys and unique columns aside), taken away so that the
// rows go in without them; answers the statements that make them again.
std::optional<std::vector<std::string>> takeIndexesAway(sqlite3* handle) {
    std::vector<std::string> made, names;
    {
        fnd::SqlStatement list(handle,
                               "SELECT name, sql FROM main.sqlite_master WHERE type = 'index' AND sql NOT NULL;");
        while (list.step()) {
            names.push_back(list.columnText(0));
            made.push_back(list.columnText(1) + ";");
        }
        if (!list.ok() || list.failed()) return std::nullopt;
    }
    for (const auto& name : names)
        if (!runOnIncoming(handle, "DROP INDEX main." + fnd::sqlIdentifier(name) + ";")) return std::nullopt;
    return made;
}

// A table whose stored rows are copied whole comes with SQLite's own indexes of its keys and unique
// columns, copied as the file has them. Made again from the rows, they hold what the rows hold, and
// a key the rows give twice fails here.
bool remakeKeyIndexes(sqlite3* handle) {
    std::vector<std::string> names;
    {
        fnd::SqlStatement list(handle, "SELECT name FROM main.sqlite_master WHERE type = 'index' AND sql IS NULL;");
        while (list.step()) names.push_back(list.columnText(0));
        if (!list.ok() || list.failed()) return false;
    }
    return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
        return runOnIncoming(handle, "REINDEX main." + fnd::sqlIdentifier(name) + ";");
    });
}

bool runEach(sqlite3* handle, const std::vector<std::string>& statements) {
    return std::all_of(statements.begin(), statements.end(),
                       [&](const std::string& sql) { return runOnIncoming(handle, sql); });
}

// Why the own copy's last statement failed: a full disk is said as such.
RestoreOutcome carryFailed(sqlite3* handle) {
    const int code = sqlite3_errcode(handle);
    const int error = sqlite3_system_errno(handle);
    fnd::logf("The incoming ledger could not be carried into one of the app's own: %@",
              std::string(sqlite3_errmsg(handle)));
    if (code == SQLITE_FULL || RestoreOutcome::isSpaceError(error)) return RestoreOutcome::failure(Problem::DiskFull);
    return RestoreOutcome::failure(Problem::BadDatabase);
}

// Makes the app's own ledger of `version` at `ownPath` and carries the rows of the database at
// `from` into it, held to what the app keeps (IncomingRows), with
// `version` recorded in it. The rows go in before the indexes are made: each row would otherwise
// update every index on its way in.
RestoreOutcome makeOwnCopy(const std::string& from, const std::string& ownPath, int version) {
    fnd::Files::remove(ownPath);
    const IncomingHandle own = openIncoming(ownPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!own) return RestoreOutcome::failure(Problem::WriteFailed);
    sqlite3* handle = own.get();
    // A working file, removed when anything fails: no journal, and a cache that holds the sorts of
    // the indexes made after the rows.
    if (!runOnIncoming(handle, "PRAGMA synchronous = OFF; PRAGMA journal_mode = OFF; PRAGMA cache_size = -65536;") ||
        !db::buildOwnSchema(handle, version))
        return carryFailed(handle);
    const auto indexes = takeIndexesAway(handle);
    if (!indexes) return carryFailed(handle);
    {
        fnd::SqlStatement attach(handle, "ATTACH DATABASE ? AS incoming;");
        if (!attach.bind(1, std::string_view(from)) || !attach.execute()) return carryFailed(handle);
    }
    if (!runOnIncoming(handle, "BEGIN;")) return carryFailed(handle);
    const bool carried = carryRows(handle) && remakeKeyIndexes(handle);
    std::string unkept;
    if (carried) unkept = IncomingRows::problem(handle);
    if (!carried || !unkept.empty()) {
        RestoreOutcome failed = carried ? RestoreOutcome::failure(Problem::UnkeptRows, unkept) : carryFailed(handle);
        runOnIncoming(handle, "ROLLBACK;");
        return failed;
    }
    if (!runEach(handle, *indexes) || !runOnIncoming(handle, fnd::format("PRAGMA main.user_version = %d;", version)) ||
        !runOnIncoming(handle, "COMMIT;")) {
        RestoreOutcome failed = carryFailed(handle);
        runOnIncoming(handle, "ROLLBACK;");
        return failed;
    }
    if (!runOnIncoming(handle, "DETACH DATABASE incoming;")) return carryFailed(handle);
    return RestoreOutcome::success(version);
}

}  // namespace

RestoreOutcome IncomingLedger::check(const std::string& database, const std::string& versionPlist) {
    const std::int64_t named = db::versionNamedIn(versionPlist);
    if (named > db::kSchemaVersion) return RestoreOutcome::failure(Problem::NewerVersion, named);
    removeCompanions(database);
    const IncomingHandle handle = openIncoming(database);
    if (!handle || !quicklyChecked(handle.get())) return RestoreOutcome::failure(Problem::BadDatabase);
    const int recorded = db::versionRecordedIn(handle.get());
    if (recorded > db::kSchemaVersion) return RestoreOutcome::failure(Problem::NewerVersion, recorded);
    // The tables say what the ledger holds; the stamps only pick among versions whose tables are
    // the same. A stale or damaged version.plist would otherwise carry a newer ledger at an older
    // version, and drop every table and column the older one lacks.
    const std::int64_t stamped = std::max<std::int64_t>(named, recorded);
    const int version = db::versionOfTables(handle.get(), stamped);
    if (version == 0) {
        const int compared = stamped >= 1 ? static_cast<int>(stamped) : db::kSchemaVersion;
        std::string problem = db::schemaProblem(handle.get(), compared, db::SchemaCheck::FromOutside);
        if (problem.empty()) problem = "its tables and columns are those of no version of Brivane's ledger";
        return RestoreOutcome::failure(Problem::ForeignLedger, problem);
    }
    if (version != stamped)
        fnd::logf(
            "The incoming ledger's tables are those of version %d; its version.plist says %@ and the "
            "database %d",
            version, std::to_string(named), recorded);
    const std::string problem = db::schemaProblem(handle.get(), version, db::SchemaCheck::FromOutside);
    if (!problem.empty()) return RestoreOutcome::failure(Problem::ForeignLedger, problem);
    return RestoreOutcome::success(version);
}

RestoreOutcome IncomingLedger::makeOwn(const std::string& database, const std::string& ownPath, int version) {
    const IncomingFile::Outcome file = IncomingFile::take(database, ownPath, version);
    if (file.taken) return RestoreOutcome::success(version);
    // Rows are carried only from a file in which SQLite finds nothing: a damaged file's rows are not
    // those it was made with, and an index unlike its rows cannot say which of the two is right.
    if (!file.damage.empty()) return RestoreOutcome::failure(Problem::DamagedDatabase, file.damage);
    const RestoreOutcome made = makeOwnCopy(database, ownPath, version);
    if (!made.ok()) fnd::Files::remove(ownPath);
    removeCompanions(ownPath);
    return made;
}
