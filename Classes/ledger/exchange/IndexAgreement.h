#pragma once
// Whether each index of a table holds its table's rows and nothing else, in its order, each unique
// key once where the index is unique: what SQLite's whole check finds by looking every row up in
// each index, found here by reading the table once and each index once, front to back.
//
// Each row gives every index of its table one entry, its values in the index's columns and its row
// id; each index's entries, read in the index's own order, must each come after the one before and
// sum, entry by entry, to what the table's rows sum to. An entry's part of the sum is a hash keyed
// anew for each check, so that no file can be made to match a sum it cannot know.
//
// An index of the table's integer primary key keeps its own copy of each row id there, which SQL reads
// as the row id itself: that copy is the one part of an entry this check cannot see, and is read from
// the file's pages (keyCopies, IndexKeyCopies).
//
// Only indexes of plain columns in their natural order and collation, on tables with row ids, are
// judged so (every index the app makes): of() answers nothing for a table with any other, and such a
// file is for SQLite's whole check.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

class IndexAgreement {
public:
    // The indexes of `table` on `handle`, or nothing when one is of a form this check cannot judge.
    static std::optional<IndexAgreement> of(sqlite3* handle, const std::string& table);

    bool empty() const { return indexes_.empty(); }
    // About how many entries the check reads for each row of the table.
    std::int64_t readsARow() const { return static_cast<std::int64_t>(indexes_.size()) + 1; }

    // Reads the table and its indexes on `reader`, a connection of the calling thread's own, the hash
    // keyed by `key`: "" when every index agrees with the table, else what was found.
    std::string check(sqlite3* reader, std::uint64_t key) const;

    // An index that holds the table's integer primary key as a column of its own: its name, the root
    // page of its tree and the place of that column among its columns.
    struct KeyCopy {
        std::string index;
        std::uint32_t rootPage = 0;
        std::size_t column = 0;
    };
    std::vector<KeyCopy> keyCopies() const;

private:
    struct Index {
        std::string name;
        std::vector<std::string> columns;
        std::vector<std::size_t> inRow;  // where each column stands in the table's read
        bool unique = false;
        std::optional<std::size_t> keyColumn;  // the place of the integer primary key, if it holds it
        std::uint32_t rootPage = 0;
    };
    // What the entries of one index sum to, and how many there are.
    struct Sum {
        std::uint64_t hashes = 0;
        std::int64_t entries = 0;
    };
    std::string table_;
    std::vector<std::string> columns_;  // every column an index holds, once
    std::vector<Index> indexes_;

    std::string tableSql() const;
    // Adds each row's entry of every index to `sums`; "" when the table could be read.
    std::string sumTheRows(sqlite3* reader, std::uint64_t key, std::vector<Sum>& sums) const;
    // Reads index `i` in its order: "" when its entries are in order and sum to `expected`.
    std::string readIndex(sqlite3* reader, std::uint64_t key, std::size_t i, const Sum& expected) const;
    static std::string indexSql(const std::string& table, const Index& index);
};
