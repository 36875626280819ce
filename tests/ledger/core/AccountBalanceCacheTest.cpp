/*
 * Checks the cached balances of accounts against rows written straight to the ledger. An account's
 * figures start from its opening balance and add the movements from its balance date on, up to
 * today or beyond as a setting decides. The total then converts the accounts to the home currency.
 * Rows and settings changed through SQL do not reach figures already cached, so tests invalidate
 * one account or all of them before reading again. The last test recomputes the figures with
 * separate SQL sums.
 */
#include <map>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/AccountTrans.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "LedgerFixture.h"
#include "Platform/foundation/Format.h"

namespace {

// Income, TransferIn and OldTransferIn count as funds in; Expense, TransferOut and OldTransferOut
// as funds out. SetBalance belongs to neither sum.
constexpr TransType kSetBalance = TransType::SetBalance, kExpense = TransType::Expense, kIncome = TransType::Income,
                    kTransferOut = TransType::TransferOut, kTransferIn = TransType::TransferIn,
                    kOldOut = TransType::OldTransferOut, kOldIn = TransType::OldTransferIn;

class AccountBalanceCacheTest : public LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        // Fixes today for the whole fixture: rows dated the 13th count as present, and those from
        // the 14th on are future.
        setToday(2026, 12, 13);
        home = BVAppSettings::getNativeCurrency();
    }
    // Writes the setting behind the cache's back, so the accounts have to be invalidated here;
    // otherwise figures computed under the former setting would still be returned.
    static void includeFuture(bool on) {
        exec(std::string("UPDATE Settings SET includeFutureTrans = '") + (on ? "Y" : "N") + "';");
        AccountBalanceCache::invalidateAllAccounts();
    }
    std::string home;
};

// Opened with 1,000 on the 1st, an expense of 200 on the 5th, income of 50 next week.
TEST_F(AccountBalanceCacheTest, FutureTransactionsIncludedOrNot) {
    // With the income to come, 1000 + 50 - 200 = 850; without it, 1000 - 200 = 800.
    const struct {
        bool includeFuture;
        double current, fundsIn, fundsOut;
    } cases[] = {{true, 850, 50, 200}, {false, 800, 0, 200}};
    const int account = addAccount(1000, "2026-12-01");
    addMovement(account, kExpense, "2026-12-05", 200);
    addMovement(account, kIncome, "2026-12-20", 50);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.includeFuture ? "included" : "not included");
        includeFuture(c.includeFuture);
        const auto info = AccountBalanceCache::fetchAccountData(account);
        EXPECT_DOUBLE_EQ(info.openingBalance, 1000);
        EXPECT_EQ(info.balanceDate, "2026-12-01");
        EXPECT_DOUBLE_EQ(info.currentBalance, c.current);
        EXPECT_DOUBLE_EQ(info.fundsIn, c.fundsIn);
        EXPECT_DOUBLE_EQ(info.fundsOut, c.fundsOut);
        // These two do not follow the setting: currentBalance2 stops at today (800) and
        // futureBalance takes in later rows (850), whichever way the setting stands.
        EXPECT_DOUBLE_EQ(info.currentBalance2, 800);
        EXPECT_DOUBLE_EQ(info.futureBalance, 850);
    }
}

TEST_F(AccountBalanceCacheTest, EveryKindOfMovementSinceTheBalanceDate) {
    includeFuture(false);
    const int account = addAccount(500, "2026-12-01");
    addMovement(account, kExpense, "2026-11-30", 1000);  // before the balance date
    // A SetBalance row does not move the balance, despite its amount: the 7000 appears in none of
    // the figures below.
    addMovement(account, kSetBalance, "2026-12-02", 7000);
    addMovement(account, kIncome, "2026-12-02", 100);
    addMovement(account, kTransferIn, "2026-12-03", 40);
    addMovement(account, kOldIn, "2026-12-04", 2);
    addMovement(account, kExpense, "2026-12-05", 30);
    addMovement(account, kTransferOut, "2026-12-06", 20);
    addMovement(account, kOldOut, "2026-12-13", 1);  // today counts
    // In: 100 + 40 + 2 = 142. Out: 30 + 20 + 1 = 51, without the 1000 from before the balance
    // date. The balance is 500 + 142 - 51 = 591.
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getFundsIn(account), 142);
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getFundsOut(account), 51);
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getCurrentBalance(account), 591);
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getOpeningBalance(account), 500);
    EXPECT_EQ(AccountBalanceCache::getBalanceDate(account), "2026-12-01");
}

