// A device keeps what it removes (categories, subcategories, accounts, payees, and the transfers
// that go with an account) and brings it back as it was when a change of the family uses it: the
// family's rule "use wins". One process plays device A, whose operations are collected, then
// device B, which receives them around changes of its own.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/AccountTrans.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/BillSync.h"
#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/ledger/sync/ChangeSubjects.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/RemovedRecords.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Classes/ledger/sync/SyncOutbox.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "SyncTestSupport.h"

namespace {

using namespace synctest;

// Every row `sql` reads, its columns joined with '|', to compare a record before and after.
std::vector<std::string> rowsAsText(const std::string& sql) {
    std::vector<std::string> rows;
    fnd::SqlStatement read(Utilities::theDateBase(), sql);
    while (read.step()) {
        std::string row;
        // The separator goes in front of each column but the first, so values that only shift from
        // one column to the next still give different text: "a|bc" is not "ab|c".
        for (int c = 0; c < read.columnCount(); ++c) row += (c ? "|" : "") + read.columnText(c);
        rows.push_back(row);
    }
    return rows;
}

// The family's name of a row this device made.
std::string nameOf(const char* table, int key) {
    // The deviceKey is read from the row itself, so the name has to be taken while the record is
    // still in its table. Once it is deleted, the name is the only handle a test has on it.
    return ChangeSubjects::record(
        table, fnd::Value(DbSync::getDeviceID()),
        fnd::Value(number(fnd::sql("SELECT deviceKey FROM %@ WHERE key = %d;", fnd::SqlFragment(table), key))));
}

// Reads the whole account by its origin pair, in the form deleteAccount takes. The result is
// dereferenced unchecked, so the account must still exist: call this as the argument of the
// delete, not after it.
BVAccount removedAccount(int key) {
    return *AccountSync::getAccountWithDeviceIdKey(
        number(fnd::format("SELECT deviceIdKey FROM Account WHERE key = %d;", key)),
        number(fnd::format("SELECT deviceKey FROM Account WHERE key = %d;", key)));
}

// Goes through the cache rather than adding up AccountTrans, so a balance check also notices a
// delete or restore that left the cached figure behind.
double balanceOf(int account) { return AccountBalanceCache::getCurrentBalance(account); }

class RemovedRecordsTest : public SyncTest {};

TEST_F(RemovedRecordsTest, ARemovedRecordComesBackAsItWasWithWhatIsPartOfIt) {
    becomeDevice(kDeviceA);
    const int home = CategorySync::addCategory("Home of A", "Food.png");
    // Spare has no subcategory of its own, so it can go by itself. Home has to stay, because the
    // SubCategory case deletes and restores the one inside it.
    const int spare = CategorySync::addCategory("Spare", "Car.png");
    const int rent = SubCategorySync::addSubCategory(home, "Rent of A", "Car.png");
    // Gives the subcategory a budget with its own cycle, start and rollover balance, so that the
    // restored BudgetSettings row is compared on real values rather than on defaults.
    ASSERT_TRUE(
        SubCategorySync::setBudget2(home, rent, 0, "300.00", 2, "2025-06-01", true, "12.50", "E", 0, true, false));
    const int wallet = AccountSync::addAccount("Wallet", "Cash", "Bank.png", "", 57.5, "2025-06-01", true);
    const int grocer = PayeeSync::addPayee("Grocer of A", "12-34", "555", "https://grocer.example", "Fresh");
    struct Case {
        const char* table;
        int key;
        // The query for the record's own row must come first: the loop expects exactly one row
        // from front() before the delete and none after it.
        std::vector<std::string> rows;  // the record's row and the rows that are part of it
        std::function<void()> remove;
    };
    // Where a query names its columns instead of using *, only those columns are held to come back
    // unchanged. The record's own row is read with *, its key included.
    const std::vector<Case> cases = {
        {"Category",
         spare,
         {fnd::format("SELECT * FROM Category WHERE key = %d;", spare)},
         [&] {
             ASSERT_TRUE(CategorySync::deleteCategory({spare, "Spare", "Car.png"}));
         }},
        {"SubCategory",
         rent,
         {fnd::format("SELECT * FROM SubCategory WHERE key = %d;", rent),
          fnd::format("SELECT budgetType, catKey, subCatKey, cycle, startDate, endDate, amount, rolloverOnOff, "
                      "rolloverBalance, modulus, deviceIdKey, deviceKey FROM BudgetSettings WHERE subCatKey = %d;",
                      rent)},
         [&] {
             // The delete is given just the key and the parent category; the name, icon and budget
             // that have to come back are not passed to it.
             SubCategory sub;
             sub.key = rent;
             sub.catKey = home;
             ASSERT_TRUE(SubCategorySync::deleteSubCategory(sub));
         }},
        {"Account",
         wallet,
         {fnd::format("SELECT * FROM Account WHERE key = %d;", wallet),
          fnd::format("SELECT accountKey, timeStamp, transType, transKey, transDate, transAmount, checked FROM "
                      "AccountTrans WHERE accountKey = %d;",
                      wallet)},
         [&] { ASSERT_TRUE(AccountSync::deleteAccount(removedAccount(wallet))); }},
        {"Payee",
         grocer,
         {fnd::format("SELECT * FROM Payee WHERE key = %d;", grocer)},
         [&] {
             ASSERT_TRUE(
                 PayeeSync::deletePayee({grocer, "Grocer of A", "12-34", "555", "https://grocer.example", "Fresh"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Both the rows and the name are read before the delete, since afterwards there is nothing
        // left to read them from.
        std::vector<std::vector<std::string>> before;
        for (const std::string& sql : c.rows) before.push_back(rowsAsText(sql));
        ASSERT_EQ(before.front().size(), 1u);
        const std::string name = nameOf(c.table, c.key);
        // An ASSERT inside the lambda leaves only the lambda, not the test, so the checks below
        // still run if the delete fails.
        c.remove();
        EXPECT_TRUE(rowsAsText(c.rows.front()).empty()) << "removed";
        EXPECT_TRUE(RemovedRecords::has(name));
        EXPECT_EQ(RemovedRecords::restore(name), c.key) << "under its old key";
        // Every query runs again, for the parts as well as the record. The check that the earlier
        // result was not empty matters, because two empty results would compare equal and prove
        // nothing.
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_FALSE(before[i].empty()) << c.rows[i];
            EXPECT_EQ(rowsAsText(c.rows[i]), before[i]) << c.rows[i];
        }
        // The kept copy is used up by the restore, so the same name cannot bring the record back a
        // second time.
        EXPECT_FALSE(RemovedRecords::has(name)) << "kept until it comes back";
    }
    // The opening balance is a row in AccountTrans that left and came back with the account.
    // Exactly 57.5 means that it counts once: a missing row would give 0 and a doubled one 115.
    EXPECT_DOUBLE_EQ(balanceOf(wallet), 57.5);
}

TEST_F(RemovedRecordsTest, ARecordWhoseKeyWasTakenComesBackUnderANewOneWithItsOpeningBalance) {
    becomeDevice(kDeviceA);
    const int wallet = AccountSync::addAccount("Wallet", "Cash", "Bank.png", "", 57.5, "2025-06-01", true);
    const std::string name = nameOf("Account", wallet);
    ASSERT_TRUE(AccountSync::deleteAccount(removedAccount(wallet)));
    // Takes the freed key with a plain INSERT, past AccountSync, so the row has no opening balance
    // and the restore finds its old key occupied.
    run(fnd::format("INSERT INTO Account (key, name) VALUES (%d, 'Taken');", wallet));
    const int key = RemovedRecords::restore(name);
    ASSERT_NE(key, 0);
    EXPECT_NE(key, wallet);
    EXPECT_EQ(value(fnd::format("SELECT name FROM Account WHERE key = %d;", key)), "Wallet");
    EXPECT_DOUBLE_EQ(balanceOf(key), 57.5);
    // The opening balance names its account in transKey as well as in accountKey. Under a new key
    // both have to follow: the balance above shows accountKey did, and this count shows transKey
    // did.
    EXPECT_EQ(number(fnd::format("SELECT count(*) FROM AccountTrans WHERE transType = %d AND transKey = %d;",
                                 static_cast<int>(TransType::SetBalance), key)),
              1);
    EXPECT_DOUBLE_EQ(balanceOf(wallet), 0) << "nothing moved onto the record that took the key";
}

TEST_F(RemovedRecordsTest, NothingIsKeptThatNoOtherDeviceCanName) {
    // Each statement breaks one half of what makes a record worth keeping: an origin that other
    // devices know it by, or a group in which there are other devices at all.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"a payee of no device", "UPDATE Payee SET deviceIdKey = 999;"},
        {"a device outside a group", "UPDATE SyncInfo SET inAGroup = 'N';"},
    };
    for (const auto& [name, sql] : cases) {
        SCOPED_TRACE(name);
        becomeDevice(kDeviceA);
        const int grocer = PayeeSync::addPayee("Grocer", "", "", "", "");
        // Runs between the add and the delete, so the payee is made in the normal way and only the
        // delete meets the changed state.
        run(sql);
        ASSERT_TRUE(PayeeSync::deletePayee({grocer, "Grocer", "", "", "", ""}));
        // The delete itself still has to work; what is left out is the copy in RemovedRecord.
        EXPECT_EQ(number("SELECT count(*) FROM Payee WHERE name = 'Grocer';"), 0);
        EXPECT_EQ(number("SELECT count(*) FROM RemovedRecord;"), 0);
    }
}

// A's records and its changes that use them, as the relay hands them on: first the records, then
// each change on its own.
class UseWinsTest : public SyncTest {
protected:
    // Each field but the first holds a single operation, without a number of its own. A test wraps
    // it with entry(n, ...) and so decides at which place in the family's order B receives it.
    struct FromA {
        fnd::ValueList records;  // category, subcategory, accounts X, FB and FZ, payee
        fnd::Value expense;      // 12.00 in the subcategory, from X, to the payee
        fnd::Value transfer;     // 20.00 from X to FB
        fnd::Value moved;        // the transfer changed to FZ -> FB
        fnd::Value deleteX;
        fnd::Value bill;         // a bill to the payee, 30.00
        fnd::Value billChanged;  // the bill's notes and amount changed, 35.00
        fnd::Value deletePayee;
    };
    // Takes the newest waiting operation and empties the queue, so that the next call sees only
    // the next change. The operation is element 1 of its entry; the rest of the entry is dropped.
    // Something must have been queued before the call, because back() needs a list that is not
    // empty.
    static fnd::Value taken() {
        const fnd::ValueList ops = uploaded(0);
        run("DELETE FROM SyncUpdate;");
        return (*ops.back().list())[1];
    }
    // Plays device A through once, calling taken() after each change. The order matters: a record
    // is deleted only after the changes that use it have been made, since A could not make them
    // otherwise.
    static FromA collectFromA() {
        becomeDevice(kDeviceA);
        FromA a;
        const int home = CategorySync::addCategory("Home of A", "Food.png");
        const int rent = SubCategorySync::addSubCategory(home, "Rent of A", "Car.png");
        // The opening balances 100, 50 and 0 are the base of the balances the tests expect on B.
        const int x = AccountSync::addAccount("X of A", "Cash", "Bank.png", "", 100, "2025-06-01", true);
        const int fb = AccountSync::addAccount("FB of A", "Cash", "Bank.png", "", 50, "2025-06-01", true);
        const int fz = AccountSync::addAccount("FZ of A", "Cash", "Bank.png", "", 0, "2025-06-01", true);
        const int grocer = PayeeSync::addPayee("Grocer of A", "", "", "", "");
        a.records = uploaded(1);
        run("DELETE FROM SyncUpdate;");
        EXPECT_NE(ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2025-06-15", home, rent, 12, 1, "Lunch", x,
                                                grocer, "", "12.00", 0, true),
                  0);
        a.expense = taken();
        const int t = TransferSync::addTransfer("2025-06-15", x, fb, "20.00", "", "20.00", 0, "Move", nullptr, true);
        EXPECT_NE(t, 0);
        a.transfer = taken();
        // The update takes the stored transfer next to the new values, so it is read back by its
        // origin pair first.
        const auto transfer = TransferSync::getTransferWithDeviceIdKey(
            DbSync::getDeviceIdKey(kDeviceA), number(fnd::format("SELECT deviceKey FROM Transfer WHERE key = %d;", t)));
        // A moves the transfer off X before it deletes X, so the delete does not concern it on A.
        // A test can still hand B the delete first and the move afterwards.
        EXPECT_TRUE(TransferSync::updateTransfer(*transfer, "2025-06-15", fz, fb, "20.00", "", "20.00", "Move"));
        a.moved = taken();
        EXPECT_TRUE(AccountSync::deleteAccount(removedAccount(x)));
        a.deleteX = taken();
        // X is already deleted here, so the bill names FB as its account.
        const int bill = BillSync::addBill(grocer, 30, "", "30.00", 0, "2031-01-15", 0, home, rent, fb, "Water", true);
        EXPECT_NE(bill, 0);
        a.bill = taken();
        const auto stored = BillSync::getBillWithDeviceIdKey(
            DbSync::getDeviceIdKey(kDeviceA), number(fnd::format("SELECT deviceKey FROM Bill WHERE key = %d;", bill)));
        EXPECT_TRUE(stored);
        EXPECT_TRUE(BillSync::updateBill(*stored, grocer, 35, "", "35.00", "2031-01-15", 0, home, rent, fb, "Water+"));
        a.billChanged = taken();
        EXPECT_TRUE(PayeeSync::deletePayee({grocer, "Grocer of A", "", "", "", ""}));
        a.deletePayee = taken();
        return a;
    }
    // B holds A's records and this device's own keys are taken first, so that keys differ.
    static void becomeBWith(const FromA& a) {
        becomeDevice(kDeviceB);
        CategorySync::addCategory("B's own", "Food.png");
        DbSync::applyDownloadedBatch(a.records);
        // Adding B's category queued an operation. Left in place, it would be the oldest in the
        // queue, and a test that settles B's deletes from the oldest on would settle this one
        // instead.
        run("DELETE FROM SyncUpdate;");
    }
    static int keyOf(const char* table, const char* name) {
        // Gives 0 when no row has the name, which the tests use to check that a record is gone.
        return number(fnd::sql("SELECT key FROM %@ WHERE name = %@;", fnd::SqlFragment(table), name));
    }
};

TEST_F(UseWinsTest, AChangeThatUsesWhatThisDeviceRemovedBringsItBack) {
    const FromA a = collectFromA();
    struct Case {
        const char* name;
        std::optional<long long> removalNumber;  // nullopt: B's deletes still wait to go out
        bool accountAndPayeeStay;                // B's deletes come after A's expense in the family's order, or not
    };
    const std::vector<Case> cases = {
        {"the relay ordered B's deletes before the expense", 20, true},
        {"B's deletes still wait to go out", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases start from the same state, with A's records present and nothing of B's
        // waiting.
        becomeBWith(a);
        const int rent = keyOf("SubCategory", "Rent of A");
        const int x = keyOf("Account", "X of A");
        const int grocer = keyOf("Payee", "Grocer of A");
        SubCategory sub;
        sub.key = rent;
        sub.catKey = keyOf("Category", "Home of A");
        // The three deletes queue three operations, in this order, and remove everything that A's
        // expense names except its category.
        ASSERT_TRUE(SubCategorySync::deleteSubCategory(sub));
        ASSERT_TRUE(AccountSync::deleteAccount(removedAccount(x)));
        ASSERT_TRUE(PayeeSync::deletePayee({grocer, "Grocer of A", "", "", "", ""}));
        // With numbers, the deletes are settled as 20, 21 and 22, oldest first, and the expense
        // arrives as 23. Without them the expense arrives as 20 while the deletes still wait, so
        // they count as later than it.
        if (c.removalNumber) {
            for (long long n = *c.removalNumber; n < *c.removalNumber + 3; ++n)
                ASSERT_TRUE(SyncOutbox::takeSent(value("SELECT uuid FROM SyncUpdate ORDER BY key LIMIT 1;"), n));
            DbSync::applyDownloadedBatch({entry(*c.removalNumber + 3, a.expense)});
        } else {
            DbSync::applyDownloadedBatch({entry(20, a.expense)});
        }
        EXPECT_EQ(SyncStatus::unappliedLine(), std::nullopt);
        EXPECT_EQ(keyOf("SubCategory", "Rent of A"), rent) << "back under its own key: the expense is in it";
        EXPECT_EQ(value("SELECT amount || '|' || subCatKey FROM Expense WHERE notes = 'Lunch';"),
                  "12.0|" + std::to_string(rent));
        if (c.accountAndPayeeStay) {
            EXPECT_EQ(keyOf("Account", "X of A"), x);
            // The opening 100 less the expense of 12.
            EXPECT_DOUBLE_EQ(balanceOf(x), 88.0);
            EXPECT_EQ(value("SELECT payFrom || '|' || payeeKey FROM Expense WHERE notes = 'Lunch';"),
                      std::to_string(x) + "|" + std::to_string(grocer));
        } else {
            // B's own deletes come later in the family's order: they apply again after the expense.
            EXPECT_EQ(keyOf("Account", "X of A"), 0);
            EXPECT_EQ(keyOf("Payee", "Grocer of A"), 0);
            // The expense itself stays, with 0 in place of the account and the payee that went
            // again.
            EXPECT_EQ(value("SELECT payFrom || '|' || payeeKey FROM Expense WHERE notes = 'Lunch';"), "0|0");
            EXPECT_EQ(number("SELECT count(*) FROM AccountTrans WHERE transType = 1;"), 0);
        }
    }
}

TEST_F(UseWinsTest, AChangeNamingARecordThisDeviceNeverHadIsCountedAndNotApplied) {
    const FromA a = collectFromA();
    becomeDevice(kDeviceB);  // joined without the family's records
    // Neither change can find what it names: the expense needs the subcategory, X and the payee,
    // the transfer needs X and FB. The batch goes on after the first one, so both are counted.
    DbSync::applyDownloadedBatch({entry(7, a.expense), entry(8, a.transfer)});
    EXPECT_EQ(number("SELECT count(*) FROM Expense;"), 0);
    EXPECT_EQ(number("SELECT count(*) FROM Transfer;"), 0) << "no half transfer";
    EXPECT_EQ(number("SELECT count(*) FROM AccountTrans;"), 0);
    EXPECT_EQ(SyncStatus::unappliedLine(),
              "2 changes from your family could not be applied on this device. They named records this device does "
              "not have.");
}

TEST_F(UseWinsTest, AReceivedDeleteLeavesTheAccountAndWhatALaterChangeOfThisDeviceMakesWithIt) {
    const FromA a = collectFromA();
    becomeBWith(a);
    DbSync::applyDownloadedBatch({entry(7, a.transfer)});  // A's transfer X -> FB
    const int x = keyOf("Account", "X of A");
    const int fb = keyOf("Account", "FB of A");
    // This transfer is still in B's queue when A's delete arrives as number 8, so it comes later
    // in the family's order and its use of X wins.
    ASSERT_NE(TransferSync::addTransfer("2025-06-16", fb, x, "3.00", "", "3.00", 0, "B's", nullptr, true), 0);
    DbSync::applyDownloadedBatch({entry(8, a.deleteX)});
    EXPECT_EQ(keyOf("Account", "X of A"), x) << "B's queued transfer uses it";
    // group_concat joins the notes of all transfers, so this one value also shows that no other
    // transfer is left.
    EXPECT_EQ(value("SELECT group_concat(notes) FROM Transfer;"), "B's") << "A's transfer went with the delete";
    // After A's transfer X held 80 and FB 70; B's 3.00 made that 83 and 67. The delete takes A's
    // 20.00 back out, which leaves 100 + 3 = 103 and 50 - 3 = 47.
    EXPECT_DOUBLE_EQ(balanceOf(x), 103.0);
    EXPECT_DOUBLE_EQ(balanceOf(fb), 47.0);
}

TEST_F(UseWinsTest, ABillThatWentWithItsPayeeComesBackWithItsOwnChangeAndThePayeeItNames) {
    const FromA a = collectFromA();
    becomeBWith(a);
    // Deleting the payee takes its bill along, so the change that follows names a bill B has only
    // as a removed record.
    DbSync::applyDownloadedBatch({entry(7, a.bill), entry(8, a.deletePayee)});
    ASSERT_EQ(number("SELECT count(*) FROM Bill;"), 0);
    DbSync::applyDownloadedBatch({entry(9, a.billChanged)});
    // The join gives a row only if the payee is back under the key the bill holds. The amount of
    // 35 and the new notes show that the change was applied on top of the restored bill, which had
    // 30.
    EXPECT_EQ(value("SELECT b.notes || '|' || b.amount || '|' || p.name FROM Bill b JOIN Payee p ON p.key = "
                    "b.payeeKey;"),
              "Water+|35.0|Grocer of A");
    EXPECT_EQ(SyncStatus::unappliedLine(), std::nullopt);
}

TEST_F(UseWinsTest, ATransferThatWentWithItsAccountComesBackWithItsOwnChange) {
    const FromA a = collectFromA();
    becomeBWith(a);
    DbSync::applyDownloadedBatch({entry(7, a.transfer), entry(8, a.deleteX)});
    ASSERT_EQ(number("SELECT count(*) FROM Transfer;"), 0);
    // The move names FZ and FB, not X, so the transfer has to come back although the account it
    // first came from was deleted.
    DbSync::applyDownloadedBatch({entry(9, a.moved)});
    EXPECT_EQ(value("SELECT fromAccount || '|' || toAccount FROM Transfer;"),
              std::to_string(keyOf("Account", "FZ of A")) + "|" + std::to_string(keyOf("Account", "FB of A")));
    // FZ opened with 0 and pays 20. FB opened with 50 and ends at 70; it would show 90 if the
    // restored transfer and the changed one both counted.
    EXPECT_DOUBLE_EQ(balanceOf(keyOf("Account", "FZ of A")), -20.0);
    EXPECT_DOUBLE_EQ(balanceOf(keyOf("Account", "FB of A")), 70.0);
    EXPECT_EQ(SyncStatus::unappliedLine(), std::nullopt);
}

}  // namespace
