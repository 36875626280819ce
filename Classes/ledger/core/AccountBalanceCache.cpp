/*
 * Computes account balances from the database and keeps them in memory until they are invalidated.
 * The first request for an account reads its opening balance and sums its movements, and the
 * single-figure getters then pick from that one result. The home total is built from the cached
 * current balances and stored beside them, so dropping an account must drop the total too. Code
 * that changes accounts or movements has to write to the database first and invalidate afterwards,
 * because invalidating reads the new figures at once.
 */
#include "Classes/ledger/core/AccountBalanceCache.h"

#include <map>
#include <optional>

#include "Classes/ledger/core/AccountTrans.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/WatchDataProvider.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

// The total is derived from the accounts' current balances and must never outlive a change to one
// of them. An empty total means not computed yet, which a total of zero could not express.
struct CacheState {
    std::map<int, AccountInfo> accounts;
    std::optional<HomeTotal> total;
};

CacheState& cacheState() {
    static CacheState s;
    return s;
}

// The SQL list of a direction's movement types ("2, 4, 8").
fnd::SqlFragment typeList(const std::array<TransType, 3>& types) {
    return fnd::sqlFragment("%d, %d, %d", types[0], types[1], types[2]);
}

// The four sums of one direction since the balance date: all rows, rows up to today, and the same
// two over reconciled rows. One pass over the account's rows of that direction gives exactly the
// rows each of the four single sums would read; today is read once, so no row evaluates it.
struct Sums {
    double all = 0, upToToday = 0, reconciled = 0, reconciledUpToToday = 0;
};

// A CASE without ELSE gives NULL for the rows it leaves out, and sum skips those. The since
// condition goes in as an SQL fragment because it is part of the statement, not a value.
Sums sumsOf(int accountKey, const std::array<TransType, 3>& transTypes, const fnd::SqlFragment& since,
            const std::string& today) {
    const auto sql = fnd::sql(
        "SELECT sum(transAmount), "
        "sum(CASE WHEN transDate <= %@ THEN transAmount END), "
        "sum(CASE WHEN checked = 'Y' THEN transAmount END), "
        "sum(CASE WHEN transDate <= %@ and checked = 'Y' THEN transAmount END) "
        "FROM AccountTrans WHERE accountKey = %d and transType in (%@)%@;",
        today, today, accountKey, typeList(transTypes), since);
    fnd::SqlStatement sums(Utilities::theDateBase(), sql);
    // A sum without GROUP BY yields one row even when no movement matches, so no row here means
    // that the query did not run; all four sums are then zero.
    if (!sums.step()) return Sums{};
    // Read as the single-value queries read a sum: through its text.
    const auto sum = [&](int column) { return fnd::numberFromText(sums.columnText(column)); };
    return Sums{sum(0), sum(1), sum(2), sum(3)};
}

// The result is fixed to today's date and the includeFutureTrans setting as they are now. After a
// change of either, only invalidateAllAccounts brings all figures up to date. An unknown key gives
// a zero opening balance and no balance date.
AccountInfo computeAccount(int accountKey) {
    AccountInfo info;
    {
        fnd::SqlStatement account(Utilities::theDateBase(),
                                  fnd::sql("SELECT balance, balanceDate FROM Account WHERE key = %d;", accountKey));
        if (account.step()) {
            info.openingBalance = fnd::numberFromText(account.columnText(0));
            info.balanceDate = account.columnText(1);
        }
    }
    const bool includeFuture = Utilities::getSingleValueFromSql("SELECT includeFutureTrans FROM Settings;",
                                                                "Couldn't get includeFutureTrans") == "Y";
    // A missing balance date is the start of the ledger: every movement counts.
    const fnd::SqlFragment since = info.balanceDate.empty()
                                       ? fnd::SqlFragment("")
                                       : fnd::sqlFragment(" and transDate >= date (%@)", info.balanceDate);
    const std::string today = Utilities::getSingleValueFromSql("SELECT date('now', 'localtime');", "");
    const Sums in = sumsOf(accountKey, kFundsIn, since, today);
    const Sums out = sumsOf(accountKey, kFundsOut, since, today);

    // With opening 100, 50 in (30 up to today) and 20 out (5 up to today), futureBalance is 130
    // and currentBalance2 is 125. currentBalance is 130 if future movements are included,
    // otherwise 125.
    info.futureBalance = in.all + info.openingBalance - out.all;
    info.fundsIn = includeFuture ? in.all : in.upToToday;
    info.fundsOut = includeFuture ? out.all : out.upToToday;
    info.currentBalance = info.openingBalance + info.fundsIn - info.fundsOut;
    info.currentBalance2 = info.openingBalance + in.upToToday - out.upToToday;
    info.recoFundsIn = includeFuture ? in.reconciled : in.reconciledUpToToday;
    info.recoFundsOut = includeFuture ? out.reconciled : out.reconciledUpToToday;
    info.reconciledBalance = info.openingBalance + info.recoFundsIn - info.recoFundsOut;
    return info;
}

}  // namespace

