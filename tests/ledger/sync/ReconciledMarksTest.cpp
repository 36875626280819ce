// A register's reconciled mark across a Save: a movement that stays on the same account with the
// same amount and date keeps it; one whose account, amount or date changed loses it. A split's
// movement is its master's, and keeps its mark across any change to a part.
#include <gtest/gtest.h>

#include <string>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/CategorySplit.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/IncomeSync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Platform/foundation/Format.h"
#include "SyncTestSupport.h"

namespace {

using namespace synctest;

// Entries are made in the native currency, so an amount and its currency amount can be the same
// text with no exchange rate between them.
std::string reconcileHomeCode() { return BVAppSettings::getNativeCurrency(); }

// What a Save changes: nothing, the notes only, or one of the three that make a movement.
struct SaveCase {
    const char* name;
    const char* notes;
    const char* amount;
    const char* date;
    // True moves the entry to c_, an account no entry starts on; for a transfer only the receiving
    // side moves.
    bool otherAccount;
    const char* marks;  // checked of the entry's movements afterwards (a transfer: out, then in)
};

// The first case repeats the values each test creates its entry with (notes n, 25.00, 2026-03-02),
// and every other case differs from it in one value. Change the starting values here and in the
// tests together, or the first case no longer saves an unchanged entry.
const SaveCase kSaves[] = {
    {"saved unchanged", "n", "25.00", "2026-03-02", false, "Y"},
    {"notes changed", "other notes", "25.00", "2026-03-02", false, "Y"},
    {"amount changed", "n", "26.00", "2026-03-02", false, "N"},
    {"date changed", "n", "25.00", "2026-03-03", false, "N"},
    {"account changed", "n", "25.00", "2026-03-02", true, "N"},
};

class ReconciledMarksTest : public SyncTest {
protected:
    // Entries start on a_, b_ receives the transfers, and c_ is where an entry goes when its
    // account changes.
    void SetUp() override {
        SyncTest::SetUp();
        a_ = AccountSync::addAccount("Checking", "Bank", "", reconcileHomeCode(), 0, "2026-01-01", true);
        b_ = AccountSync::addAccount("Savings", "Bank", "", reconcileHomeCode(), 0, "2026-01-01", true);
        c_ = AccountSync::addAccount("Cash", "Cash", "", reconcileHomeCode(), 0, "2026-01-01", true);
        const int cat = CategorySync::addCategory("Food", "Cart.png");
        sub_ = SubCategorySync::addSubCategory(cat, "Groceries", "Cart.png");
        cat_ = cat;
    }
    // Joins the checked letters of an entry's movements, for example "YN" for a transfer whose
    // receiving side lost its mark. The inner query sorts by type because group_concat promises no
    // order of its own. Types are filtered along with the key since an expense and an income can
    // share a key; an entry with one movement passes its type twice. No account is filtered, so a
    // movement left behind on the old account would show as an extra letter.
    static std::string marks(TransType out, TransType in, int key) {
        return value(
            fnd::format("SELECT group_concat(checked, '') FROM (SELECT checked FROM AccountTrans WHERE "
                        "transKey = %d and transType in (%d, %d) ORDER BY transType);",
                        key, static_cast<int>(out), static_cast<int>(in)));
    }
    CategorySplit splitLine(const std::string& amount) const {
        CategorySplit line;
        line.catKey = cat_;
        line.subCatKey = sub_;
        line.nativeAmount = amount;
        line.currency = reconcileHomeCode();
        line.currencyAmount = amount;
        return line;
    }
    // A failed ASSERT leaves only this helper; it is recorded, and the calling test runs on.
    static void tick(int account, TransType type, int key) {
        ASSERT_TRUE(AccountSync::reconcileTran(account, type, key, true));
    }
    int a_ = 0, b_ = 0, c_ = 0, cat_ = 0, sub_ = 0;
};

TEST_F(ReconciledMarksTest, AnExpenseKeepsItsMarkUnlessItsMovementChanged) {
    for (const auto& c : kSaves) {
        SCOPED_TRACE(c.name);
        // A null first argument adds an expense; the same call with a stored record, further down,
        // edits that one. Each round adds a new entry, so marks from earlier cases cannot mix in.
        const int key = ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-03-02", cat_, sub_, 25, 1, "n", a_,
                                                      0, reconcileHomeCode(), "25.00", 0, true);
        ASSERT_GT(key, 0);
        tick(a_, TransType::Expense, key);
        // Works with the local key because an entry made on this device has its own key as its
        // origin key. The record is read after the tick, so the save starts from what is stored.
        const auto stored = ExpenseSync::getExpenseWithDeviceIdKey(WriteRules::thisDeviceIdKey(), key);
        ASSERT_TRUE(stored);
        ASSERT_GT(ExpenseSync::addUpdateExpense(&*stored, nullptr, false, c.date, cat_, sub_,
                                                fnd::numberFromText(c.amount), 1, c.notes, c.otherAccount ? c_ : a_, 0,
                                                reconcileHomeCode(), c.amount, 0, true),
                  0);
        EXPECT_EQ(marks(TransType::Expense, TransType::Expense, key), c.marks);
    }
}

