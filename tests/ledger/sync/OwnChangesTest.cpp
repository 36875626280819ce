// Every device ends with the relay's order applied, its own changes included: a received change
// that the relay numbered before this device's own change to the same record - or that meets a
// change of this device's still waiting to go out - comes under it; a later one applies over it; a
// delete applies whatever came before it. One process plays device A, whose operations are collected, then
// device B, which receives them around changes of its own.
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/LedgerCompaction.h"
#include "Classes/ledger/core/RowCapture.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/IncomingFile.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/BudgetSync.h"
#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Classes/ledger/sync/SyncOutbox.h"
#include "Classes/ledger/sync/SyncRequest.h"
#include "LiveRelay.h"
#include "Platform/foundation/Files.h"
#include "SyncTestSupport.h"
#include "support/IncompressibleText.h"

namespace {

using namespace synctest;

// The relay took this device's oldest queued change under that number (nullopt: a relay that gives
// none).
void relayTakesOldest(std::optional<long long> seq) {
    const std::string uuid = value("SELECT uuid FROM SyncUpdate ORDER BY key LIMIT 1;");
    ASSERT_FALSE(uuid.empty());
    ASSERT_TRUE(SyncOutbox::takeSent(uuid, seq));
}

class OwnChangesTest : public SyncTest {
protected:
    // Device A adds the payee "Bob's" and renames it "A's name": the addition and the rename, as A
    // sent them.
    static void collectFromA() {
        becomeDevice(kDeviceA);
        const int key = PayeeSync::addPayee("Bob's", "", "", "", "");
        bobOnA() = key;
        addition() = uploaded(1);
        run("DELETE FROM SyncUpdate;");
        Payee payee{key, "Bob's", "", "", "", ""};
        ASSERT_TRUE(PayeeSync::updatePayee(payee, "A's name", "", "", "", ""));
        const fnd::ValueList renamed = uploaded(0);
        ASSERT_EQ(renamed.size(), 1u);
        rename() = (*renamed[0].list())[1];
        run("DELETE FROM SyncUpdate;");
        ASSERT_TRUE(PayeeSync::deletePayee(payee));
        const fnd::ValueList deleted = uploaded(0);
        removal() = (*deleted[0].list())[1];
    }
    static fnd::ValueList& addition() {
        static fnd::ValueList ops;
        return ops;
    }
    static fnd::Value& rename() {
        static fnd::Value op;
        return op;
    }
    static fnd::Value& removal() {
        static fnd::Value op;
        return op;
    }
    static int& bobOnA() {
        static int key = 0;
        return key;
    }
    static std::optional<Payee> bobOnB() {
        return PayeeSync::getPayeeWithDeviceIdKey(DbSync::getDeviceIdKey(kDeviceA), bobOnA());
    }
};

TEST_F(OwnChangesTest, AReceivedChangeGivesWayToThisDevicesLaterChangeOfTheSameRecord) {
    collectFromA();
    struct Case {
        const char* name;
        std::function<void()> onB;  // after the addition (number 1), before A's change arrives
        fnd::Value* fromA;          // A's change
        long long itsNumber;
        std::optional<std::string> name_;  // the payee's name afterwards; nullopt: deleted
        long long handled;                 // the number handled afterwards: B's own right after A's too
    };
    const std::vector<Case> cases = {
        {"B's rename still waits to go out", [] {}, &rename(), 2, "B's name", 2},
        {"the relay numbered B's rename after A's", [] { relayTakesOldest(3); }, &rename(), 2, "B's name", 3},
        {"the relay numbered B's rename before A's", [] { relayTakesOldest(2); }, &rename(), 3, "A's name", 3},
        {"a relay that gives no number", [] { relayTakesOldest(std::nullopt); }, &rename(), 2, "A's name", 2},
        {"A deletes what B renamed", [] {}, &removal(), 2, std::nullopt, 2},
        {"A deletes after the relay numbered B's rename", [] { relayTakesOldest(3); }, &removal(), 2, std::nullopt, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        becomeDevice(kDeviceB);
        DbSync::applyDownloadedBatch(addition());
        auto bob = bobOnB();
        ASSERT_TRUE(bob);
        ASSERT_TRUE(PayeeSync::updatePayee(*bob, "B's name", "", "", "", ""));
        c.onB();
        DbSync::applyDownloadedBatch({entry(c.itsNumber, *c.fromA)});
        const auto after = bobOnB();
        EXPECT_EQ(after ? std::optional<std::string>(after->name) : std::nullopt, c.name_);
        EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), c.handled) << "handled all the same";
        EXPECT_EQ(SyncStatus::unappliedLine(), std::nullopt) << "passing over is no failure";
    }
}