AccountInfo AccountBalanceCache::fetchAccountData(int accountKey) {
    auto& accounts = cacheState().accounts;
    if (const auto it = accounts.find(accountKey); it != accounts.end()) return it->second;
    // The right side is evaluated first, so an exception while computing leaves no zeroed entry
    // behind.
    return accounts[accountKey] = computeAccount(accountKey);
}

double AccountBalanceCache::getCurrentBalance(int key) { return fetchAccountData(key).currentBalance; }
double AccountBalanceCache::getCurrentBalanceExcludingFutureTrans(int key) {
    return fetchAccountData(key).currentBalance2;
}
double AccountBalanceCache::getFutureBalance(int key) { return fetchAccountData(key).futureBalance; }
double AccountBalanceCache::getOpeningBalance(int key) { return fetchAccountData(key).openingBalance; }
std::string AccountBalanceCache::getBalanceDate(int key) { return fetchAccountData(key).balanceDate; }
double AccountBalanceCache::getReconciledBalance(int key) { return fetchAccountData(key).reconciledBalance; }
double AccountBalanceCache::getFundsIn(int key) { return fetchAccountData(key).fundsIn; }
double AccountBalanceCache::getFundsOut(int key) { return fetchAccountData(key).fundsOut; }
double AccountBalanceCache::getRecoFundsIn(int key) { return fetchAccountData(key).recoFundsIn; }
double AccountBalanceCache::getRecoFundsOut(int key) { return fetchAccountData(key).recoFundsOut; }

double AccountBalanceCache::getAccountTotal() { return getAccountHomeTotal().value(); }

// The reference points into the cache; copy the value to keep it beyond the next invalidation.
const HomeTotal& AccountBalanceCache::getAccountHomeTotal() {
    auto& s = cacheState();
    if (s.total) return *s.total;
    HomeTotal total;
    fnd::SqlStatement accounts(Utilities::theDateBase(),
                               "SELECT key, currency FROM Account WHERE includeAccount = 'Y' and deleteOK = 'Y';");
    while (accounts.step()) total.add(getCurrentBalance(accounts.columnInt(0)), accounts.columnText(1));
    // Stored before the text is sent, so a request for the total during the send finds it instead
    // of computing and sending again.
    s.total = std::move(total);
    WatchDataProvider::defaultProvider().updateInfoAndSend(BVAppSettings::getPrintStringForAmount(s.total->value()),
                                                           "accounts");
    return *s.total;
}

// The other accounts stay cached, so the new total queries again only for this one, and only if it
// counts towards the total; otherwise its figures wait for the next request.
void AccountBalanceCache::invalidateAccount(int accountKey) {
    cacheState().accounts.erase(accountKey);
    cacheState().total.reset();
    getAccountTotal();
}

void AccountBalanceCache::invalidateAllAccounts() {
    cacheState().accounts.clear();
    cacheState().total.reset();
    getAccountTotal();
}
