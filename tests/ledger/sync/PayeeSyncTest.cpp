/*
 * Drives payee writes from both directions and checks what each leaves behind in the Payee table,
 * in the rows that refer to a payee, in the queue of outgoing operations and in the sync sequence
 * number. Local changes go through PayeeSync calls; remote ones are built as operation payloads
 * and passed to receive() with the number of the first one. A payee is matched across devices by
 * its origin pair, the device identifier and the key it had there, so the tests look rows up by
 * that pair. Tests that expect queued operations join a group before they write.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/sync/PayeeSync.h"
#include "SyncTestSupport.h"
#include "WriteClassContract.h"

namespace {

using namespace synctest;

// Leaves the other fields at their defaults, so an update or delete that succeeds with this record
// found what it needed, such as the origin pair, through the key alone.
Payee payeeWithKey(int key) {
    Payee payee;
    payee.key = key;
    return payee;
}

// Adapter through which the shared typed suite runs its write checks on payees; the suite reaches
// PayeeSync only by these names and signatures.
struct PayeeWrites {
    static constexpr const char* kTable = "Payee";
    static constexpr const char *kAdd = "AddPayee", *kUpdate = "UpdatePayee", *kDelete = "DeletePayee";
    // In each pair the first name is the payload's field and the second the column that stores it:
    // notesString ends up in notes.
    static inline const std::vector<TextField> kTextFields = {{"payeeName", "name"},
                                                              {"accountNumber", "accountNum"},
                                                              {"phoneNumber", "phoneNum"},
                                                              {"webURL", "webURL"},
                                                              {"notesString", "notes"}};
    static inline const std::vector<std::string> kReferenceIds = {};
    static void completeAdd(SyncOperation&) {}
    // One text fills all five fields, so a single awkward value is tried in every text column by
    // one write.
    static int add(const std::string& t) { return PayeeSync::addPayee(t, t, t, t, t); }
    static bool update(int key, const std::string& t) {
        return PayeeSync::updatePayee(payeeWithKey(key), t, t, t, t, t);
    }
    static bool remove(int key) { return PayeeSync::deletePayee(payeeWithKey(key)); }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Payee, WriteClassContract, PayeeWrites);

class PayeeSyncTest : public SyncTest {
protected:
    // Builds an operation as the other device would send it, with kRemote and deviceKey as the
    // origin pair. The URL and the notes hold apostrophes and an ampersand, so storing them also
    // tests quoting. It returns a plain value that a test can alter or strip to make a payload
    // that fails the checks.
    static fnd::Value remotePayee(const std::string& operation, int deviceKey, const std::string& name) {
        SyncOperation op(operation);
        op.setText("deviceId", kRemote).setInt("deviceKey", deviceKey);
        op.setText("payeeName", name).setText("accountNumber", "AC-1").setText("phoneNumber", "555");
        op.setText("webURL", "https://example.org/?a=1&b='2'").setText("notesString", "Bob's notes");
        return op.dictionary();
    }
    // Rows store the origin device as a number, not as its identifier; this gives the number for
    // kRemote.
    static int remoteKey() { return DbSync::getDeviceIdKey(kRemote); }
};

TEST_F(PayeeSyncTest, LocalWritesQueueTheirOperationInAGroup) {
    joinGroup();
    int key = PayeeSync::addPayee("Bob's Shop", "12'3", "555-0100", "http://shop", "Open 9-5");
    ASSERT_GT(key, 0);
    EXPECT_EQ(value(fnd::format("SELECT name FROM Payee WHERE key = %d;", key)), "Bob's Shop");
    // A row made here is its own origin: deviceKey repeats the row's key, and deviceIdKey is the
    // number of this device. A received row has a deviceKey that need not equal its local key.
    EXPECT_EQ(number(fnd::format("SELECT deviceKey FROM Payee WHERE key = %d;", key)), key);
    EXPECT_EQ(number(fnd::format("SELECT deviceIdKey FROM Payee WHERE key = %d;", key)),
              DbSync::getDeviceIdKey(DbSync::getDeviceID()));

    Payee payee;
    payee.key = key;
    ASSERT_TRUE(PayeeSync::updatePayee(payee, "Bob's Store", "", "", "", ""));
    ASSERT_TRUE(PayeeSync::deletePayee(payee));

    // One operation per call, in call order: add, update, delete. The record passed to the last
    // two held only a key.
    auto ops = outbox();
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0]["Operation"], fnd::Value("AddPayee"));
    EXPECT_EQ(ops[0]["payeeName"], fnd::Value("Bob''s Shop")) << "text travels with doubled quotes";
    EXPECT_EQ(ops[0]["accountNumber"], fnd::Value("12''3"));
    EXPECT_EQ(ops[0]["deviceKey"], fnd::Value(key));
    EXPECT_EQ(ops[0]["deviceId"], fnd::Value(DbSync::getDeviceID()));
    EXPECT_EQ(ops[1]["Operation"], fnd::Value("UpdatePayee"));
    EXPECT_EQ(ops[1]["payeeName"], fnd::Value("Bob''s Store"));
    EXPECT_EQ(ops[2]["Operation"], fnd::Value("DeletePayee"));
    EXPECT_EQ(ops[2]["deviceKey"], fnd::Value(key)) << "origin pair read before the delete";
    EXPECT_EQ(ops[2]["deviceId"], fnd::Value(DbSync::getDeviceID()));
    // A delete needs only the origin pair, so the payee's text does not travel with it.
    EXPECT_FALSE(ops[2].contains("payeeName"));
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 0) << "local changes leave the sequence alone";
}

// The row is received from one device and edited on this one. The queued update must still carry
// the origin's identifier, character for character, because receivers find the row by it; this
// device's own identifier would match nothing there.
TEST_F(PayeeSyncTest, AnEditNamesTheOriginDeviceByItsIdentifierUnchanged) {
    const std::string origin = "A0A0A0A0-0000-4000-8000-0000000000AA";
    fnd::Value add = remotePayee("AddPayee", 41, "Shop");
    add["deviceId"] = origin;
    receive({add}, 1);
    auto payee = PayeeSync::getPayeeWithDeviceIdKey(DbSync::getDeviceIdKey(origin), 41);
    ASSERT_TRUE(payee);

    joinGroup();
    ASSERT_TRUE(PayeeSync::updatePayee(*payee, "Shop 2", "", "", "", ""));
    auto ops = outbox();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0]["deviceId"], fnd::Value(origin)) << "the origin device must recognise itself";
}

TEST_F(PayeeSyncTest, ReceivedAddUpdateDeleteFromAnotherDevice) {
    receive({remotePayee("AddPayee", 41, "O'Brien & Sons")}, 1);
    auto payee = PayeeSync::getPayeeWithDeviceIdKey(remoteKey(), 41);
    ASSERT_TRUE(payee);
    EXPECT_EQ(payee->name, "O'Brien & Sons");
    EXPECT_EQ(payee->webURL, "https://example.org/?a=1&b='2'");
    EXPECT_EQ(value(fnd::format("SELECT notes FROM Payee WHERE key = %d;", payee->key)), "Bob's notes");
    // The lookups must agree in both directions: kRemote and 41 lead to the local key, and that
    // key leads back to kRemote and 41.
    EXPECT_EQ(PayeeSync::getPayeeKeyWithDeviceId(kRemote, 41), payee->key);
    EXPECT_EQ(PayeeSync::getDeviceIdForPayeeWithKey(payee->key), kRemote);
    EXPECT_EQ(PayeeSync::getDeviceKeyForPayeeWithKey(payee->key), 41);
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 1);

    receive({remotePayee("UpdatePayee", 41, "O'Brien Ltd")}, 2);
    EXPECT_EQ(PayeeSync::getPayeeWithDeviceIdKey(remoteKey(), 41)->name, "O'Brien Ltd");

    receive({remotePayee("UpdatePayee", 999, "Nobody")}, 3);  // not on this device
    EXPECT_EQ(number("SELECT count(*) FROM Payee WHERE name = 'Nobody';"), 0);
    // The update for key 999 changes no row but still counts as handled, so the number moves from
    // 2 to 3.
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 3);

    SyncOperation del("DeletePayee");
    del.setText("deviceId", kRemote).setInt("deviceKey", 41);
    receive({del.dictionary()}, 4);
    EXPECT_FALSE(PayeeSync::getPayeeWithDeviceIdKey(remoteKey(), 41));
    EXPECT_TRUE(outbox().empty()) << "received changes are never queued again";
}

TEST_F(PayeeSyncTest, AddWithoutNotesStoresEmptyNotes) {
    fnd::Value op = remotePayee("AddPayee", 5, "No notes");
    op.dict()->erase("notesString");
    receive({op}, 1);
    // quote() shows an empty text as '' and a null as NULL, which a plain SELECT could not tell
    // apart here.
    EXPECT_EQ(value("SELECT quote(notes) FROM Payee WHERE name = 'No notes';"), "''");
}

// Each payload breaks one rule: a missing name, or a key that is text and only begins with a
// number. The three take the numbers 1, 2 and 3, so the sequence ends at 3 although none of them
// changed a row.
TEST_F(PayeeSyncTest, PayloadsThatFailTheChecksAreSkippedButCounted) {
    fnd::Value noName = remotePayee("AddPayee", 7, "x");
    noName.dict()->erase("payeeName");
    fnd::Value keyAsSql = remotePayee("AddPayee", 8, "y");
    keyAsSql["deviceKey"] = "8; DROP TABLE Payee";
    fnd::Value deleteKeyAsSql = remotePayee("DeletePayee", 0, "");
    deleteKeyAsSql["deviceKey"] = "0 OR 1=1";
    // This row shows whether the delete's key text was used as a condition: "0 OR 1=1" would match
    // every payee and remove it.
    PayeeSync::addPayee("Keep me", "", "", "", "");
    receive({noName, keyAsSql, deleteKeyAsSql}, 1);
    EXPECT_EQ(column("SELECT name FROM Payee;"), std::vector<std::string>{"Keep me"});
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 3);
}

TEST_F(PayeeSyncTest, DeleteTakesItsBillsAlongAndClearsItFromExpenses) {
    joinGroup();
    int payee = PayeeSync::addPayee("Power", "", "", "", "");
    // Both rows hold the same number, but only billType 0 means a payee; with billType 1 it is an
    // account's key. The delete must therefore test the type too, and the second row stays.
    run(fnd::format("INSERT INTO Bill(payeeKey, billType, amount) VALUES(%d, 0, 1), (%d, 1, 2);", payee, payee));
    run(fnd::format("INSERT INTO RecurringBill(payeeOrAccountKey, billType) VALUES(%d, 0), (%d, 1);", payee, payee));
    run(fnd::format("INSERT INTO Expense(amount, payeeKey, billKey) VALUES(5, %d, 3), (6, 99, 4);", payee));
    run(fnd::format("INSERT INTO RecurringExpense(payee) VALUES(%d), (99);", payee));
    Payee record;
    record.key = payee;
    ASSERT_TRUE(PayeeSync::deletePayee(record));
    EXPECT_EQ(column("SELECT billType FROM Bill;"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("SELECT billType FROM RecurringBill;"), std::vector<std::string>{"1"});
    // The expense of 5 loses its payee and its bill together and reads 0/0; the one of 6 names
    // payee 99 and keeps 99/4.
    EXPECT_EQ(column("SELECT payeeKey || '/' || billKey FROM Expense ORDER BY amount;"),
              (std::vector<std::string>{"0/0", "99/4"}));
    EXPECT_EQ(column("SELECT payee FROM RecurringExpense ORDER BY key;"), (std::vector<std::string>{"0", "99"}));
}

TEST_F(PayeeSyncTest, AFailingWriteLeavesNothingBehind) {
    joinGroup();
    // RAISE(ABORT) undoes only the failing statement and leaves an open transaction open, so the
    // write itself has to roll back. That is why transactionOpen() is checked as well as the rows.
    run("CREATE TRIGGER refuseInsert BEFORE INSERT ON Payee BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_EQ(PayeeSync::addPayee("Half", "", "", "", ""), 0);
    EXPECT_FALSE(transactionOpen());
    EXPECT_EQ(number("SELECT count(*) FROM Payee;"), 0);
    EXPECT_TRUE(outbox().empty());

    run("DROP TRIGGER refuseInsert;");
    int key = PayeeSync::addPayee("Whole", "", "", "", "");
    // Empties the queue of the add that succeeded, so the last check speaks for the failed delete
    // alone.
    run("DELETE FROM SyncUpdate;");
    run("CREATE TRIGGER refuseExpense BEFORE UPDATE ON Expense BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // The trigger fires per updated row, so the delete fails only if an expense names this payee.
    // The bill must then still be there, in whatever order the delete does its steps.
    run(fnd::format("INSERT INTO Expense(amount, payeeKey) VALUES(5, %d);", key));
    run(fnd::format("INSERT INTO Bill(payeeKey, billType) VALUES(%d, 0);", key));
    Payee payee;
    payee.key = key;
    EXPECT_FALSE(PayeeSync::deletePayee(payee));
    EXPECT_FALSE(transactionOpen());
    EXPECT_EQ(number(fnd::format("SELECT count(*) FROM Payee WHERE key = %d;", key)), 1);
    EXPECT_EQ(number("SELECT count(*) FROM Bill;"), 1);
    EXPECT_TRUE(outbox().empty());
}

// The row's change is undone but the sequence still becomes 7, so one operation that cannot be
// stored does not hold up those after it.
TEST_F(PayeeSyncTest, AFailingReceivedWriteStoresNoChangeButMovesTheQueueOn) {
    run("CREATE TRIGGER refuseInsert BEFORE INSERT ON Payee BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    receive({remotePayee("AddPayee", 3, "Lost")}, 7);
    EXPECT_FALSE(transactionOpen());
    EXPECT_EQ(number("SELECT count(*) FROM Payee;"), 0);
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 7);
}

}  // namespace
