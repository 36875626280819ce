#pragma once
// SQLite's own checks of a database file from outside, which find what a damaged file holds that no
// rule of the app's could tell from a value a person typed:
//   - SQLite's quick check (PRAGMA quick_check): every page in one tree or on the free list, once;
//   - each index read whole beside its table (IndexAgreement): one entry for each row, made of its
//     values column by column, no entry more, in the index's order, a unique key once; an index's
//     copies of its table's integer key, which SQL cannot read, from the file's pages
//     (IndexKeyCopies). Where an index is of a form that reading cannot judge, SQLite's whole check
//     (PRAGMA integrity_check) does both, looking every row up in each index of its table;
//   - every row of every table read through the table itself, each of its values taken apart: a
//     record whose header disagrees with its bytes (a flipped bit in a length) passes SQLite's whole
//     check and is found only when the row is read; and each value of the type its column keeps
//     (IncomingRows::misstored), as the whole check of SQLite's later versions holds them: a page
//     of one table in another's place gives the second rows of the first one's columns.
// A file that any of them finds fault with is damaged: its rows are not those it was made with, and
// an index unlike its rows cannot tell which of the two is right.
//
// The checks run side by side on two threads, each on a connection of its own, the longest first,
// until all have passed or one has found something. The ones that walk the file's pages read it
// through a memory map; the rows are read in parts of row ids.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

class IncomingIntegrity {
public:
    // Reads the rows of `table` whose row ids lie from `fromRow` to `toRow` on `reader`, a
    // connection of the calling thread's own; answers what it found wrong, "" when nothing.
    using RowCheck =
        std::function<std::string(sqlite3* reader, const std::string& table, std::int64_t fromRow, std::int64_t toRow)>;

    // Plans the checks of the database file at `path`, open on `handle`, which they only read. The
    // rows are read by `rows`, which must take every value of each row apart, as readWhole does. A
    // file in write-ahead log mode is read side by side only while `handle` stays open.
    IncomingIntegrity(sqlite3* handle, std::string path, RowCheck rows = readWhole);
    ~IncomingIntegrity();
    IncomingIntegrity(const IncomingIntegrity&) = delete;
    IncomingIntegrity& operator=(const IncomingIntegrity&) = delete;

    // About how many rows the file holds, a measure of the checks' work.
    std::int64_t rows() const;
    // A check of the caller's own, about `work` rows' worth, run beside SQLite's; it answers what it
    // found wrong, "" when nothing.
    void add(std::int64_t work, std::function<std::string()> check);

    // Runs the checks (once): "" when every one passed, else what the first that did not found
    // (as "index ExpensePayeeKeyIndex is out of its order", or SQLite's words for the damage).
    std::string run();
    // The indexes a file kept as it is must have made anew from its rows after the checks passed: their
    // copies of their table's keys could not be read (IndexKeyCopies).
    std::vector<std::string> indexesToMakeAnew() const;

    // A connection to a database file from outside, closed when it goes; null when the file cannot
    // be opened with `flags` (SQLITE_OPEN_...).
    using Connection = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;
    static Connection open(const std::string& path, int flags);

    // Every row of `table` from `fromRow` to `toRow` read through the table itself, every value taken
    // apart and held to its column's type: "" when each could be read and stands as its column keeps
    // it, else SQLite's words for why one could not or for the value (IncomingRows::misstored).
    static std::string readWhole(sqlite3* reader, const std::string& table, std::int64_t fromRow, std::int64_t toRow);

private:
    struct Plan;
    std::unique_ptr<Plan> plan_;
};
