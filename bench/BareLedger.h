#pragma once
// Where a bare limit runs: a copy of the open ledger (its tables, indexes and rows, as SQLite's backup
// copies them) on a plain connection of its own, with the pragmas the app's connection sets at
// its open. It has none of what the app adds to its own connection at every open (TEMP triggers,
// SQL functions), so a bare limit measured here is plain SQL on the ledger's schema, and a write's
// "x bare" shows everything the app adds, those included.
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace bench {

class BareLedger {
public:
    // Copies the open ledger as it is now.
    BareLedger() : path_(fnd::Files::join(fnd::Files::tempDir(), "bare-ledger.db")) {
        fnd::Files::remove(path_);
        bool copied =
            sqlite3_open_v2(path_.c_str(), &handle_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) == SQLITE_OK;
        if (copied) {
            sqlite3_backup* backup = sqlite3_backup_init(handle_, "main", Utilities::theDateBase(), "main");
            copied = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
            copied = sqlite3_backup_finish(backup) == SQLITE_OK && copied;
        }
        if (!copied) {
            std::fprintf(stderr, "Couldn't copy the ledger to %s\n", path_.c_str());
            std::abort();
        }
        run("PRAGMA cache_size = -65536; PRAGMA journal_mode = WAL;");
    }
    ~BareLedger() {
        sqlite3_close_v2(handle_);
        fnd::Files::remove(path_);
    }
    BareLedger(const BareLedger&) = delete;
    BareLedger& operator=(const BareLedger&) = delete;

    sqlite3* handle() const { return handle_; }
    void run(const std::string& sql) const {
        char* error = nullptr;
        if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return;
        std::fprintf(stderr, "The bare ledger refused %s: %s\n", sql.c_str(), error ? error : "");
        std::abort();
    }
    long long number(const std::string& sql) const {
        fnd::SqlStatement read(handle_, sql);
        return read.step() ? read.columnInt64(0) : -1;
    }

private:
    std::string path_;
    sqlite3* handle_ = nullptr;
};

// The process's bare ledger: a copy of the open ledger as it is at the first call.
inline BareLedger& bareLedger() {
    static BareLedger ledger;
    return ledger;
}

}  // namespace bench