TEST_F(AccountBalanceCacheTest, ReconciledRows) {
    // Reconciled figures take only checked rows, so the 70 is missing from them, but they still
    // start from the opening balance: 1000 + 50 - 200 = 850. A checked row in the future is
    // subject to the setting like any other, which leaves 800 without it.
    const struct {
        bool includeFuture;
        double recoIn, recoOut, reconciled;
    } cases[] = {{true, 50, 200, 850}, {false, 0, 200, 800}};
    const int account = addAccount(1000, "2026-12-01");
    addMovement(account, kExpense, "2026-12-05", 200, /*checked=*/true);
    addMovement(account, kExpense, "2026-12-06", 70);
    addMovement(account, kIncome, "2026-12-20", 50, /*checked=*/true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.includeFuture ? "included" : "not included");
        includeFuture(c.includeFuture);
        EXPECT_DOUBLE_EQ(AccountBalanceCache::getRecoFundsIn(account), c.recoIn);
        EXPECT_DOUBLE_EQ(AccountBalanceCache::getRecoFundsOut(account), c.recoOut);
        EXPECT_DOUBLE_EQ(AccountBalanceCache::getReconciledBalance(account), c.reconciled);
    }
}

// A missing balance date is the start of the ledger: the account still shows its movements.
TEST_F(AccountBalanceCacheTest, MissingBalanceDateCountsEveryMovement) {
    includeFuture(false);
    // A NULL date and an empty one are separate cases in the database and have to give the same
    // result.
    const int noDate = addAccount(100, std::nullopt);
    const int emptyDate = addAccount(100, "");
    for (int account : {noDate, emptyDate}) {
        addMovement(account, kIncome, "2020-01-01", 10);
        addMovement(account, kExpense, "2026-12-01", 30);
        addMovement(account, kExpense, "2027-01-01", 5);
        // 100 + 10 - 30 = 80 today; the expense of 2027 brings the future balance to 75.
        EXPECT_DOUBLE_EQ(AccountBalanceCache::getCurrentBalance(account), 80);
        EXPECT_DOUBLE_EQ(AccountBalanceCache::getFutureBalance(account), 75);
    }
}

TEST_F(AccountBalanceCacheTest, TotalInTheHomeCurrencyOfActiveIncludedAccounts) {
    includeFuture(false);
    // The rate is the worth of one euro in the home currency, so 100 EUR add 125. The total is 100
    // + 125 + 100 = 325.
    setRate("EUR", "1.250000");
    addAccount(100, "2026-12-01");
    addAccount(100, "2026-12-01", std::string("EUR"));
    addAccount(100, "2026-12-01", std::string("XTS"));  // no stored rate: left out, and said so
    addAccount(100, "2026-12-01", std::string(""));     // empty currency: the home currency
    const int excluded = addAccount(1000, "2026-12-01", std::nullopt, /*included=*/false);
    const int inactive = addAccount(1000, "2026-12-01", std::nullopt, true, /*active=*/false);
    AccountBalanceCache::invalidateAllAccounts();
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getAccountTotal(), 325);
    // The amount left out is reported under its currency code and in that currency, unconverted.
    EXPECT_EQ(AccountBalanceCache::getAccountHomeTotal().leftOut(), (std::map<std::string, double>{{"XTS", 100}}));
    EXPECT_EQ(watchValue("accounts"), BVAppSettings::getPrintStringForAmount(325));
    // Being excluded or inactive keeps an account out of the total, not out of the cache: its own
    // balance is still computed.
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getCurrentBalance(excluded), 1000);
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getCurrentBalance(inactive), 1000);
}

