#include "Classes/ledger/exchange/IncomingIndexes.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

void appendBigEndian(std::string& out, std::uint64_t w) {
    char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((w >> (56 - 8 * i)) & 0xff);
    out.append(bytes, sizeof bytes);
}

// Bytes that stop where they end and order as SQLite orders texts and blobs (a NUL character is
// written as 0x00 0xff, the end as 0x00 0x00).
void appendBytes(std::string& out, const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(bytes[i]);
        if (bytes[i] == '\0') out.push_back('\xff');
    }
    out.append(2, '\0');
}

// Appends one value of a row in a form whose bytes order as SQLite orders the values (nothing, then
// numbers by their size, whole or not, then texts, then blobs, texts and blobs byte by byte), so
// that equal values are equal bytes. False for a number beyond 64 bits, which it does not compare.
bool encode(sqlite3_stmt* row, int column, std::string& out) {
    switch (sqlite3_column_type(row, column)) {
        case SQLITE_NULL:
            out.push_back('\1');
            return true;
        case SQLITE_INTEGER:
            out.push_back('\2');
            appendBigEndian(out, static_cast<std::uint64_t>(sqlite3_column_int64(row, column)) ^ (1ULL << 63));
            appendBigEndian(out, 0);
            return true;
        case SQLITE_FLOAT: {
            // The whole part as an integer, then the part below one, exactly as the number has them.
            const double number = sqlite3_column_double(row, column);
            if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return false;
            const double whole = std::floor(number);
            const double fraction = number - whole;
            std::uint64_t bits;
            std::memcpy(&bits, &fraction, sizeof bits);
            out.push_back('\2');
            appendBigEndian(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(whole)) ^ (1ULL << 63));
            appendBigEndian(out, fraction == 0 ? 0 : bits);
            return true;
        }
        case SQLITE_TEXT:
            out.push_back('\3');
            appendBytes(out, reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                        static_cast<std::size_t>(sqlite3_column_bytes(row, column)));
            return true;
        default:
            out.push_back('\4');
            appendBytes(out, static_cast<const char*>(sqlite3_column_blob(row, column)),
                        static_cast<std::size_t>(sqlite3_column_bytes(row, column)));
            return true;
    }
}

// SipHash-2-4 of `data` under the key (k0, k1).
class KeyedHash {
public:
    explicit KeyedHash(const IncomingIndexes::Key& key) : k0_(key[0]), k1_(key[1]) {}

    std::uint64_t operator()(std::string_view data) const {
        std::uint64_t v[4] = {0x736f6d6570736575ULL ^ k0_, 0x646f72616e646f6dULL ^ k1_, 0x6c7967656e657261ULL ^ k0_,
                              0x7465646279746573ULL ^ k1_};
        const std::size_t whole = data.size() / 8 * 8;
        for (std::size_t i = 0; i < whole; i += 8) mix(v, word(data, i, 8), 2);
        mix(v, word(data, whole, data.size() - whole) | (std::uint64_t{data.size()} << 56), 2);
        v[2] ^= 0xff;
        for (int round = 0; round < 4; ++round) sipRound(v);
        return v[0] ^ v[1] ^ v[2] ^ v[3];
    }

private:
    static std::uint64_t rotl(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

    static std::uint64_t word(std::string_view data, std::size_t from, std::size_t length) {
        std::uint64_t w = 0;
        for (std::size_t i = 0; i < length; ++i)
            w |= std::uint64_t{static_cast<unsigned char>(data[from + i])} << (8 * i);
        return w;
    }

    static void sipRound(std::uint64_t (&v)[4]) {
        v[0] += v[1];
        v[1] = rotl(v[1], 13) ^ v[0];
        v[0] = rotl(v[0], 32);
        v[2] += v[3];
        v[3] = rotl(v[3], 16) ^ v[2];
        v[0] += v[3];
        v[3] = rotl(v[3], 21) ^ v[0];
        v[2] += v[1];
        v[1] = rotl(v[1], 17) ^ v[2];
        v[2] = rotl(v[2], 32);
    }

    static void mix(std::uint64_t (&v)[4], std::uint64_t m, int rounds) {
        v[3] ^= m;
        for (int round = 0; round < rounds; ++round) sipRound(v);
        v[0] ^= m;
    }

    std::uint64_t k0_, k1_;
};

using Index = IncomingIndexes::Index;
using Entries = IncomingIndexes::Entries;

// The key columns of `index`, when it is one this check can read: plain columns, ascending, in
// SQLite's own collation, followed by the row id alone.
std::optional<std::vector<std::string>> keyColumnsOf(sqlite3* handle, const std::string& index) {
    std::vector<std::string> columns;
    int rowIds = 0, others = 0;
    fnd::SqlStatement info(handle, "PRAGMA main.index_xinfo(" + fnd::sqlIdentifier(index) + ");");
    while (info.step()) {
        const int column = info.columnInt(1);
        if (info.columnInt(5) == 0) {
            (column == -1 ? rowIds : others) += 1;
            continue;
        }
        if (column < 0 || info.columnInt(3) != 0 || sqlite3_stricmp(info.columnText(4).c_str(), "BINARY") != 0)
            return std::nullopt;
        columns.push_back(info.columnText(2));
    }
    if (!info.ok() || info.failed() || columns.empty() || rowIds != 1 || others != 0) return std::nullopt;
    return columns;
}

std::string selected(const std::vector<std::string>& columns) {
    std::string list;
    for (const auto& column : columns) list += fnd::sqlIdentifier(column) + ", ";
    return list + "rowid";
}

void countEntry(Entries& entries, const KeyedHash& hash, const std::string& entry) {
    entries.count += 1;
    entries.sum += hash(entry);
}

// Whether SQLite answers `query` from the index in the order it keeps, without sorting anything.
bool readsTheIndexInItsOrder(sqlite3* handle, const std::string& query) {
    fnd::SqlStatement plan(handle, "EXPLAIN QUERY PLAN " + query);
    bool covering = false, sorted = false;
    while (plan.step()) {
        const std::string step = plan.columnText(plan.columnCount() - 1);
        covering = covering || step.find("COVERING INDEX") != std::string::npos;
        sorted = sorted || step.find("TEMP B-TREE") != std::string::npos;
    }
    return plan.ok() && !plan.failed() && covering && !sorted;
}

}  // namespace

