/*
 * Checks that a backup restores the open ledger unchanged, down to the stored type of a value. A
 * snapshot of the rows is taken as text, one backup is made, and that backup is unpacked and
 * restored once per path. After a restore a second snapshot is compared with the first, and the
 * differences become the failure message. The restores work on the open ledger itself, so they
 * leave it replaced.
 */
#include "support/BackupRoundTrip.h"

#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/ledger/exchange/IncomingFile.h"
#include "Classes/ledger/exchange/IncomingRows.h"
#include "Classes/ledger/exchange/LedgerReplacement.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/foundation/TemporaryFolder.h"

namespace testenv {

namespace roundtrip {

using Rows = std::map<std::string, std::vector<std::string>>;

struct FileClose {
    void operator()(sqlite3* handle) const { sqlite3_close_v2(handle); }
};
using FileHandle = std::unique_ptr<sqlite3, FileClose>;

// Without SQLITE_OPEN_CREATE a missing file stays missing instead of becoming an empty database.
// SQLite may hand out a handle even when opening fails, so raw is wrapped whatever the result and
// gets closed.
FileHandle openFile(const std::string& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    return FileHandle(raw);
}

// A value as SQLite keeps it: its type, then the value itself, a real to the last bit.
std::string typedValue(const fnd::SqlStatement& row, int column) {
    sqlite3_stmt* stmt = row.get();
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_NULL:
            return "NULL";
        case SQLITE_INTEGER:
            return "i:" + std::to_string(sqlite3_column_int64(stmt, column));
        case SQLITE_FLOAT: {
            char text[40];
            // 17 significant digits tell apart any two different finite doubles; the prefix r:
            // keeps the real 1 apart from the integer 1, which comes out as i:1.
            std::snprintf(text, sizeof text, "%.17g", sqlite3_column_double(stmt, column));
            return std::string("r:") + text;
        }
        case SQLITE_TEXT: {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            // The length comes from SQLite and not from a terminator, so text with a NUL inside is
            // compared to its end.
            return "t:'" + std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) + "'";
        }
        // A blob is what is left: the bytes 0a ff become b:0aff, and an empty one gives b: without
        // a byte being read.
        default: {
            const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
            std::string hex = "b:";
            for (int i = 0; i < sqlite3_column_bytes(stmt, column); ++i) {
                char pair[3];
                std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
                hex += pair;
            }
            return hex;
        }
    }
}

// Every row of every table of the open ledger, table by table in row order.
Rows typedRows() {
    sqlite3* handle = Utilities::theDateBase();
    Rows rows;
    for (const auto& table : db::tableNames(handle)) {
        fnd::SqlStatement stmt(handle, "SELECT * FROM " + fnd::sqlIdentifier(table) + " ORDER BY rowid;");
        // The entry is made before the first step, so a table without rows is in the snapshot too,
        // with an empty list.
        auto& out = rows[table];
        while (stmt.step()) {
            std::string row;
            for (int i = 0; i < stmt.columnCount(); ++i) row += (i ? "|" : "") + typedValue(stmt, i);
            out.push_back(row);
        }
    }
    return rows;
}

// The tables whose rows differ, each with its first row that does.
std::string differences(const Rows& before, const Rows& after) {
    std::string found;
    // The map serves as a sorted set of the names from both sides, so a table found on one side
    // alone is looked at too, with `none` standing for its rows on the other.
    std::map<std::string, bool> tables;
    for (const auto& [table, rows] : before) tables[table] = true;
    for (const auto& [table, rows] : after) tables[table] = true;
    static const std::vector<std::string> none;
    for (const auto& [table, present] : tables) {
        const auto was = before.count(table) ? before.at(table) : none;
        const auto is = after.count(table) ? after.at(table) : none;
        if (was == is) continue;
        found += "\n  " + table + ": " + std::to_string(was.size()) + " rows became " + std::to_string(is.size());
        // Runs to the end of the longer list: if two rows became three and the first two agree,
        // row 3 is reported as (none) before and its value after. The break leaves later rows of
        // the table out.
        for (std::size_t i = 0; i < std::max(was.size(), is.size()); ++i) {
            const std::string a = i < was.size() ? was[i] : "(none)", b = i < is.size() ? is[i] : "(none)";
            if (a == b) continue;
            found += "; row " + std::to_string(i + 1) + " was " + a + ", came back " + b;
            break;
        }
    }
    return found;
}

