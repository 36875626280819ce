/*
 * Checks how WriteTransaction ends a write. An owning one begins its own transaction and commits
 * it or rolls it back; a joining one, made with false, leaves both to the caller. After a failed
 * statement the object refuses further work and commit() reports false. An uncommitted write is
 * undone when the object leaves its scope, so the tables are read after the inner braces.
 */
#include <gtest/gtest.h>

#include "Classes/sync/WriteTransaction.h"
#include "SyncTestSupport.h"

namespace {

using namespace synctest;

class WriteTransactionTest : public SyncTest {};

TEST_F(WriteTransactionTest, OwnTransactionCommitsOrRollsBackAtScopeEnd) {
    {
        WriteTransaction tx;
        EXPECT_TRUE(transactionOpen());
        EXPECT_GT(tx.insert("INSERT INTO Payee(name) VALUES('kept');", "m"), 0);
        EXPECT_TRUE(tx.commit());
        EXPECT_FALSE(tx.commit()) << "a second commit does nothing";
    }
    {
        WriteTransaction tx;
        // No commit() follows, so the end of the scope has to undo this row.
        tx.exec("INSERT INTO Payee(name) VALUES('dropped');", "m");
    }
    EXPECT_FALSE(transactionOpen());
    EXPECT_EQ(column("SELECT name FROM Payee;"), std::vector<std::string>{"kept"});
}

TEST_F(WriteTransactionTest, AFailedStatementStopsTheWriteAndRollsBack) {
    {
        WriteTransaction tx;
        EXPECT_TRUE(tx.exec("INSERT INTO Payee(name) VALUES('first');", "m"));
        EXPECT_FALSE(tx.exec("INSERT INTO NoSuchTable VALUES(1);", "m"));
        EXPECT_FALSE(tx.exec("INSERT INTO Payee(name) VALUES('after');", "m")) << "skipped after a failure";
        // A successful insert gives a number above 0, so 0 tells the caller that nothing was
        // written.
        EXPECT_EQ(tx.insert("INSERT INTO Payee(name) VALUES('x');", "m"), 0);
        EXPECT_FALSE(tx.queryText("SELECT 1;", "m"));
        EXPECT_TRUE(tx.failed());
        EXPECT_FALSE(tx.commit());
    }
    EXPECT_FALSE(transactionOpen());
    EXPECT_EQ(number("SELECT count(*) FROM Payee;"), 0);
}

TEST_F(WriteTransactionTest, QueriesReportFailureAndReadFirstNonNullValue) {
    WriteTransaction tx;
    // The NULL row is passed over, so the answer is 'a' and not an empty text.
    EXPECT_EQ(tx.queryText("SELECT NULL UNION ALL SELECT 'a' UNION ALL SELECT 'b';", "m"), "a");
    // A query without rows gives an empty text and does not count as a failure.
    EXPECT_EQ(tx.queryText("SELECT name FROM Payee;", "m"), "");
    EXPECT_EQ(tx.queryInt("SELECT count(*) FROM Payee;", "m"), 0);
    EXPECT_FALSE(tx.failed());
    EXPECT_EQ(tx.queryInt("SELECT count(*) FROM NoSuchTable;", "m"), 0);
    EXPECT_TRUE(tx.failed()) << "a count that could not be read must not pass for 0";
}

TEST_F(WriteTransactionTest, JoiningLeavesTheCallersTransactionToTheCaller) {
    run("BEGIN TRANSACTION;");
    {
        WriteTransaction tx(false);
        EXPECT_FALSE(tx.owning());
        tx.exec("INSERT INTO Payee(name) VALUES('joined');", "m");
        EXPECT_TRUE(tx.commit());
        EXPECT_TRUE(transactionOpen()) << "joining never commits";
    }
    {
        WriteTransaction tx(false);
        tx.exec("INSERT INTO NoSuchTable VALUES(1);", "m");
        EXPECT_FALSE(tx.commit()) << "the failure goes to the caller";
    }
    EXPECT_TRUE(transactionOpen()) << "joining never rolls back";
    run("ROLLBACK TRANSACTION;");
    EXPECT_EQ(number("SELECT count(*) FROM Payee;"), 0);
}

TEST_F(WriteTransactionTest, AnOwnTransactionInsideAnotherFailsWithoutTouchingIt) {
    run("BEGIN TRANSACTION;");
    run("INSERT INTO Payee(name) VALUES('outer');");
    {
        // SQLite refuses a BEGIN inside an open transaction, so this object starts out failed, and
        // its end must not roll back the outer row.
        WriteTransaction tx;
        EXPECT_TRUE(tx.failed());
        EXPECT_FALSE(tx.commit());
    }
    EXPECT_TRUE(transactionOpen());
    run("COMMIT TRANSACTION;");
    EXPECT_EQ(value("SELECT name FROM Payee;"), "outer");
}

TEST_F(WriteTransactionTest, SequenceNumberIsStoredOnlyForReceivedChanges) {
    run("UPDATE SyncInfo SET lastUpdateSeq = 5;");
    {
        WriteTransaction tx;
        // A negative number means there is nothing to store: the call succeeds and the 5 stays.
        EXPECT_TRUE(tx.storeSequence(-1));
        tx.commit();
    }
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 5);
    {
        WriteTransaction tx;
        tx.storeSequence(9);
        tx.commit();
    }
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 9);
}

}  // namespace