// What a change of this device's keeps (its payload with its number, its notes, its rows as they
// were, the received changes passed over for it) goes once no change can come any more that the
// relay ordered before it: every earlier number has been received, or is one of this device's own,
// or the relay has nothing newer for it.
TEST_F(OwnChangesTest, WhatAChangeKeepsGoesOnceNothingOrderedBeforeItCanCome) {
    collectFromA();
    const auto kept = [] {
        return number("SELECT count(*) FROM SyncOwnSent;") + number("SELECT count(*) FROM SyncOwnChange;") +
               number("SELECT count(*) FROM SyncOwnUndo;") + number("SELECT count(*) FROM SyncOwnPassedOver;");
    };
    const auto addedPayee = [](long long seq, int key, const char* name) {
        return fnd::ValueList{entry(seq, *SyncOperation::encode(addPayeeOperation(kDeviceA, key, name)))};
    };
    becomeDevice(kDeviceB);
    DbSync::applyDownloadedBatch(addition());
    ASSERT_TRUE(PayeeSync::updatePayee(*bobOnB(), "B's name", "", "", "", ""));
    ASSERT_TRUE(PayeeSync::addPayee("B's own", "", "", "", ""));
    relayTakesOldest(6);
    relayTakesOldest(7);
    ASSERT_GT(kept(), 0);
    DbSync::applyDownloadedBatch({entry(4, rename())});
    EXPECT_EQ(number("SELECT count(*) FROM SyncOwnSent;"), 2) << "a change numbered 5 may still come";
    EXPECT_EQ(number("SELECT count(*) FROM SyncOwnPassedOver;"), 1) << "A's rename, set again by B's";
    DbSync::applyDownloadedBatch(addedPayee(5, 10, "Later"));
    EXPECT_EQ(kept(), 0);
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 7) << "B's own came right after";
    EXPECT_EQ(bobOnB()->name, "B's name");

    // Numbered behind a change this device will never be sent (it came with the group's initial
    // data): kept until a download finds nothing newer.
    ASSERT_TRUE(PayeeSync::addPayee("B's last", "", "", "", ""));
    relayTakesOldest(9);
    EXPECT_GT(kept(), 0);
    SyncRequest download;
    download.result = fnd::Value(fnd::ValueList{});
    DbSync::receiveUpdateCompletion(download);
    EXPECT_EQ(kept(), 0);
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 9);
}

