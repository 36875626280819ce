#pragma once
// A ledger from outside taken as its file, when the file already is what the own copy
// (IncomingLedger::makeOwn) would make of it: the tables and indexes the app makes at its version,
// as the app words them, and nothing else; texts in UTF-8; a Settings row; every row as the own
// ledger keeps it, with nothing to mend (IncomingRows::keptAsTheyStand); every index holding its
// rows (IncomingIndexes). The tables are checked side by side, each check on a connection of its
// own. A file that falls short of any of it is left to the own copy, which mends or refuses it.
#include <string>

class IncomingFile {
public:
    // After IncomingLedger::check: copies the database at `from` to `ownPath` and, when the copy can
    // be taken as it is, records `version` in it and answers true. False when it cannot, and nothing
    // is left at `ownPath`. The file at `ownPath` is not yet flushed to the disk.
    static bool take(const std::string& from, const std::string& ownPath, int version);
};
