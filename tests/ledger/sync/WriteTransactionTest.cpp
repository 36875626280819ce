/*
 * Tests how several statements are kept or undone as one write. A WriteTransaction opens a
 * transaction of its own, or, given false, joins the caller's through a savepoint; inside a
 * WriteBatch those with a transaction of their own become parts of the batch's. The first failed
 * statement makes the later ones do nothing and the commit fail. Leaving the scope without a
 * successful commit rolls back, which is why the objects sit in inner blocks and the table is read
 * after the block ends.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/sync/WriteBatch.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Sql.h"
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
        // Nothing commits this insert, so the destructor undoes it and only the row of the first
        // block remains.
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
        // The statement is valid in itself. It is refused because a failure sticks to the
        // transaction, so a write that lost one step cannot go on and be committed in part.
        EXPECT_FALSE(tx.exec("INSERT INTO Payee(name) VALUES('after');", "m")) << "skipped after a failure";
        // Each kind of call has its own empty answer after a failure: 0 for an insert or its key,
        // a result that tests false for a text, no rows for a list. Reads are refused like writes.
        EXPECT_EQ(tx.insert("INSERT INTO Payee(name) VALUES('x');", "m"), 0);
        EXPECT_FALSE(tx.queryText("SELECT 1;", "m"));
        EXPECT_FALSE(tx.execWith("INSERT INTO Payee(name) VALUES(?);", "m", "kept statement"));
        EXPECT_EQ(tx.insertWith("INSERT INTO Payee(name) VALUES(?);", "m", "kept statement"), 0);
        EXPECT_FALSE(tx.queryTextWith("SELECT ?;", "m", 1));
        EXPECT_TRUE(tx.rowsWith("SELECT ?;", "m", 1).empty());
        EXPECT_TRUE(tx.failed());
        EXPECT_FALSE(tx.commit());
    }
    EXPECT_FALSE(transactionOpen());
    EXPECT_EQ(number("SELECT count(*) FROM Payee;"), 0);
}

TEST_F(WriteTransactionTest, KeptStatementsFailTheWriteAsTextDoes) {
    {
        WriteTransaction tx;
        EXPECT_GT(tx.insertWith("INSERT INTO Payee(name) VALUES(?);", "m", "first"), 0);
        // rowsWith returns every column as text, so the integer key 1 arrives as "1".
        EXPECT_EQ(tx.rowsWith("SELECT key, name FROM Payee WHERE name = ?;", "m", "first"),
                  (std::vector<std::vector<std::string>>{{"1", "first"}}));
        EXPECT_EQ(tx.queryIntWith("SELECT count(*) FROM Payee WHERE name = ?;", "m", "first"), 1);
        // WHERE 0 lets the statement succeed without adding a row. SQLite's last inserted row id
        // would still be that of the first payee, so returning it would hand out a wrong key. The
        // call counts as a failure instead, and that also rolls back the first payee.
        EXPECT_EQ(tx.insertWith("INSERT INTO Payee(name) SELECT ? WHERE 0;", "m", "none"), 0)
            << "an insert that adds no row has no key";
        EXPECT_TRUE(tx.failed());
    }
    EXPECT_EQ(number("SELECT count(*) FROM Payee;"), 0);
    {
        WriteTransaction tx;
        // A surplus value fails the whole transaction, not just this call, so the commit is
        // refused.
        EXPECT_FALSE(tx.execWith("INSERT INTO Payee(name) VALUES(?);", "m", "a", "surplus"));
        EXPECT_FALSE(tx.commit());
    }
    EXPECT_FALSE(transactionOpen());
}

TEST_F(WriteTransactionTest, QueriesReportFailureAndReadFirstNonNullValue) {
    WriteTransaction tx;
    // The leading NULL is passed over, and reading stops at the first value found, so b is not
    // reached.
    EXPECT_EQ(tx.queryText("SELECT NULL UNION ALL SELECT 'a' UNION ALL SELECT 'b';", "m"), "a");
    // No row at all is an ordinary answer, an empty text, and leaves the transaction usable.
    EXPECT_EQ(tx.queryText("SELECT name FROM Payee;", "m"), "");
    EXPECT_EQ(tx.queryInt("SELECT count(*) FROM Payee;", "m"), 0);
    EXPECT_FALSE(tx.failed());
    // The number is the same 0 that an empty table gives two lines above. Only failed() tells the
    // two apart, so a caller has to ask it before relying on a count.
    EXPECT_EQ(tx.queryInt("SELECT count(*) FROM NoSuchTable;", "m"), 0);
    EXPECT_TRUE(tx.failed()) << "a count that could not be read must not pass for 0";
}

TEST_F(WriteTransactionTest, AJoinedWriteThatFailsUndoesOnlyItsOwnPart) {
    run("BEGIN TRANSACTION;");
    run("INSERT INTO Payee(name) VALUES('caller');");
    {
        WriteTransaction tx(false);
        EXPECT_FALSE(tx.owning());
        tx.exec("INSERT INTO Payee(name) VALUES('joined');", "m");
        EXPECT_TRUE(tx.commit());
        EXPECT_TRUE(transactionOpen()) << "joining never commits the caller's transaction";
    }
    {
        // This second join starts its savepoint after the first one was committed. Its failure
        // takes back the insert that succeeded before it, but not the rows of the caller and of
        // the first join.
        WriteTransaction tx(false);
        EXPECT_GT(tx.insert("INSERT INTO Payee(name) VALUES('own part');", "m"), 0);
        tx.exec("INSERT INTO NoSuchTable VALUES(1);", "m");
        EXPECT_FALSE(tx.commit()) << "the failure goes to the caller";
    }
    EXPECT_TRUE(transactionOpen()) << "the caller decides about the rest";
    EXPECT_EQ(column("SELECT name FROM Payee ORDER BY key;"), (std::vector<std::string>{"caller", "joined"}));
    run("COMMIT TRANSACTION;");
    EXPECT_EQ(column("SELECT name FROM Payee ORDER BY key;"), (std::vector<std::string>{"caller", "joined"}));
}

TEST_F(WriteTransactionTest, JoinedWritesNest) {
    run("BEGIN TRANSACTION;");
    {
        // Both objects are savepoints in the one transaction opened above, and the inner one has
        // to end first: releasing an outer savepoint would also release those opened after it.
        WriteTransaction outer(false);
        outer.exec("INSERT INTO Payee(name) VALUES('outer');", "m");
        {
            WriteTransaction inner(false);
            inner.exec("INSERT INTO Payee(name) VALUES('inner');", "m");
        }  // gone without a commit: rolled back to its own savepoint
        EXPECT_TRUE(outer.commit());
    }
    run("COMMIT TRANSACTION;");
    EXPECT_EQ(column("SELECT name FROM Payee;"), std::vector<std::string>{"outer"});
}

TEST_F(WriteTransactionTest, WritesInABatchShareOneTransactionAndFailAlone) {
    {
        // The batch is not passed to the transactions below; that it is open is enough to make
        // them part of it.
        WriteBatch batch;
        ASSERT_TRUE(batch.ok());
        for (const char* name : {"first", "refused", "third"}) {
            WriteTransaction tx;  // an own transaction becomes a savepoint of the batch
            tx.exec(fnd::sql("INSERT INTO Payee(name) VALUES(%@);", name), "m");
            // The insert before this one succeeded, so the failure leaves a row that the savepoint
            // has to undo while the row of the first round stays.
            if (std::string(name) == "refused") tx.exec("INSERT INTO NoSuchTable VALUES(1);", "m");
            EXPECT_EQ(tx.commit(), std::string(name) != "refused");
            EXPECT_TRUE(transactionOpen()) << "only the batch commits";
        }
        EXPECT_TRUE(batch.commit());
    }
    EXPECT_FALSE(transactionOpen());
    EXPECT_EQ(column("SELECT name FROM Payee ORDER BY key;"), (std::vector<std::string>{"first", "third"}));

    {
        // Declared before tx and therefore destroyed after it: the savepoint is closed by the time
        // the batch rolls back. The successful commit of tx only hands its row to the batch.
        WriteBatch abandoned;
        WriteTransaction tx;
        tx.exec("INSERT INTO Payee(name) VALUES('abandoned');", "m");
        EXPECT_TRUE(tx.commit());
    }  // a batch that is not committed takes its writes with it
    EXPECT_FALSE(transactionOpen());
    EXPECT_EQ(number("SELECT count(*) FROM Payee WHERE name = 'abandoned';"), 0);
}

TEST_F(WriteTransactionTest, AnOwnTransactionInsideAnotherFailsWithoutTouchingIt) {
    run("BEGIN TRANSACTION;");
    run("INSERT INTO Payee(name) VALUES('outer');");
    {
        // SQLite does not nest BEGIN, and without false or a batch this object may not join, so it
        // has failed from the start. Its destructor must leave the open transaction alone, since
        // that belongs to the caller, who still commits the outer row.
        WriteTransaction tx;
        EXPECT_TRUE(tx.failed());
        EXPECT_FALSE(tx.commit());
    }
    EXPECT_TRUE(transactionOpen());
    run("COMMIT TRANSACTION;");
    EXPECT_EQ(value("SELECT name FROM Payee;"), "outer");
}

TEST_F(WriteTransactionTest, SequenceNumberIsStoredOnlyForReceivedChanges) {
    // A known starting value makes it visible whether a later call wrote to the column.
    run("UPDATE SyncInfo SET lastUpdateSeq = 5;");
    {
        WriteTransaction tx;
        // A sequence of -1 marks a change that was not received. The call reports success and
        // leaves the 5 in place, so local writes can pass through the same code; the 9 below
        // replaces it.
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