// A received edit of an entry that this device edits again later is passed over only when it leaves
// nothing that stays: one that names a payee the family's order removed before it brings the payee
// back, as on every other device, though this device's later edit sets the entry whole.
TEST_F(OwnChangesTest, AnEditPassedOverForALaterOneStillBringsBackWhatItUses) {
    becomeDevice(kDeviceA);
    const std::string home = BVAppSettings::getNativeCurrency();
    const int account = AccountSync::addAccount("Checking", "Bank", "", home, 0, "2026-01-01", true);
    const int cat = CategorySync::addCategory("Food", "Cart.png");
    const int sub = SubCategorySync::addSubCategory(cat, "Groceries", "Cart.png");
    const int shop = PayeeSync::addPayee("Shop", "", "", "", "");
    const int key = ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-03-02", cat, sub, 25, 1, "n", account,
                                                  0, home, "25.00", 0, true);
    const fnd::ValueList setUp = uploaded(1);
    const long long next = static_cast<long long>(setUp.size()) + 1;
    run("DELETE FROM SyncUpdate;");
    const Expense onA = *ExpenseSync::getExpenseWithDeviceIdKey(DbSync::getDeviceIdKey(kDeviceA), key);
    ASSERT_TRUE(ExpenseSync::addUpdateExpense(&onA, nullptr, false, "2026-03-02", cat, sub, 30, 1, "A's", account, shop,
                                              home, "30.00", 0, true));
    const fnd::Value editNamingShop = (*uploaded(0)[0].list())[1];
    run("DELETE FROM SyncUpdate;");
    ASSERT_TRUE(PayeeSync::deletePayee(*PayeeSync::getPayeeWithDeviceIdKey(DbSync::getDeviceIdKey(kDeviceA), shop)));
    const fnd::Value shopDeleted = (*uploaded(0)[0].list())[1];

    // The relay ordered the shop's delete, then the edit made before it, then this device's edit.
    becomeDevice(kDeviceB);
    fnd::ValueList first = setUp;
    first.push_back(entry(next, shopDeleted));
    DbSync::applyDownloadedBatch(first);
    const Expense onB = *ExpenseSync::getExpenseWithDeviceIdKey(DbSync::getDeviceIdKey(kDeviceA), key);
    ASSERT_TRUE(ExpenseSync::addUpdateExpense(&onB, nullptr, false, "2026-03-02", onB.catKey, onB.subCatKey, 40, 1,
                                              "B's", onB.payFrom, 0, home, "40.00", 0, true));
    DbSync::applyDownloadedBatch({entry(next + 1, editNamingShop)});
    EXPECT_EQ(ExpenseSync::getExpenseWithDeviceIdKey(DbSync::getDeviceIdKey(kDeviceA), key)->notes, "B's");
    EXPECT_TRUE(PayeeSync::getPayeeWithDeviceIdKey(DbSync::getDeviceIdKey(kDeviceA), shop)) << "brought back";
}

// The row capture's triggers stand while a change of this device's waits, and only then: writes and
// received changes pay nothing for them otherwise.
TEST_F(OwnChangesTest, TheRowCaptureStandsOnlyWhileAChangeOfThisDeviceWaits) {
    collectFromA();
    becomeDevice(kDeviceB);
    DbSync::applyDownloadedBatch(addition());
    EXPECT_FALSE(RowCapture::isArmed()) << "received with nothing waiting";
    ASSERT_TRUE(PayeeSync::updatePayee(*bobOnB(), "B's name", "", "", "", ""));
    EXPECT_TRUE(RowCapture::isArmed());
    EXPECT_GT(number("SELECT count(*) FROM SyncOwnUndo;"), 0) << "the payee as it was";
    relayTakesOldest(3);
    EXPECT_TRUE(RowCapture::isArmed()) << "a change numbered 2 may still come";
    DbSync::applyDownloadedBatch({entry(2, rename())});
    EXPECT_FALSE(RowCapture::isArmed());
    EXPECT_EQ(bobOnB()->name, "B's name");
}