TEST_F(AccountBalanceCacheTest, InvalidatingOneAccountRecomputesOnlyItAndTheTotal) {
    includeFuture(false);
    const int first = addAccount(100, "2026-12-01");
    const int second = addAccount(200, "2026-12-01");
    AccountBalanceCache::invalidateAllAccounts();
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getAccountTotal(), 300);

    // Both accounts change but only the first is invalidated below, so the second's stale balance
    // shows what was recomputed.
    addMovement(first, kExpense, "2026-12-02", 10);
    addMovement(second, kExpense, "2026-12-02", 20);
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getAccountTotal(), 300);  // still valid: no query

    AccountBalanceCache::invalidateAccount(first);
    // Read before any balance is asked for, so the watch value must be up to date without such a
    // call. 290 is the new 90 plus the 200 still cached for the second account, whose rows now
    // give 180.
    EXPECT_EQ(watchValue("accounts"), BVAppSettings::getPrintStringForAmount(290));
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getCurrentBalance(first), 90);
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getCurrentBalance(second), 200);
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getAccountTotal(), 290);

    // Now the second account is read again as well: 90 + 180 = 270.
    AccountBalanceCache::invalidateAllAccounts();
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getCurrentBalance(second), 180);
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getAccountTotal(), 270);
}

}  // namespace

namespace {

// The figures come from one pass per direction; they must equal the single sums, statement by
// statement, on a ledger of every kind of row around today.
TEST_F(AccountBalanceCacheTest, FiguresEqualTheSingleSumsOfEachKindOfRow) {
    // The balance dates differ on purpose: the first lies before today, the second is today
    // itself, so that for the second account only rows from today on can count.
    const int accounts[] = {addAccount(250, "2026-11-20"), addAccount(-40.5, "2026-12-13")};
    // The dates sit on both sides of each limit: the day before and the day of the first balance
    // date, then today and tomorrow.
    const char* dates[] = {"2026-11-19", "2026-11-20", "2026-12-01", "2026-12-13", "2026-12-14", "2027-02-01"};
    const TransType types[] = {kSetBalance, kExpense, kIncome, kTransferOut, kTransferIn, kOldOut, kOldIn};
    int n = 0;
    for (int account : accounts)
        for (const char* date : dates)
            for (TransType type : types) {
                ++n;
                // Amounts are scattered but repeatable, and no two rows share one: n = 1 gives
                // 79.19, and n = 13 gives 29.47 after the remainder. A row put in the wrong sum
                // therefore changes it by a telling amount. Every third row is checked; as there
                // are seven types, the checked rows spread over all of them.
                addMovement(account, type, date, 0.01 * (n * 7919 % 100000), n % 3 == 0);
            }
    const auto single = [](const std::string& sql) { return fnd::numberFromText(value(sql)); };
    for (bool future : {true, false}) {
        includeFuture(future);
        for (int account : accounts) {
            SCOPED_TRACE(fnd::format("account %d, future %d", account, future ? 1 : 0));
            const std::string bd = AccountBalanceCache::getBalanceDate(account);
            // Mirrors the setting: with future rows included there is no upper limit on the date.
            const std::string today = future ? "" : " and transDate <= date('now', 'localtime')";
            // One plain SUM over the given types from the balance date on; extra is appended to
            // the WHERE clause and so has to begin with " and".
            const auto sum = [&](const char* transTypes, const std::string& extra) {
                return single(fnd::format(
                    "SELECT sum(transAmount) FROM AccountTrans WHERE accountKey = %d and transType in (%s) and "
                    "transDate >= date ('%@')%@;",
                    account, transTypes, bd, extra));
            };
            const auto info = AccountBalanceCache::fetchAccountData(account);
            // The comparison is exact, not within a tolerance. Floating-point results depend on
            // how the terms are grouped, so the cache has to add the opening balance to the funds
            // in before it subtracts the funds out; another grouping can differ in the last bit.
            EXPECT_EQ(info.fundsIn, sum("2, 4, 8", today));
            EXPECT_EQ(info.fundsOut, sum("1, 3, 7", today));
            EXPECT_EQ(info.recoFundsIn, sum("2, 4, 8", today + " and checked = 'Y'"));
            EXPECT_EQ(info.recoFundsOut, sum("1, 3, 7", today + " and checked = 'Y'"));
            EXPECT_EQ(info.futureBalance, sum("2, 4, 8", "") + info.openingBalance - sum("1, 3, 7", ""));
            // The limit of today is written out here instead of using the variable, because this
            // figure keeps it even when future rows are included.
            EXPECT_EQ(info.currentBalance2, info.openingBalance +
                                                sum("2, 4, 8", " and transDate <= date('now', 'localtime')") -
                                                sum("1, 3, 7", " and transDate <= date('now', 'localtime')"));
        }
    }
}

}  // namespace