IncomingIndexes::Key IncomingIndexes::newKey() {
    std::random_device device;
    Key key{};
    for (auto& half : key) half = (std::uint64_t{device()} << 32) ^ device();
    return key;
}

std::optional<std::vector<Index>> IncomingIndexes::of(sqlite3* handle, const std::string& table) {
    std::vector<Index> indexes;
    fnd::SqlStatement list(handle, "PRAGMA main.index_list(" + fnd::sqlIdentifier(table) + ");");
    while (list.step()) {
        if (list.columnCount() < 5 || list.columnInt(4) != 0) return std::nullopt;  // a partial index
        const auto columns = keyColumnsOf(handle, list.columnText(1));
        if (!columns) return std::nullopt;
        indexes.push_back({table, list.columnText(1), *columns, list.columnInt(2) != 0});
    }
    if (!list.ok() || list.failed()) return std::nullopt;
    return indexes;
}

std::optional<std::vector<Entries>> IncomingIndexes::fromRows(sqlite3* handle, const std::vector<Index>& indexes,
                                                              const Key& key, std::int64_t fromRow,
                                                              std::int64_t toRow) {
    if (indexes.empty()) return std::vector<Entries>{};
    // Each column the indexes name is read once; `at` gives its place for each index's columns.
    std::vector<std::string> columns;
    std::vector<std::vector<std::size_t>> at;
    for (const auto& index : indexes) {
        auto& places = at.emplace_back();
        for (const auto& column : index.columns) {
            const auto found = std::find(columns.begin(), columns.end(), column);
            places.push_back(static_cast<std::size_t>(found - columns.begin()));
            if (found == columns.end()) columns.push_back(column);
        }
    }
    fnd::SqlStatement rows(handle, "SELECT " + selected(columns) + " FROM " + fnd::sqlIdentifier(indexes[0].table) +
                                       " NOT INDEXED WHERE rowid BETWEEN ? AND ?;");
    rows.bind(1, fromRow);
    rows.bind(2, toRow);
    const KeyedHash hash(key);
    std::vector<Entries> entries(indexes.size());
    std::vector<std::string> values(columns.size() + 1);
    std::string entry;
    while (rows.step()) {
        for (std::size_t c = 0; c < values.size(); ++c) {
            values[c].clear();
            if (!encode(rows.get(), static_cast<int>(c), values[c])) return std::nullopt;
        }
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            entry.clear();
            for (const std::size_t c : at[i]) entry += values[c];
            entry += values.back();
            countEntry(entries[i], hash, entry);
        }
    }
    if (!rows.ok() || rows.failed()) return std::nullopt;
    return entries;
}

std::optional<Entries> IncomingIndexes::fromIndex(sqlite3* handle, const Index& index, const Key& key) {
    // Asked in the index's own order, so that SQLite reads the index alone from its start.
    const std::string query = "SELECT " + selected(index.columns) + " FROM " + fnd::sqlIdentifier(index.table) +
                              " INDEXED BY " + fnd::sqlIdentifier(index.name) + " ORDER BY " + selected(index.columns) +
                              ";";
    if (!readsTheIndexInItsOrder(handle, query)) return std::nullopt;
    fnd::SqlStatement entries(handle, query);
    const KeyedHash hash(key);
    const int width = static_cast<int>(index.columns.size());
    std::string previous, current;
    std::size_t previousKey = 0;  // the bytes of its key, before the row id
    Entries found;
    while (entries.step()) {
        current.clear();
        bool keyHoldsNothing = false;
        for (int c = 0; c < width; ++c) {
            keyHoldsNothing = keyHoldsNothing || sqlite3_column_type(entries.get(), c) == SQLITE_NULL;
            if (!encode(entries.get(), c, current)) return std::nullopt;
        }
        const std::size_t currentKey = current.size();
        if (!encode(entries.get(), width, current)) return std::nullopt;
        if (found.count > 0) {
            // Each entry after the one before, row id last; in a unique index no key twice (keys
            // holding nothing never repeat one another).
            if (!(previous < current)) return std::nullopt;
            if (index.unique && !keyHoldsNothing &&
                std::string_view(previous).substr(0, previousKey) == std::string_view(current).substr(0, currentKey))
                return std::nullopt;
        }
        countEntry(found, hash, current);
        std::swap(previous, current);
        previousKey = currentKey;
    }
    if (!entries.ok() || entries.failed()) return std::nullopt;
    return found;
}
