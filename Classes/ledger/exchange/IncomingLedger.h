#pragma once
// A ledger from outside (a restored backup, a group's received state), unpacked into a folder of the
// device's own: only the app's own ledger comes in, with every row it holds, or not at all. It
// stands at the version its tables show (db::versionOfTables: its version.plist and the version
// recorded in its brivane.db only pick among versions whose tables are the same, and refuse it
// when they name a newer one), older ones being upgraded at the next open; the database holds
// nothing that runs code: no trigger, no view, no virtual table (db::schemaProblem). A file in which
// SQLite's own checks find damage (IncomingIntegrity: an index unlike its rows, a row that cannot be
// read whole, a value its column's type cannot hold) is refused with what they found, and so is one
// whose own tables of one row (Settings, SyncInfo) do not hold their row. A ledger that passes is
// carried, rows only, into a ledger the app makes itself for that version, so that no constraint,
// index or table of the file's own making comes along, and its rows are held to what the app keeps
// (IncomingRows): a text that would have to change to come in (a NUL character in it) is refused,
// not changed. A file that already is what that would make, header and statements included, is
// taken as it is (IncomingFile): a large ledger then comes in without its indexes being made again.
// Main thread only.
#include <string>

#include "Classes/ledger/exchange/RestoreOutcome.h"

class IncomingLedger {
public:
    // Checks the database and its version.plist without changing them; SQLite's files beside the
    // database (a log a backup never holds) are removed first, so that nothing is read into it
    // that a copy of the file alone would lack. Answers success with the version the ledger stands
    // at, or why it is refused.
    static RestoreOutcome check(const std::string& database, const std::string& versionPlist);

    // After check: makes at `ownPath` the app's own ledger of `version` holding the file's rows (the
    // columns the app knows of the tables it knows), with `version` recorded in it; the file itself
    // stays as it was. On failure (rows the app cannot keep, a full disk) nothing is left at
    // `ownPath`; a file SQLite finds damaged is refused (DamagedDatabase). The file at `ownPath` is
    // not yet flushed to the disk.
    static RestoreOutcome makeOwn(const std::string& database, const std::string& ownPath, int version);
};
