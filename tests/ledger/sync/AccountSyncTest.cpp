/*
 * Tests adding, updating, deleting and reconciling accounts, both as local writes and as
 * operations received from another device. Local writes queue operations in an outbox; the
 * two-device tests take these as an uploaded batch, switch device and apply the batch there, then
 * compare the rows. Account keys are local to a device, so they are translated through the
 * originating device's id and key. Balances are cached, so rows inserted by plain SQL must be
 * followed by an invalidation before balances are compared with a fresh recomputation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/BillSync.h"
#include "Classes/ledger/sync/IncomeSync.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "SyncTestSupport.h"
#include "WriteClassContract.h"
#include "support/LoopbackHttpServer.h"

namespace {

using namespace synctest;

// Update and delete find the account by its key; the new values travel as separate arguments, so
// the other fields can stay at their defaults.
BVAccount accountWithKey(int key) {
    BVAccount account;
    account.key = key;
    return account;
}

std::string home() { return BVAppSettings::getNativeCurrency(); }

// Describes account writes to the shared typed suite WriteClassContract: the table, the operation
// names, the pairs of operation field and column, and how to perform each write. The suite is
// instantiated with it below.
struct AccountWrites {
    static constexpr const char* kTable = "Account";
    static constexpr const char *kAdd = "AddAccount", *kUpdate = "UpdateAccount", *kDelete = "DeleteAccount";
    static inline const std::vector<TextField> kTextFields = {
        {"accountName", "name"}, {"accountType", "accountType"}, {"icon", "icon"}};
    static inline const std::vector<std::string> kReferenceIds = {};
    // An add carries the currency on top of the update's fields. An update has none, since
    // updateAccount takes no currency and leaves the stored one alone.
    static void completeAdd(SyncOperation& op) {
        op.setText("currency", home());
        completeUpdate(op);
    }
    static void completeUpdate(SyncOperation& op) {
        op.setReal("amount", 250.5).setText("balanceDateString", "2026-12-01").setValue("includeAccount", "Y");
    }
    // The same text goes into name, type and icon, the three columns listed in kTextFields.
    static int add(const std::string& t) { return AccountSync::addAccount(t, t, t, home(), 100, "2026-12-01", true); }
    static bool update(int key, const std::string& t) {
        return AccountSync::updateAccount(accountWithKey(key), t, t, t, 150, "2026-12-01", true);
    }
    static bool remove(int key) { return AccountSync::deleteAccount(accountWithKey(key)); }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Account, WriteClassContract, AccountWrites);

class AccountSyncTest : public SyncTest {
protected:
    // Gives one string per movement in key order, for example "5|0|5|650.0|2024-04-01|N": account,
    // type, transaction key, amount, date and reconciled flag. The amounts are reals, hence the
    // ".0".
    static std::vector<std::string> movements(const std::string& where = "1") {
        return column(
            "SELECT accountKey || '|' || transType || '|' || transKey || '|' || transAmount || '|' || "
            "transDate || '|' || checked FROM AccountTrans WHERE " +
            where + " ORDER BY key;");
    }
    // The bare operation as it would come from kRemote; the test adds the fields. The device key
    // is the account's key on that device, by which it is looked up here afterwards.
    static fnd::Value remote(const std::string& operation, int deviceKey) {
        return SyncOperation(operation, kRemote, deviceKey).dictionary();
    }
};

TEST_F(AccountSyncTest, TheOpeningBalanceIsTheAccountsOneSetBalanceMovement) {
    expectBalancesAgreeWithRecomputation();
    const int key = AccountSync::addAccount("Bob's cash", "Cash", "cash.png", home(), 500, "2024-03-01", true);
    ASSERT_GT(key, 0);
    // The opening balance is the movement of type 0. Its transaction key is the account's own key,
    // and its time stamp is midnight of the balance date.
    EXPECT_EQ(column("SELECT transKey || '|' || transAmount || '|' || transDate || '|' || timeStamp FROM AccountTrans "
                     "WHERE transType = 0;"),
              std::vector<std::string>{fnd::format("%d|500.0|2024-03-01|2024-03-01 00:00:00", key)});
    expectBalancesAgreeWithRecomputation();
    EXPECT_EQ(AccountBalanceCache::getCurrentBalance(key), 500.0);

    // Marked as reconciled by hand, so that the "N" expected after the update proves the movement
    // was written anew.
    run(fnd::format("UPDATE AccountTrans SET checked = 'Y' WHERE accountKey = %d;", key));
    ASSERT_TRUE(AccountSync::updateAccount(accountWithKey(key), "Cash", "Wallet", "", 650, "2024-04-01", false));
    EXPECT_EQ(movements(), std::vector<std::string>{fnd::format("%d|0|%d|650.0|2024-04-01|N", key, key)})
        << "replaced, so no longer reconciled";
    EXPECT_EQ(value(fnd::format("SELECT name || accountType || includeAccount || currency FROM Account WHERE key = %d;",
                                key)),
              "CashWalletN" + home());
    expectBalancesAgreeWithRecomputation();
    EXPECT_EQ(AccountBalanceCache::getOpeningBalance(key), 650.0);
}

TEST_F(AccountSyncTest, ReceivedOperationsRepeatTheSameRowsAndMovements) {
    // Declared outside the steps because the first one sets the keys and the later ones use them.
    // The product is zero if either add failed and returned 0.
    int checking = 0, savings = 0;
    expectReceivedAlike(
        {[&] {
             checking = AccountSync::addAccount("Checking", "Bank", "bank.png", home(), 1000, "2026-12-01", true);
             savings = AccountSync::addAccount("Savings", "Bank", "", home(), 200, "2026-11-01", false);
             ASSERT_GT(checking * savings, 0);
         },
         [&] {
             ASSERT_TRUE(IncomeSync::addIncome("Pay", "2026-12-05", "300.00", home(), "300.00", 0, "", checking, true));
             ASSERT_TRUE(AccountSync::updateAccount(accountWithKey(checking), "Checking 2", "Bank", "b.png", 1200,
                                                    "2026-11-15", true));
         },
         [&] { ASSERT_TRUE(AccountSync::reconcileTran(checking, TransType::SetBalance, checking, true)); },
         [&] { ASSERT_TRUE(AccountSync::deleteAccount(accountWithKey(savings))); }},
        [] { ASSERT_GT(AccountSync::addAccount("B's own", "Cash", "", home(), 5, "2026-12-01", true), 0); });
}

TEST_F(AccountSyncTest, DeleteTakesAlongWhatBelongsToTheAccount) {
    // Records the badge numbers while the test runs. The setting below turns the bill badge on, so
    // the two bills due show as 2 and the one left after the delete as 1.
    RecordedHooks hooks;
    run("UPDATE Settings SET showBillBadge = 'Y';");

    const int gone = AccountSync::addAccount("Gone", "Bank", "", home(), 100, "2026-12-01", true);
    const int other = AccountSync::addAccount("Other", "Bank", "", home(), 100, "2026-12-01", true);
    const int income = IncomeSync::addIncome("Pay", "2026-12-02", "50", home(), "50", 0, "", gone, true);
    const int transfer = TransferSync::addTransfer("2026-12-03", other, gone, "20", home(), "20", 0, "", nullptr, true);
    // A transfer from an account to itself, with no part in the deleted account. It leaves two
    // movements under one transfer key, type 3 for the outgoing side and type 4 for the incoming
    // one.
    const int kept = TransferSync::addTransfer("2026-12-03", other, other, "5", home(), "5", 0, "", nullptr, true);
    BillSync::addBill(gone, 70, home(), "70", 0, "2026-12-13", 1, 0, 0, other, "into Gone", true);
    BillSync::addBill(other, 80, home(), "80", 0, "2026-12-13", 1, 0, 0, gone, "paid from Gone", true);
    EXPECT_EQ(hooks.badges.back(), 2);
    run(fnd::format("INSERT INTO Expense(amount, payFrom, isDetailEntry) VALUES(9, %d, 'Y');", gone));
    run(fnd::format("INSERT INTO RecurringExpense(amount, payFrom) VALUES('9', %d);", gone));
    run(fnd::format("INSERT INTO RecurringIncome(amount, addIncomeTo) VALUES(9, %d);", gone));
    // Both rows hold the same number, but it names an account only with billType 1. The row of
    // type 0 names a payee that happens to share the key and must stay.
    run(fnd::format("INSERT INTO RecurringBill(billType, payeeOrAccountKey) VALUES(1, %d), (0, %d);", gone, gone));
    run(fnd::format("INSERT INTO RecurringTransfer(fromAccount, toAccount) VALUES(%d, %d), (%d, %d);", gone, other,
                    other, other));
    run(fnd::format("INSERT INTO FITrans(accountKey) VALUES(%d), (%d);", gone, other));
    run(fnd::format("INSERT INTO FIHints(accountKey) VALUES(%d), (%d);", gone, other));
    // One log row belongs to the account, one belongs to the other account but names this one as
    // its counterpart, and the third has nothing to do with it. Only the third may remain.
    run(
        fnd::format("INSERT INTO AccountLog(accountKey, transType, transKey) VALUES(%d, 7, %d), (%d, 8, %d), "
                    "(%d, 7, 999);",
                    gone, other, other, gone, other));
    // For the carried-over types 7 and 8 the transaction key is the key of the account on the
    // other side, not of a transfer. So the row with the deleted account's key goes and the one
    // with 999 stays.
    run(
        fnd::format("INSERT INTO AccountTrans(accountKey, transType, transKey, transAmount, transDate) VALUES(%d, 8, "
                    "%d, 3, '2026-12-01'), (%d, 7, 999, 4, '2026-12-01');",
                    other, gone, other));
    run(fnd::format("UPDATE Settings SET lastUsedAccount = %d;", gone));
    AccountBalanceCache::invalidateAllAccounts();  // after the rows written here directly

    ASSERT_TRUE(AccountSync::deleteAccount(accountWithKey(gone)));
    EXPECT_EQ(number(fnd::format("SELECT count(*) FROM Account WHERE key = %d;", gone)), 0);
    EXPECT_EQ(movements(), (std::vector<std::string>{fnd::format("%d|0|%d|100.0|2026-12-01|N", other, other),
                                                     fnd::format("%d|3|%d|5.0|2026-12-03|N", other, kept),
                                                     fnd::format("%d|4|%d|5.0|2026-12-03|N", other, kept),
                                                     fnd::format("%d|7|999|4.0|2026-12-01|N", other)}))
        << "its own movements, the other side of its transfer and the carried-over ones naming it are gone";
    EXPECT_EQ(column("SELECT key FROM Transfer;"), std::vector<std::string>{std::to_string(kept)});
    EXPECT_NE(transfer, kept);
    EXPECT_EQ(column("SELECT notes FROM Bill;"), std::vector<std::string>{"paid from Gone"})
        << "a bill paid from it keeps its account key";
    EXPECT_EQ(hooks.badges.back(), 1) << "the reminders follow the bills it removed";
    // Income, expenses and their recurring forms outlive the account: the rows stay and their
    // account reference becomes 0.
    EXPECT_EQ(value(fnd::format("SELECT addIncomeTo FROM Income WHERE key = %d;", income)), "0");
    EXPECT_EQ(value("SELECT payFrom FROM Expense;"), "0");
    EXPECT_EQ(value("SELECT payFrom FROM RecurringExpense;"), "0");
    EXPECT_EQ(value("SELECT addIncomeTo FROM RecurringIncome;"), "0");
    EXPECT_EQ(column("SELECT billType FROM RecurringBill;"), std::vector<std::string>{"0"});
    EXPECT_EQ(number("SELECT count(*) FROM RecurringTransfer;"), 1);
    EXPECT_EQ(column("SELECT accountKey FROM FITrans;"), std::vector<std::string>{std::to_string(other)});
    EXPECT_EQ(column("SELECT accountKey FROM FIHints;"), std::vector<std::string>{std::to_string(other)});
    EXPECT_EQ(column("SELECT transKey FROM AccountLog;"), std::vector<std::string>{"999"});
    EXPECT_EQ(number("SELECT lastUsedAccount FROM Settings;"), 0);
    expectBalancesAgreeWithRecomputation();
}

TEST_F(AccountSyncTest, AReconciledMovementIsTheSameMovementOnEveryDevice) {
    // Movements of every kind on A; the expense and the carried-over rows are written as the
    // expense writes and the old account log left them, on both devices alike.
    auto expenseAndCarriedOver = [](int account, int other, int third, int expenseDeviceIdKey) {
        // The device columns say that the expense came from A under key 77. On A they hold A's own
        // id key, on B the id key B has given to A, so a received reconcile can find the expense.
        run(fnd::format("INSERT INTO Expense(key, amount, payFrom, deviceIdKey, deviceKey) VALUES(77, 9, %d, %d, 77);",
                        account, expenseDeviceIdKey));
        // The last row has the same type and transaction key as the one before it but sits on a
        // third account. Matching by type and key without the account would wrongly mark it too.
        run(
            fnd::format("INSERT INTO AccountTrans(accountKey, transType, transKey, transAmount, transDate) VALUES "
                        "(%d, 1, 77, 9, '2026-12-02'), (%d, 7, %d, 3, '2026-11-01'), (%d, 7, %d, 4, '2026-11-01');",
                        account, account, other, third, other));
        AccountBalanceCache::invalidateAllAccounts();
    };
    becomeDevice(kDeviceA);
    const int a = AccountSync::addAccount("A", "Bank", "", home(), 100, "2026-11-01", true);
    const int b = AccountSync::addAccount("B", "Bank", "", home(), 100, "2026-11-01", true);
    const int c = AccountSync::addAccount("C", "Bank", "", home(), 100, "2026-11-01", true);
    const int income = IncomeSync::addIncome("Pay", "2026-12-05", "30", home(), "30", 0, "", a, true);
    const int transfer = TransferSync::addTransfer("2026-12-06", a, b, "10", home(), "10", 0, "", nullptr, true);
    expenseAndCarriedOver(a, b, c, WriteRules::thisDeviceIdKey());
    // The setup is taken as a batch of its own and the outbox emptied, so that the next batch
    // holds only the reconciles and its numbers continue after those of the first.
    const fnd::ValueList setUp = uploaded(1);
    run("DELETE FROM SyncUpdate;");

    // One movement of each kind on account A, with the key that identifies it: the account itself
    // for the opening balance, the row's key for expense, income and transfer, and the other
    // account for a carried-over transfer.
    const std::pair<TransType, int> onAccountA[] = {{TransType::SetBalance, a},
                                                    {TransType::Expense, 77},
                                                    {TransType::Income, income},
                                                    {TransType::TransferOut, transfer},
                                                    {TransType::OldTransferOut, b}};
    for (const auto& [type, key] : onAccountA) ASSERT_TRUE(AccountSync::reconcileTran(a, type, key, true));
    ASSERT_TRUE(AccountSync::reconcileTran(a, TransType::Income, income, false));
    ASSERT_TRUE(AccountSync::reconcileTran(b, TransType::TransferIn, transfer, true));
    // Taken while still on A, as the state that B must reach after applying both batches.
    const auto onA = moneyRowsFrom(kDeviceA);
    EXPECT_EQ(number(fnd::format("SELECT count(*) FROM AccountTrans WHERE accountKey = %d and checked = 'Y';", c)), 0)
        << "the carried-over row of another account naming the same account stays";
    const auto ops = outbox();
    // Five from the loop, then the income unmarked again and the incoming side of the transfer.
    // The indexes below follow that order, so operation 5 is the one that carries "False".
    ASSERT_EQ(ops.size(), 7u);
    EXPECT_EQ(ops[1]["expenseDeviceId"], fnd::Value(kDeviceA));
    EXPECT_EQ(ops[1]["expenseDeviceKey"], fnd::Value(77));
    EXPECT_EQ(ops[4]["oldTransferDeviceKey"], fnd::Value(b));
    EXPECT_EQ(ops[5]["reconciled"], fnd::Value("False"));
    const fnd::ValueList reconciles = uploaded(static_cast<int>(setUp.size()) + 1);

    becomeDevice(kDeviceB);
    // An account of B's own comes first, so that the keys A's accounts get on B need not equal
    // their keys on A.
    AccountSync::addAccount("B's own", "Cash", "", home(), 5, "2026-12-01", true);
    DbSync::applyDownloadedBatch(setUp);
    auto onB = [](int keyOnA) { return AccountSync::getAccountKeyWithDeviceId(kDeviceA, keyOnA); };
    // Possible only after the setup batch: until then B has no accounts of A to translate the keys
    // to.
    expenseAndCarriedOver(onB(a), onB(b), onB(c), DbSync::getDeviceIdKey(kDeviceA));
    expectBalancesAgreeWithRecomputation();
    DbSync::applyDownloadedBatch(reconciles);
    EXPECT_EQ(moneyRowsFrom(kDeviceA), onA);
    expectBalancesAgreeWithRecomputation();
}

TEST_F(AccountSyncTest, ReconcilingOneCarriedOverRowChangesThatRowAloneOnEveryDevice) {
    auto carriedOver = [](int account, int other) {
        // The row to be reconciled is the middle one. The first shares its date but not its
        // amount, the last its amount but not its date, so neither value alone picks it out.
        run(
            fnd::format("INSERT INTO AccountTrans(accountKey, transType, transKey, transAmount, transDate) VALUES "
                        "(%d, 7, %d, 3, '2026-11-01'), (%d, 7, %d, 4, '2026-11-01'), (%d, 7, %d, 4, '2026-11-02');",
                        account, other, account, other, account, other));
        AccountBalanceCache::invalidateAllAccounts();
    };
    auto checkedAmounts = [](int account) {
        return column(
            fnd::format("SELECT transAmount || '@' || transDate FROM AccountTrans WHERE accountKey = %d and "
                        "transType = 7 and checked = 'Y' ORDER BY key;",
                        account));
    };
    becomeDevice(kDeviceA);
    const int a = AccountSync::addAccount("A", "Bank", "", home(), 100, "2026-10-01", true);
    const int b = AccountSync::addAccount("B", "Bank", "", home(), 100, "2026-10-01", true);
    carriedOver(a, b);
    const fnd::ValueList setUp = uploaded(1);
    run("DELETE FROM SyncUpdate;");
    // The key of the one row with amount 4 on 2026-11-01. It is passed along because account, type
    // and other account fit all three rows alike.
    const int tapped = number(
        fnd::format("SELECT key FROM AccountTrans WHERE accountKey = %d and transType = 7 and transAmount = 4 and "
                    "transDate = '2026-11-01';",
                    a));
    ASSERT_TRUE(AccountSync::reconcileTran(a, TransType::OldTransferOut, b, true, tapped));
    EXPECT_EQ(checkedAmounts(a), std::vector<std::string>{"4.0@2026-11-01"});
    const fnd::ValueList reconciles = uploaded(static_cast<int>(setUp.size()) + 1);

    becomeDevice(kDeviceB);
    DbSync::applyDownloadedBatch(setUp);
    auto onB = [](int keyOnA) { return AccountSync::getAccountKeyWithDeviceId(kDeviceA, keyOnA); };
    carriedOver(onB(a), onB(b));
    DbSync::applyDownloadedBatch(reconciles);
    // B's rows were inserted there separately, so the result is judged by amount and date and not
    // by row key.
    EXPECT_EQ(checkedAmounts(onB(a)), std::vector<std::string>{"4.0@2026-11-01"});
    expectBalancesAgreeWithRecomputation();
}

TEST_F(AccountSyncTest, AnAccountInAnotherCurrencyStoresTheRateOfItsCurrency) {
    using Reply = testenv::LoopbackHttpServer::Reply;
    // The server's handler captures this by reference, so assigning a new reply later changes what
    // the following requests get.
    Reply next{200, R"({"result":"success","rate":0.9})"};
    testenv::LoopbackHttpServer server([&](const auto&) { return next; });
    ::setenv("BRIVANE_EXCHANGE_RATE_URL", server.baseUrl().c_str(), 1);
    run("UPDATE Settings SET currency = 'USD', locale = 'en_US';");
    BVAppSettings::initCurrency();
    auto rate = [](const char* code) {
        // With quote(), a stored text shows with its quotes, as '0.9', and a missing rate as the
        // word NULL, which an empty string could not tell apart from an empty text.
        return value(fnd::format("SELECT quote(exchangeRate) FROM Currency WHERE code = '%@';", code));
    };
    // Three starting points: the pound has a rate that must survive a failed request, the yen has
    // none, and the franc is not in the table at all.
    run("UPDATE Currency SET exchangeRate = '1.3' WHERE code = 'GBP';");
    run("UPDATE Currency SET exchangeRate = NULL WHERE code = 'JPY';");
    run("DELETE FROM Currency WHERE code = 'CHF';");

    ASSERT_GT(AccountSync::addAccount("Euro", "Bank", "", "EUR", 10, "2026-12-01", true), 0);
    EXPECT_EQ(rate("EUR"), "'0.9'");
    ASSERT_GT(AccountSync::addAccount("Franc", "Bank", "", "CHF", 10, "2026-12-01", true), 0);
    EXPECT_EQ(rate("CHF"), "'0.9'") << "the currency is added from the built-in list first";
    EXPECT_NE(value("SELECT locale FROM Currency WHERE code = 'CHF';"), "");
    // Counted just before the dollar account is added, so that an unchanged count means no request
    // was made for the home currency.
    const auto requests = server.requests().size();
    ASSERT_GT(AccountSync::addAccount("Dollar", "Bank", "", "USD", 10, "2026-12-01", true), 0);
    EXPECT_EQ(server.requests().size(), requests) << "the home currency needs no rate";
    EXPECT_EQ(server.requests().front().target, "/api/v1/rate/EUR/USD");

    // From here on the service answers with an error, both for the local pound account and for the
    // received yen account.
    next = Reply{500, "busy"};
    ASSERT_GT(AccountSync::addAccount("Pound", "Bank", "", "GBP", 10, "2026-12-01", true), 0);
    EXPECT_EQ(rate("GBP"), "'1.3'") << "no rate from the service: the stored one stays";
    fnd::Value received = SyncOperation("AddAccount", kRemote, 3).dictionary();
    received["accountName"] = "Yen";
    received["accountType"] = "Bank";
    received["currency"] = "JPY";
    received["amount"] = 1000;
    received["balanceDateString"] = "2026-12-01";
    receive({received}, 1);
    EXPECT_GT(AccountSync::getAccountKeyWithDeviceId(kRemote, 3), 0);
    EXPECT_EQ(rate("JPY"), "NULL") << "no invented rate of 1.0 either";
    EXPECT_EQ(server.requests().back().target, "/api/v1/rate/JPY/USD") << "a received account asks too";
    ::unsetenv("BRIVANE_EXCHANGE_RATE_URL");
}

TEST_F(AccountSyncTest, ReceivedFieldsAreCheckedAndMissingOnesTakeTheirDefaults) {
    // Complete enough to be accepted, but without icon, currency and includeAccount, so that it
    // shows their defaults at the end. Each refused case below is a copy with one field spoiled.
    // The amount is sent as text and must still be read as 12.5.
    fnd::Value bare = remote("AddAccount", 1);
    bare["accountName"] = "Bare";
    bare["accountType"] = "Cash";
    bare["amount"] = "12.5";
    bare["balanceDateString"] = "2026-12-01";
    struct Case {
        const char* name;
        const char* key;
        fnd::Value value;
    };
    // "1e999" is beyond the range of a double and becomes infinite. A null value means the field
    // is taken out of the operation. The date begins with a valid day, but the text after it makes
    // the whole value unacceptable.
    const Case refused[] = {
        {"amount not a number", "amount", "12,50"},
        {"amount infinite", "amount", "1e999"},
        {"amount NaN", "amount", "nan"},
        {"amount missing", "amount", nullptr},
        {"balance date not a day", "balanceDateString", "2026-12-01'); DROP TABLE Account; --"},
    };
    int seq = 1;
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        fnd::Value op = bare;
        // Gives 101 to 105, so no refused operation shares the key 1 of the one accepted at the
        // end.
        op["deviceKey"] = 100 + seq;
        if (c.value.isNull())
            op.dict()->erase(c.key);
        else
            op[c.key] = c.value;
        receive({op}, seq++);
        EXPECT_EQ(number("SELECT count(*) FROM Account;"), 0);
        // The increment above has already happened: the first operation is sent as number 1, seq
        // is then 2, and 1 must be stored. A refused operation thus does not hold up the ones
        // after it.
        EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), seq - 1) << "the number is stored all the same";
    }
    // A local add is held to the same rule as a received one: an amount that is not finite returns
    // 0 and writes no row.
    EXPECT_EQ(AccountSync::addAccount("NaN", "Cash", "", home(), std::numeric_limits<double>::quiet_NaN(), "2026-12-01",
                                      true),
              0);
    EXPECT_EQ(AccountSync::addAccount("Inf", "Cash", "", home(), INFINITY, "2026-12-01", true), 0);
    EXPECT_EQ(number("SELECT count(*) FROM Account;"), 0);

    // Sent as number 6, right after the five refused ones, and applied as usual.
    receive({bare}, seq);
    auto account = AccountSync::getAccountWithDeviceIdKey(DbSync::getDeviceIdKey(kRemote), 1);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->balance, 12.5);
    EXPECT_EQ(account->currency, home());
    EXPECT_EQ(account->icon, "");
    EXPECT_EQ(value(fnd::format("SELECT includeAccount FROM Account WHERE key = %d;", account->key)), "N");
}

}  // namespace