// A burst of changes to one payee kept each change's payload and the payee as it was before, until
// the family's order settled them: once nothing of this device's waits, the ledger's file gives that
// room back, and stays a file that a restore takes as the app's own.
TEST_F(OwnChangesTest, TheRoomThatSettledChangesKeptIsGivenBack) {
    becomeDevice(kDeviceB);
    const std::string file = fnd::Files::documentsPath("brivane.db");
    Payee payee{PayeeSync::addPayee("Shop", "", "", "", ""), "Shop", "", "", "", ""};
    const int changes = 600;
    for (int i = 1; i <= changes; ++i) {
        const std::string notes = testenv::incompressibleText(2000, static_cast<unsigned>(i));
        ASSERT_TRUE(PayeeSync::updatePayee(payee, "Shop", "", "", "", notes));
        payee.notes = notes;
    }
    for (int seq = 1; seq <= changes + 1; ++seq) relayTakesOldest(seq);
    const auto bytes = [] { return number("PRAGMA page_count;") * number("PRAGMA page_size;"); };
    const long long kept = bytes();
    ASSERT_GT(kept, 2 << 20);

    SyncRequest download;  // the relay holds nothing newer: every change is settled
    download.result = fnd::Value(fnd::ValueList{});
    DbSync::receiveUpdateCompletion(download);
    LedgerCompaction::waitForCompaction();
    EXPECT_EQ(number("SELECT count(*) FROM SyncOwnSent;") + number("SELECT count(*) FROM SyncOwnUndo;"), 0);
    EXPECT_EQ(number("PRAGMA freelist_count;"), 0);
    EXPECT_LT(bytes(), kept / 4);
    EXPECT_LE(fnd::Files::size(file).value_or(0), static_cast<std::uint64_t>(bytes())) << "the file itself shrank";
    EXPECT_TRUE(IncomingFile::hasOwnHeader(file));
    EXPECT_EQ(value(fnd::sql("SELECT notes FROM Payee WHERE key = %d;", payee.key)), payee.notes);
}

