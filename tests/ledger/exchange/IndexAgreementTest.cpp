/*
 * Checks the index comparison against in-memory SQLite tables. Each test creates a table T through
 * SQL, asks IndexAgreement::of for a reader of it, and looks at whether one came back. The first
 * test goes on to run that reader over the rows under several hash keys; the second stops at the
 * yes or no.
 */
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <string>

#include "Classes/ledger/exchange/IncomingIntegrity.h"
#include "Classes/ledger/exchange/IndexAgreement.h"

namespace {

void runOnIndexed(sqlite3* h, const std::string& sql) {
    // A failed ASSERT returns from this helper only, so the calling test runs on; the SQL and
    // SQLite's message are printed to explain what follows.
    ASSERT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(h);
}

IncomingIntegrity::Connection indexedMemory() {
    return IncomingIntegrity::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

}  // namespace

// Values of every kind SQLite orders, NULLs in a unique index, whole numbers kept as reals and a key
// that an index holds as a column: an intact table agrees with its indexes, whichever key hashes it.
TEST(IndexAgreementTest, AnIntactTableOfEveryKindOfValueAgreesWithItsIndexes) {
    const auto db = indexedMemory();
    // SQLite keeps 30 in a REAL column as a compact integer on disk, yet reads it back as 30.0.
    // Rows 1 and 2 may both hold NULL in code, because a unique index treats NULLs as distinct.
    // The last row has the largest possible row id.
    runOnIndexed(
        db.get(),
        "CREATE TABLE T (key INTEGER PRIMARY KEY, amount REAL, label TEXT, code UNIQUE, stamp DATETIME);"
        "CREATE INDEX TAmount ON T(amount, label);"
        "CREATE INDEX TKeyInside ON T(label, key, amount);"
        "CREATE INDEX TStamp ON T(stamp);"
        "INSERT INTO T VALUES (1, 30, 'Brot', NULL, '2026-12-05 10:00:00'), (2, 30.0, 'Brot', NULL, 1765432100),"
        "(3, -0.5, 'كعك', x'00ff', NULL), (4, NULL, '八百屋', 7, 2.5), (5, 1e300, '', 'x', x''),"
        "(9223372036854775807, -9223372036854775808, NULL, 7.5, 'Zettel');");
    const auto agreement = IndexAgreement::of(db.get(), "T");
    ASSERT_TRUE(agreement);
    const auto copies = agreement->keyCopies();
    // TKeyInside alone names key among its columns: label is 0, key is 1, amount is 2.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].index, "TKeyInside");
    EXPECT_EQ(copies[0].column, 1u);
    for (const std::uint64_t key : {0ULL, 1ULL, 0x9e3779b97f4a7c15ULL})
        EXPECT_EQ(agreement->check(db.get(), key), "") << key;
}

// An index that reading it cannot judge leaves the table to SQLite's whole check.
TEST(IndexAgreementTest, IndexesOfOtherFormsAreLeftToTheWholeCheck) {
    const struct {
        const char* what;
        const char* schema;
        bool judged;
    } cases[] = {
        {"plain columns", "CREATE TABLE T (a, b); CREATE INDEX I ON T(a, b);", true},
        {"no index", "CREATE TABLE T (a);", true},
        {"a descending column", "CREATE TABLE T (a, b); CREATE INDEX I ON T(a, b DESC);", false},
        {"another collation", "CREATE TABLE T (a); CREATE INDEX I ON T(a COLLATE NOCASE);", false},
        {"a column's own collation", "CREATE TABLE T (a COLLATE NOCASE); CREATE INDEX I ON T(a);", false},
        {"an expression", "CREATE TABLE T (a); CREATE INDEX I ON T(a + 1);", false},
        {"a partial index", "CREATE TABLE T (a); CREATE INDEX I ON T(a) WHERE a > 0;", false},
        {"no row ids", "CREATE TABLE T (a PRIMARY KEY, b) WITHOUT ROWID; CREATE INDEX I ON T(b);", false},
        {"a column named as the row id", "CREATE TABLE T (rowid, b); CREATE INDEX I ON T(b);", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own database, since every schema creates T anew.
        const auto db = indexedMemory();
        runOnIndexed(db.get(), c.schema);
        EXPECT_EQ(IndexAgreement::of(db.get(), "T").has_value(), c.judged);
    }
}
