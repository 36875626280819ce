/*
 * Finds out whether each index of a table holds exactly the rows the table holds, with one pass
 * over the table and one over each index instead of a lookup per row. of() first reads the schema
 * and gives up on a table with an index whose order compare() could not judge. check() then has
 * the table's rows summed into one hash sum and count per index, walks each index in its own order
 * and compares the two. Both passes must use the same key and the same position of an index, or
 * their sums would not be comparable.
 */
#include "Classes/ledger/exchange/IndexAgreement.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "Classes/ledger/core/db.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

// Every step here can be undone, so two different words never give the same result.
std::uint64_t mixed(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// One step of a hash over many words, mixed() once at the end.
std::uint64_t stepped(std::uint64_t state, std::uint64_t word) {
    // The multiplier is odd, so from one state different words lead to different states. The state
    // carries over, which makes the order of the words count: (a, b) and (b, a) hash differently.
    state = (state ^ word) * 0x9fb21c651e98df25ULL;
    return state ^ (state >> 29);
}

// One value of an index entry, as SQLite orders values without a collation of their own: NULL, then
// numbers by value (a whole number kept as a real is that number), then texts and blobs byte by byte.
struct Value {
    // The numbers are also the sort order that compare() relies on, so they cannot be renumbered
    // freely.
    int kind = 0;  // 0 NULL, 1 number, 2 text, 3 blob
    // Tells which of integer and real holds the number: 3.0 is read as whole with integer 3, while
    // 2.5 stays in real.
    bool whole = false;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;

    // Objects are reused from row to row, and fields the new kind does not need keep what an
    // earlier row left. Readers must therefore look at kind first, and for a number at whole.
    void read(sqlite3_stmt* statement, int column) {
        switch (sqlite3_column_type(statement, column)) {
            case SQLITE_INTEGER:
                kind = 1, whole = true, integer = sqlite3_column_int64(statement, column);
                return;
            case SQLITE_FLOAT:
                kind = 1, real = sqlite3_column_double(statement, column);
                // The range is tested before the cast, since casting a double outside 64 bits is
                // undefined. The upper bound is excluded because 2^63 itself no longer fits.
                whole = real >= -9223372036854775808.0 && real < 9223372036854775808.0 &&
                        real == static_cast<double>(static_cast<std::int64_t>(real));
                if (whole) integer = static_cast<std::int64_t>(real);
                return;
            case SQLITE_TEXT:
                kind = 2;
                // The length comes from SQLite and not from a terminator, so a text with a NUL
                // character inside is taken whole.
                bytes.assign(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                             static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
                return;
            case SQLITE_BLOB: {
                kind = 3;
                const auto* blob = static_cast<const char*>(sqlite3_column_blob(statement, column));
                // SQLite answers a null pointer for a blob of no bytes, which is kept here as
                // empty bytes of kind 3 and so stays apart from NULL.
                bytes.assign(blob ? blob : "",
                             blob ? static_cast<std::size_t>(sqlite3_column_bytes(statement, column)) : 0);
                return;
            }
            default:
                kind = 0;
        }
    }

    // Its hash, keyed by `key`: values SQLite takes as equal hash alike.
    std::uint64_t hash(std::uint64_t key) const {
        // The kind goes in first, so a text and a blob of the same bytes hash differently.
        std::uint64_t state = stepped(key, static_cast<std::uint64_t>(kind));
        if (kind == 0) return mixed(state);
        if (kind == 1) {
            std::uint64_t bits = static_cast<std::uint64_t>(integer);
            if (!whole) std::memcpy(&bits, &real, sizeof bits);
            // The last bit keeps a real apart from the whole number with the same bits: 2.5 has
            // the bits of 4612811918334230528.
            return mixed(stepped(state, bits) ^ (whole ? 0 : 1));
        }
        // Eight bytes at a time, the last piece filled up with zeros. The size mixed in at the end
        // tells "a" from "a" followed by a NUL character, which fill up to the same piece.
        for (std::size_t at = 0; at < bytes.size(); at += 8) {
            std::uint64_t piece = 0;
            std::memcpy(&piece, bytes.data() + at, std::min<std::size_t>(8, bytes.size() - at));
            state = stepped(state, piece);
        }
        return mixed(state ^ bytes.size());
    }
};

// An index entry's part of its index's sum: its values' hashes in the index's order, keyed anew.
class EntryHash {
public:
    // The index's position is part of the start, so the same values give different entry hashes in
    // two indexes.
    EntryHash(std::uint64_t key, std::size_t index) : state_(mixed(key ^ mixed(index))) {}
    void add(std::uint64_t valueHash) { state_ = stepped(state_, valueHash); }
    std::uint64_t value() const { return mixed(state_); }

private:
    std::uint64_t state_;
};

// Answers -1, 0 or 1. A result of 0 must mean the same as equal hashes of equal values, so a
// change to what counts as equal belongs in Value::hash too.
int compare(const Value& a, const Value& b) {
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    if (a.kind == 0) return 0;
    if (a.kind == 1) {
        if (a.whole && b.whole) return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
        // Every whole number of 64 bits is exact in a long double.
        const long double x = a.whole ? static_cast<long double>(a.integer) : a.real;
        const long double y = b.whole ? static_cast<long double>(b.integer) : b.real;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // Only the common length is compared bytewise; if that is equal the shorter comes first, so
    // "ab" stands before "abc".
    const int bytes = std::memcmp(a.bytes.data(), b.bytes.data(), std::min(a.bytes.size(), b.bytes.size()));
    if (bytes != 0) return bytes < 0 ? -1 : 1;
    return a.bytes.size() < b.bytes.size() ? -1 : a.bytes.size() > b.bytes.size() ? 1 : 0;
}

// Each name is followed by a comma, the last one too, so the caller has to append a further
// column; here that is the row id.
std::string columnList(const std::vector<std::string>& columns) {
    std::string list;
    for (const auto& column : columns) list += fnd::sqlIdentifier(column) + ", ";
    return list;
}

// Whether reading by `sql` makes SQLite sort or gather the rows itself rather than follow an index.
bool sortsOrGathers(sqlite3* handle, const std::string& sql) {
    // EXPLAIN lists the steps of the prepared statement without running it, with the opcode in
    // column 1. A statement that cannot be prepared or listed counts as sorting.
    fnd::SqlStatement plan(handle, "EXPLAIN " + sql);
    if (!plan.ok()) return true;
    while (plan.step()) {
        const std::string opcode = plan.columnText(1);
        if (opcode == "SorterOpen" || opcode == "OpenEphemeral") return true;
    }
    return plan.failed();
}

// The place of the column that is the table's integer primary key, -1 when it has none. A primary key
// declared descending is no such key, and taken for one here: its index is then made anew for nothing.
int integerPrimaryKeyOf(sqlite3* handle, const std::string& table) {
    fnd::SqlStatement columns(handle, "PRAGMA main.table_info(" + fnd::sqlIdentifier(table) + ");");
    int found = -1, keys = 0;
    while (columns.step())
        if (columns.columnInt(5) != 0) {
            ++keys;
            if (sqlite3_stricmp(columns.columnText(2).c_str(), "INTEGER") == 0) found = columns.columnInt(0);
        }
    // With a primary key of several columns none of them stands for the row id, even if one is
    // typed INTEGER.
    return keys == 1 ? found : -1;
}

// A column of such a name hides the real row id, and the statements built here would read that
// column instead.
bool namesTheRowId(const std::string& column) {
    for (const char* alias : {"rowid", "_rowid_", "oid"})
        if (sqlite3_stricmp(column.c_str(), alias) == 0) return true;
    return false;
}

}  // namespace

// One unsuitable index, or a failed schema read, gives nullopt for the whole table. That says only
// that this comparison cannot be made, not that an index is wrong. A table without indexes gives
// an agreement with nothing to check.
std::optional<IndexAgreement> IndexAgreement::of(sqlite3* handle, const std::string& table) {
    IndexAgreement agreement;
    agreement.table_ = table;
    const std::string quoted = fnd::sqlIdentifier(table);
    // A table without row ids, or one whose column takes the row id's name, is not read by row id.
    if (!fnd::SqlStatement(handle, "SELECT rowid FROM " + quoted + " LIMIT 0;").ok()) return std::nullopt;
    const auto tableColumns = db::columnNames(handle, table);
    if (std::any_of(tableColumns.begin(), tableColumns.end(), namesTheRowId)) return std::nullopt;

    fnd::SqlStatement list(handle, "PRAGMA main.index_list(" + quoted + ");");
    while (list.step()) {
        if (list.columnCount() < 5 || list.columnInt(4) != 0) return std::nullopt;  // a partial index
        agreement.indexes_.push_back({list.columnText(1), {}, {}, list.columnInt(2) != 0, std::nullopt, 0});
    }
    if (!list.ok() || list.failed()) return std::nullopt;
    const int primaryKey = integerPrimaryKeyOf(handle, table);
    for (auto& index : agreement.indexes_) {
        fnd::SqlStatement info(handle, "PRAGMA main.index_xinfo(" + fnd::sqlIdentifier(index.name) + ");");
        while (info.step()) {
            if (info.columnInt(5) == 0) continue;  // the row id, which every entry ends with
            if (info.isNull(2) || info.columnInt(1) < 0 || info.columnInt(3) != 0 || info.columnText(4) != "BINARY")
                return std::nullopt;  // an expression, a descending column or another collation
            // Taken before the push, the size is the column's place within the index. A primaryKey
            // of -1 matches nothing, as negative column numbers were refused above.
            if (info.columnInt(1) == primaryKey) index.keyColumn = index.columns.size();
            index.columns.push_back(info.columnText(2));
        }
        if (!info.ok() || info.failed() || index.columns.empty()) return std::nullopt;
        for (const auto& column : index.columns) {
            // Columns shared by indexes are read and hashed once per row. For indexes on (a, b)
            // and (b, c), columns_ becomes a, b, c and inRow {0, 1} and {1, 2}.
            auto at = std::find(agreement.columns_.begin(), agreement.columns_.end(), column);
            if (at == agreement.columns_.end()) at = agreement.columns_.insert(at, column);
            index.inRow.push_back(static_cast<std::size_t>(at - agreement.columns_.begin()));
        }
        // If SQLite sorted the entries itself, readIndex() would see the sorter's order and could
        // never find the index out of order.
        if (sortsOrGathers(handle, indexSql(table, index))) return std::nullopt;
        fnd::SqlStatement root(handle, "SELECT rootpage FROM main.sqlite_master WHERE type = 'index' AND name = ?;");
        if (!root.bind(1, index.name) || !root.step() || root.columnInt64(0) <= 0 || root.columnInt64(0) > UINT32_MAX)
            return std::nullopt;
        index.rootPage = static_cast<std::uint32_t>(root.columnInt64(0));
    }
    return agreement;
}

std::vector<IndexAgreement::KeyCopy> IndexAgreement::keyCopies() const {
    std::vector<KeyCopy> copies;
    for (const auto& index : indexes_)
        if (index.keyColumn) copies.push_back({index.name, index.rootPage, *index.keyColumn});
    return copies;
}

// NOT INDEXED keeps SQLite from answering out of an index that covers these columns, which would
// compare an index with itself.
std::string IndexAgreement::tableSql() const {
    return "SELECT " + columnList(columns_) + "rowid FROM " + fnd::sqlIdentifier(table_) + " NOT INDEXED;";
}

std::string IndexAgreement::indexSql(const std::string& table, const Index& index) {
    const std::string columns = columnList(index.columns) + "rowid";
    return "SELECT " + columns + " FROM " + fnd::sqlIdentifier(table) + " INDEXED BY " +
           fnd::sqlIdentifier(index.name) + " ORDER BY " + columns + ";";
}

// Answers the first disagreement or read failure in words, or "" when there is none. The table
// comes first, as each index is measured against its sums.
std::string IndexAgreement::check(sqlite3* reader, std::uint64_t key) const {
    if (indexes_.empty()) return {};
    std::vector<Sum> expected(indexes_.size());
    if (std::string found = sumTheRows(reader, key, expected); !found.empty()) return found;
    for (std::size_t i = 0; i < indexes_.size(); ++i)
        if (std::string found = readIndex(reader, key, i, expected[i]); !found.empty()) return found;
    return {};
}

std::string IndexAgreement::sumTheRows(sqlite3* reader, std::uint64_t key, std::vector<Sum>& sums) const {
    fnd::SqlStatement rows(reader, tableSql());
    const std::size_t width = columns_.size() + 1;  // the row id last
    std::vector<Value> values(width);
    std::vector<std::uint64_t> hashes(width);
    while (rows.step()) {
        for (std::size_t c = 0; c < width; ++c) {
            values[c].read(rows.get(), static_cast<int>(c));
            hashes[c] = values[c].hash(key);
        }
        for (std::size_t i = 0; i < indexes_.size(); ++i) {
            EntryHash entry(key, i);
            for (const std::size_t at : indexes_[i].inRow) entry.add(hashes[at]);
            entry.add(hashes[width - 1]);
            // Unsigned addition wraps and does not depend on order, so rows read by row id and
            // entries read in index order reach the same sum.
            sums[i].hashes += entry.value();
            ++sums[i].entries;
        }
    }
    // step() also ends the loop on an error; without this test a half-read table would pass for a
    // shorter one.
    if (!rows.ok() || rows.failed()) return fnd::format("its table %@ cannot be read: %@", table_, rows.errorText());
    return {};
}

std::string IndexAgreement::readIndex(sqlite3* reader, std::uint64_t key, std::size_t i, const Sum& expected) const {
    const Index& index = indexes_[i];
    const std::size_t width = index.columns.size();
    fnd::SqlStatement entries(reader, indexSql(table_, index));
    std::vector<Value> before(width + 1), now(width + 1);  // the row id last
    Sum found;
    while (entries.step()) {
        EntryHash entry(key, i);
        for (std::size_t c = 0; c <= width; ++c) {
            now[c].read(entries.get(), static_cast<int>(c));
            entry.add(now[c].hash(key));
        }
        // The first entry has no predecessor to be compared with.
        if (found.entries > 0) {
            int order = 0;
            bool withNull = false;
            for (std::size_t c = 0; c < width && order == 0; ++c) {
                order = compare(before[c], now[c]);
                withNull = withNull || now[c].kind == 0;
            }
            // NULLs count as distinct in a UNIQUE index, so equal keys holding one are allowed.
            // With order still 0 the loop has seen every column, so withNull is complete here.
            if (order == 0 && index.unique && !withNull)
                return fnd::format("index %@ holds one key for two rows of %@", index.name, table_);
            // Entries with equal keys must have rising row ids; the same row id twice is out of
            // order too.
            if (order > 0 || (order == 0 && compare(before[width], now[width]) >= 0))
                return fnd::format("index %@ is out of its order", index.name);
        }
        std::swap(before, now);
        found.hashes += entry.value();
        ++found.entries;
    }
    if (!entries.ok() || entries.failed())
        return fnd::format("index %@ cannot be read: %@", index.name, entries.errorText());
    // Good order alone does not show a lost or altered entry. For rows (5, row 1) and (7, row 2),
    // an index holding 5 and 8 is in order and has two entries, and only the hash sum differs.
    if (found.hashes != expected.hashes || found.entries != expected.entries)
        return fnd::format("index %@ does not hold the rows of %@ as they are: %@ entries for %@ rows", index.name,
                           table_, std::to_string(found.entries), std::to_string(expected.entries));
    return {};
}