// Every shared table's rows fit what a kept state holds; a table that does not is refused, not
// left out of the capture without a word.
TEST_F(OwnChangesTest, ATableWiderThanAKeptStateIsRefusedNotLeftOut) {
    becomeDevice(kDeviceB);
    EXPECT_TRUE(RowCapture::install(Utilities::theDateBase()));
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> wide(raw, sqlite3_close);
    std::string columns = "key INTEGER PRIMARY KEY";
    for (int c = 1; c < 60; ++c) columns += ", c" + std::to_string(c);
    ASSERT_EQ(sqlite3_exec(wide.get(),
                           ("CREATE TABLE KeyHighWater (tbl TEXT PRIMARY KEY, key INTEGER); CREATE TABLE Payee (" +
                            columns + ");")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_FALSE(RowCapture::install(wide.get()));
    RowCapture::installOnLedger();
}

// A budget of one month of a subcategory is a record of its own: a month this device set later keeps
// its amount; another month takes the received one.
TEST_F(OwnChangesTest, AMonthsBudgetGivesWayToThisDevicesLaterOneOfTheSameMonth) {
    becomeDevice(kDeviceA);
    const int cat = CategorySync::addCategory("Food", "Cart.png");
    const int sub = SubCategorySync::addSubCategory(cat, "Groceries", "Cart.png");
    const fnd::ValueList setUp = uploaded(1);
    run("DELETE FROM SyncUpdate;");
    ASSERT_TRUE(BudgetSync::setBudget(cat, sub, 3, 2026, "100.00"));
    ASSERT_TRUE(BudgetSync::setBudget(cat, sub, 4, 2026, "110.00"));
    const fnd::ValueList fromA = uploaded(static_cast<int>(setUp.size()) + 1);

    becomeDevice(kDeviceB);
    DbSync::applyDownloadedBatch(setUp);
    const int catOnB = CategorySync::getCategoryKeyWithDeviceId(kDeviceA, cat);
    const int subOnB = SubCategorySync::getSubCategoryKeyWithDeviceId(kDeviceA, sub);
    ASSERT_TRUE(BudgetSync::setBudget(catOnB, subOnB, 3, 2026, "200.00"));
    DbSync::applyDownloadedBatch(fromA);
    EXPECT_EQ(
        column(fnd::format("SELECT month || ' ' || printf('%%.2f', amount) FROM Budget WHERE subCatKey = %d ORDER "
                           "BY month;",
                           subOnB)),
        (std::vector<std::string>{"3 200.00", "4 110.00"}));
}

// The reconciled mark of an entry's movement is a record of its own, which an edit of the entry sets
// too: a received update moves the entry but keeps a mark this device set later; a received mark
// gives way to this device's later edit, which left the marks as they stood on this device then.
class MarksMeetEditsTest : public SyncTest {
protected:
    struct FromA {
        fnd::ValueList setUp;   // the account, category, subcategory and expense
        fnd::Value moved;       // the expense's amount changed
        fnd::Value reconciled;  // its movement marked reconciled
        int expense = 0;        // its key on A
    };
    static FromA collectFromA() {
        FromA a;
        becomeDevice(kDeviceA);
        const std::string home = BVAppSettings::getNativeCurrency();
        const int account = AccountSync::addAccount("Checking", "Bank", "", home, 0, "2026-01-01", true);
        const int cat = CategorySync::addCategory("Food", "Cart.png");
        const int sub = SubCategorySync::addSubCategory(cat, "Groceries", "Cart.png");
        const int key = ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-03-02", cat, sub, 25, 1, "n",
                                                      account, 0, home, "25.00", 0, true);
        a.setUp = uploaded(1);
        a.expense = key;
        run("DELETE FROM SyncUpdate;");
        const Expense stored = *ExpenseSync::getExpenseWithDeviceIdKey(DbSync::getDeviceIdKey(kDeviceA), key);
        ExpenseSync::addUpdateExpense(&stored, nullptr, false, "2026-03-02", cat, sub, 30, 1, "n", account, 0, home,
                                      "30.00", 0, true);
        a.moved = *SyncOperation::decode(value("SELECT payload FROM SyncUpdate;"));
        run("DELETE FROM SyncUpdate;");
        AccountSync::reconcileTran(account, TransType::Expense, key, true, 0);
        a.reconciled = *SyncOperation::decode(value("SELECT payload FROM SyncUpdate;"));
        return a;
    }
    // A's expense as B stores it.
    static Expense expenseOnB(int keyOnA) {
        const auto expense = ExpenseSync::getExpenseWithDeviceIdKey(DbSync::getDeviceIdKey(kDeviceA), keyOnA);
        EXPECT_TRUE(expense);
        return expense.value_or(Expense{});
    }
    static std::string movementOnB(int keyOnA) {
        return value(
            fnd::format("SELECT printf('%%.2f', transAmount) || ' ' || checked FROM AccountTrans WHERE "
                        "transType = 1 AND transKey = %d;",
                        expenseOnB(keyOnA).key));
    }
    // B saves the expense with that amount and notes, as its form would.
    static void saveOnB(const Expense& e, double amount, const char* notes) {
        ASSERT_TRUE(ExpenseSync::addUpdateExpense(&e, nullptr, false, e.date, e.catKey, e.subCatKey, amount, 1, notes,
                                                  e.payFrom, 0, e.currency, fnd::format("%.2f", amount), 0, true));
    }
};

TEST_F(MarksMeetEditsTest, AMarkAndAnEditOfTheSameEntryEndAsTheRelayOrderedThem) {
    const FromA a = collectFromA();
    const int setUpSize = static_cast<int>(a.setUp.size());
    struct Case {
        const char* name;
        std::function<void(int account, const Expense& expense)> onB;
        const fnd::Value* fromA;
        const char* movement;  // amount and mark afterwards
    };
    const std::vector<Case> cases = {
        {"B marked it, then A's older edit moves it: the edit applies, the mark stays",
         [](int account, const Expense& e) {
             ASSERT_TRUE(AccountSync::reconcileTran(account, TransType::Expense, e.key, true, 0));
         },
         &a.moved, "30.00 Y"},
        {"B moved it, then A's older mark arrives: B's edit took the mark",
         [](int, const Expense& e) { saveOnB(e, 40, "n"); }, &a.reconciled, "40.00 N"},
        {"B changed its notes only, then A's older mark arrives: B's later edit left it unmarked",
         [](int, const Expense& e) { saveOnB(e, 25, "other notes"); }, &a.reconciled, "25.00 N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        becomeDevice(kDeviceB);
        DbSync::applyDownloadedBatch(a.setUp);
        c.onB(number("SELECT key FROM Account WHERE name = 'Checking';"), expenseOnB(a.expense));
        DbSync::applyDownloadedBatch({entry(setUpSize + 1, SyncOperation::encode(*c.fromA).value())});
        EXPECT_EQ(movementOnB(a.expense), c.movement);
    }
}

}  // namespace
