// Full recomputes of the calculation caches on a large generated ledger (see LedgerGenerator.h).
#include <benchmark/benchmark.h>

#include <string>

#include "BenchDocuments.h"
#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/Utilities.h"
#include "LedgerGenerator.h"

namespace {

std::vector<int> keysOf(const std::string& sql) {
    std::vector<int> keys;
    for (const auto& key : Utilities::getMultiValuesFromSql(sql, "")) keys.push_back(std::stoi(key));
    return keys;
}

// One large ledger per process, in a Documents folder of its own, on a fixed clock.
struct Ledger {
    BenchDocuments documents;
    std::vector<int> accounts;
    std::vector<int> categories;

    Ledger() {
        ledger::generate();
        accounts = keysOf("SELECT key FROM Account;");
        categories = keysOf("SELECT key FROM Category;");
    }
};

Ledger& ledgerOnce() {
    static Ledger ledger;
    return ledger;
}

// Every account's balances from scratch, and the home-currency total.
void BM_AccountBalancesFullRecompute(benchmark::State& state) {
    const auto& ledger = ledgerOnce();
    for (auto _ : state) {
        AccountBalanceCache::invalidateAllAccounts();
        for (int key : ledger.accounts) benchmark::DoNotOptimize(AccountBalanceCache::fetchAccountData(key));
    }
}
BENCHMARK(BM_AccountBalancesFullRecompute)->Unit(benchmark::kMillisecond);

// One account dropped after a write: its figures and the total.
void BM_AccountBalanceOneAccount(benchmark::State& state) {
    const auto& ledger = ledgerOnce();
    AccountBalanceCache::invalidateAllAccounts();
    for (auto _ : state) AccountBalanceCache::invalidateAccount(ledger.accounts.front());
}
BENCHMARK(BM_AccountBalanceOneAccount)->Unit(benchmark::kMillisecond);

// The current budget cycle of every subcategory and category from scratch, with the totals.
void BM_BudgetCycleFullRecompute(benchmark::State& state) {
    const auto& ledger = ledgerOnce();
    for (auto _ : state) {
        BudgetAmountCache::invalidateAll();
        for (int key : ledger.categories) benchmark::DoNotOptimize(BudgetAmountCache::fetchCategoryBudget(key));
        benchmark::DoNotOptimize(BudgetAmountCache::getTotalBudgetAmount());
        benchmark::DoNotOptimize(BudgetAmountCache::getAvailableAmount());
    }
}
BENCHMARK(BM_BudgetCycleFullRecompute)->Unit(benchmark::kMillisecond);

// The budget of a whole month for every subcategory, as the monthly budget screens ask for it.
void BM_BudgetCalcMonthTotal(benchmark::State& state) {
    ledgerOnce();
    const auto first = Utilities::getSingleValueFromSql("SELECT date('now', 'localtime', 'start of month');", "");
    const auto last = Utilities::getSingleValueFromSql(
        "SELECT date('now', 'localtime', 'start of month', '+1 month', '-1 day');", "");
    for (auto _ : state) {
        BudgetCalc::clearCache();
        benchmark::DoNotOptimize(BudgetCalc::getTotalBudgetFrom(first, last));
    }
}
BENCHMARK(BM_BudgetCalcMonthTotal)->Unit(benchmark::kMillisecond);

// The home figures from scratch: the cycle's income and expense totals, this month's bills and the
// budget headline (the budget figures themselves cached, as after a write to an account).
void BM_HomeFigures(benchmark::State& state) {
    ledgerOnce();
    BudgetAmountCache::invalidateAll();
    BudgetAmountCache::getTotalBudgetAmount();
    for (auto _ : state) {
        HomeViewCache::clearAll();
        benchmark::DoNotOptimize(HomeViewCache::getIncomeTotal());
        benchmark::DoNotOptimize(HomeViewCache::getExpenseTotal());
        benchmark::DoNotOptimize(HomeViewCache::getPaidBillTotal());
        benchmark::DoNotOptimize(HomeViewCache::getUnpaidBillTotal());
        double amount = 0, fraction = 0;
        int month = 0;
        bool setAvail = false, setBalance = false;
        BudgetAmountCache::getBudgetDisplayAmounts(amount, fraction, month, setAvail, setBalance);
        benchmark::DoNotOptimize(amount);
    }
}
BENCHMARK(BM_HomeFigures)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
