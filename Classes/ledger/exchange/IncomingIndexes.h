#pragma once
// The indexes of a ledger from outside, read as the file holds them and compared with its rows: an
// index that holds exactly one entry for each row of its table, each made of the row's own values,
// in the index's order (and, for a unique index, no two alike) answers every question as one made
// afresh from the rows would. Both sides are summed with a keyed hash whose key is drawn at random
// for each comparison, so that no file can be made to pass by entries chosen for it. Any thread, on
// a connection of its own.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

class IncomingIndexes {
public:
    struct Index {
        std::string table, name;
        std::vector<std::string> columns;  // its key, the row id following
        bool unique = false;
    };
    // One side's entries: how many, and the sum of their keyed hashes.
    struct Entries {
        std::int64_t count = 0;
        std::uint64_t sum = 0;
        bool operator==(const Entries&) const = default;
    };
    using Key = std::array<std::uint64_t, 2>;

    static Key newKey();
    // The indexes of `table`; nullopt when one cannot be compared: on expressions, in descending
    // order, with another collation than SQLite's own, partial, or of a table without row ids.
    static std::optional<std::vector<Index>> of(sqlite3* handle, const std::string& table);
    // What the rows from `fromRow` to `toRow` (row ids) give each of `indexes` (all of one table), in
    // one pass over them; the entries of parts of a table add up to those of the whole.
    static std::optional<std::vector<Entries>> fromRows(sqlite3* handle, const std::vector<Index>& indexes,
                                                        const Key& key, std::int64_t fromRow = INT64_MIN,
                                                        std::int64_t toRow = INT64_MAX);
    // What `index` holds, read in its own order; nullopt when two entries come out of order (or
    // alike in a unique index) or it cannot be read.
    static std::optional<Entries> fromIndex(sqlite3* handle, const Index& index, const Key& key);
};