TEST_F(ReconciledMarksTest, AnIncomeKeepsItsMarkUnlessItsMovementChanged) {
    for (const auto& c : kSaves) {
        SCOPED_TRACE(c.name);
        const int key =
            IncomeSync::addIncome("Pay", "2026-03-02", "25.00", reconcileHomeCode(), "25.00", 0, "n", a_, true);
        ASSERT_GT(key, 0);
        tick(a_, TransType::Income, key);
        const auto stored = IncomeSync::getIncomeWithDeviceIdKey(WriteRules::thisDeviceIdKey(), key);
        ASSERT_TRUE(stored);
        // Incomes have separate add and update calls, yet the same table applies: new notes leave
        // "Y", while 26.00 in place of 25.00 gives "N".
        ASSERT_TRUE(IncomeSync::updateIncome(*stored, "Pay", c.date, c.amount, reconcileHomeCode(), c.amount, c.notes,
                                             c.otherAccount ? c_ : a_));
        EXPECT_EQ(marks(TransType::Income, TransType::Income, key), c.marks);
    }
}

// A part's change only updates the amount of its master's movement: the split keeps its mark,
// whatever the part's change, and also when a part goes.
TEST_F(ReconciledMarksTest, ASplitKeepsItsMarkWhenAPartChanges) {
    for (const auto& c : kSaves) {
        SCOPED_TRACE(c.name);
        // The master has the one movement, 35.00 on a_, and only that is ticked.
        const int master = ExpenseSync::addSplitExpense({splitLine("25.00"), splitLine("10.00")}, nullptr, false,
                                                        "2026-03-02", "n", a_, 0);
        ASSERT_GT(master, 0);
        tick(a_, TransType::Expense, master);
        // Sorted by key, the first part is the one of 25.00 and the second the one of 10.00; the
        // sum checked below relies on this.
        const auto parts = column(fnd::format("SELECT key FROM Expense WHERE masterKey = %d ORDER BY key;", master));
        ASSERT_EQ(parts.size(), 2u);
        const auto part = ExpenseSync::getExpenseWithDeviceIdKey(WriteRules::thisDeviceIdKey(), std::stoi(parts[0]));
        ASSERT_TRUE(part);
        // The part is saved with the case's date and account as well, but the master's movement
        // must stay on a_ with its mark.
        ASSERT_GT(
            ExpenseSync::addUpdateExpense(&*part, nullptr, false, c.date, cat_, sub_, fnd::numberFromText(c.amount), 1,
                                          c.notes, c.otherAccount ? c_ : a_, 0, reconcileHomeCode(), c.amount, 0, true),
            0);
        EXPECT_EQ(marks(TransType::Expense, TransType::Expense, master), "Y");
        // The movement follows the parts: 26.00 + 10 gives 36 in the amount case, and 35 in the
        // others. Comparing numbers avoids depending on how the amount is written.
        EXPECT_EQ(fnd::numberFromText(value(fnd::format(
                      "SELECT transAmount FROM AccountTrans WHERE transType = 1 and transKey = %d and accountKey = %d;",
                      master, a_))),
                  fnd::numberFromText(c.amount) + 10);

        const auto other = ExpenseSync::getExpenseWithDeviceIdKey(WriteRules::thisDeviceIdKey(), std::stoi(parts[1]));
        ASSERT_TRUE(other);
        // Takes away the part of 10.00, which changes the total once more without costing the
        // mark.
        ASSERT_GT(ExpenseSync::deleteExpense(*other), 0);
        EXPECT_EQ(marks(TransType::Expense, TransType::Expense, master), "Y") << "a part went";
    }
}

// Both sides of a transfer keep their marks; a new to-account takes the mark off the side that
// moved only.
TEST_F(ReconciledMarksTest, BothSidesOfATransferKeepTheirMarksUnlessTheirMovementChanged) {
    for (const auto& c : kSaves) {
        SCOPED_TRACE(c.name);
        const int key = TransferSync::addTransfer("2026-03-02", a_, b_, "25.00", reconcileHomeCode(), "25.00", 0, "n",
                                                  nullptr, true);
        ASSERT_GT(key, 0);
        // One transfer has two movements under the same key, each ticked on its own account.
        tick(a_, TransType::TransferOut, key);
        tick(b_, TransType::TransferIn, key);
        const auto stored = TransferSync::getTransferWithDeviceIdKey(WriteRules::thisDeviceIdKey(), key);
        ASSERT_TRUE(stored);
        // The paying account is a_ in every case, so its movement changes only with the amount or
        // the date.
        ASSERT_TRUE(TransferSync::updateTransfer(*stored, c.date, a_, c.otherAccount ? c_ : b_, c.amount,
                                                 reconcileHomeCode(), c.amount, c.notes));
        const std::string both = std::string(c.marks) + c.marks;
        // The table holds one letter per movement, so it is doubled: "N" becomes "NN" when the
        // amount changes, since both sides changed. With a new receiving account the side on a_ is
        // untouched, which gives "YN" instead.
        EXPECT_EQ(marks(TransType::TransferOut, TransType::TransferIn, key), c.otherAccount ? "YN" : both);
    }
}

}  // namespace
