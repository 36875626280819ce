#pragma once
// A ledger from outside taken as its file, when the file already is what the own copy
// (IncomingLedger::makeOwn) would make of it, as SQLite itself and the app's own form say:
//   - its header's fields are those of a file the app makes (no reserved bytes, schema format 4,
//     incremental vacuum, or no auto-vacuum as earlier versions made it, texts in UTF-8), read from
//     the bytes themselves, since SQLite versions differ in how much of it they notice, and with
//     auto-vacuum the largest root page it names is the schema's;
//   - every statement of its schema is word for word one the app writes at its version (the two
//     forms of Settings.homeScreenStyle's default, a fresh install's and an upgrade's, alone differ),
//     and nothing else stands beside them;
//   - SQLite's own checks of the file find nothing (IncomingIntegrity): every page in one tree,
//     every index entry made of its row's values, column by column, and no entry more, every value
//     of the type its column keeps;
//   - every row as the own ledger keeps it, with nothing to mend
//     (IncomingRows::keptAsTheyStand, which reads every value of each row).
// Whatever its form, a file whose own tables of one row (Settings, SyncInfo) do not hold their row
// is damaged (IncomingRows::ownRowsProblem), as is one in which SQLite's checks find anything.
// SQLite's checks run once, whatever the file's form, so that a file that is not taken need not be
// read again to tell whether it is damaged; the rows are read as the own ledger keeps them in place
// of SQLite's plain reading where the form is the app's own, and such a file is copied to its place
// meanwhile. A file that falls short of any of it is left to the own copy, which carries its rows
// when SQLite finds no damage in it and mends or refuses them; a damaged file is refused.
#include <string>

class IncomingFile {
public:
    // What take came to: whether the file was taken, else what SQLite's checks found wrong in it
    // ("" when they found nothing, and the own copy may carry its rows).
    struct Outcome {
        bool taken = false;
        std::string damage;
    };
    // After IncomingLedger::check: runs SQLite's checks of the database at `from` and, when they find
    // nothing and the file can be taken as it is, copies it to `ownPath` with `version` recorded in
    // the copy and answers taken. Else nothing is left at `ownPath`. The file at `from` stays as it
    // was; the one at `ownPath` is not yet flushed to the disk.
    static Outcome take(const std::string& from, const std::string& ownPath, int version);

    // Whether the header of the database file at `path` has the fields of a file the app makes.
    static bool hasOwnHeader(const std::string& path);
};
