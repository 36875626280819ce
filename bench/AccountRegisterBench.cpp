// The paged account register on the 100,000-expense ledger (see LedgerGenerator.h), with one
// account holding 20,000 movements: opening the register on a tablet and paging "Older" to its last
// page (index 99), beside the bare limit measured in the same iterations: the same pages of rows
// read through plain SQL, without the screen, the balances or the rows' captions. The counter
// "x bare" is the register's processor time over the bare one's (target: 1.5).
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "BenchDocuments.h"
#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/accounts/AccountRegister.h"
#include "Classes/screens/accounts/TransactionViewController2.h"
#include "LedgerGenerator.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Window.h"

namespace {

// This thread's processor time: the machine is shared, so a ratio of processor times holds where
// one of wall times would not.
double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

constexpr int kRegisterRows = 20000;

struct Ledger {
    BenchDocuments documents;
    std::shared_ptr<BVAccount> account = std::make_shared<BVAccount>();

    // The generated ledger, and a new account that pays 20,000 of its expenses.
    Ledger() {
        ledger::generate();
        ledger::detail::exec(
            "INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, seqNum) VALUES "
            "('Register', 'CHECKING', 1000, date('now', 'localtime', '-5 years'), 'Y', 'Y', 99);");
        account->key = std::stoi(Utilities::getSingleValueFromSql("SELECT max(key) FROM Account;", ""));
        account->name = "Register";
        account->accountType = "CHECKING";
        account->currency = "USD";
        ledger::detail::exec(fnd::sql(
            "UPDATE AccountTrans SET accountKey = %d WHERE key IN (SELECT key FROM AccountTrans WHERE transType = 1 "
            "ORDER BY key LIMIT %d);",
            account->key, kRegisterRows));
        ledger::detail::exec(fnd::sql(
            "UPDATE Expense SET payFrom = %d WHERE key IN (SELECT transKey FROM AccountTrans WHERE accountKey = %d);",
            account->key, account->key));
        ledger::detail::exec("ANALYZE;");
        ui::Device::setKind(ui::DeviceKind::Tablet);
    }
};

Ledger& ledgerOnce() {
    static Ledger ledger;
    return ledger;
}

// The bare limit: the same 100 pages of the same rows through plain SQL, every column read out.
// Returns this pass's processor time.
[[gnu::noinline]] double barePagesOnce(const Ledger& ledger) {
    const int pageSize = TransactionViewController2::pageSize();
    const double start = cpuSeconds();
    double sum = 0;
    std::size_t text = 0;
    for (int page = 0; page <= TransactionViewController2::kLastPageIndex; ++page) {
        fnd::SqlStatement rows(
            Utilities::theDateBase(),
            fnd::sql("SELECT key, accountKey, transType, transKey, transAmount, transDate, checked FROM "
                     "AccountTrans WHERE accountKey = %d and transDate <= date('now', 'localtime') ORDER BY %@ "
                     "LIMIT %d OFFSET %d;",
                     ledger.account->key, fnd::SqlFragment(AccountRegister::kNewestFirst), pageSize, page * pageSize));
        while (rows.step()) {
            sum += rows.columnDouble(4) + rows.columnInt(0) + rows.columnInt(1) + rows.columnInt(2) +
                   rows.columnInt(3) + rows.columnInt(6);
            text += rows.columnText(5).size();
        }
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(text);
    return cpuSeconds() - start;
}

void BM_BareSqlSamePages(benchmark::State& state) {
    auto& ledger = ledgerOnce();
    double seconds = 0;
    for (auto _ : state) seconds += barePagesOnce(ledger);
    state.counters["cpu ms"] = seconds / static_cast<double>(state.iterations()) * 1000;
}
BENCHMARK(BM_BareSqlSamePages)->Unit(benchmark::kMillisecond);

// The bare limit for paging from the last row read: the same 100 pages through plain SQL, each page
// found in the index from the last row of the page before (its date, time stamp and key, bound)
// instead of by OFFSET. The generated rows all have a date and a time stamp.
void BM_BareSqlSamePagesFromLastRow(benchmark::State& state) {
    auto& ledger = ledgerOnce();
    const int pageSize = TransactionViewController2::pageSize();
    const std::string first = fnd::sql(
        "SELECT key, accountKey, transType, transKey, transAmount, transDate, checked, timeStamp FROM AccountTrans "
        "WHERE accountKey = %d and transDate <= date('now', 'localtime') ORDER BY %@ LIMIT %d;",
        ledger.account->key, fnd::SqlFragment(AccountRegister::kNewestFirst), pageSize);
    const std::string next = fnd::sql(
        "SELECT key, accountKey, transType, transKey, transAmount, transDate, checked, timeStamp FROM AccountTrans "
        "WHERE accountKey = %d AND transDate <= min(?1, date('now', 'localtime')) AND NOT (transDate = ?1 "
        "AND (timeStamp > ?2 OR (timeStamp = ?2 AND key >= ?3))) ORDER BY %@ LIMIT %d;",
        ledger.account->key, fnd::SqlFragment(AccountRegister::kNewestFirst), pageSize);
    const double start = cpuSeconds();
    for (auto _ : state) {
        double sum = 0;
        std::string date, stamp;
        std::int64_t key = 0;
        for (int page = 0; page <= TransactionViewController2::kLastPageIndex; ++page) {
            fnd::SqlStatement rows(Utilities::theDateBase(), page == 0 ? first : next);
            if (page > 0) {
                rows.bind(1, date);
                rows.bind(2, stamp);
                rows.bind(3, key);
            }
            while (rows.step()) {
                sum += rows.columnDouble(4) + rows.columnInt(0);
                key = rows.columnInt64(0);
                date = rows.columnText(5);
                stamp = rows.columnText(7);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    const double seconds = (cpuSeconds() - start) / static_cast<double>(state.iterations());
    state.counters["cpu ms"] = seconds * 1000;
}
BENCHMARK(BM_BareSqlSamePagesFromLastRow)->Unit(benchmark::kMillisecond);

// Where the register's time goes: the same pages read as the register reads them (rows, balances,
// captions and check marks; each page after the last row of the one before), without drawing them.
void BM_RegisterPagesReadOnly(benchmark::State& state) {
    auto& ledger = ledgerOnce();
    const int pageSize = TransactionViewController2::pageSize();
    for (auto _ : state) {
        double running = 0;
        std::vector<AccountTrans> rows;
        for (int page = 0; page <= TransactionViewController2::kLastPageIndex; ++page) {
            std::vector<AccountRegister::Labels> labels;
            const int lastRow = rows.empty() ? 0 : rows.back().key;
            rows.clear();
            if (page == 0)
                AccountRegister::readPage(ledger.account->key, false, pageSize, 0, running, rows, labels);
            else
                AccountRegister::readPageAfter(ledger.account->key, false, pageSize, lastRow, running, rows, labels);
            benchmark::DoNotOptimize(labels.data());
        }
    }
}
BENCHMARK(BM_RegisterPagesReadOnly)->Unit(benchmark::kMillisecond);

// Open the register (its first page drawn) and press "Older" until the last page. Kept out of line,
// as is the bare pass, so that a profiler can count either alone.
[[gnu::noinline]] double openRegisterAndPageToTheEnd(const Ledger& ledger, int& pages) {
    const double start = cpuSeconds();
    auto reg = std::make_shared<TransactionViewController2>();
    reg->account = ledger.account;
    ui::Application::shared().window().setRootViewController(ui::NavigationController::withRoot(reg));
    ui::Application::shared().window().makeKeyAndVisible();
    ui::Application::shared().window().layoutIfNeeded();
    pages = 1;
    while (reg->pageIndex() < TransactionViewController2::kLastPageIndex) {
        reg->rightButtonPressed();
        ui::Application::shared().window().layoutIfNeeded();
        ++pages;
    }
    benchmark::DoNotOptimize(reg->items().front().newBalance);
    return cpuSeconds() - start;
}

// The register beside the bare pages, both in every iteration, so that the ratio compares the two at
// the same moment of a shared machine whose speed swings. The balance cache is emptied between runs
// outside the timing: emptying it recomputes every account of the ledger at once, as every write
// does, so the register always finds its account's balance there. The first iteration of a process
// is also given alone ("first"): the first open after the app starts, with its statements, formatters
// and caches made on the way.
void BM_PagedRegisterToLastPage(benchmark::State& state) {
    auto& ledger = ledgerOnce();
    static double firstOpen = 0, firstBare = 0;
    int pages = 0;
    double seconds = 0, bare = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AccountBalanceCache::invalidateAllAccounts();
        ui::Application::shared().reset();
        state.ResumeTiming();
        const double once = openRegisterAndPageToTheEnd(ledger, pages);
        state.PauseTiming();
        const double bareOnce = barePagesOnce(ledger);
        state.ResumeTiming();
        if (firstOpen == 0) {
            firstOpen = once;
            firstBare = bareOnce;
        }
        seconds += once;
        bare += bareOnce;
    }
    state.counters["pages"] = pages;
    state.counters["cpu ms"] = seconds / static_cast<double>(state.iterations()) * 1000;
    state.counters["bare ms"] = bare / static_cast<double>(state.iterations()) * 1000;
    state.counters["x bare"] = seconds / bare;
    state.counters["first ms"] = firstOpen * 1000;
    state.counters["first x bare"] = firstOpen / firstBare;
}
BENCHMARK(BM_PagedRegisterToLastPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