// Why the database at `path` is not what the app makes: the tables whose rows the app would keep
// otherwise, and an own table of one row that does not hold its row.
std::string whyNotAsItStands(const std::string& path) {
    const FileHandle file = openFile(path);
    std::string why = IncomingFile::hasOwnHeader(path) ? "" : " its header is not the app's own;";
    if (const std::string own = IncomingRows::ownRowsProblem(file.get()); !own.empty()) why += " " + own + ";";
    for (const auto& table : db::tableNames(file.get()))
        if (!IncomingRows::keptAsTheyStand(file.get(), table)) why += " table " + table + " holds rows to mend;";
    // If none of the three checks gives a reason, the file's statements are named as the remaining
    // one.
    return why.empty() ? " its statements are not the app's own" : why;
}

enum class Path { AsItsFile, Carried };

testing::AssertionResult restored(const fnd::Data& backup, Path path, const Rows& before) {
    const char* name = path == Path::AsItsFile ? "taken as its file" : "carried row by row";
    const fnd::TemporaryFolder work("round-trip");
    const std::string& staging = work.path();
    const RestoreOutcome unpacked = BackupContainer::unpack(backup, staging);
    if (!unpacked.ok())
        return testing::AssertionFailure() << name << ": the backup was refused: " << unpacked.message();
    const std::string database = fnd::Files::join(staging, LedgerReplacement::kDatabaseFile);
    if (path == Path::AsItsFile) {
        const std::string taken = fnd::Files::join(staging, "taken.db");
        // A trial run into taken.db shows whether the file is accepted as it stands; the copy is
        // removed before the real restore, which works on the same folder.
        const bool asItStands = IncomingFile::take(database, taken, unpacked.version).taken;
        fnd::Files::remove(taken);
        if (!asItStands)
            return testing::AssertionFailure()
                   << name << ": the file was not taken as it stands:" << whyNotAsItStands(database);
    } else {
        // A table of the file's own makes it a file the app did not make as it stands.
        const FileHandle file = openFile(database);
        // The handle closes at the end of this branch, so the database is not held open here while
        // replaceLedger works on it.
        if (sqlite3_exec(file.get(), "CREATE TABLE NotTheAppsOwn (x);", nullptr, nullptr, nullptr) != SQLITE_OK)
            return testing::AssertionFailure() << name << ": the backup's file could not be changed";
    }
    const RestoreOutcome replaced = LedgerReplacement::replaceLedger(staging);
    if (!replaced.ok())
        return testing::AssertionFailure() << name << ": the restore was refused: " << replaced.message();
    const std::string differ = differences(before, typedRows());
    if (!differ.empty()) return testing::AssertionFailure() << name << ", the ledger came back otherwise:" << differ;
    return testing::AssertionSuccess();
}

}  // namespace roundtrip

testing::AssertionResult backupComesBackWhole() {
    using namespace roundtrip;
    const Rows before = typedRows();
    const auto backup = BackupContainer::make(BackupContainer::Receipts::Excluded);
    if (!backup) return testing::AssertionFailure() << "no backup could be made";
    std::string failures;
    // Both paths run even if the first fails, and their messages are joined by a line break. The
    // second restore replaces the ledger the first one left, but is measured against the same
    // `before`.
    for (const Path path : {Path::AsItsFile, Path::Carried})
        if (const auto result = restored(*backup, path, before); !result)
            failures += std::string(failures.empty() ? "" : "\n") + result.message();
    if (!failures.empty()) return testing::AssertionFailure() << failures;
    return testing::AssertionSuccess();
}

}  // namespace testenv
