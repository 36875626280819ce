/*
 * Checks how transfers between accounts are added, changed, deleted and received. TransferWrites
 * joins them to the shared write contract, and the TransferSyncTest cases cover what is particular
 * to transfers: the pair of movements, the bill a transfer pays, reminder badges, home-screen
 * refreshes and refused amounts. A transfer added here gets a Transfer row and two movements,
 * whereas a received PerformTransfer changes the stored balances and logs them instead. The
 * balance cases fill the caches before a write and compare them with a recomputation afterwards,
 * so that a figure left stale shows up.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/BillSync.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "SyncTestSupport.h"
#include "WriteClassContract.h"

namespace {

using namespace synctest;

std::string nativeCurrency() { return BVAppSettings::getNativeCurrency(); }

// Stands for a stored transfer when calling update or delete. The accounts and bill are those the
// row has before the call, and the fields not set here keep their defaults.
Transfer transferWithKey(int key, int from = 0, int to = 0, int billKey = 0) {
    Transfer transfer;
    transfer.key = key;
    transfer.fromAccount = from;
    transfer.toAccount = to;
    transfer.billKey = billKey;
    return transfer;
}

// The contract puts its text in both currency and notes, so add and update pass it for each, while
// the amounts stay valid numbers that cannot cause a refusal of their own. Account keys of 0 mean
// the contract needs no accounts to exist.
struct TransferWrites {
    static constexpr const char* kTable = "Transfer";
    static constexpr const char *kAdd = "AddTransfer", *kUpdate = "UpdateTransfer", *kDelete = "DeleteTransfer";
    static inline const std::vector<TextField> kTextFields = {{"notes", "notes"}, {"currency", "currency"}};
    // The contract replaces these one at a time with a foreign identifier and expects the whole
    // add to be refused.
    static inline const std::vector<std::string> kReferenceIds = {"fromAccountDeviceId", "toAccountDeviceId",
                                                                  "billDeviceId"};
    // An add carries everything an update does and a recurringKey besides, so it starts from the
    // update's fields.
    static void completeAdd(SyncOperation& op) {
        completeUpdate(op);
        op.setInt("recurringKey", 0);
    }
    static void completeUpdate(SyncOperation& op) {
        op.setText("transferDate", "2026-12-01").setText("amount", "10.00").setText("currencyAmount", "10.00");
    }
    static int add(const std::string& t) {
        return TransferSync::addTransfer("2026-12-01", 0, 0, "10.00", t, "10.00", 0, t, nullptr, true);
    }
    static bool update(int key, const std::string& t) {
        return TransferSync::updateTransfer(transferWithKey(key), "2026-12-02", 0, 0, "11.00", t, "11.00", t);
    }
    static bool remove(int key) { return TransferSync::deleteTransfer(transferWithKey(key)); }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Transfer, WriteClassContract, TransferWrites);

class TransferSyncTest : public SyncTest {
protected:
    // An account with its opening balance, written here without asking for an exchange rate.
    static int account(const char* currency, double balance = 0) {
        run(
            fnd::format("INSERT INTO Account(name, currency, balance, balanceDate, deleteOK) VALUES('%@', '%@', %f, "
                        "'2026-01-01', 'Y');",
                        currency, currency, balance));
        // The row just inserted has the highest key, as nothing else writes in between.
        const int key = number("SELECT max(key) FROM Account;");
        // The opening balance is also a movement, of type 0 with the account as its own transKey.
        // Without it the stored balance and the movements would disagree.
        run(
            fnd::format("INSERT INTO AccountTrans(accountKey, transType, transKey, transAmount, transDate) VALUES(%d, "
                        "0, %d, %f, '2026-01-01');",
                        key, key, balance));
        // Plain SQL goes past the write classes, so the cached balance has to be cleared by hand.
        AccountBalanceCache::invalidateAccount(key);
        return key;
    }
    // Type 3 is the money leaving and type 4 the money arriving. Opening balances, type 0, are
    // left out, so an empty result means that no transfer wrote movements.
    static std::vector<std::string> movements() {
        return column(
            "SELECT accountKey || '|' || transType || '|' || transKey || '|' || transAmount || '|' || "
            "transDate FROM AccountTrans WHERE transType in (3, 4) ORDER BY key;");
    }
    // Gives "Y|12" for a bill paid by transfer 12 and "N|0" for an unpaid one.
    static std::string billState(int key) {
        return value(fnd::format("SELECT paid || '|' || expenseKey FROM Bill WHERE key = %d;", key));
    }
};

TEST_F(TransferSyncTest, BetweenTwoCurrenciesWhatLeavesAndWhatArrivesDiffer) {
    const int euros = account("EUR", 500);
    const int dollars = account("USD", 50);
    // Leaves the balances cached, so the add below has something to make stale; with empty caches
    // a missing invalidation would go unnoticed.
    expectBalancesAgreeWithRecomputation();
    // The first amount is what arrives and the second, with its currency, is what leaves: 100.00
    // EUR out of the euro account, 108.50 into the dollar account.
    const int key =
        TransferSync::addTransfer("2026-12-05", euros, dollars, "108.50", "EUR", "100.00", 0, "", nullptr, true);
    ASSERT_GT(key, 0);
    // currencyAmount comes back as the text it was given, "100.00", while amount comes back as a
    // number, so "108.50" reads "108.5".
    EXPECT_EQ(value(fnd::format(
                  "SELECT currency || '|' || currencyAmount || '|' || amount FROM Transfer WHERE key = %d;", key)),
              "EUR|100.00|108.5");
    EXPECT_EQ(movements(), (std::vector<std::string>{fnd::format("%d|3|%d|100.0|2026-12-05", euros, key),
                                                     fnd::format("%d|4|%d|108.5|2026-12-05", dollars, key)}));
    expectBalancesAgreeWithRecomputation();

    // Swapping the accounts moves both movements; every one of the four accounts is figured anew.
    const int pounds = account("GBP");
    // The first argument names the old accounts and the later ones the new. Now 108.50 USD leaves
    // the dollar account and 80.00 arrives in pounds, so the euro account no longer takes part and
    // its cached balance must be cleared too.
    ASSERT_TRUE(TransferSync::updateTransfer(transferWithKey(key, euros, dollars), "2026-12-06", dollars, pounds,
                                             "80.00", "USD", "108.50", "moved"));
    EXPECT_EQ(movements(), (std::vector<std::string>{fnd::format("%d|3|%d|108.5|2026-12-06", dollars, key),
                                                     fnd::format("%d|4|%d|80.0|2026-12-06", pounds, key)}));
    expectBalancesAgreeWithRecomputation();
}

TEST_F(TransferSyncTest, ATransferThatPaysABillMarksItOnEveryDevice) {
    // Declared outside the steps because later steps need the keys that earlier ones got. They
    // remain A's keys even after B has taken over.
    int checking = 0, savings = 0, bill = 0, transfer = 0;
    expectReceivedAlike(
        {[&] {
             checking = AccountSync::addAccount("Checking", "Bank", "", nativeCurrency(), 1000, "2026-11-01", true);
             savings = AccountSync::addAccount("Savings", "Bank", "", nativeCurrency(), 10, "2026-11-01", true);
             bill =
                 BillSync::addBill(savings, 250, nativeCurrency(), "250", 0, "2026-12-15", 1, 0, 0, checking, "", true);
             ASSERT_GT(bill, 0);
         },
         [&] {
             // A row made on this device is its own origin, so this device's id key and the local
             // key find it.
             Bill paying = *BillSync::getBillWithDeviceIdKey(WriteRules::thisDeviceIdKey(), bill);
             transfer = TransferSync::addTransfer("2026-12-14", checking, savings, "250", nativeCurrency(), "250", 0,
                                                  "Bob's", &paying, true);
             EXPECT_EQ(billState(bill), "Y|" + std::to_string(transfer));
         },
         [&] {
             // The transfer is passed without its bill key, and the payment must survive that as
             // well as the swapped accounts.
             ASSERT_TRUE(TransferSync::updateTransfer(transferWithKey(transfer, checking, savings), "2026-12-13",
                                                      savings, checking, "20", nativeCurrency(), "20", "back"));
             EXPECT_EQ(billState(bill), "Y|" + std::to_string(transfer)) << "a change keeps the bill paid";
         },
         [&] {
             // The accounts are given in the order the previous step left them, and the bill key
             // goes along so that the bill can be set back to unpaid.
             ASSERT_TRUE(TransferSync::deleteTransfer(transferWithKey(transfer, savings, checking, bill)));
             EXPECT_EQ(billState(bill), "N|0");
         }},
        [] {
            // B's own accounts and bill shift its local keys, so a reference applied with A's bare
            // key would reach the wrong row.
            AccountSync::addAccount("B's own", "Cash", "", nativeCurrency(), 5, "2026-12-01", true);
            BillSync::addBill(0, 1, nativeCurrency(), "1", 0, "2026-12-20", 0, 0, 0, 0, "B's own bill", true);
        });
    // On device B now: A's bill is there again, unpaid.
    const int billOnB = BillSync::getBillKeyWithDeviceId(kDeviceA, bill);
    ASSERT_GT(billOnB, 0);
    EXPECT_EQ(billState(billOnB), "N|0");
}

TEST_F(TransferSyncTest, PayingAndUnpayingABillRebuildsTheReminders) {
    RecordedHooks hooks;
    // Set before the bill is added, so that the hook already records that first badge.
    run("UPDATE Settings SET showBillBadge = 'Y';");
    const int from = account("USD");
    const int to = account("USD");
    const int bill = BillSync::addBill(to, 30, nativeCurrency(), "30", 0, "2026-12-13", 1, 0, 0, from, "", true);
    EXPECT_EQ(hooks.badges, std::vector<int>{1});

    // The key alone is enough to name the bill being paid; the other fields keep their defaults.
    Bill paying;
    paying.key = bill;
    const int paid =
        TransferSync::addTransfer("2026-12-13", from, to, "30", nativeCurrency(), "30", 0, "", &paying, true);
    const int plain =
        TransferSync::addTransfer("2026-12-13", from, to, "5", nativeCurrency(), "5", 0, "", nullptr, true);
    EXPECT_EQ(hooks.badges, (std::vector<int>{1, 0})) << "a transfer without a bill leaves the reminders alone";
    // Deleting the plain transfer must add no badge. Only the delete of the paying one brings the
    // bill back, which makes the recorded list 1, 0, 1.
    ASSERT_TRUE(TransferSync::deleteTransfer(transferWithKey(plain, from, to)));
    ASSERT_TRUE(TransferSync::deleteTransfer(transferWithKey(paid, from, to, bill)));
    EXPECT_EQ(hooks.badges, (std::vector<int>{1, 0, 1}));
}

TEST_F(TransferSyncTest, OnlyAnAddedTransferRefreshesTheHomeScreen) {
    RecordedHooks hooks;
    const int from = account("USD");
    const int to = account("USD");
    const int key = TransferSync::addTransfer("2026-12-13", from, to, "5", nativeCurrency(), "5", 0, "", nullptr, true);
    // With false as the last argument the transfer is still stored, but no refresh is asked for.
    // Of the four writes in this test, just the first leaves an entry in sections.
    EXPECT_GT(TransferSync::addTransfer("2026-12-13", from, to, "5", nativeCurrency(), "5", 0, "", nullptr, false), 0);
    ASSERT_TRUE(TransferSync::updateTransfer(transferWithKey(key, from, to), "2026-12-13", to, from, "6",
                                             nativeCurrency(), "6", ""));
    ASSERT_TRUE(TransferSync::deleteTransfer(transferWithKey(key, to, from)));
    EXPECT_EQ(hooks.sections, std::vector<int>{HomeSectionAccounts});
}

TEST_F(TransferSyncTest, AReceivedOldTransferMovesTheStoredBalances) {
    RecordedHooks hooks;
    run("UPDATE Settings SET showBillBadge = 'Y';");
    const int from = account("USD", 200);
    const int to = account("USD", 10);
    const int bill = BillSync::addBill(to, 50, nativeCurrency(), "50", 0, "2026-12-13", 1, 0, 0, from, "", true);
    expectBalancesAgreeWithRecomputation();

    // This operation carries no origin key of its own, only its sender, since it makes no Transfer
    // row that later changes could name.
    SyncOperation op("PerformTransfer");
    op.setIdentifier("deviceId", kRemote).setReal("amount", 50).setText("transferDate", "2026-12-13");
    op.setIdentifier("fromAccountDeviceId", "").setInt("fromAccountDeviceKey", from);
    op.setIdentifier("toAccountDeviceId", "").setInt("toAccountDeviceKey", to);
    op.setIdentifier("billDeviceId", "").setInt("billDeviceKey", bill);
    receive({op.dictionary()}, 1);

    // The 50 is taken from and added to the stored balances: 200 becomes 150 and 10 becomes 60.
    EXPECT_EQ(column("SELECT key || '|' || balance FROM Account ORDER BY key;"),
              (std::vector<std::string>{fnd::format("%d|150.0", from), fnd::format("%d|60.0", to)}));
    // Each account gets one log row, type 7 for money out and type 8 for money in, with the other
    // account as transKey and the balance after the change.
    EXPECT_EQ(column("SELECT accountKey || '|' || transType || '|' || transKey || '|' || transAmount || '|' || "
                     "newBalance || '|' || transDate FROM AccountLog ORDER BY key;"),
              (std::vector<std::string>{fnd::format("%d|7|%d|50.0|150.0|2026-12-13", from, to),
                                        fnd::format("%d|8|%d|50.0|60.0|2026-12-13", to, from)}));
    // The incoming row is written second, so it has the highest key.
    const int inRow = number("SELECT max(key) FROM AccountLog;");
    EXPECT_EQ(billState(bill), "Y|" + std::to_string(inRow)) << "paid by the log row of the money coming in";
    EXPECT_EQ(column("SELECT transAmount FROM AccountTrans WHERE transType = 0 ORDER BY accountKey;"),
              (std::vector<std::string>{"150.0", "60.0"}))
        << "each opening-balance movement follows its stored balance";
    // The opening balances already took in the 50, so movements on top would count it twice.
    EXPECT_TRUE(movements().empty());
    EXPECT_EQ(hooks.badges, (std::vector<int>{1, 0}));
    expectBalancesAgreeWithRecomputation();
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 1);
}

TEST_F(TransferSyncTest, AmountsThatAreNotFiniteNumbersAreRefused) {
    const int from = account("USD");
    const int to = account("USD");
    int seq = 1;
    // These cover text that is no number, values that parse but are not finite, "1e999", which
    // overflows a double to infinity, and empty text.
    for (const char* text : {"abc", "nan", "-inf", "1e999", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TransferSync::addTransfer("2026-12-13", from, to, text, nativeCurrency(), "5", 0, "", nullptr, true),
                  0);
        EXPECT_EQ(TransferSync::addTransfer("2026-12-13", from, to, "5", nativeCurrency(), text, 0, "", nullptr, true),
                  0);
        // The running number doubles as the origin key, so each round's add names a new record and
        // cannot be taken for an earlier one.
        SyncOperation op("AddTransfer", kRemote, seq);
        op.setText("transferDate", "2026-12-13").setText("amount", text).setText("currencyAmount", "5");
        SyncOperation old("PerformTransfer");
        old.setIdentifier("deviceId", kRemote).setText("amount", text).setText("transferDate", "2026-12-13");
        receive({op.dictionary(), old.dictionary()}, seq);
        seq += 2;
    }
    // This entry takes a double, so the finite check has to hold here without any text being
    // parsed.
    EXPECT_FALSE(
        TransferSync::performTransfer(std::numeric_limits<double>::infinity(), from, to, "2026-12-13", nullptr, true));
    EXPECT_EQ(number("SELECT count(*) FROM Transfer;"), 0);
    EXPECT_EQ(number("SELECT count(*) FROM AccountLog;"), 0);
    EXPECT_TRUE(movements().empty());
    // Refused operations are still counted: five texts with two operations each use the numbers 1
    // to 10, and seq ends at 11.
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), seq - 1);
}

}  // namespace
