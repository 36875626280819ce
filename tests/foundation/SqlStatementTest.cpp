/*
 * Runs prepared statements against a fresh in-memory SQLite database for each test. One test
 * follows values from bind() through execute() and reset() and reads them back by column; the
 * other makes preparing, binding and running fail and checks the text kept for each. A statement
 * has to be reset before it is executed again.
 */
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <memory>

#include "Platform/foundation/SqlStatement.h"

namespace {

class SqlStatementTest : public ::testing::Test {
protected:
    void SetUp() override {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &h), SQLITE_OK);
        db.reset(h);
        ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE t(n INTEGER, r REAL, s TEXT);", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // Lets the unique_ptr close the connection with the fixture. The statements are locals of the
    // test bodies, so they are gone before the handle is closed.
    struct Close {
        void operator()(sqlite3* h) const { sqlite3_close(h); }
    };
    std::unique_ptr<sqlite3, Close> db;
};

TEST_F(SqlStatementTest, BoundValuesAreStoredAsTheyAre) {
    fnd::SqlStatement insert(db.get(), "INSERT INTO t VALUES(?, ?, ?);");
    ASSERT_TRUE(insert.ok());
    const std::string evil = "x'); DROP TABLE t; --";
    EXPECT_TRUE(insert.bind(1, 42));
    EXPECT_TRUE(insert.bind(2, 2.5));
    EXPECT_TRUE(insert.bind(3, evil));
    EXPECT_TRUE(insert.execute());
    insert.reset();  // runs again with the bindings kept, then with new ones
    EXPECT_TRUE(insert.execute());
    insert.reset();
    // Needs more than 32 bits, so a binding or a column read that narrows to int would show.
    EXPECT_TRUE(insert.bind(1, std::int64_t{1} << 40));
    EXPECT_TRUE(insert.bindNull(2));
    // A default string_view has a null data pointer, which sqlite3_bind_text stores as NULL; the
    // wrapper has to keep it an empty text.
    EXPECT_TRUE(insert.bind(3, std::string_view()));
    EXPECT_TRUE(insert.execute());

    fnd::SqlStatement rows(db.get(), "SELECT n, r, s FROM t ORDER BY rowid;");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.columnInt(0), 42);
    EXPECT_EQ(rows.columnDouble(1), 2.5);
    EXPECT_EQ(rows.columnText(2), evil);
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.columnText(2), evil);
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.columnInt64(0), std::int64_t{1} << 40);
    EXPECT_TRUE(rows.isNull(1));
    EXPECT_FALSE(rows.isNull(2)) << "an empty text is text, not NULL";
    EXPECT_FALSE(rows.step());
    // step() returns false both at the end of the rows and on an error; failed() tells the two
    // apart.
    EXPECT_FALSE(rows.failed());
}

TEST_F(SqlStatementTest, FailuresKeepTheDatabasesWords) {
    fnd::SqlStatement missing(db.get(), "SELECT * FROM nowhere;");
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.failed());
    EXPECT_EQ(missing.errorText(), "no such table: nowhere");

    fnd::SqlStatement insert(db.get(), "INSERT INTO t(n) VALUES(?);");
    // The statement has one parameter, so index 2 is out of range.
    EXPECT_FALSE(insert.bind(2, 1));
    EXPECT_TRUE(insert.failed());
    EXPECT_FALSE(insert.errorText().empty());
    EXPECT_FALSE(insert.execute()) << "a statement whose binding failed does not run";

    // The trigger lets the INSERT prepare normally and fail when it runs, with the text given to
    // RAISE as the database's message.
    ASSERT_EQ(sqlite3_exec(db.get(), "CREATE TRIGGER no BEFORE INSERT ON t BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    fnd::SqlStatement refused(db.get(), "INSERT INTO t(n) VALUES(1);");
    EXPECT_FALSE(refused.execute());
    EXPECT_EQ(refused.errorText(), "refused");

    fnd::SqlStatement none(nullptr, "SELECT 1;");
    EXPECT_FALSE(none.step());
    EXPECT_EQ(none.errorText(), "no database connection");
}

}  // namespace
