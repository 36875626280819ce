#pragma once
// A ledger from outside (a restored backup, a group's received state), unpacked into a folder of the
// device's own: only the app's own ledger comes in. Its version.plist and the version recorded in
// its brivane.db name a version this program knows (older ones are upgraded at the next open), and
// the database holds the app's own tables of that version, each a table with its columns, and
// nothing that runs code: no trigger, no view, no virtual table (db::schemaProblem). A ledger that
// passes is carried, rows only, into a ledger the app makes itself for that version, so that no
// constraint, index or table of the file's own making comes along, and its texts lose their NUL
// characters. Main thread only.
#include <string>

#include "Classes/ledger/exchange/RestoreOutcome.h"

class IncomingLedger {
public:
    // Checks the database and its version.plist without changing them; SQLite's files beside the
    // database (a log a backup never holds) are removed first, so that nothing is read into it
    // that a copy of the file alone would lack. Answers success with the version the ledger stands
    // at, or why it is refused.
    static RestoreOutcome check(const std::string& database, const std::string& versionPlist);

    // After check: replaces the database file by the app's own ledger of `version` holding the
    // file's rows (the columns the app knows of the tables it knows) and its recorded version. On
    // failure the file stays as it was.
    static RestoreOutcome makeOwn(const std::string& database, int version);
};
