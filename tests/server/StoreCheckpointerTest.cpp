// The store's log is copied back on the checkpointer's own thread and starts over, and a writer
// that gets too far ahead of it copies the log back itself: either way the log stays bounded and
// nothing written is lost.
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <filesystem>
#include <memory>

#include "server/RelayFixture.h"
#include "server/StoreCheckpointer.h"

namespace relaytest {
namespace {

using relay::StoreCheckpointer;

constexpr int kCommits = 40;
constexpr int kPagesACommit = 20;

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, Closer>;

class StoreCheckpointerTest : public ::testing::Test {
protected:
    Connection open() const {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        return Connection(db);
    }

    void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(writer.get(), sql, nullptr, nullptr, nullptr), SQLITE_OK); }

    // About a page a row: one row fills most of a page.
    void commitPages() {
        exec("BEGIN;");
        for (int i = 0; i < kPagesACommit; ++i) exec("INSERT INTO Page VALUES (zeroblob(3000));");
        exec("COMMIT;");
    }

    std::uintmax_t logFrames() const {
        const auto bytes = std::filesystem::file_size(path + "-wal");
        return bytes <= 32 ? 0 : (bytes - 32) / (4096 + 24);
    }

    long long rows(sqlite3* db) const {
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM Page;", -1, &count, nullptr);
        sqlite3_step(count);
        const long long n = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        return n;
    }

    void SetUp() override {
        exec("PRAGMA page_size = 4096; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
        exec("CREATE TABLE Page (bytes BLOB NOT NULL);");
    }

    TempDir dir;
    std::string path = dir.path() + "/store.db";
    Connection writer = open();
};

TEST_F(StoreCheckpointerTest, TheLogIsCopiedBackOnItsOwnThreadAndStartsOver) {
    {
        StoreCheckpointer checkpointer(path, {50, 1000000});
        checkpointer.serve(writer.get());
        for (int i = 0; i < kCommits; ++i) {
            commitPages();
            checkpointer.settle();
        }
        EXPECT_GT(checkpointer.checkpoints(), 0);
        // Left to itself the log would hold every page written: 800 and more.
        EXPECT_LE(logFrames(), 50u + 3 * kPagesACommit);
        sqlite3_wal_hook(writer.get(), nullptr, nullptr);
    }
    Connection reader = open();
    EXPECT_EQ(rows(reader.get()), kCommits * kPagesACommit);
}

TEST_F(StoreCheckpointerTest, AWriterFarAheadCopiesTheLogBackItself) {
    StoreCheckpointer checkpointer(path, {1000000, 50});
    checkpointer.serve(writer.get());
    for (int i = 0; i < kCommits; ++i) commitPages();
    checkpointer.settle();
    EXPECT_EQ(checkpointer.checkpoints(), 0);
    EXPECT_LE(logFrames(), 50u + 3 * kPagesACommit);
    EXPECT_EQ(rows(writer.get()), kCommits * kPagesACommit);
    sqlite3_wal_hook(writer.get(), nullptr, nullptr);
}

}  // namespace
}  // namespace relaytest
