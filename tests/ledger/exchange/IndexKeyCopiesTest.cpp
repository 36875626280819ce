#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Classes/ledger/exchange/IncomingIntegrity.h"
#include "Classes/ledger/exchange/IndexKeyCopies.h"

namespace {

void runOnKeyed(sqlite3* h, const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(h);
}

std::string rootOf(sqlite3* h, const std::string& name) {
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(h, ("SELECT rootpage FROM sqlite_master WHERE name = '" + name + "';").c_str(), -1, &raw,
                       nullptr);
    std::string root =
        sqlite3_step(raw) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)) : "";
    sqlite3_finalize(raw);
    return root;
}

// A file of 3,000 rows whose index (label, key) keeps a copy of each key; `craft` changes it after.
struct KeyedFile {
    inline static int made = 0;
    std::string path =
        ::testing::TempDir() + "index-key-copies-" + std::to_string(::getpid()) + "-" + std::to_string(++made) + ".db";
    explicit KeyedFile(const std::string& craft = "") {
        std::remove(path.c_str());
        const auto db = IncomingIntegrity::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        runOnKeyed(db.get(),
                   "CREATE TABLE T (key INTEGER PRIMARY KEY, label TEXT); CREATE INDEX TLabel ON T(label, key);"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                   "INSERT INTO T SELECT i * 7 - 10000, 'Eintrag ' || (i % 97) FROM n;" +
                       craft);
    }
    ~KeyedFile() { std::remove(path.c_str()); }
    std::optional<bool> read() const {
        const auto db = IncomingIntegrity::open(path, SQLITE_OPEN_READONLY);
        return IndexKeyCopies::matchTheRowIds(path, static_cast<std::uint32_t>(std::stoul(rootOf(db.get(), "TLabel"))),
                                              1);
    }
};

}  // namespace

// The copies are read over a tree of many pages, negative keys among them; a copy a flipped bit changed
// differs; an entry that runs on over pages of its own leaves the answer open.
TEST(IndexKeyCopiesTest, TheCopiesOfTheKeysAreReadFromTheFilesPages) {
    EXPECT_EQ(KeyedFile().read(), std::optional<bool>(true));
    // The index's pages taken from a spare whose key column is one more for one row, its row id kept.
    const KeyedFile changed(
        "CREATE TABLE Spare (label TEXT, k INTEGER); INSERT INTO Spare (rowid, label, k) SELECT key, label, "
        "key + (key = 10) FROM T; CREATE INDEX SpareLabel ON Spare(label, k);");
    {
        const auto db = IncomingIntegrity::open(changed.path, SQLITE_OPEN_READWRITE);
        const std::string a = rootOf(db.get(), "TLabel"), b = rootOf(db.get(), "SpareLabel");
        runOnKeyed(db.get(),
                   "PRAGMA writable_schema = ON; UPDATE sqlite_master SET rootpage = CASE name WHEN 'TLabel' "
                   "THEN " +
                       b + " ELSE " + a + " END WHERE name IN ('TLabel', 'SpareLabel');");
    }
    EXPECT_EQ(changed.read(), std::optional<bool>(false));
    EXPECT_EQ(KeyedFile("UPDATE T SET label = printf('%.*c', 5000, 'x') WHERE key = 10;").read(), std::nullopt);
}
