#pragma once
// A ledger from outside taken as its file, when the file already is what the own copy
// (IncomingLedger::makeOwn) would make of it, as SQLite itself and the app's own form say:
//   - its header's fields are those of a file the app makes (no reserved bytes, schema format 4, no
//     auto-vacuum nor incremental vacuum, texts in UTF-8), read from the bytes themselves, since
//     SQLite versions differ in how much of it they notice;
//   - every statement of its schema is word for word one the app writes at its version (the two
//     forms of Settings.homeScreenStyle's default, a fresh install's and an upgrade's, alone differ),
//     and nothing else stands beside them;
//   - SQLite's own checks of the file find nothing (IncomingIntegrity): every page in one tree,
//     every index entry made of its row's values, column by column, and no entry more;
//   - a row in each of the device's own tables of one row (Settings, SyncInfo), and every row as the
//     own ledger keeps it, with nothing to mend
//     (IncomingRows::keptAsTheyStand, which reads every value of each row).
// The checks run side by side, the rows read as the own ledger keeps them in place of SQLite's plain
// reading. A file that falls short of any of it is left to the own copy, which refuses it when SQLite
// finds damage in it and otherwise mends or refuses it.
#include <string>

class IncomingFile {
public:
    // After IncomingLedger::check: copies the database at `from` to `ownPath` and, when the copy can
    // be taken as it is, records `version` in it and answers true. False when it cannot, and nothing
    // is left at `ownPath`. The file at `ownPath` is not yet flushed to the disk.
    static bool take(const std::string& from, const std::string& ownPath, int version);

    // Whether the header of the database file at `path` has the fields of a file the app makes.
    static bool hasOwnHeader(const std::string& path);
};
